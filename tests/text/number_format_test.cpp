#include "text/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/exact_decimal.h"
#include "support/scoped_separators.h"
#include "text/locale_separators.h"
#include "text/number_parse.h"
#include "text/scaled_decimal.h"

namespace nthroots {
namespace {

using testing::ExactDecimal;
using testing::ExpandDouble;

// Every test starts from "." and ","; one that needs another separator sets it.
class NumberFormat : public ::testing::Test {
 protected:
  const testing::ScopedSeparators separators_;
};

std::string WithSeparator(std::string text, char sep) {
  for (char& c : text) {
    if (c == '.') c = sep;
  }
  return text;
}

struct FixedCase {
  double x;
  int d;
  const char* text;
};

// The rounding rules on the 17-digit form, row by row, with "." and ",".
TEST_F(NumberFormat, FixedTable) {
  const FixedCase cases[] = {
      {1.2, 1, "1.2"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {-0.4, 0, "0"},
      {-0.5, 0, "-1"},
      {0.0, 3, "0.000"},
      {-0.0, 3, "0.000"},
      {-0.0004, 3, "0.000"},
      {-1.8369701987210297e-16, 3, "0.000"},
      {-0.0005, 3, "-0.001"},
      {0.0015, 3, "0.002"},
      {0.125, 2, "0.13"},
      {0.25, 1, "0.3"},
      {1.005, 2, "1.01"},  // D = 10049999999999999: the 4 before the nines counts as 9
      {2.675, 2, "2.68"},
      {4.35, 1, "4.4"},
      {1.00499999999998, 2, "1.00"},  // D = 10049999999999799: a 7 breaks the nines
      {9.9996, 3, "10.000"},
      {1e-7, 7, "0.0000001"},
      {0.125, 5, "0.12500"},
      {123456789012.3456789, 7, "123456789012.3456700"},
      {1e20, 3, "100000000000000000000.000"},
      {1e23, 0, "99999999999999992000000"},
      {1e300, 3, "1.0E+300"},
      {-1e300, 0, "-1.0E+300"},
      // A carry in the 17-digit rounding shortens D, and the half-up rule
      // then looks at that shorter string.
      {252.6384985, 3, "252.639"},
      {-7.349999999999997, 1, "-7.4"},
      {490733847.7855498, 4, "490733847.7856"},
      // Whole numbers, digits beyond d, and the empty-D cases.
      {7.0, 0, "7"},
      {100.0, 2, "100.00"},
      {0.0049, 2, "0.00"},
      {0.005, 2, "0.01"},
      {-0.005, 2, "-0.01"},
      {-0.0049, 2, "0.00"},
      {0.9999999, 3, "1.000"},
      {99.95, 1, "100.0"},
      {5e-324, 7, "0.0000000"},
      {-5e-324, 0, "0"},
      {1.7976931348623157e308, 0, "1.8E+308"},
      {123.456, 18, "123.456000000000000000"},
  };
  for (const char sep : {'.', ','}) {
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    for (const auto& c : cases) {
      EXPECT_EQ(FormatFixed(c.x, c.d), WithSeparator(c.text, sep)) << c.x << " with " << c.d << ", sep " << sep;
    }
  }
}

TEST_F(NumberFormat, FixedDigitsOutsideZeroToEighteen) {
  EXPECT_EQ(FormatFixed(0.1, 25), FormatFixed(0.1, 18));
  EXPECT_EQ(FormatFixed(0.1, 18), "0.100000000000000010");
  // Below zero is taken as zero decimals.
  EXPECT_EQ(FormatFixed(2.5, -3), "3");
}

// The 255-character limit: the fixed text up to it, the exponent text beyond.
TEST_F(NumberFormat, FixedLengthLimit) {
  EXPECT_EQ(FormatFixed(2e250, 3).size(), 255u);  // 251 digits, separator, 3 decimals
  EXPECT_EQ(FormatFixed(2e251, 3), "2.0E+251");  // 256 would be too long
  EXPECT_EQ(FormatFixed(2e250, 2).size(), 254u);
  EXPECT_EQ(FormatFixed(-2e250, 3), "-2.0E+250");  // the minus makes it 256
  EXPECT_EQ(FormatFixed(-2e250, 2).size(), 255u);
  EXPECT_EQ(FormatFixed(2e254, 0).size(), 255u);
  EXPECT_EQ(FormatFixed(2e255, 0), "2.0E+255");
  EXPECT_EQ(FormatFixed(2.5e300, 0), "2.5E+300");
  EXPECT_EQ(FormatFixed(2.55e300, 0), "2.6E+300");  // D = 25499999999999999: the 4 counts as 9
  EXPECT_EQ(FormatFixed(9.96e300, 7), "1.0E+301");  // the carry raises E
  EXPECT_EQ(FormatFixed(1.2345e280, 2), "1.2E+280");
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(FormatFixed(-1.5e300, 2), "-1,5E+300");
}

struct GeneralCase {
  double x;
  const char* text;
};

TEST_F(NumberFormat, GeneralTable) {
  const GeneralCase cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.5, "1.5"},
      {-0.001, "-0.001"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {2.0 / 3.0, "0.666666666666667"},
      {6.283185307179586, "6.28318530717959"},
      {100000, "100000"},
      {123456789012345.6, "123456789012346"},
      {999999999999999.4, "999999999999999"},
      {999999999999999.5, "1E15"},  // rounded first, then the notation chosen
      {1e15, "1E15"},
      {1e16, "1E16"},
      {1e20, "1E20"},
      {1e-5, "0.00001"},
      {0.00001234, "0.00001234"},
      {9.99999999999999e-6, "9.99999999999999E-6"},
      {0.0000099999999999999999, "0.00001"},
      {1e-6, "1E-6"},
      {1e-7, "1E-7"},
      {-2.5e-6, "-2.5E-6"},
      {1.7976931348623157e308, "1.79769313486232E308"},
      {5e-324, "4.94065645841247E-324"},
      {1e14, "100000000000000"},
      {-1e14, "-100000000000000"},
      {12345678901234.5, "12345678901234.5"},
      {1.25e-300, "1.25E-300"},
      {7.0, "7"},
      {-123.456, "-123.456"},
  };
  for (const char sep : {'.', ','}) {
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.x), WithSeparator(c.text, sep)) << c.x << ", sep " << sep;
  }
}

