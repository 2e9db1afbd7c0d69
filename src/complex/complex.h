#pragma once
// One complex number with the name of its form, and the table of form names.

#include <array>
#include <string>

namespace nthroots {

/// The four form texts; forms are always compared as exact texts.
inline const std::array<std::string, 4> FormNames = {"standard", "Cartesian", "polar", "exponential"};

/// A = real part (standard, Cartesian) or modulus (polar, exponential);
/// B = imaginary part or angle in radians.
struct TComplex {
  std::string Form;
  double A = 0.0;
  double B = 0.0;
};

}  // namespace nthroots
