#pragma once
// The exponential, the natural logarithm and the arctangent, correctly
// rounded, so the roots and angles are the same bits on every platform
// whatever its C library does (see also complex/trigonometry.h).

namespace nthroots {

/// e^x: +inf above the largest, 0 below the smallest subnormal result.
double Exp(double x);
/// ln x: -inf at 0, NaN below 0.
double Log(double x);
/// arctan x in [-pi/2, pi/2].
double Atan(double x);

}  // namespace nthroots
