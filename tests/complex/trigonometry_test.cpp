// Sine and cosine: correctly rounded values worked out in exact arithmetic
// (pi to 1700 bits, the series in 400-bit fixed point), in every quadrant,
// for hard roundings, arguments next to multiples of pi/2 and the largest
// doubles; then symmetry and sin^2 + cos^2 = 1 over a wide random sweep.

#include "complex/trigonometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace nthroots {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

TEST(SinCos, CorrectlyRoundedTable) {
  const struct {
    double x, sine, cosine;
  } cases[] = {
      // Roundings within 0.02 ulp of half way.
      {0x1.36455086845d0p-3, 0x1.3515d18dc645dp-3, 0x1.fa22b02cc3cd4p-1},
      {-0x1.a50ce6367f700p+9, -0x1.3a08c5f97f5a3p-3, 0x1.f9f1ef8548251p-1},
      {0x1.b193575ee17c0p+53, -0x1.bd078799baefdp-1, -0x1.fa54c9b2b2eb7p-2},
      {0x1.36ac2ae7e8540p+12, 0x1.610f810d9acc7p-1, 0x1.72cca95a8dde5p-1},
      // Large arguments: the reduction must be exact.
      {1e22, -0x1.b453ab76bf397p-1, 0x1.0be2cef01c8f4p-1},
      {1e23, -0x1.4bd4cba14452ep-2, 0x1.e45f2c19a7c81p-1},
      {6.25e22, 0x1.d171a58151b48p-1, 0x1.aaa4780c39b8ep-2},
      {1e300, -0x1.a2c16b010e385p-1, -0x1.2699022adc4c1p-1},
      {0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8, -0x1.fffe62ecfab75p-1},
      {0x1.8c7bf6a2d7b6bp+59, -0x1.49fcfae35ec82p-2, -0x1.e4afba9ecf169p-1},
      // Next to multiples of pi/2 (the last within 2^-61 of one).
      {0x1.921fb54442d18p+0, 0x1.0000000000000p+0, 0x1.1a62633145c07p-54},
      {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1.0000000000000p+0},
      {0x1.6ac5b262ca1ffp+849, 0x1.0000000000000p+0, -0x1.14ae72e6ba22fp-61},
      // Either side of pi/4, where the reduction starts; the second quadrant.
      {0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
      {0x1.921fb54442d19p-1, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1},
      {2.5, 0x1.326af0dcfcab1p-1, -0x1.9a2f7ef858b7dp-1},
      // Tiny: sin x = x, cos x = 1.
      {1e-300, 1e-300, 1.0},
      {5e-324, 5e-324, 1.0},
  };
  for (const auto& c : cases) {
    for (const double sign : {1.0, -1.0}) {
      const SineCosine got = SinCos(sign * c.x);
      EXPECT_EQ(Bits(got.sine), Bits(sign * c.sine)) << std::hexfloat << sign * c.x;
      EXPECT_EQ(Bits(got.cosine), Bits(c.cosine)) << std::hexfloat << sign * c.x;
    }
  }
}

TEST(SinCos, ZerosAndNonFinite) {
  EXPECT_EQ(Bits(SinCos(0.0).sine), Bits(0.0));
  EXPECT_EQ(Bits(SinCos(-0.0).sine), Bits(-0.0));
  EXPECT_EQ(SinCos(-0.0).cosine, 1.0);
  for (const double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(SinCos(x).sine));
    EXPECT_TRUE(std::isnan(SinCos(x).cosine));
  }
}

TEST(SinCos, PythagorasAndSymmetryOverAWideSweep) {
  std::mt19937_64 random(20261225);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) {
    const double x = std::ldexp(unit(random), static_cast<int>(random() % 1080) - 60);
    const SineCosine sc = SinCos(x);
    const SineCosine mirrored = SinCos(-x);
    ASSERT_EQ(Bits(mirrored.sine), Bits(-sc.sine)) << std::hexfloat << x;
    ASSERT_EQ(Bits(mirrored.cosine), Bits(sc.cosine)) << std::hexfloat << x;
    ASSERT_LE(std::fabs(sc.sine), 1.0);
    ASSERT_LE(std::fabs(sc.cosine), 1.0);
    ASSERT_NEAR(sc.sine * sc.sine + sc.cosine * sc.cosine, 1.0, 4e-16) << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace nthroots
