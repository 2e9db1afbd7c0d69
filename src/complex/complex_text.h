#pragma once
// The text of a complex number in its own form, each component rounded to
// the chosen digits first.

#include <string>
#include <string_view>

#include "complex/complex.h"

namespace nthroots {

/// The text after the prefix, sign column included: " 2", "-1 + 1.732i",
/// " 2[cos(0.524) + sin(0.524)i]", " 8e^0i".
std::string ComplexText(const TComplex& z, int digits);

/// Appends ComplexText(z, digits) to out (for the listing's hot path).
void AppendComplexText(std::string& out, const TComplex& z, int digits);

}  // namespace nthroots