TEST_F(NumberFormat, SpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int d : {0, 3, 7}) {
    EXPECT_EQ(FormatFixed(inf, d), "+Inf");
    EXPECT_EQ(FormatFixed(-inf, d), "-Inf");
    EXPECT_EQ(FormatFixed(nan, d), "Nan");
    EXPECT_EQ(FormatFixed(-nan, d), "Nan");
  }
  EXPECT_EQ(FormatGeneral(inf), "+Inf");
  EXPECT_EQ(FormatGeneral(-inf), "-Inf");
  EXPECT_EQ(FormatGeneral(nan), "Nan");
  EXPECT_EQ(FormatGeneral(-nan), "Nan");
}

// The minus goes when only zeros and separators follow it; the thousands
// separator counts among them.
TEST_F(NumberFormat, MinusRemovalSeesTheSeparators) {
  EXPECT_EQ(FormatFixed(-1e-9, 7), "0.0000000");
  EXPECT_EQ(FormatFixed(-0.00000005, 7), "-0.0000001");
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(FormatFixed(-0.0001, 3), "0,000");
  EXPECT_EQ(FormatFixed(-0.0, 0), "0");
  // A zero-byte separator (a locale without one) is written as it is.
  SetLocaleSeparators({'\0', '\0'});
  EXPECT_EQ(FormatFixed(-0.01, 1), std::string("0\0" "0", 3));
  EXPECT_EQ(FormatFixed(1.25, 2), std::string("1\0" "25", 4));
}

