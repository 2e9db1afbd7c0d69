#pragma once

#include "complex/complex.h"

namespace nthroots {

/// Turns a standard-form number (A = a, B = b) into exponential form in place:
/// A = modulus, B = angle in 0..2pi, Form = "exponential".
void ToExponential(TComplex& z);

}  // namespace nthroots
