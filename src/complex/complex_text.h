#pragma once
// The text of a complex number in its own form, each component rounded to
// the chosen digits first.

#include <cstddef>
#include <string>

#include "complex/complex.h"
#include "text/number_format.h"

namespace nthroots {

/// Room that WriteComplexText needs: the polar form's three number texts and
/// its fixed characters, with the number writers' scratch bytes.
inline constexpr std::size_t kMaxComplexText = 3 * kMaxNumberText + 32;

/// The text after the prefix, sign column included: " 2", "-1 + 1.732i",
/// " 2[cos(0.524) + sin(0.524)i]", " 8e^0i".
std::string ComplexText(const TComplex& z, int digits);

/// Appends ComplexText(z, digits) to out.
void AppendComplexText(std::string& out, const TComplex& z, int digits);

/// Writes ComplexText(z, digits) at out, which has room for kMaxComplexText
/// bytes, and returns its length: each byte written once, for the listing's
/// hot path. Bytes of the room past the returned length may be overwritten.
std::size_t WriteComplexText(char* out, const TComplex& z, int digits);

}  // namespace nthroots