TEST_F(NumberFormat, Integer) {
  const struct {
    std::int64_t i;
    const char* text;
  } cases[] = {{7, "7"},
               {12, "12"},
               {-3, "-3"},
               {0, "0"},
               {2147483647, "2147483647"},
               {-2147483648LL, "-2147483648"},
               {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
               {std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
               {1000000, "1000000"}};
  for (const auto& c : cases) EXPECT_EQ(FormatInteger(c.i), c.text);
}

// ---------------------------------------------------------------------------
// An independent model of the rules on digit strings, worked on the double's
// exact decimal expansion.

struct ModelDigits {
  std::string d;  // D
  int e = 1;      // E
};

bool IsAll(const std::string& s, std::size_t from, std::size_t to, char c) {
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] != c) return false;
  }
  return true;
}

// R(k) on v; `after` holds the exact digits beyond D for the tie test of the
// ties-to-even mode.
void ModelRound(ModelDigits& v, std::size_t k, bool half_up, const std::string& after) {
  const std::string& d = v.d;
  const std::size_t n = d.size();
  char r = d[k];
  if (half_up && r == '4' && n >= k + 4 && IsAll(d, k + 1, n - 2, '9') && (d[n - 2] == '8' || d[n - 2] == '9')) {
    r = '9';
  }
  if (r < '5') {
    v.d = d.substr(0, k);
    return;
  }
  if (!half_up && r == '5' && IsAll(d, k + 1, n, '0') && IsAll(after, 0, after.size(), '0') &&
      (k == 0 || (d[k - 1] - '0') % 2 == 0)) {
    v.d = d.substr(0, k);
    return;
  }
  std::string kept = d.substr(0, k);
  while (!kept.empty() && kept.back() == '9') kept.pop_back();
  if (kept.empty()) {
    v.d = "1";
    ++v.e;
    return;
  }
  kept.back() = static_cast<char>(kept.back() + 1);
  v.d = kept;
}

ModelDigits ModelStepA(double x) {
  const ExactDecimal ex = ExpandDouble(x);
  ModelDigits v{ex.digits, ex.exp10};
  if (v.d.size() > 17) {
    ModelRound(v, 17, false, "");  // v.d is the whole expansion
  }
  return v;
}

std::string ModelFixed(double x, int d, char sep, char thousands) {
  if (std::isnan(x)) return "Nan";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  ModelDigits v;
  if (x != 0) v = ModelStepA(x);
  const int k = v.e + d;
  if (k < 0) {
    v.d.clear();
  } else if (static_cast<std::size_t>(k) < v.d.size()) {
    ModelRound(v, static_cast<std::size_t>(k), true, "");
  }
  const int n = static_cast<int>(v.d.size());
  std::string integer;
  if (v.e <= 0 || n == 0) {
    integer = "0";
  } else {
    for (int i = 0; i < v.e; ++i) integer += i < n ? v.d[static_cast<std::size_t>(i)] : '0';
  }
  std::string text = std::signbit(x) ? "-" : "";
  text += integer;
  if (d > 0) {
    std::string frac;
    if (v.e < 0) frac.append(static_cast<std::size_t>(std::min(-v.e, d)), '0');
    const int used = (v.e <= 0 || n == 0) ? 0 : std::min(v.e, n);
    frac += v.d.substr(static_cast<std::size_t>(used));
    while (static_cast<int>(frac.size()) < d) frac += '0';
    text += sep;
    text += frac;
  }
  if (text.size() > 255) {
    if (v.d.size() > 2) ModelRound(v, 2, true, "");
    text = std::signbit(x) ? "-" : "";
    text += v.d[0];
    text += sep;
    text += v.d.size() > 1 ? v.d[1] : '0';
    text += "E+" + std::to_string(v.e - 1);
  }
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of(std::string("0E+") + sep + thousands, 1) == std::string::npos) {
    text.erase(0, 1);
  }
  return text;
}

