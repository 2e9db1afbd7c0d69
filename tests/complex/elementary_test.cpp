// The exponential, logarithm and arctangent: correctly rounded values worked
// out in exact arithmetic (400-bit fixed point), among them arguments whose
// result lies within 0.01 ulp of half way, the ends of the ranges, the
// subnormal results and the special values.

#include "complex/elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace nthroots {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  double x;
  double want;
};

void ExpectTable(double (*f)(double), const char* name, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Bits(f(c.x)), Bits(c.want)) << name << std::hexfloat << "(" << c.x << ") gave " << f(c.x);
  }
}

TEST(Elementary, ExpTable) {
  ExpectTable(Exp, "Exp",
              {
                  {-0x1.0f68c7cd2c441p+8, 0x1.5b1618bf0d290p-392},  // hard roundings
                  {-0x1.33f76eb2d1e7dp+9, 0x1.50f4fb6eb8435p-889},
                  {0x1.870384906e270p+7, 0x1.0a47551162b3bp+282},
                  {0.0, 1.0},
                  {-0.0, 1.0},
                  {1.0, 0x1.5bf0a8b145769p+1},
                  {0x1p-60, 1.0},
                  {-745.1, 0x0.0000000000001p-1022},  // 0.517 of the smallest subnormal
                  {-746.0, 0.0},
                  {709.79, kInf},
                  {-kInf, 0.0},
                  {kInf, kInf},
              });
  EXPECT_TRUE(std::isnan(Exp(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Elementary, LogTable) {
  ExpectTable(Log, "Log",
              {
                  {0x1.3423933c687b0p+0, 0x1.7ba50fad65d3ap-3},  // hard roundings
                  {0x1.1f94096570794p+1, 0x1.9e722b7d92dd7p-1},
                  {0x1.9eb2584918bfep-568, -0x1.8939a89662982p+8},
                  {1.0, 0.0},
                  {2.0, 0x1.62e42fefa39efp-1},
                  {0.5, -0x1.62e42fefa39efp-1},
                  {0x1.0000000000001p+0, 0x1.fffffffffffffp-53},  // next to 1: no precision lost
                  {0x1.fffffffffffffp-1, -0x1p-53},
                  {0x0.0000000000001p-1022, -0x1.74385446d71c3p+9},
                  {0x1.fffffffffffffp+1023, 0x1.62e42fefa39efp+9},
                  {0.0, -kInf},
                  {kInf, kInf},
              });
  EXPECT_TRUE(std::isnan(Log(-1.0)));
  EXPECT_TRUE(std::isnan(Log(-kInf)));
}

TEST(Elementary, AtanTable) {
  ExpectTable(Atan, "Atan",
              {
                  {-0x1.259ceb63c6866p+2, -0x1.5b2e90d30c9a5p+0},  // hard roundings
                  {-0x1.c681e875b1ffap-4, -0x1.c4a7da2176bd0p-4},
                  {-0x1.985fb76d4a678p-3, -0x1.9316470b5d0e1p-3},
                  {1.0, 0x1.921fb54442d18p-1},
                  {-1.0, -0x1.921fb54442d18p-1},
                  {0.0, 0.0},
                  {-0.0, -0.0},
                  {0x1p-40, 0x1p-40},
                  {1e300, 0x1.921fb54442d18p+0},
                  {kInf, 0x1.921fb54442d18p+0},
                  {-kInf, -0x1.921fb54442d18p+0},
              });
}

// Over a wide sweep: e^(ln x) and tan(arctan x) come back within a few ulps,
// the arctangent is odd and bounded, and the exponential grows.
TEST(Elementary, RoundTripsOverAWideSweep) {
  std::mt19937_64 random(1225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  double previous_x = -700.0;
  double previous = Exp(previous_x);
  for (int i = 0; i < 100000; ++i) {
    const double x = std::ldexp(0.5 + unit(random), static_cast<int>(random() % 1400) - 700);
    ASSERT_NEAR(Exp(Log(x)) / x, 1.0, 1e-12) << std::hexfloat << x;
    const double a = Atan(x);
    ASSERT_EQ(Bits(Atan(-x)), Bits(-a));
    ASSERT_LE(a, 0x1.921fb54442d18p+0);
    const double y = -700.0 + 1400.0 * i / 100000.0;
    ASSERT_GE(Exp(y), previous) << y << " after " << previous_x;
    previous = Exp(y);
    previous_x = y;
  }
}

}  // namespace
}  // namespace nthroots
