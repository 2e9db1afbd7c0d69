#pragma once
// Character checks on typed numbers; they test, they do not convert.

#include <string_view>

namespace nthroots {

/// The decimal separator that fixed-point formatting writes: the second
/// character of FormatFixed(1.2, 1).
char DecimalSeparatorChar();

/// Not empty and only the digits 0..9.
bool IsInteger(std::string_view s);

/// Not empty; an optional sign in first place, then digits and at most one
/// decimal separator. "+", "-", "." and "-." pass.
bool IsReal(std::string_view s);

}  // namespace nthroots