std::string ModelGeneral(double x, char sep) {
  if (std::isnan(x)) return "Nan";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  if (x == 0) return "0";
  ModelDigits v = ModelStepA(x);
  if (v.d.size() > 15) ModelRound(v, 15, true, "");
  while (v.d.back() == '0') v.d.pop_back();
  const int xp = v.e - 1;
  std::string text = std::signbit(x) ? "-" : "";
  const int n = static_cast<int>(v.d.size());
  if (xp >= -5 && xp <= 14) {
    if (xp >= 0) {
      for (int i = 0; i <= xp; ++i) text += i < n ? v.d[static_cast<std::size_t>(i)] : '0';
      if (n > xp + 1) text += sep + v.d.substr(static_cast<std::size_t>(xp + 1));
    } else {
      text += "0";
      text += sep;
      text.append(static_cast<std::size_t>(-xp - 1), '0');
      text += v.d;
    }
    return text;
  }
  text += v.d[0];
  if (n > 1) text += sep + v.d.substr(1);
  text += "E" + std::string(xp < 0 ? "-" : "") + std::to_string(std::abs(xp));
  return text;
}

TEST_F(NumberFormat, ModelAgreesWithTheTables) {
  // The model itself is checked against the rows before it judges anything.
  EXPECT_EQ(ModelFixed(1.005, 2, '.', ','), "1.01");
  EXPECT_EQ(ModelFixed(1.00499999999998, 2, '.', ','), "1.00");
  EXPECT_EQ(ModelFixed(-7.349999999999997, 1, '.', ','), "-7.4");
  EXPECT_EQ(ModelFixed(1e23, 0, '.', ','), "99999999999999992000000");
  EXPECT_EQ(ModelFixed(-1e300, 0, '.', ','), "-1.0E+300");
  EXPECT_EQ(ModelGeneral(999999999999999.5, '.'), "1E15");
  EXPECT_EQ(ModelGeneral(5e-324, '.'), "4.94065645841247E-324");
}

// The buffer forms write their text at the start of the room they are given
// and never past kMaxNumberText, also for the longest texts there are; the
// text is the model's.
TEST_F(NumberFormat, BufferFormsStayInsideTheirRoom) {
  constexpr char kUntouched = '#';
  const struct {
    double x;
    int d;
  } cases[] = {{-2e250, 2},   {2e250, 3},    {-1.2345e246, 7}, {1.2345e246, 7}, {-1.2345e247, 7},
               {2e254, 0},    {-9.96e300, 18}, {-5e-324, 18},  {-0.0, 18},      {-1.7976931348623157e308, 0},
               {123.456, 18}, {-2.5e-6, 3},  {1e23, 0},        {-0.0005, 3},    {0.1, 25}};
  for (const char sep : {'.', ','}) {
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    for (const auto& c : cases) {
      char room[kMaxNumberText + 64];
      std::memset(room, kUntouched, sizeof room);
      const std::size_t fixed = FormatFixedTo(room, c.x, c.d);
      ASSERT_LE(fixed, kMaxNumberText) << c.x;
      EXPECT_EQ(std::string(room, fixed), ModelFixed(c.x, c.d > 18 ? 18 : c.d, sep, sep == '.' ? ',' : '.')) << c.x;
      EXPECT_EQ(std::string(room + kMaxNumberText, 64), std::string(64, kUntouched)) << c.x << " with " << c.d;
      std::memset(room, kUntouched, sizeof room);
      const std::size_t general = FormatGeneralTo(room, c.x);
      ASSERT_LE(general, kMaxNumberText) << c.x;
      EXPECT_EQ(std::string(room, general), ModelGeneral(c.x, sep)) << c.x;
      EXPECT_EQ(std::string(room + kMaxNumberText, 64), std::string(64, kUntouched)) << c.x;
    }
  }
}

