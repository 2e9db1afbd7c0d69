#include "text/shortest_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/exact_decimal.h"
#include "text/locale_separators.h"

namespace nthroots {
namespace {

using testing::CompareDecimal;
using testing::Decompose;
using testing::ExactDecimal;
using testing::ExpandBinary;
using testing::ExpandDouble;

struct ShortestCase {
  double x;
  const char* text;
};

TEST(FormatShortest, LaysOutDigitsAsECMAScriptDoes) {
  const ShortestCase cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {-2.5, "-2.5"},
      {100.0, "100"},
      {123456.789, "123456.789"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e23, "1e+23"},
      {9223372036854775808.0, "9223372036854776000"},
      {0.000001, "0.000001"},
      {1.5e-7, "1.5e-7"},
      {1e-7, "1e-7"},
      {5e-324, "5e-324"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {1.7320508075688772, "1.7320508075688772"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortest(c.x), c.text) << c.text;
  }
}

TEST(FormatShortest, IgnoresTheLocaleSeparator) {
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(FormatShortest(-1.25), "-1.25");
  EXPECT_EQ(FormatShortest(2.5e-9), "2.5e-9");
  SetLocaleSeparators({'.', ','});
}

// ---- exact model: which decimals read back to x, from the binary value alone ----

/// A text of FormatShortest as an exact decimal (positive part only).
ExactDecimal DecimalOfText(std::string text) {
  if (!text.empty() && text[0] == '-') text.erase(0, 1);
  int exponent = 0;
  if (const auto e = text.find('e'); e != std::string::npos) {
    exponent = std::stoi(text.substr(e + 1));
    text.erase(e);
  }
  int point = static_cast<int>(text.size());
  if (const auto p = text.find('.'); p != std::string::npos) {
    point = static_cast<int>(p);
    text.erase(p, 1);
  }
  const auto first = text.find_first_not_of('0');
  ExactDecimal d;
  d.digits = text.substr(first);
  d.exp10 = point - static_cast<int>(first) + exponent;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

/// The interval of values that round to x (finite, positive), with its
/// ends included when x's significand is even (ties to even).
struct RoundingInterval {
  ExactDecimal low, high;
  bool ends_included;
};

RoundingInterval IntervalOf(double x) {
  std::uint64_t m = 0;
  int e = 0;
  Decompose(x, m, e);
  RoundingInterval r;
  // Below a power of two the gap is half as wide (except at the smallest exponent).
  const bool power_of_two = m == (std::uint64_t{1} << 52) && e > -1074;
  r.low = power_of_two ? ExpandBinary(4 * m - 1, e - 2) : ExpandBinary(2 * m - 1, e - 1);
  r.high = ExpandBinary(2 * m + 1, e - 1);
  r.ends_included = (m & 1) == 0;
  return r;
}

bool ReadsBack(const ExactDecimal& d, const RoundingInterval& r) {
  if (d.digits.empty()) return false;
  const int lo = CompareDecimal(r.low, d);
  const int hi = CompareDecimal(d, r.high);
  return (lo < 0 || (lo == 0 && r.ends_included)) && (hi < 0 || (hi == 0 && r.ends_included));
}

/// x's exact value cut to p significant digits, and the next p-digit decimal above.
ExactDecimal Cut(const ExactDecimal& x, std::size_t p) {
  ExactDecimal d{x.digits.substr(0, std::min(p, x.digits.size())), x.exp10};
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}
ExactDecimal CutUp(const ExactDecimal& x, std::size_t p) {
  std::string digits = x.digits.substr(0, std::min(p, x.digits.size()));
  digits.resize(p, '0');
  int exp10 = x.exp10;
  std::size_t i = p;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
    ++exp10;
  } else {
    ++digits[i - 1];
  }
  ExactDecimal d{digits, exp10};
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

void CheckShortest(double x) {
  const std::string text = FormatShortest(x);
  ASSERT_EQ(text[0] == '-', std::signbit(x)) << text;
  const double ax = std::fabs(x);
  const ExactDecimal d = DecimalOfText(text);
  const RoundingInterval r = IntervalOf(ax);
  ASSERT_TRUE(ReadsBack(d, r)) << std::bit_cast<std::uint64_t>(x) << " gave " << text;
  const ExactDecimal exact = ExpandDouble(ax);
  const std::size_t k = d.digits.size();
  // No decimal with fewer digits reads back: the two nearest ones do not.
  if (k > 1) {
    ASSERT_FALSE(ReadsBack(Cut(exact, k - 1), r)) << text;
    ASSERT_FALSE(ReadsBack(CutUp(exact, k - 1), r)) << text;
  }
  // Of the k-digit ones that do, it is the nearer.
  if (exact.digits.size() > k) {
    const ExactDecimal down = Cut(exact, k);
    const ExactDecimal up = CutUp(exact, k);
    const bool is_down = CompareDecimal(d, down) == 0;
    ASSERT_TRUE(is_down || CompareDecimal(d, up) == 0) << text;
    const ExactDecimal& other = is_down ? up : down;
    if (ReadsBack(other, r)) {
      // The rest past k digits against one half.
      const std::string tail = exact.digits.substr(k);
      const int half = tail == "5" ? 0 : (tail < "5" ? -1 : 1);
      if (half < 0) {
        EXPECT_TRUE(is_down) << text;
      } else if (half > 0) {
        EXPECT_FALSE(is_down) << text;
      }
    }
  } else {
    ASSERT_EQ(CompareDecimal(d, exact), 0) << text;
  }
}

TEST(FormatShortest, RandomDoublesReadBackWithTheFewestDigitsAgainstExactArithmetic) {
  std::mt19937_64 rng(20261225);
  const long runs = testing::RandomRuns(20000, 400000);
  for (long i = 0; i < runs; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x) || x == 0.0) continue;
    CheckShortest(x);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(FormatShortest, HardCasesReadBackWithTheFewestDigits) {
  // Powers of two (the narrow gap below), subnormals, short decimals and
  // their neighbours, integers near 2^53, values of roots.
  std::vector<double> values;
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  for (std::uint64_t bits = 1; bits < 2000; ++bits) values.push_back(std::bit_cast<double>(bits));
  for (double v : {0.1, 0.2, 0.3, 1e-5, 1e15, 1e16, 1e17, 1e22, 1e23, 9007199254740992.0, 0.5, 2.0 / 3.0}) {
    values.push_back(v);
    values.push_back(std::nextafter(v, 0.0));
    values.push_back(std::nextafter(v, 1e300));
  }
  values.push_back(std::numeric_limits<double>::max());
  values.push_back(std::numeric_limits<double>::min());
  for (int k = 0; k < 64; ++k) {
    values.push_back(std::cos(k * 0.1));
    values.push_back(std::sin(k * 0.1) * 1e-200);
  }
  for (double v : values) {
    if (v == 0.0) continue;
    CheckShortest(v);
    CheckShortest(-v);
    if (::testing::Test::HasFatalFailure()) return;
  }
}


// ---- the compact text: the shorter notation ----

TEST(FormatShortestCompact, TakesTheShorterNotationAndPlainOnATie) {
  const ShortestCase cases[] = {
      {7.322616499702724e-05, "7.322616499702724e-5"},  // plain: 0.00007322616499702724
      {6.123233995736766e-17, "6.123233995736766e-17"},
      {0.001, "1e-3"},        // 5 against 4
      {0.01, "0.01"},         // a tie: 4 and 4
      {0.0125, "0.0125"},     // 6 against 7
      {0.00125, "0.00125"},   // a tie: 7 and 7 (1.25e-3)
      {0.000125, "1.25e-4"},  // 8 against 7
      {100.0, "100"},         // a tie with 1e2
      {1000.0, "1e3"},
      {1500.0, "1500"},
      {-2.5e-6, "-2.5e-6"},
      {123456.789, "123456.789"},
      {1e21, "1e21"},
      {1.5e300, "1.5e300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.7320508075688772, "1.7320508075688772"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatShortestCompact(c.x), c.text) << c.text;
  }
}

/// Both notations of the digits of a FormatShortest text: plain and exponent
/// (without "+"), built from the exact decimal alone.
std::pair<std::string, std::string> BothNotations(const ExactDecimal& d) {
  const int k = static_cast<int>(d.digits.size());
  const int n = d.exp10;  // the value is 0.digits * 10^n
  std::string plain;
  if (n >= k) {
    plain = d.digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (n > 0) {
    plain = d.digits.substr(0, static_cast<std::size_t>(n)) + "." + d.digits.substr(static_cast<std::size_t>(n));
  } else {
    plain = "0." + std::string(static_cast<std::size_t>(-n), '0') + d.digits;
  }
  std::string exponent = d.digits.substr(0, 1);
  if (k > 1) exponent += "." + d.digits.substr(1);
  exponent += "e" + std::to_string(n - 1);
  return {plain, exponent};
}

TEST(FormatShortestCompact, HasTheShortestDigitsInTheShorterNotation) {
  // Random doubles of every size, and the short decimals around the point
  // where the notations change places.
  std::mt19937_64 rng(20270104);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x) && x != 0.0) values.push_back(x);
  }
  for (int e = -12; e <= 25; ++e) {
    for (double m : {1.0, 1.5, 1.25, 1.125, 9.875, 3.0517578125}) values.push_back(m * std::pow(10.0, e));
  }
  for (const double x : values) {
    const std::string text = FormatShortestCompact(x);
    SCOPED_TRACE(text);
    const std::string reference = FormatShortest(x);
    const bool negative = std::signbit(x);
    ASSERT_EQ(text[0] == '-', negative);
    const auto [plain, exponent] = BothNotations(DecimalOfText(reference));
    const std::string& expected = plain.size() <= exponent.size() ? plain : exponent;
    ASSERT_EQ(text, (negative ? "-" : "") + expected) << reference;
  }
}

}  // namespace
}  // namespace nthroots
