#include "text/number_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/exact_decimal.h"
#include "support/scoped_separators.h"
#include "text/locale_separators.h"
#include "text/number_format.h"

namespace nthroots {
namespace {

using testing::CompareDecimal;
using testing::Decompose;
using testing::ExactDecimal;
using testing::ExpandBinary;

class NumberParse : public ::testing::Test {
 protected:
  // Some tests change the separators and do not put them back themselves, while others rely on '.'
  // without setting it. The fixture, and this guard with it, is built anew for each test.
  const testing::ScopedSeparators separators_;
};

// Results are compared as integers because == calls 0.0 and -0.0 equal and a NaN unequal to
// itself.
std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

constexpr std::uint64_t kNanBits = 0xFFF8000000000000ULL;

struct RealCase {
  const char* text;
  double value;
};

TEST_F(NumberParse, RealTable) {
  const double inf = std::numeric_limits<double>::infinity();
  // The compiler's reading of the literals is the reference. 1.7976931348623158e308 is under the
  // midpoint between the largest double and 2^1024 and stays finite; ...159e308 is past it and
  // gives infinity, as a success and not an error.
  const RealCase cases[] = {
      {"2.5", 2.5},     {"+2.5", 2.5},       {"-3", -3},         {"007", 7},           {"5.", 5},
      {".5", 0.5},      {".", 0},            {"+.", 0},          {"  7 ", 7},          {"1e3", 1000},
      {"1E+", 1},       {"E5", 0},           {"inf", inf},       {"-INF", -inf},       {"+Inf", inf},
      {"1e-3", 0.001},  {"0.1", 0.1},        {"\t\n12\r", 12},   {"1e400", inf},       {"-1e400", -inf},
      {"1e-400", 0},    {"4.9e-324", 5e-324}, {"2.4703282292062328e-324", 5e-324},
      {"2.4703282292062327e-324", 0},  // below half of the smallest subnormal
      {"1.7976931348623158e308", 1.7976931348623157e308},
      {"1.7976931348623159e308", inf},
      {"123456789012.3456700", 123456789012.34567},
      {"00000000000000000000000000001.5", 1.5},
      {"1e-00000000000000000000000000003", 0.001},
      {"0.000000000000000000000000000000000000000001", 1e-42},
      {"1E99999999999999999999", inf},
      // Around the lengths where the reading changes its steps (8, 16, 19).
      {"12345678", 12345678},
      {"1234567.8", 1234567.8},
      {"0.0000001", 1e-7},
      {"1234567890123456", 1234567890123456},
      {"123456789012345.6", 123456789012345.6},
      {".000000000000001", 1e-15},
      {"0000000000000000", 0},
      {"00000000.0000001", 1e-7},
      {"12345678901234567", 12345678901234568.0},
      {"1234567890123456789", 1234567890123456789.0},
      {"-9.87654321", -9.87654321},
  };
  for (const auto& c : cases) {
    const auto r = ParseReal(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(Bits(r.value()), Bits(c.value)) << c.text;
  }
}

TEST_F(NumberParse, SignedZeroAndNan) {
  // The sign survives even when no digit was read ("-.", "-E5"), and a zero significand stays zero
  // under a huge exponent, so "-0e999" is not an infinity.
  for (const char* text : {"-.", "-0", "-0.000", "-0e999", "-E5"}) {
    const auto r = ParseReal(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(Bits(r.value()), Bits(-0.0)) << text;
  }
  for (const char* text : {"0", "+0", "0e-999", "000.000"}) EXPECT_EQ(Bits(ParseReal(text).value()), 0u) << text;
  // Every NaN is the quiet NaN with the sign bit set, whatever its sign.
  for (const char* text : {"nan", "NaN", "+nan", "-NAN", " Nan "}) {
    const auto r = ParseReal(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(Bits(r.value()), kNanBits) << text;
  }
}

TEST_F(NumberParse, RealFailures) {
  const std::string long_digits(256, '1');
  // The raw text has 258 characters, so it passes only if the limit is applied after the blanks
  // are cut.
  const std::string padded = "  " + std::string(254, '2') + "  ";  // 254 after trimming: fine
  // '/' and ':' are the ASCII neighbours of '0' and '9' and stand here as the 8th and 16th
  // character; 0xB9 is '9' with the top bit set. "\x80" "1" is split because the hex escape would
  // swallow the digit, and the text with a zero byte needs its explicit length.
  for (const std::string& text :
       {std::string("+"), std::string("-"), std::string(""), std::string("1,5"), std::string("1.2.3"),
        std::string("1E"), std::string("Infinity"), std::string("- 5"), long_digits, std::string("in"),
        std::string("1e+-3"), std::string("0x10"), std::string("1 2"), std::string("--1"), std::string(" "),
        std::string("nan1"), std::string("1e3.5"), std::string("\x80" "1"), std::string("1\0" "2", 3),
        std::string("1..2"), std::string("1.2."), std::string("12345678.9.1"), std::string("1234567/"),
        std::string("123456789012345:"), std::string("1234\xB9" "5678")}) {
    const auto r = ParseReal(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.message(), "\"" + text + "\" is an invalid float");
  }
  EXPECT_EQ(ParseReal("+").message(), "\"+\" is an invalid float");
  EXPECT_TRUE(ParseReal(padded).ok());
  EXPECT_TRUE(ParseReal(std::string(255, '3')).ok());
}

TEST_F(NumberParse, SeparatorRules) {
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(ParseReal("2,5").value(), 2.5);
  EXPECT_EQ(ParseReal("-,5").value(), -0.5);
  EXPECT_EQ(ParseReal(",").value(), 0.0);
  // A thousands separator is refused even where it groups properly, as in "1.000,5"; it is not
  // skipped.
  for (const char* text : {"2.5", "1,2,3", "1.000,5", ",,"}) EXPECT_FALSE(ParseReal(text).ok()) << text;
  EXPECT_EQ(ParseReal("2.5").message(), "\"2.5\" is an invalid float");

  // A blank thousands separator: the test runs before the trimming.
  SetLocaleSeparators({',', ' '});
  EXPECT_EQ(ParseReal("2,5").value(), 2.5);
  EXPECT_FALSE(ParseReal(" 2,5").ok());
  EXPECT_FALSE(ParseReal("2,5 ").ok());

  // Both the same: no thousands test at all.
  SetLocaleSeparators({',', ','});
  // With the thousands test in force, the comma of "2,5" would be refused.
  EXPECT_EQ(ParseReal("2,5").value(), 2.5);
  EXPECT_FALSE(ParseReal("2,5,").ok());

  // A zero-byte thousands separator (a locale with none) fails texts that
  // hold a zero byte.
  SetLocaleSeparators({'.', '\0'});
  EXPECT_EQ(ParseReal("1,5e1").ok(), false);
  EXPECT_EQ(ParseReal("1.5").value(), 1.5);
  // The length of 2 puts the zero byte into the text. Trimming cuts characters up to 32, so
  // without the earlier separator test a valid "1" would be left.
  EXPECT_FALSE(ParseReal(std::string("1\0", 2)).ok());

  // The separator is a character of the text, not one of its blanks.
  SetLocaleSeparators({' ', ','});
  // The blank becomes the decimal point before the trimming, giving ".5"; trimming first would
  // leave "5" and the value 5.
  EXPECT_EQ(ParseReal(" 5").value(), 0.5);
}

// The 19-digit significand is rounded once, by its 20th digit, before the
// conversion.
TEST_F(NumberParse, NineteenDigitRounding) {
  // 9007199254740993 = 2^53 + 1 lies halfway between two doubles.
  EXPECT_EQ(ParseReal("9007199254740993").value(), 9007199254740992.0);
  EXPECT_EQ(ParseReal("9007199254740993.000000000000000001").value(), 9007199254740992.0);  // 20th digit 0
  // Nineteen digits, so nothing is rounded off: S is 9007199254740993001, just above the midpoint,
  // and goes up.
  EXPECT_EQ(ParseReal("9007199254740993.001").value(), 9007199254740994.0);
  // 20 significant digits: 1000000000000000000|5 ties to even (S even: stays).
  EXPECT_EQ(ParseReal("10000000000000000005").value(), 1e19);
  // The 19-digit rule loses the tail of a near-halfway text: this one lies
  // just above the midpoint 2^53 + 1 but S rounds to exactly it.
  EXPECT_EQ(ParseReal("9007199254740993.0000000000000000000000001").value(), 9007199254740992.0);
  EXPECT_EQ(ParseReal("9007199254740993.0000000000000000000000001e0").value(), 9007199254740992.0);
  // S of all nines rounds up to 10^19.
  EXPECT_EQ(ParseReal("99999999999999999999").value(), 1e20);
  // Integer digits past the 19th count for the magnitude.
  EXPECT_EQ(ParseReal("1234567890123456789012345").value(), 1.2345678901234568e24);
}

struct IntegerCase {
  const char* text;
  std::int32_t value;
};

TEST_F(NumberParse, IntegerTable) {
  // Texts with a base prefix may use 64 bits and keep the low 32: "$100000001" gives 1, and
  // "-$FFFFFFFF" is -4294967295, whose low 32 bits are also 1. Decimal texts do not wrap.
  const IntegerCase cases[] = {
      {"7", 7},           {"007", 7},          {"0", 0},           {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},        {" 12", 12},        {"+5", 5},
      {"$1F", 31},        {"0x1F", 31},        {"x1f", 31},        {"X1F", 31},
      {"0X1f", 31},       {"%101", 5},         {"&17", 15},        {"$FFFFFFFF", -1},
      {"\t \t-9", -9},    {"-0", 0},           {"00000000000000000000000000000000000001", 1},
      {"$100000001", 1},  {"-$1", -1},         {"%11111111111111111111111111111111", -1},
      {"$FFFFFFFFFFFFFFFF", -1},               {"-$FFFFFFFF", 1},  {"$0", 0},
      {"0", 0},           {"-2147483647", -2147483647},
  };
  for (const auto& c : cases) {
    const auto r = ParseInteger(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
    EXPECT_EQ(r.value(), c.value) << c.text;
  }
}

TEST_F(NumberParse, IntegerFailures) {
  // Blanks may stand before the number but not after it, and a line feed is not accepted as one.
  // "4294967298" would give 2 if decimals wrapped. "$10000000000000000" needs 65 bits.
  for (const std::string& text :
       {std::string("12 "), std::string(""), std::string("-"), std::string("1.0"),
        std::string("9223372036854775808"), std::string("2147483648"), std::string("-2147483649"),
        std::string("4294967298"), std::string("9223372036854775807"), std::string("-9223372036854775808"),
        std::string("$"), std::string("0x"), std::string("%2"), std::string("&8"), std::string("$G"),
        std::string("$10000000000000000"), std::string("+-1"), std::string("1e3"), std::string(" "),
        std::string("\n1"), std::string("1\0", 2), std::string(256, '1')}) {
    const auto r = ParseInteger(text);
    EXPECT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.message(), "\"" + text + "\" is an invalid integer");
  }
  EXPECT_EQ(ParseInteger("12 ").message(), "\"12 \" is an invalid integer");
  EXPECT_TRUE(ParseInteger(std::string(255, '0')).ok());
  // No locale setting is read.
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(ParseInteger("42").value(), 42);
}

// ---------------------------------------------------------------------------
// An independent model: the text's 19-digit significand S and exponent q
// by the rules on strings, then correct rounding judged by exact comparison
// with the midpoints around the result.

struct Scan {
  // Starts as kFail, so a return from ModelScan that sets no kind means a refusal.
  enum Kind { kFail, kInf, kNan, kZero, kValue } kind = kFail;
  bool neg = false;
  ExactDecimal value;  // |S * 10^q|
};

// True for an empty string, which is what lets "5.", ".5", "." and "1E+" through.
bool AllDigits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The order of the steps is part of the rules: separator tests, change of the decimal separator,
// trimming, length, sign, then word or digits. The text comes by value because it is edited on the
// way.
Scan ModelScan(std::string text, char dec, char thousands) {
  Scan out;
  if (thousands != dec && text.find(thousands) != std::string::npos) return out;
  // From here on '.' stands for the decimal separator, so a '.' that is not one must be refused
  // before the change.
  if (dec != '.' && text.find('.') != std::string::npos) return out;
  const auto pos = text.find(dec);
  // Just the first separator is changed. A second one stays among the digits and fails AllDigits
  // below.
  if (pos != std::string::npos) text[pos] = '.';
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.erase(0, 1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.pop_back();
  if (text.size() >= 256) return out;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) out.neg = text[i++] == '-';
  // A lone sign ends here too: rest is empty, matches neither word, and kind stays kFail.
  if (i == text.size() || std::string(".0123456789Ee").find(text[i]) == std::string::npos) {
    std::string rest = text.substr(i);
    for (char& c : rest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (rest == "inf") out.kind = Scan::kInf;
    if (rest == "nan") out.kind = Scan::kNan;
    return out;
  }
  std::string body = text.substr(i);
  std::string exp_text;
  // The exponent is split off before the point is looked for, so the '.' of "1e3.5" lands in
  // exp_text and is refused.
  const auto e_pos = body.find_first_of("Ee");
  if (e_pos != std::string::npos) {
    exp_text = body.substr(e_pos + 1);
    body = body.substr(0, e_pos);
    if (exp_text.empty()) return out;
    if (exp_text[0] == '+' || exp_text[0] == '-') {
      if (!AllDigits(exp_text.substr(1))) return out;
    } else if (!AllDigits(exp_text)) {
      return out;
    }
  }
  const auto point = body.find('.');
  const std::string int_part = body.substr(0, point);
  const std::string frac_part = point == std::string::npos ? "" : body.substr(point + 1);
  if (!AllDigits(int_part) || !AllDigits(frac_part)) return out;
  long exponent = 0;
  // The bound stops the growth at 999999999 at most, which fits a 32-bit long and is far outside
  // the range of a double. A sign is skipped as a non-digit.
  for (char c : exp_text) {
    if (c >= '0' && c <= '9' && exponent < 100000000) exponent = exponent * 10 + (c - '0');
  }
  if (!exp_text.empty() && exp_text[0] == '-') exponent = -exponent;

  std::string sig = int_part + frac_part;
  // For zeros alone the search gives npos, which min turns into erasing the whole string.
  // frac_part keeps its length: "0.001" leaves sig "1" and q = -3.
  sig.erase(0, std::min(sig.find_first_not_of('0'), sig.size()));
  if (sig.empty()) {
    out.kind = Scan::kZero;
    return out;
  }
  std::string s = sig.substr(0, 19);
  if (sig.size() > 19) {
    const char r = sig[19];
    // With exactly 20 digits the search starts at the end and finds nothing, so a last '5' is a
    // true tie and goes to the even neighbour.
    const bool later = sig.find_first_not_of('0', 20) != std::string::npos;
    if (r > '5' || (r == '5' && (later || (s.back() - '0') % 2 == 1))) {
      std::size_t k = s.size();
      while (k > 0 && s[k - 1] == '9') s[--k] = '0';
      // All nines: s grows to 20 characters, and exp10 below counts them. For twenty nines q is 1,
      // exp10 is 21 and digits is "1", which is 0.1 * 10^21 = 10^20.
      if (k == 0) {
        s.insert(0, "1");
      } else {
        ++s[k - 1];
      }
    }
  }
  // S * 10^q with q = dropped digits - fraction digits + exponent.
  const long dropped = sig.size() > 19 ? static_cast<long>(sig.size()) - 19 : 0;
  const long q = dropped - static_cast<long>(frac_part.size()) + exponent;
  out.kind = Scan::kValue;
  // ExactDecimal stands for 0.digits * 10^exp10: "2.5" has s "25" and q -1, so exp10 is 1. It must
  // be set before the trailing zeros go, since it counts them.
  out.value.exp10 = static_cast<int>(static_cast<long>(s.size()) + q);
  while (s.back() == '0') s.pop_back();
  out.value.digits = s;
  return out;
}

// Whether r (not negative) is the double nearest v, ties to even.
bool IsNearest(double r, const ExactDecimal& v) {
  // This is the midpoint between the largest double, (2^54 - 2) * 2^970, and 2^1024. A tie counts
  // as infinity because the largest double has an odd significand.
  if (std::isinf(r)) return CompareDecimal(v, ExpandBinary((std::uint64_t{1} << 54) - 1, 970)) >= 0;
  std::uint64_t m = 0;
  // These start values describe zero as 0 * 2^-1074, so the midpoint above it becomes 2^-1075,
  // half the smallest subnormal.
  int e = -1074;
  if (r != 0) Decompose(r, m, e);
  // With r = m * 2^e the midpoint above is (2m + 1) * 2^(e - 1). A value exactly on it belongs to
  // r if m is even.
  const int up = CompareDecimal(v, ExpandBinary(2 * m + 1, e - 1));
  if (up > 0 || (up == 0 && (m & 1) != 0)) return false;
  if (r == 0) return true;
  std::uint64_t mp = 0;
  int ep = -1074;
  // The lower midpoint is built from the neighbour itself because below a power of two the gap is
  // half as wide as above.
  const double below = std::nextafter(r, 0.0);
  if (below != 0) Decompose(below, mp, ep);
  const int down = CompareDecimal(v, ExpandBinary(2 * mp + 1, ep - 1));
  return !(down < 0 || (down == 0 && (mp & 1) == 0));
}

::testing::AssertionResult MatchesModel(const std::string& text, char dec, char thousands) {
  // dec and thousands must be the pair last given to SetLocaleSeparators, since ParseReal reads
  // that one.
  const Scan want = ModelScan(text, dec, thousands);
  const auto got = ParseReal(text);
  if (want.kind == Scan::kFail) {
    if (got.ok()) return ::testing::AssertionFailure() << "\"" << text << "\" should fail";
    return ::testing::AssertionSuccess();
  }
  if (!got.ok()) return ::testing::AssertionFailure() << "\"" << text << "\" failed";
  const double r = got.value();
  switch (want.kind) {
    case Scan::kNan:
      if (Bits(r) != kNanBits) return ::testing::AssertionFailure() << text << ": not the NaN";
      return ::testing::AssertionSuccess();
    case Scan::kInf:
      if (!std::isinf(r) || std::signbit(r) != want.neg) return ::testing::AssertionFailure() << text;
      return ::testing::AssertionSuccess();
    case Scan::kZero:
      if (r != 0 || std::signbit(r) != want.neg) return ::testing::AssertionFailure() << text << " gave " << r;
      return ::testing::AssertionSuccess();
    default:
      break;
  }
  // A number too large or too small for a double also arrives here, as kValue. The sign is tested
  // even when r is 0, so "-1e-400" must give minus zero.
  if (std::signbit(r) != want.neg || !IsNearest(std::fabs(r), want.value)) {
    return ::testing::AssertionFailure() << "\"" << text << "\" gave bits " << Bits(r);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(NumberParse, ModelJudgesTheTables) {
  EXPECT_TRUE(MatchesModel("2.5", '.', ','));
  EXPECT_TRUE(MatchesModel("9007199254740993", '.', ','));
  EXPECT_TRUE(MatchesModel("2.4703282292062328e-324", '.', ','));
  EXPECT_TRUE(MatchesModel("1.7976931348623159e308", '.', ','));
  EXPECT_TRUE(MatchesModel("1,5", '.', ','));
  // These two show that the judge can say no: 2^53 + 2 is as near as 2^53, but its significand is
  // odd.
  EXPECT_FALSE(IsNearest(9007199254740994.0, ModelScan("9007199254740993", '.', ',').value));
  EXPECT_FALSE(IsNearest(0.0, ModelScan("2.4703282292062328e-324", '.', ',').value));
}

class TextSource {
 public:
  explicit TextSource(std::uint64_t seed) : rng_(seed) {}

  std::string Next() {
    switch (rng_() % 6) {
      case 0:
        return FormatFixed(Value(), static_cast<int>(rng_() % 8));
      case 1:
        return FormatGeneral(Value());
      case 2:
      case 3:
        return NearMidpoint();
      default:
        return RandomDecimal();
    }
  }

 private:
  double Value() {
    // A quarter of the draws are raw bit patterns, with infinities and NaNs drawn again. The rest
    // spread evenly over the powers of ten from -9 to 15.
    if ((rng_() & 3) == 0) {
      for (;;) {
        const double x = std::bit_cast<double>(rng_());
        if (std::isfinite(x)) return x;
      }
    }
    std::uniform_real_distribution<double> exp(-9.0, 15.0);
    return std::pow(10.0, exp(rng_)) * ((rng_() & 1) != 0 ? -1 : 1);
  }

  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng_() % 10);
    return s;
  }

  std::string RandomDecimal() {
    std::string s;
    const auto sign = static_cast<unsigned>(rng_() % 3);
    if (sign == 1) s += '-';
    if (sign == 2) s += '+';
    s += Digits(static_cast<int>(rng_() % 26));
    if ((rng_() & 1) != 0) {
      s += '.';
      s += Digits(static_cast<int>(rng_() % 26));
    }
    if ((rng_() & 1) != 0) {
      s += 'e';
      s += std::to_string(static_cast<int>(rng_() % 800) - 400);
    }
    return s;
  }

  // The exact midpoint between two neighbouring doubles, cut short or nudged.
  std::string NearMidpoint() {
    double r = 0;
    do {
      r = std::bit_cast<double>(rng_() & 0x7FFFFFFFFFFFFFFFULL);
    } while (!std::isfinite(r));
    if ((rng_() & 1) != 0) r = std::ldexp(static_cast<double>(rng_() >> 11), static_cast<int>(rng_() % 200) - 100);
    std::uint64_t m = 0;
    int e = -1074;
    if (r != 0) Decompose(r, m, e);
    ExactDecimal mid = ExpandBinary(2 * m + 1, e - 1);
    std::string digits = mid.digits;
    // 1 to 30 digits fall on both sides of the 19-digit cut and keep the text well under 256
    // characters, which a full midpoint can exceed.
    const std::size_t keep = 1 + rng_() % 30;
    if (digits.size() > keep) digits.resize(keep);
    switch (rng_() % 3) {
      case 0:
        digits += "0000000000000000000001";
        break;
      case 1:
        digits += "9";
        break;
      default:
        break;
    }
    return "0." + digits + "E" + std::to_string(mid.exp10);
  }

  std::mt19937_64 rng_;
};

TEST_F(NumberParse, PropertyCorrectRoundingOfTheSignificand) {
  const long runs = testing::RandomRuns(300000, 3000000);
  TextSource source(424242);
  long failures = 0;
  for (long i = 0; i < runs && failures < 20; ++i) {
    const bool comma = (i & 1) != 0;
    // The source is to write its texts with '.', so this is set again before Next on each run; a
    // comma run changes text and setting afterwards.
    SetLocaleSeparators({'.', ','});
    std::string text = source.Next();
    if (comma) {
      for (char& c : text) {
        if (c == '.') c = ',';
      }
      SetLocaleSeparators({',', '.'});
    }
    const auto result = MatchesModel(text, comma ? ',' : '.', comma ? '.' : ',');
    if (!result) {
      ++failures;
      ADD_FAILURE() << result.message();
    }
  }
  EXPECT_EQ(failures, 0);
}

// The fast conversion and the exact big-integer one agree bit for bit.
TEST_F(NumberParse, FastAndExactConversionsAgree) {
  const long runs = testing::RandomRuns(500000, 3000000);
  std::mt19937_64 rng(99);
  long failures = 0;
  for (long i = 0; i < runs && failures < 20; ++i) {
    // The random shift spreads the significands over all bit lengths; without it nearly all would
    // be long.
    std::uint64_t w = rng() >> (rng() % 64);
    if (w == 0) w = 1;
    int q = static_cast<int>(rng() % 700) - 370;
    if ((i & 3) == 0) {
      // Significands near a midpoint: the digits of an exact midpoint.
      double r = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 2000) - 1100);
      if (r == 0 || std::isinf(r)) r = 1.5;
      std::uint64_t m = 0;
      int e = 0;
      Decompose(r, m, e);
      const ExactDecimal mid = ExpandBinary(2 * m + 1, e - 1);
      // Nineteen digits stay below 10^19 and fit 64 bits, with room for the 0 to 2 added below.
      const std::string d = mid.digits.substr(0, 19);
      w = 0;
      for (char c : d) w = w * 10 + static_cast<std::uint64_t>(c - '0');
      w += rng() % 3;  // on, or just past, the cut midpoint
      if (w == 0) w = 1;
      q = mid.exp10 - static_cast<int>(d.size());
    } else if ((i & 3) == 1) {
      // Binary fractions u * 2^-k written as w * 10^-k (w = u * 5^k), u
      // often above 2^53 and sometimes exactly halfway between two doubles.
      const int k = static_cast<int>(rng() % 27) + 1;
      // 5^27 is the largest power of five below 2^64, which is why k stops at 27.
      std::uint64_t p5 = 1;
      for (int j = 0; j < k; ++j) p5 *= 5;
      std::uint64_t u = (rng() % (~std::uint64_t{0} / p5)) + 1;
      const int len = 64 - std::countl_zero(u);
      if (len > 54 && (rng() & 1) != 0) {
        const int cut = len - 53;
        // Keeps the top 53 bits and sets the one just below them: for a length of 55 the low two
        // bits become 10, half a unit of the last kept bit.
        u = ((u >> cut) << cut) | (std::uint64_t{1} << (cut - 1));
      }
      // u * 2^-k equals u * 5^k * 10^-k: u = 3 and k = 1 give 15e-1, which is 1.5.
      w = u * p5;
      q = -k;
    }
    const double fast = detail::NearestDouble(w, q);
    const double exact = detail::NearestDoubleExact(w, q);
    if (Bits(fast) != Bits(exact)) {
      ++failures;
      ADD_FAILURE() << w << "e" << q << ": fast " << Bits(fast) << " exact " << Bits(exact);
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace nthroots