// The general text of a value given by its digits, scaled / 10^decimals:
// the digits themselves with the separator put in, trailing zeros dropped,
// exponent notation from 1E-6 down; and the same text as the double's.
TEST_F(NumberFormat, GeneralOfScaledDecimal) {
  const struct {
    ScaledDecimal v;
    const char* text;
  } cases[] = {{{0, 3, false}, "0"},
               {{0, 3, true}, "0"},
               {{1000, 3, false}, "1"},
               {{1000, 3, true}, "-1"},
               {{1732, 3, false}, "1.732"},
               {{2500, 3, true}, "-2.5"},
               {{1, 5, false}, "0.00001"},
               {{123, 7, false}, "0.0000123"},
               {{1, 6, true}, "-1E-6"},
               {{1, 7, false}, "1E-7"},
               {{25, 7, true}, "-2.5E-6"},
               {{120, 8, false}, "1.2E-6"},
               {{999999999999999, 0, false}, "999999999999999"},
               {{999999999999999, 7, false}, "99999999.9999999"},
               {{100000000000000, 0, false}, "100000000000000"},
               {{123456789012345, 15, true}, "-0.123456789012345"},
               {{7, 0, false}, "7"}};
  for (const char sep : {'.', ','}) {
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    for (const auto& c : cases) {
      char buf[kMaxNumberText];
      const std::string text(buf, FormatGeneralTo(buf, c.v));
      EXPECT_EQ(text, WithSeparator(c.text, sep)) << c.v.scaled << " / 10^" << c.v.decimals;
      double power = 1;  // exact: 10^15 at most
      for (int i = 0; i < c.v.decimals; ++i) power *= 10;
      const double value = static_cast<double>(c.v.scaled) / power;
      if (c.v.scaled != 0) {
        EXPECT_EQ(text, FormatGeneral(c.v.negative ? -value : value)) << c.v.scaled;
      }
    }
  }
}

// Doubles of every kind, weighted towards the hard ones.
class ValueSource {
 public:
  explicit ValueSource(std::uint64_t seed) : rng_(seed) {}

  double Next() {
    switch (rng_() % 11) {
      case 0:
        return RandomBits();
      case 1:
      case 2:
        return Realistic();
      case 3:
        return NearFixedTie();
      case 4:
        return NearSeventeenDigitTie();
      case 5:
        return FourThenNines();
      case 6:
        return Subnormal();
      case 7:
        return NearPowerOfTen();
      case 8:
        return CarryThenFourNines();
      case 9:
        return NearFifteenDigitTie();
      default:
        return Neighbour(Realistic());
    }
  }

 private:
  double Sign(double x) { return (rng_() & 1) != 0 ? -x : x; }

  double RandomBits() {
    for (;;) {
      const double x = std::bit_cast<double>(rng_());
      if (std::isfinite(x)) return x;
    }
  }

  // Log-uniform magnitudes 1e-9..1e15, as components of roots are.
  double Realistic() {
    std::uniform_real_distribution<double> exp(-9.0, 15.0);
    return Sign(std::pow(10.0, exp(rng_)));
  }

