// Standard form to modulus and angle: the quadrant corrections, the angle
// range 0..2pi, and the two cases the plain formula cannot meet (an
// arctangent exactly on an axis, a sum of squares outside the double range).

#include "complex/exponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace nthroots {
namespace {

struct Case {
  double a;
  double b;
  double r;  // expected modulus, exact
  double t;  // expected angle, exact
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.a << " + " << c.b << "i"; }

class ToExponentialExact : public ::testing::TestWithParam<Case> {};

TEST_P(ToExponentialExact, GivesModulusAndAngleBitForBit) {
  const Case& c = GetParam();
  TComplex z{FormNames[0], c.a, c.b};
  ToExponential(z);
  EXPECT_EQ(z.Form, "exponential");
  EXPECT_EQ(z.A, c.r);
  EXPECT_EQ(z.B, c.t);
  // Bit for bit: only the one -0 case below expects the sign bit.
  EXPECT_EQ(std::signbit(z.B), std::signbit(c.t));
}

// The arctangents below lie at least 0.27 units in the last place from a
// rounding boundary, so any arctangent within the allowed error gives these.
INSTANTIATE_TEST_SUITE_P(Quadrants, ToExponentialExact,
                         ::testing::Values(Case{1, 1, 1.4142135623730951, 0.7853981633974483},   // pi/4
                                           Case{-1, 1, 1.4142135623730951, 2.356194490192345},   // 3pi/4
                                           Case{-1, -1, 1.4142135623730951, 3.9269908169872414}, // 5pi/4
                                           Case{1, -1, 1.4142135623730951, 5.497787143782138},   // 7pi/4
                                           Case{-5, 0, 5, 3.141592653589793},
                                           Case{5, 0, 5, 0},
                                           Case{5, -0.0, 5, 0},
                                           Case{0, -3, 3, 4.71238898038469},
                                           Case{0, 3, 3, 1.5707963267948966},
                                           Case{-0.0, 3, 3, 1.5707963267948966},
                                           Case{0, 0, 0, 1.5707963267948966}));

// Ratios so large that the arctangent is exactly +-pi/2, or so small that
// they underflow to +-0: the angle still lands in the point's own quadrant.
INSTANTIATE_TEST_SUITE_P(ArctangentOnAnAxis, ToExponentialExact,
                         ::testing::Values(Case{1e-300, -1, 1, 4.71238898038469},     // -pi/2, fourth
                                           Case{1e-300, 1, 1, 1.5707963267948966},    // pi/2, first
                                           Case{-1e-300, 1, 1, 1.5707963267948966},   // -pi/2, second
                                           Case{-1e-300, -1, 1, 4.71238898038469},    // pi/2, third
                                           Case{1, 1e-300, 1, 1e-300},                // ratio still normal
                                           Case{1e300, 1e-300, 1e300, 0},             // +0, first
                                           Case{-1e300, 1e-300, 1e300, 3.141592653589793},  // -0, second
                                           Case{-1e300, -1e-300, 1e300, 3.141592653589793}, // +0, third
                                           Case{1e300, -1e-300, 1e300, -0.0}));  // -0, fourth: not below 0

// A tiny negative angle in the fourth quadrant becomes 2pi; a ratio that has
// underflowed gives an arctangent of -0, which is not below zero and stays
// -0, as the normalisation's rule "only when T < 0" says.
TEST(ToExponential, TinyNegativeAngleGoesToTwoPiButMinusZeroStays) {
  TComplex seen{FormNames[0], 1, -1e-20};
  TComplex underflowed{FormNames[0], 1e300, -1e-300};
  TComplex typed{FormNames[0], 1e200, -1e-200};  // 1 with 200 zeros, -0.0...01
  ToExponential(seen);
  ToExponential(underflowed);
  ToExponential(typed);
  EXPECT_EQ(seen.B, 6.283185307179586);
  for (const TComplex& z : {underflowed, typed}) {
    EXPECT_EQ(z.B, 0.0);
    EXPECT_TRUE(std::signbit(z.B));
  }
}

// Within the double range the modulus is exactly sqrt(b*b + a*a) (square
// root correctly rounded), also right next to where the sum would leave it.
TEST(ToExponential, ModulusIsThePlainFormulaInsideTheRange) {
  const double cases[][2] = {{3, 4}, {1e154, 1e153}, {9e153, 9e153}, {1.5e-154, 1.5e-154}, {-7.25, 1e-10}, {0.1, 0.2}};
  for (const auto& c : cases) {
    TComplex z{FormNames[0], c[0], c[1]};
    ToExponential(z);
    const double bb = c[1] * c[1];
    const double aa = c[0] * c[0];
    const double sum = bb + aa;
    EXPECT_EQ(z.A, std::sqrt(sum)) << c[0] << ", " << c[1];
  }
}

// Beyond it the plain formula would give infinity or zero; the modulus is
// then computed with scaling and stays within a few units of the exact one.
TEST(ToExponential, ModulusOutsideTheRangeIsScaled) {
  struct {
    double a, b, r;
  } const cases[] = {
      {1e200, 1e200, 1.414213562373095e+200},  // a * sqrt(2), nearest double
      {-3e200, -4e200, 5e200},
      {1.7e308, 1e300, 1.7e308},
      {3e-200, 4e-200, 5e-200},
      {0, -1e-160, 1e-160},
      {5e-324, 0, 5e-324},
      {-5e-324, 5e-324, 5e-324},  // sqrt(2) * 2^-1074 rounds back to 2^-1074
  };
  for (const auto& c : cases) {
    TComplex z{FormNames[0], c.a, c.b};
    ToExponential(z);
    EXPECT_TRUE(std::isfinite(z.A)) << c.a << ", " << c.b;
    EXPECT_DOUBLE_EQ(z.A, c.r) << c.a << ", " << c.b;
  }
  TComplex largest{FormNames[0], 1e200, 1e200};
  ToExponential(largest);
  EXPECT_EQ(largest.B, 0.7853981633974483);
}

// A sum that no double can hold stays infinite; NaN passes through without
// harm. Neither arises from typed input, but neither may crash or hang.
TEST(ToExponential, NonFiniteInputsStayNonFinite) {
  const double max = std::numeric_limits<double>::max();
  TComplex huge{FormNames[0], max, max};
  ToExponential(huge);
  EXPECT_TRUE(std::isinf(huge.A));
  EXPECT_EQ(huge.B, 0.7853981633974483);

  TComplex nan{FormNames[0], std::nan(""), 1};
  ToExponential(nan);
  EXPECT_TRUE(std::isnan(nan.A));
  EXPECT_TRUE(std::isnan(nan.B));
  EXPECT_EQ(nan.Form, "exponential");
}

}  // namespace
}  // namespace nthroots
