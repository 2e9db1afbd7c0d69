// Roots by rotation from exact anchors: the error bound held against the
// exact path on adversarial angles at every anchor spacing, the guard at
// every boundary the text depends on, and the listing's texts equal to the
// exact path's byte for byte; an error planted beyond the bound is caught.

#include "complex/root_rotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "complex/complex_text.h"
#include "complex/exponential.h"
#include "complex/roots.h"
#include "support/scoped_separators.h"
#include "text/number_format.h"
#include "text/powers_of_ten.h"
#include "text/scaled_decimal.h"

namespace nthroots {
namespace {

constexpr std::int32_t kMaxIndex = 2147483647;
constexpr double kUnitRoundoff = 0x1p-53;

TComplex Exponential(double r, double t) { return TComplex{FormNames[3], r, t}; }

TComplex FromCartesian(double a, double b) {
  TComplex z{FormNames[0], a, b};
  ToExponential(z);
  return z;
}

// The largest |rotated - exact| over a range, in units of the bound.
double WorstErrorInBounds(const TComplexRoots& roots, std::int32_t first, std::int32_t last, RotationOptions options) {
  TRootRotation rotation(roots, 3, first, last, options);
  EXPECT_TRUE(rotation.Active());
  const double bound = rotation.ComponentBound();
  double worst = 0.0;
  for (std::int32_t i = first; i <= last; ++i) {
    double a = 0.0;
    double b = 0.0;
    rotation.NextRotated(a, b);
    double exact_a = 0.0;
    double exact_b = 0.0;
    roots.Components(i, exact_a, exact_b);
    worst = std::max({worst, std::fabs(a - exact_a) / bound, std::fabs(b - exact_b) / bound});
  }
  return worst;
}

struct Angles {
  double r, t;
  std::int32_t n;
  const char* why;
};

// Roots on and beside the multiples of pi/4 (n a multiple of 8, T = 0 or a
// hair off), huge index counts and large angles; each at the start and the
// end of its list.
const Angles kAdversarial[] = {
    {1, 0, 8000, "multiples of pi/4 exactly"},
    {1, 1e-12, 8000, "a hair past the multiples of pi/4"},
    {1, -1e-9, 8 * 1000 * 1000, "n = 8e6 beside pi/4"},
    {8, 0, kMaxIndex, "the largest n"},
    {3, 2.5, kMaxIndex - 1, "the largest n, odd step"},
    {2, 1e6, 1000, "angle offset 1000"},
    {1, -7.5e9, 4096, "angle offset -1.8e6"},
    {1e300, 1, 1000, "huge modulus"},
    {1e-300, -1, 128, "tiny modulus"},
    {5, 0.5, 128, "the shortest range rotated"},
};

TEST(RootRotation, BoundHoldsAgainstTheExactPathOnAdversarialAngles) {
  const testing::ScopedSeparators point;
  for (const Angles& c : kAdversarial) {
    const TComplexRoots roots = ComputeRoots(Exponential(c.r, c.t), c.n, FormNames[0]);
    const std::int32_t span = std::min<std::int32_t>(c.n, 1200);
    for (std::int32_t spacing : {1, 2, 15, 16, 17, 100, 255, 256}) {
      for (std::int32_t first : {0, c.n - span}) {
        const double worst = WorstErrorInBounds(roots, first, first + span - 1, {spacing, 0.0});
        EXPECT_LE(worst, 1.0) << c.why << ", spacing " << spacing << ", from " << first;
      }
    }
  }
}

TEST(RootRotation, BoundHoldsAtEveryAnchorSpacing) {
  const TComplexRoots roots = ComputeRoots(FromCartesian(-5.5, 2.25), 30000000, FormNames[1]);
  for (std::int32_t spacing = 1; spacing <= kMaxAnchorSpacing; ++spacing) {
    EXPECT_LE(WorstErrorInBounds(roots, 1000, 1000 + 2 * spacing + 130, {spacing, 0.0}), 1.0) << spacing;
  }
}

// The bound is rigorous and still small: about fifty units in the last
// place of the modulus for ordinary angles, so the guard seldom declines.
TEST(RootRotation, BoundIsSmallForOrdinaryAnglesAndNoneForHugeOnes) {
  const TComplexRoots roots = ComputeRoots(Exponential(8, 0), 10000000, FormNames[0]);
  const TRootRotation rotation(roots, 3, 0, 9999999);
  ASSERT_TRUE(rotation.Active());
  EXPECT_LT(rotation.ComponentBound(), 100 * kUnitRoundoff * 2);
  // An angle offset of 1e12 leaves no digit certain: every root goes the exact way.
  const TComplexRoots far = ComputeRoots(Exponential(1, 1e15), 1000, FormNames[0]);
  EXPECT_FALSE(TRootRotation(far, 3, 0, 999).Active());
  // Nor does a short range, an unknown form or digits beyond 7.
  EXPECT_FALSE(TRootRotation(roots, 3, 0, kMinRotatedRoots - 2).Active());
  EXPECT_FALSE(TRootRotation(roots, 8, 0, 999).Active());
  EXPECT_FALSE(TRootRotation(ComputeRoots(Exponential(8, 0), 1000, "sideways"), 3, 0, 999).Active());
}

// An error planted beyond the bound is seen by the same check.
TEST(RootRotation, PlantedErrorBeyondTheBoundIsCaught) {
  const TComplexRoots roots = ComputeRoots(Exponential(1, 0), 8000, FormNames[0]);
  const double bound = TRootRotation(roots, 3, 0, 999).ComponentBound();
  EXPECT_GT(WorstErrorInBounds(roots, 0, 999, {kMaxAnchorSpacing, 2 * bound}), 1.0);
}

// --- The guard -------------------------------------------------------------

// What the guard vouches for must be ShownFixed's answer for every value of
// the band: checked at its ends, its middle and between, with their
// neighbouring doubles.
struct GuardCheck {
  int vouched = 0;
  int wrong = 0;
};

void CheckGuard(double value, double error, int digits, GuardCheck& check, double told_error = -1.0) {
  const double scale = kPow10.as_double[digits];
  const double told = told_error < 0 ? error : told_error;
  const double scaled_error = (told + 1.0001 * kUnitRoundoff * (std::fabs(value) + told)) * scale * (1 + 0x1p-40);
  double low = 0.0;
  double high = 0.0;
  if (!detail::GuardBand(scaled_error, low, high)) return;
  ScaledDecimal shown;
  if (!detail::GuardedShown(value, scale, digits, low, high, shown)) return;
  ++check.vouched;
  for (double offset : {-1.0, -0.5, -0.01, 0.0, 0.01, 0.5, 1.0}) {
    const double x = value + offset * error;
    for (double y : {std::nextafter(x, -HUGE_VAL), x, std::nextafter(x, HUGE_VAL)}) {
      if (std::fabs(y - value) > error) continue;
      ScaledDecimal exact;
      ASSERT_TRUE(ShownFixed(y, digits, exact)) << y;
      if (exact.scaled != shown.scaled || exact.negative != shown.negative || exact.decimals != shown.decimals) {
        ++check.wrong;
      }
    }
  }
}

// Boundaries in units of the last digit: the ties m + 1/2 (with the band
// below them), 0 (the sign of a zero), the unit (the +-1 tests), 9.5 and
// 99.5 (the switch to exponent notation at 6 and 7 digits), and the reach
// of the fast path (10^12).
const double kScaledBoundaries[] = {0.0, 0.5, 1.5, 9.5, 10.5, 99.5, 999.5, 1000.5, 9999.5, 12345.5,
                                    99999999.5, 1e12 - 1.5, 1e12 - 0.5, 1e12};

TEST(RootRotationGuard, VouchesOnlyForTheShownValueAtEveryBoundary) {
  const testing::ScopedSeparators point;
  GuardCheck check;
  for (int digits = 0; digits <= 7; ++digits) {
    const double unit = 1.0 / kPow10.as_double[digits];
    for (double boundary : kScaledBoundaries) {
      for (double error_units : {0.0, 1e-12, 1e-6, 1e-4}) {
        const double error = error_units * unit;
        // Across the tie and its band, in steps finer than the band.
        for (int step = -80; step <= 80; ++step) {
          for (double sign : {1.0, -1.0}) {
            const double value = sign * (boundary + step * 0x1p-10) * unit;
            CheckGuard(value, error, digits, check);
            CheckGuard(std::nextafter(value, HUGE_VAL), error, digits, check);
            CheckGuard(std::nextafter(value, -HUGE_VAL), error, digits, check);
          }
        }
      }
    }
  }
  EXPECT_EQ(check.wrong, 0);
  EXPECT_GT(check.vouched, 100000);  // not vacuous: most of these are clear of the ties
}

// Short decimals just below a tie: their 17-digit form has 4 to 6 digits
// past the shown ones, and the half-up rule reads a dropped 4980 to 4999 as
// a tie (the dropped 4 then nines): the band below each tie is there for
// these.
TEST(RootRotationGuard, ShortDecimalsBelowATieAreNotVouchedForWrongly) {
  const testing::ScopedSeparators point;
  GuardCheck check;
  for (int digits = 0; digits <= 7; ++digits) {
    for (std::uint64_t whole : {0u, 1u, 9u, 1234u, 99999u}) {
      for (int extra = 4; extra <= 6; ++extra) {
        const std::uint64_t p = static_cast<std::uint64_t>(kPow10[extra]);
        for (std::uint64_t below = 1; below <= 40; ++below) {
          // (whole + 1/2 - below / 10^extra) / 10^digits, correctly rounded.
          const std::uint64_t scaled = whole * p + p / 2 - below;
          const double value = static_cast<double>(scaled) / kPow10.as_double[digits + extra];
          CheckGuard(value, 0.0, digits, check);
          CheckGuard(-value, 1e-18, digits, check);
        }
      }
    }
  }
  EXPECT_EQ(check.wrong, 0);
}

TEST(RootRotationGuard, DeclinesInTheBandAndBeyondItsReach) {
  double low = 0.0;
  double high = 0.0;
  ASSERT_TRUE(detail::GuardBand(0x1p-30, low, high));
  ScaledDecimal shown;
  // Clear of the tie: vouched, with the sign of a nonzero value.
  EXPECT_TRUE(detail::GuardedShown(-1.7320508, 1000.0, 3, low, high, shown));
  EXPECT_EQ(shown.scaled, 1732u);
  EXPECT_TRUE(shown.negative);
  // Within 2^-8 below a tie, on it, within the error above it: declined.
  for (double x : {1.2345 - 0.001 / 512, 1.2345, 1.2345 + 0.001 * 0x1p-31}) {
    EXPECT_FALSE(detail::GuardedShown(x / 1000.0 * 1000.0, 1000.0, 3, low, high, shown)) << x;
  }
  // A zero is never negative; far beyond 10^12 nothing is vouched for.
  EXPECT_TRUE(detail::GuardedShown(-1e-20, 1000.0, 3, low, high, shown));
  EXPECT_EQ(shown.scaled, 0u);
  EXPECT_FALSE(shown.negative);
  EXPECT_FALSE(detail::GuardedShown(2e9, 1000.0, 3, low, high, shown));
  EXPECT_FALSE(detail::GuardedShown(NAN, 1000.0, 3, low, high, shown));
  // Too wide a band: no guard at all.
  EXPECT_FALSE(detail::GuardBand(0x1p-9, low, high));
  EXPECT_FALSE(detail::GuardBand(NAN, low, high));
}

// A guard told a smaller error than the real one vouches for wrong values:
// the check above sees it.
TEST(RootRotationGuard, ErrorWiderThanTheGuardIsToldIsCaught) {
  const testing::ScopedSeparators point;
  GuardCheck check;
  for (int step = -200; step <= 200; ++step) {
    const double value = (2.5 + step * 1e-9) * 1e-3;
    CheckGuard(value, 1e-9, 3, check, 1e-15);
  }
  EXPECT_GT(check.wrong, 0);
}

// --- The texts -------------------------------------------------------------

// The texts of roots first to last as the listing makes them (rotation,
// guard, the direct writer; the exact way for a root the guard declines),
// and how many differ from the exact path's.
int DifferingTexts(const TComplexRoots& roots, int digits, std::int32_t first, std::int32_t last,
                   RotationOptions options = {}, int* declined = nullptr, bool report = true) {
  TRootRotation rotation(roots, digits, first, last, options);
  const TShownComplexWriter writer(rotation.Form(), digits, rotation.Modulus());
  int differing = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    ShownRoot shown;
    std::string text;
    if (rotation.Next(shown)) {
      char room[kMaxComplexText];
      text.assign(room, writer.Write(room, shown.a, shown.b));
    } else {
      text = ComplexText(roots[i], digits);
      if (declined != nullptr) ++*declined;
    }
    if (text != ComplexText(roots[i], digits)) {
      if (report && differing < 3) ADD_FAILURE() << "root " << i + 1 << ": " << text << " against " << ComplexText(roots[i], digits);
      ++differing;
    }
  }
  return differing;
}

struct Number {
  TComplex z;
  std::int32_t n;
  const char* why;
};

// Entry forms (Cartesian, polar, exponential), components near 0 and +-1,
// angles that pass every rounding point, moduli from 1e-300 to 1e300.
std::vector<Number> Numbers() {
  return {
      {FromCartesian(8, 0), 10000000, "roots of 8 (Cartesian entry)"},
      {FromCartesian(-5.5, 2.25), 30000000, "roots of -5.5 + 2.25i"},
      {FromCartesian(1, 0), 20000000, "roots of 1: components near 0 and +-1"},
      {FromCartesian(0.3, -0.7), 20000001, "roots of 0.3 - 0.7i"},
      {Exponential(1, 0), 8000, "multiples of pi/4"},
      {Exponential(2.5, 1.0), 1000000, "polar entry, angle 1"},
      {Exponential(1e-300, 1), 128, "modulus 1e-300"},
      {Exponential(1e300, -2), 200, "modulus 1e300"},
      {Exponential(1e-30, 0.25), 1000, "modulus 1e-30"},
      {Exponential(7, 1e15), 1000, "a huge angle"},
  };
}

TEST(RootRotationText, EqualsTheExactPathInEveryFormDigitsAndSeparator) {
  const testing::ScopedSeparators separators;
  for (const Separators s : {Separators{'.', ','}, Separators{',', '.'}}) {
    separators.Set(s);
    for (const Number& number : Numbers()) {
      for (const std::string& form : FormNames) {
        const TComplexRoots roots = ComputeRoots(number.z, number.n, form);
        const std::int32_t span = std::min<std::int32_t>(number.n, 1500);
        for (int digits = 0; digits <= 7; ++digits) {
          for (std::int32_t first : {0, number.n / 3, number.n - span}) {
            EXPECT_EQ(DifferingTexts(roots, digits, first, first + span - 1), 0)
                << number.why << ", " << form << ", digits " << digits << ", from " << first << ", separator "
                << s.decimal;
          }
        }
      }
    }
  }
}

// Walks roots first to last run by run (Peek, Skip) and checks every root
// of a run against the exact path's text; counts the runs and their roots.
void CheckRuns(const TComplexRoots& roots, int digits, std::int32_t first, std::int32_t last, std::int64_t& runs,
               std::int64_t& roots_in_runs, RotationOptions options = {}) {
  TRootRotation rotation(roots, digits, first, last, options);
  const TShownComplexWriter writer(rotation.Form(), digits, rotation.Modulus());
  for (std::int32_t i = first; i <= last;) {
    ShownRoot shown;
    const std::int32_t same = rotation.Peek(shown);
    if (same == 0) {
      rotation.Skip(1);
      ++i;
      continue;
    }
    ASSERT_LE(i + same - 1, last);
    char room[kMaxComplexText];
    const std::string text(room, writer.Write(room, shown.a, shown.b));
    for (std::int32_t j = i; j < i + same; ++j) {
      ASSERT_EQ(text, ComplexText(roots[j], digits)) << "digits " << digits << ", root " << j + 1;
    }
    ++runs;
    roots_in_runs += same;
    rotation.Skip(same);
    i += same;
  }
}

// With few digits and a huge n, roots in a row show alike and come as runs:
// every root of a run has the run's text, also where the spans meet a
// quarter turn (a component's turning point or zero), and the runs are long.
TEST(RootRotationText, RunsOfRootsThatShowAlikeHaveTheirTextsThroughout) {
  const testing::ScopedSeparators point;
  const std::int32_t n = 20000000;
  for (const std::string& form : {FormNames[0], FormNames[2]}) {
    SCOPED_TRACE(form);
    const TComplexRoots roots = ComputeRoots(FromCartesian(1, 0), n, form);
    for (int digits = 0; digits <= 3; ++digits) {
      std::int64_t runs = 0;
      std::int64_t roots_in_runs = 0;
      for (std::int32_t quarter = 0; quarter < 4; ++quarter) {
        const std::int32_t first = std::max(0, quarter * (n / 4) - 3000);
        CheckRuns(roots, digits, first, first + 5999, runs, roots_in_runs);
      }
      EXPECT_GT(roots_in_runs, 20 * runs) << "digits " << digits;
    }
  }
}

// Near a turning point a component is not monotonic: with a modulus just
// past a rounding point (0.9501 at 1 digit), the roots nearest the angle pi
// show -1 and those 0.04 further (with the other component still 0.0)
// -0.9, so a span from one of them to the other holds roots that show
// otherwise. Spans of 81 roots from pi - 0.04 to pi + 0.04: the runs stop
// at the quarter turn there.
TEST(RootRotationText, RunsStopWhereAComponentTurns) {
  const testing::ScopedSeparators point;
  const std::int32_t n = 6284;  // 0.001 a root
  const double modulus = 0.9501;
  const TComplexRoots roots = ComputeRoots(Exponential(std::pow(modulus, n), 0), n, FormNames[0]);
  constexpr std::int32_t kAside = 40;
  ASSERT_EQ(ComplexText(roots[n / 2 - kAside], 1), "-0.9");
  ASSERT_EQ(ComplexText(roots[n / 2], 1), "-1");
  ASSERT_EQ(ComplexText(roots[n / 2 + kAside], 1), "-0.9");
  std::int64_t runs = 0;
  std::int64_t roots_in_runs = 0;
  CheckRuns(roots, 1, n / 2 - kAside, n / 2 + 3 * kAside, runs, roots_in_runs, {2 * kAside + 1, 0.0});
  EXPECT_GT(runs, 0);
}

// The direct path is taken nearly always (a component whose scaled value
// lies within 2^-8 below a tie goes the exact way: about 0.8 % of roots
// with two components), and an error planted beyond the bound shows as
// wrong texts: the comparison above would fail.
TEST(RootRotationText, PlantedErrorShowsAsWrongTexts) {
  const testing::ScopedSeparators point;
  const TComplexRoots roots = ComputeRoots(FromCartesian(1, 0), 1000000, FormNames[0]);
  int declined = 0;
  EXPECT_EQ(DifferingTexts(roots, 7, 0, 19999, {}, &declined), 0);
  EXPECT_LT(declined, 20000 / 50);
  EXPECT_GT(DifferingTexts(roots, 7, 0, 19999, {kMaxAnchorSpacing, 1e-8}, nullptr, false), 100);
}

}  // namespace
}  // namespace nthroots