  double Neighbour(double x) {
    const int steps = static_cast<int>(rng_() % 7) - 3;
    for (int i = 0; i < std::abs(steps); ++i) x = std::nextafter(x, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    return x;
  }

  // (N + 1/2) / 10^d for d = 0..7, then a few units either way.
  double NearFixedTie() {
    const int d = static_cast<int>(rng_() % 8);
    const std::uint64_t range = std::uint64_t{1} << (rng_() % 50 + 1);
    const double n = static_cast<double>(rng_() % range);
    return Sign(Neighbour((n + 0.5) / std::pow(10.0, d)));
  }

  std::string RandomDigits(int count) {
    std::string s;
    s += static_cast<char>('1' + rng_() % 9);
    while (static_cast<int>(s.size()) < count) s += static_cast<char>('0' + rng_() % 10);
    return s;
  }

  double FromText(const std::string& digits, int exp) {
    const auto r = ParseReal("0." + digits + "E" + std::to_string(exp));
    return r.ok() ? r.value() : 1.0;
  }

  // 17 digits then a 5: the ties-to-even rounding of the digit string.
  double NearSeventeenDigitTie() {
    const int exp = static_cast<int>(rng_() % 60) - 30;
    return Sign(Neighbour(FromText(RandomDigits(17) + "5", exp)));
  }

  // 15 digits, then digits 16 to 18 around the general form's rounding
  // step (495 and up rounds up, by way of the 17-digit ties-to-even).
  double NearFifteenDigitTie() {
    static const char* const kTails[] = {"494", "495", "4949", "4950", "4951", "499", "500", "5", "49", "50"};
    const int exp = static_cast<int>(rng_() % 40) - 20;
    std::string s = RandomDigits(15) + kTails[rng_() % 10];
    if ((rng_() & 1) != 0) s += RandomDigits(3);
    return Sign(Neighbour(FromText(s, exp)));
  }

  // A 4 followed by nines inside the 17 digits: the half-up rule's pattern.
  double FourThenNines() {
    const int prefix = static_cast<int>(rng_() % 12) + 1;
    const int nines = static_cast<int>(rng_() % static_cast<std::uint64_t>(17 - prefix)) + 1;
    std::string s = RandomDigits(prefix) + "4" + std::string(static_cast<std::size_t>(nines), '9');
    s += RandomDigits(3);
    const int exp = static_cast<int>(rng_() % 24) - 8;
    return Sign(Neighbour(FromText(s, exp)));
  }

  // 17 digits whose ties-to-even rounding carries into a digit after a 4
  // and nines: the shortened D that the half-up rule then looks at
  // (-7.349999999999997 is one).
  double CarryThenFourNines() {
    const int prefix = static_cast<int>(rng_() % 10) + 1;
    const int nines = static_cast<int>(rng_() % static_cast<std::uint64_t>(14 - prefix)) + 2;
    std::string s = RandomDigits(prefix) + "4" + std::string(static_cast<std::size_t>(nines), '9');
    s += static_cast<char>('0' + rng_() % 9);  // takes the carry
    while (s.size() < 17) s += '9';
    s += static_cast<char>('5' + rng_() % 5);
    s += RandomDigits(2);
    const int exp = static_cast<int>(rng_() % 24) - 8;
    return Sign(Neighbour(FromText(s, exp)));
  }

  double Subnormal() { return Sign(std::bit_cast<double>(rng_() % (std::uint64_t{1} << 52))); }

  double NearPowerOfTen() {
    const int p = static_cast<int>(rng_() % 640) - 320;
    return Sign(Neighbour(std::pow(10.0, p)));
  }

  std::mt19937_64 rng_;
};

TEST_F(NumberFormat, PropertyMatchesExactModel) {
  const long runs = testing::RandomRuns(1000000, 5000000);
  ValueSource source(20261222);
  long failures = 0;
  for (long i = 0; i < runs && failures < 20; ++i) {
    const double x = source.Next();
    const char sep = (i & 1) != 0 ? ',' : '.';
    SetLocaleSeparators({sep, sep == '.' ? ',' : '.'});
    const int d = static_cast<int>(i % 8);
    const std::string fixed = FormatFixed(x, d);
    const std::string general = FormatGeneral(x);
    const std::string want_fixed = ModelFixed(x, d, sep, sep == '.' ? ',' : '.');
    const std::string want_general = ModelGeneral(x, sep);
    if (fixed != want_fixed || general != want_general) {
      ++failures;
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(x) << " d " << d << ": fixed " << fixed << " want "
                    << want_fixed << ", general " << general << " want " << want_general;
    }
  }
  EXPECT_EQ(failures, 0);
}

// The integer fast path and the exact slow path give the same digits
// wherever the fast one answers.
TEST_F(NumberFormat, FastAndExactDigitPathsAgree) {
  const long runs = testing::RandomRuns(1000000, 5000000);
  ValueSource source(7);
  long answered = 0;
  for (long i = 0; i < runs; ++i) {
    double x = source.Next();
    if (x == 0) continue;
    detail::LeadingDigits fast{};
    if (!detail::LeadingDigitsFast(x, fast)) continue;
    ++answered;
    const detail::LeadingDigits exact = detail::LeadingDigitsExact(x);
    ASSERT_EQ(fast.lead, exact.lead) << std::bit_cast<std::uint64_t>(x);
    ASSERT_EQ(fast.e, exact.e) << std::bit_cast<std::uint64_t>(x);
    ASSERT_EQ(fast.sticky, exact.sticky) << std::bit_cast<std::uint64_t>(x);
  }
  // Most of the realistic values take the fast path.
  EXPECT_GT(answered, runs / 2);
}

}  // namespace
}  // namespace nthroots

