// The roots sequence: the worked examples, r = 0, the negative-modulus mend,
// and that reading element k lazily gives exactly what an eagerly filled
// array would hold, at a memory cost that does not grow with n.

#include "complex/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "complex/complex_text.h"
#include "complex/elementary.h"
#include "complex/trigonometry.h"
#include "support/allocation_count.h"
#include "support/scoped_separators.h"
#include "text/locale_separators.h"


namespace nthroots {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::int32_t kMaxIndex = 2147483647;

TComplex Exponential(double r, double t) { return TComplex{FormNames[3], r, t}; }

// The computation written out as one eager loop, step by step in its order.
std::vector<TComplex> EagerRoots(double r, double t, std::int32_t n, const std::string& form,
                                 const std::vector<std::int64_t>& ks) {
  const double inverse = 1.0 / static_cast<double>(n);
  const double log_r = Log(r);
  const double product = log_r * inverse;
  const double rho = r == 0.0 ? 0.0 : Exp(product);
  const double offset = t / static_cast<double>(n);
  const double step = 2.0 / static_cast<double>(n);
  std::vector<TComplex> out;
  for (std::int64_t k : ks) {
    const double turns = step * static_cast<double>(k - 1);
    const double angle = turns * kPi;
    const double theta = angle + offset;
    if (form == "standard" || form == "Cartesian") {
      const SineCosine sc = SinCos(theta);
      out.push_back({form, sc.cosine * rho, sc.sine * rho});
    } else {
      out.push_back({form, rho, theta});
    }
  }
  return out;
}

void ExpectSameBits(const TComplex& got, const TComplex& want, std::int64_t k) {
  EXPECT_EQ(got.Form, want.Form) << "root " << k;
  // Bit for bit, so a -0 against +0 or a last-bit difference both show.
  EXPECT_EQ(std::signbit(got.A), std::signbit(want.A)) << "root " << k;
  EXPECT_EQ(std::signbit(got.B), std::signbit(want.B)) << "root " << k;
  EXPECT_EQ(got.A, want.A) << "root " << k;
  EXPECT_EQ(got.B, want.B) << "root " << k;
}

TEST(ComputeRoots, SquareRootsInPolarForm) {
  const TComplexRoots roots = ComputeRoots(Exponential(4, kPi), 2, FormNames[2]);
  ASSERT_EQ(roots.size(), 2);
  EXPECT_EQ(roots[0].Form, "polar");
  EXPECT_EQ(roots[0].A, 2);
  EXPECT_EQ(roots[0].B, 1.5707963267948966);
  EXPECT_EQ(roots[1].A, 2);
  EXPECT_EQ(roots[1].B, 4.71238898038469);
}

// rho = exp(log(8) * (1/3)) is 1.9999999999999998, not 2. All values lie
// at least 0.08 units in the last place from a rounding boundary, except
// sin(2pi/3): the true sine is 0.486 units above 0.8660254037844387, so an
// arctangent-and-sine library within its allowed error may return either
// neighbour, and B of root 2 is 1.7320508075688772 (correctly rounded sine)
// or 1.7320508075688774 (the value of the Cephes sine).
TEST(ComputeRoots, CubeRootsOfEightInStandardForm) {
  const TComplexRoots roots = ComputeRoots(Exponential(8, 0), 3, FormNames[0]);
  ASSERT_EQ(roots.size(), 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(roots[i].Form, "standard");
  EXPECT_EQ(roots[0].A, 1.9999999999999998);
  EXPECT_EQ(roots[0].B, 0);
  EXPECT_EQ(roots[1].A, -0.9999999999999994);
  EXPECT_TRUE(roots[1].B == 1.7320508075688772 || roots[1].B == 1.7320508075688774) << roots[1].B;
  EXPECT_EQ(roots[2].A, -1.0000000000000007);
  EXPECT_EQ(roots[2].B, -1.7320508075688765);

  const testing::ScopedSeparators point;
  EXPECT_EQ(ComplexText(roots[0], 3), " 2");
  EXPECT_EQ(ComplexText(roots[1], 3), "-1 + 1.732i");
  EXPECT_EQ(ComplexText(roots[2], 3), "-1 - 1.732i");
}

TEST(ComputeRoots, ZeroModulusGivesZeroRootsAndStillSteppedAngles) {
  const TComplexRoots rect = ComputeRoots(Exponential(0, 1.5707963267948966), 4, FormNames[1]);
  ASSERT_EQ(rect.size(), 4);
  const testing::ScopedSeparators point;
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rect[i].A, 0);
    EXPECT_EQ(rect[i].B, 0);
    EXPECT_EQ(ComplexText(rect[i], 3), " 0 + 0i");
  }
  const TComplexRoots minus_zero = ComputeRoots(Exponential(-0.0, 0), 3, FormNames[0]);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(ComplexText(minus_zero[i], 3), " 0");

  const TComplexRoots polar = ComputeRoots(Exponential(0, 1.5707963267948966), 4, FormNames[3]);
  const std::vector<TComplex> eager = EagerRoots(0, 1.5707963267948966, 4, FormNames[3], {1, 2, 3, 4});
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(polar[i].A, 0);
    ExpectSameBits(polar[i], eager[static_cast<std::size_t>(i)], i + 1);
  }
  EXPECT_EQ(polar[0].B, 1.5707963267948966 / 4);
}

