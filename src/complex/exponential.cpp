#include "complex/exponential.h"

#include <cmath>

#include "complex/elementary.h"
#include <limits>

#include "complex/angles.h"

namespace nthroots {

namespace {

// Each product and sum is its own statement so that no compiler may fuse
// them into one rounding (a*b + c as FMA): the digits depend on every step.

// sqrt(b*b + a*a), the square of b first. Only when that sum leaves the
// double range (components beyond about 1e154 or below 1e-154) are both
// components scaled by a power of two first, which keeps the modulus finite
// and nonzero without changing any other result.
double Modulus(double a, double b) {
  const double bb = b * b;
  const double aa = a * a;
  const double sum = bb + aa;
  const bool overflowed = std::isinf(sum) && std::isfinite(a) && std::isfinite(b);
  const bool underflowed = sum < std::numeric_limits<double>::min() && (a != 0.0 || b != 0.0);
  if (!overflowed && !underflowed) {
    return std::sqrt(sum);
  }
  const int exponent = std::ilogb(std::fabs(a) > std::fabs(b) ? a : b);
  const double as = std::scalbn(a, -exponent);
  const double bs = std::scalbn(b, -exponent);
  const double bbs = bs * bs;
  const double aas = as * as;
  const double sums = bbs + aas;
  return std::scalbn(std::sqrt(sums), exponent);
}

int QuadrantOfPoint(double a, double b) {
  if (a > 0.0 && b > 0.0) return 1;
  if (a < 0.0 && b > 0.0) return 2;
  if (a < 0.0 && b < 0.0) return 3;
  return 4;
}

// 0 when no strict test holds: the arctangent sits exactly on an axis.
int QuadrantOfAngle(double t) {
  if ((0.0 < t && t < kHalfPi) || (-kTwoPi < t && t < -kThreeHalfPi)) return 1;
  if ((kHalfPi < t && t < kPi) || (-kThreeHalfPi < t && t < -kPi)) return 2;
  if ((kPi < t && t < kThreeHalfPi) || (-kPi < t && t < -kHalfPi)) return 3;
  if ((kThreeHalfPi < t && t < kTwoPi) || (-kHalfPi < t && t < 0.0)) return 4;
  return 0;
}

}  // namespace

void ToExponential(TComplex& z) {
  const double a = z.A;
  const double b = z.B;
  const double r = Modulus(a, b);
  double t;
  if (a == 0.0) {
    t = b < 0.0 ? -kHalfPi : kHalfPi;
  } else if (b == 0.0) {
    t = a < 0.0 ? kPi : 0.0;
  } else {
    t = Atan(b / a);  // correctly rounded: the same angle on every platform
    const int qz = QuadrantOfPoint(a, b);
    int qt = QuadrantOfAngle(t);
    if (qt == 0) {
      // A ratio beyond about 1e16 gives exactly +-pi/2, one that underflows
      // gives +-0. The arctangent's sign is the ratio's sign, so the angle
      // belongs to the first quadrant when it is positive and to the fourth
      // when negative; a NaN stays as it is.
      if (std::isnan(t)) {
        qt = qz;
      } else {
        qt = std::signbit(t) ? 4 : 1;
      }
    }
    if (qt != qz) {
      const double turn = static_cast<double>(qz - qt) * kHalfPi;
      t = turn + t;
    }
  }
  // Only an angle below zero is turned up by 2pi: a -0 (the arctangent of a
  // negative ratio that underflowed) is not below zero and stays -0, so the
  // roots start at angle 0 as they do for the same ratio with a plus sign.
  if (t < 0.0) {
    t = t + kTwoPi;
  } else if (t > kTwoPi) {
    t = t - kTwoPi;
  }
  z.Form = FormNames[3];
  z.A = r;
  z.B = t;
}

}  // namespace nthroots