namespace nthroots {
namespace {

// Values whose text with d decimals lies on or next to a rounding boundary
// of the shown value: x = (I + F) / 10^d with I of 0 to 15 digits and F at
// 1/2, at the fast path's guard band (1/2 - 1/256), inside it, at the reach
// of the 17-digit form (1/2 - j / 10^(17 - k): the half-up rule's 4 then
// nines), and near 0 and 1; then a few doubles either way.
class BoundarySource {
 public:
  explicit BoundarySource(std::uint64_t seed) : rng_(seed) {}

  double Next(int d) {
    const int whole_digits = static_cast<int>(rng_() % 16);
    long double whole = 0;
    for (int i = 0; i < whole_digits; ++i) whole = whole * 10 + static_cast<long double>(i == 0 ? 1 + rng_() % 9 : rng_() % 10);
    const int k = whole_digits;  // digits of D before V's last one
    const int reach = 17 - (k > 0 ? k : 1);
    long double fraction = 0.5L;
    switch (rng_() % 8) {
      case 0: break;
      case 1: fraction = 0.5L - 1.0L / 256; break;
      case 2: fraction = 0.5L - static_cast<long double>(rng_() % 1000) / 256000; break;
      case 3: fraction = 0.5L - static_cast<long double>(1 + rng_() % 3) * std::pow(10.0L, -reach); break;
      case 4: fraction = 0.5L - 20 * std::pow(10.0L, -static_cast<int>(4 + rng_() % 13)); break;
      case 5: fraction = std::pow(10.0L, -static_cast<int>(rng_() % 17)); break;
      case 6: fraction = 1 - std::pow(10.0L, -static_cast<int>(rng_() % 17)); break;
      default: fraction = static_cast<long double>(rng_() % 1000000) / 1000000; break;
    }
    double x = static_cast<double>((whole + fraction) / std::pow(10.0L, d));
    const int steps = static_cast<int>(rng_() % 9) - 4;
    for (int i = 0; i < std::abs(steps); ++i) x = std::nextafter(x, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    return (rng_() & 1) != 0 ? -x : x;
  }

 private:
  std::mt19937_64 rng_;
};

// The decimal counts the shown value is tried with.
int TriedDecimals(long i) { return i % 9 == 8 ? static_cast<int>(8 + i % 11) : static_cast<int>(i % 8); }

// Wherever the product path answers, it gives the digit string's V.
TEST_F(NumberFormat, ScaledFixedFastAndExactPathsAgree) {
  const long runs = testing::RandomRuns(2000000, 10000000);
  BoundarySource boundary(11);
  ValueSource values(12);
  long answered = 0;
  for (long i = 0; i < runs; ++i) {
    const int d = TriedDecimals(i);
    const double x = (i & 1) != 0 ? boundary.Next(d) : values.Next();
    std::uint64_t fast = 0;
    std::uint64_t exact = 0;
    if (!detail::ScaledFixedFast(x, d, fast)) continue;
    ++answered;
    ASSERT_TRUE(detail::ScaledFixedExact(x, d, exact)) << std::bit_cast<std::uint64_t>(x);
    ASSERT_EQ(fast, exact) << "bits " << std::bit_cast<std::uint64_t>(x) << " d " << d;
  }
  // Most values are decided by the product (the guard band is narrow).
  EXPECT_GT(answered, runs / 3);
}

// The shown value is the model's fixed text as a number, and every text
// made from it is the model's; it is declined only for the reasons given.
TEST_F(NumberFormat, ShownFixedMatchesTheExactModel) {
  const long runs = testing::RandomRuns(1000000, 5000000);
  BoundarySource boundary(21);
  ValueSource values(22);
  long failures = 0;
  for (long i = 0; i < runs && failures < 20; ++i) {
    const int d = TriedDecimals(i);
    const double x = (i & 1) != 0 ? boundary.Next(d) : values.Next();
    const char sep = (i & 2) != 0 ? ',' : '.';
    const char thousands = sep == '.' ? ',' : '.';
    SetLocaleSeparators({sep, thousands});
    const std::string fixed = ModelFixed(x, d, sep, thousands);
    ScaledDecimal shown;
    if (!ShownFixed(x, d, shown)) {
      // Only a text whose digits make a number of more than 15 digits (or
      // the exponent text) is declined.
      std::string digits;
      for (char c : fixed) {
        if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
      }
      if (std::isfinite(x) && fixed.find('E') == std::string::npos && digits.size() <= 15) {
        ++failures;
        ADD_FAILURE() << "declined: bits " << std::bit_cast<std::uint64_t>(x) << " d " << d << " text " << fixed;
      }
      continue;
    }
    char buf[kMaxNumberText];
    const std::string seen_fixed(buf, FormatFixedTo(buf, shown));
    const double read_back = ParseReal(fixed).value();
    const std::string seen_general(buf, FormatGeneralTo(buf, shown));
    const std::string want_general = ModelGeneral(read_back, sep);
    const double value = ShownValue(shown);
    if (seen_fixed != fixed || std::bit_cast<std::uint64_t>(value) != std::bit_cast<std::uint64_t>(read_back) ||
        seen_general != want_general) {
      ++failures;
      ADD_FAILURE() << "bits " << std::bit_cast<std::uint64_t>(x) << " d " << d << ": fixed " << seen_fixed
                    << " want " << fixed << ", general " << seen_general << " want " << want_general;
    }
  }
  EXPECT_EQ(failures, 0);
}

// A separator that a reader could take for a digit or a sign leaves the
// shown value to the literal texts; other separators do not.
TEST_F(NumberFormat, ShownFixedDeclinesSeparatorsThatLookLikeDigits) {
  ScaledDecimal shown;
  for (const Separators s : {Separators{'5', ','}, Separators{'-', ','}, Separators{'.', '7'}, Separators{',', '-'}}) {
    SetLocaleSeparators(s);
    EXPECT_FALSE(ShownFixed(1.25, 3, shown)) << s.decimal << s.thousands;
  }
  for (const Separators s : {Separators{',', '.'}, Separators{',', ' '}, Separators{'5', '5'}}) {
    SetLocaleSeparators(s);
    const bool plain = s.decimal != '5';
    EXPECT_EQ(ShownFixed(1.25, 3, shown), plain) << s.decimal << s.thousands;
  }
  SetLocaleSeparators({'.', ','});
  EXPECT_FALSE(ShownFixed(HUGE_VAL, 3, shown));
  EXPECT_FALSE(ShownFixed(std::nan(""), 3, shown));
  ASSERT_TRUE(ShownFixed(-0.0004, 3, shown));
  EXPECT_EQ(shown.scaled, 0u);
  EXPECT_FALSE(shown.negative);  // "0.000" reads back as +0
  ASSERT_TRUE(ShownFixed(-1.0005, 3, shown));
  EXPECT_EQ(shown.scaled, 1001u);
  EXPECT_TRUE(shown.negative);
  ASSERT_TRUE(ShownFixed(99999999999.9999, 4, shown));  // 15 digits
  EXPECT_EQ(shown.scaled, 999999999999999u);
  EXPECT_FALSE(ShownFixed(999999999999.9999, 4, shown));  // 16
}

}  // namespace
}  // namespace nthroots