// r e^(iT) with r < 0 is |r| e^(i(T + pi)): -4 at angle 0 is -4, whose
// square roots are 2i and -2i.
TEST(ComputeRoots, NegativeModulusGivesTheRootsOfTheNumberShown) {
  const TComplexRoots roots = ComputeRoots(Exponential(-4, 0), 2, FormNames[1]);
  ASSERT_EQ(roots.size(), 2);
  EXPECT_LT(std::fabs(roots[0].A), 1e-15);
  EXPECT_EQ(roots[0].B, 2);
  EXPECT_LT(std::fabs(roots[1].A), 1e-15);
  EXPECT_EQ(roots[1].B, -2);
  const testing::ScopedSeparators point;
  EXPECT_EQ(ComplexText(roots[0], 3), " 0 + 2i");
  EXPECT_EQ(ComplexText(roots[1], 3), " 0 - 2i");

  // The same as typing modulus 4 and angle pi.
  const TComplexRoots same = ComputeRoots(Exponential(4, kPi), 2, FormNames[1]);
  ExpectSameBits(roots[0], same[0], 1);
  ExpectSameBits(roots[1], same[1], 2);

  const TComplexRoots polar = ComputeRoots(Exponential(-8, 0), 3, FormNames[2]);
  EXPECT_EQ(polar[0].A, 1.9999999999999998);
  EXPECT_EQ(polar[0].B, kPi / 3);
}

TEST(ComputeRoots, EmptyUnlessExponentialWithIndexAtLeastTwo) {
  EXPECT_TRUE(ComputeRoots(TComplex{FormNames[0], 8, 0}, 3, FormNames[0]).empty());
  EXPECT_TRUE(ComputeRoots(TComplex{FormNames[2], 8, 0}, 3, FormNames[0]).empty());
  for (std::int32_t n : {1, 0, -1, -2147483647 - 1}) {
    const TComplexRoots roots = ComputeRoots(Exponential(8, 0), n, FormNames[0]);
    EXPECT_TRUE(roots.empty()) << n;
    EXPECT_EQ(roots.size(), 0) << n;
  }
  EXPECT_TRUE(TComplexRoots().empty());
}

// Every element, in every form, equals the eager loop bit for bit.
TEST(ComputeRoots, LazyElementsEqualTheEagerLoop) {
  struct {
    double r, t;
    std::int32_t n;
  } const cases[] = {{8, 0, 3}, {2, 0.5, 7}, {1e-300, 6.283185307179586, 5}, {123.456, -10, 12}, {1e250, 3, 100}};
  for (const auto& c : cases) {
    std::vector<std::int64_t> ks;
    for (std::int64_t k = 1; k <= c.n; ++k) ks.push_back(k);
    for (const std::string& form : FormNames) {
      const TComplexRoots roots = ComputeRoots(Exponential(c.r, c.t), c.n, form);
      ASSERT_EQ(roots.size(), c.n);
      const std::vector<TComplex> eager = EagerRoots(c.r, c.t, c.n, form, ks);
      for (std::int32_t i = 0; i < c.n; ++i) ExpectSameBits(roots[i], eager[static_cast<std::size_t>(i)], i + 1);
    }
  }
}

TEST(ComputeRoots, LargestIndexElementsEqualTheEagerFormulaForSampledK) {
  const std::vector<std::int64_t> ks = {1, 2, 3, 1000, 1073741823, 1073741824, 1073741825, 2147483645, 2147483646,
                                        2147483647, 123456789, 987654321, 2000000001};
  for (const std::string& form : FormNames) {
    const TComplexRoots roots = ComputeRoots(Exponential(5, 2.5), kMaxIndex, form);
    ASSERT_EQ(roots.size(), kMaxIndex);
    const std::vector<TComplex> eager = EagerRoots(5, 2.5, kMaxIndex, form, ks);
    for (std::size_t j = 0; j < ks.size(); ++j) {
      ExpectSameBits(roots[static_cast<std::int32_t>(ks[j] - 1)], eager[j], ks[j]);
    }
  }
  // The last root's angle stays below T/n + 2pi.
  const TComplexRoots polar = ComputeRoots(Exponential(5, 2.5), kMaxIndex, FormNames[2]);
  EXPECT_LT(polar[kMaxIndex - 1].B, 2.5 / kMaxIndex + 6.283185307179586);
  EXPECT_GT(polar[kMaxIndex - 1].B, polar[kMaxIndex - 2].B);
}

// The largest root index allocates nothing more than the smallest: the
// sequence holds a few numbers and the form, and copying it is as cheap.
TEST(ComputeRoots, MemoryDoesNotGrowWithTheIndex) {
  const TComplex z = Exponential(8, 1);
  for (const std::string& form : FormNames) {
    const std::size_t before_small = testing::g_allocations;
    TComplexRoots small = ComputeRoots(z, 2, form);
    const std::size_t small_cost = testing::g_allocations - before_small;

    const std::size_t before_large = testing::g_allocations;
    TComplexRoots large = ComputeRoots(z, kMaxIndex, form);
    const std::size_t large_cost = testing::g_allocations - before_large;
    EXPECT_EQ(large_cost, small_cost) << form;

    // The form texts are short enough to live inside the string itself.
    const std::size_t before_copy = testing::g_allocations;
    TComplexRoots copy = large;
    small = large;  // replacing the roots of the last calculation
    EXPECT_EQ(testing::g_allocations - before_copy, 0u) << form;
    EXPECT_EQ(copy.size(), kMaxIndex);
    EXPECT_EQ(small.size(), kMaxIndex);

    const std::size_t before_read = testing::g_allocations;
    const TComplex last = large[kMaxIndex - 1];
    EXPECT_EQ(testing::g_allocations - before_read, 0u) << form;
    EXPECT_EQ(last.Form, form);
  }
  static_assert(sizeof(TComplexRoots) <= 96, "a handful of numbers and one form text");
}

}  // namespace
}  // namespace nthroots
