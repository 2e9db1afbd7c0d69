#pragma once
// A complex number written on the console after a prefix.

#include <string_view>

#include "complex/complex.h"

namespace nthroots {

class Console;

/// Writes prefix and the number's text on the console, then the line end
/// when new_line is set.
void DisplayComplex(Console& console, std::string_view prefix, const TComplex& z, int digits, bool new_line);

}  // namespace nthroots
