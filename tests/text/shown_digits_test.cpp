// The direct digit path: for every value it takes, the same bytes as the
// general and fixed writers of the shown value; every value of up to five
// digits at each count of decimals, and samples up to 10^8, with signs and
// both usual separators.

#include "text/shown_digits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/scoped_separators.h"
#include "text/number_format.h"
#include "text/scaled_decimal.h"

namespace nthroots {
namespace {

constexpr std::uint64_t kExhaustiveBelow = 100000;

struct Mismatches {
  int general = 0;
  int fixed = 0;
  int taken = 0;
};

void Compare(const TShownDigits& direct, std::uint64_t scaled, int decimals, bool negative, Mismatches& m) {
  const ScaledDecimal v{scaled, decimals, negative && scaled != 0};
  char want[kMaxNumberText];
  char got[kMaxNumberText];
  if (direct.TakesGeneral(v)) {
    ++m.taken;
    const std::string a(want, FormatGeneralTo(want, v));
    const std::string b(got, direct.WriteGeneral(got, v.scaled, v.negative));
    if (a != b && m.general++ < 3) ADD_FAILURE() << scaled << "/10^" << decimals << ": " << b << " against " << a;
  }
  if (direct.TakesFixed(v)) {
    const std::string a(want, FormatFixedTo(want, v));
    const std::string b(got, direct.WriteFixed(got, v.scaled, v.negative));
    if (a != b && m.fixed++ < 3) ADD_FAILURE() << scaled << "/10^" << decimals << ": " << b << " against " << a;
  }
}

TEST(ShownDigits, SameBytesAsTheGeneralAndFixedWriters) {
  const testing::ScopedSeparators separators;
  for (const Separators s : {Separators{'.', ','}, Separators{',', '.'}}) {
    separators.Set(s);
    for (int decimals = 0; decimals <= 7; ++decimals) {
      const TShownDigits direct(decimals, s.decimal);
      Mismatches m;
      for (std::uint64_t v = 0; v < kExhaustiveBelow; ++v) Compare(direct, v, decimals, v % 3 == 0, m);
      // Up to 10^8 in uneven steps, with the ends of every digit count.
      for (std::uint64_t v = kExhaustiveBelow; v < 100000000; v += 7919) Compare(direct, v, decimals, v % 2 == 0, m);
      for (std::uint64_t p = 10; p <= 100000000; p *= 10) {
        for (std::uint64_t v : {p - 1, p, p + 1}) {
          Compare(direct, v, decimals, false, m);
          Compare(direct, v, decimals, true, m);
        }
      }
      EXPECT_EQ(m.general, 0) << decimals;
      EXPECT_EQ(m.fixed, 0) << decimals;
      EXPECT_GT(m.taken, 100000) << decimals;
    }
  }
}

// What the direct path leaves to the general writers: 10^8 and more, other
// decimals, and the values whose general text has an exponent.
TEST(ShownDigits, LeavesTheRestToTheGeneralWriters) {
  const TShownDigits seven(7, '.');
  EXPECT_FALSE(seven.TakesGeneral(ScaledDecimal{100000000, 7, false}));
  EXPECT_FALSE(seven.TakesFixed(ScaledDecimal{100000000, 7, false}));
  EXPECT_FALSE(seven.TakesGeneral(ScaledDecimal{12, 6, false}));
  EXPECT_FALSE(seven.TakesGeneral(ScaledDecimal{99, 7, false}));  // 9.9E-6
  EXPECT_TRUE(seven.TakesGeneral(ScaledDecimal{100, 7, false}));  // 0.00001
  EXPECT_TRUE(seven.TakesGeneral(ScaledDecimal{0, 7, false}));
  EXPECT_TRUE(seven.TakesFixed(ScaledDecimal{99, 7, false}));
}

}  // namespace
}  // namespace nthroots
