// The text of a complex number: each component rounded through its fixed
// text first, then written in the notation of its form, with the sign
// column. Every row holds under "." and under "," as decimal separator.

#include "complex/complex_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>

#include "complex/roots.h"
#include "support/allocation_count.h"
#include "support/scoped_separators.h"
#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/number_parse.h"


namespace nthroots {
namespace {

struct Row {
  const char* form;
  double a;
  double b;
  int digits;
  const char* text;  // with "." as decimal separator
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.form << " (" << r.a << ", " << r.b << ") digits " << r.digits;
}

std::string WithSeparator(std::string text, char separator) {
  for (char& c : text) {
    if (c == '.') c = separator;
  }
  return text;
}

class ComplexTextRow : public ::testing::TestWithParam<Row> {
 protected:
  const testing::ScopedSeparators separators_;
};

TEST_P(ComplexTextRow, PointAndComma) {
  const Row& row = GetParam();
  const TComplex z{row.form, row.a, row.b};
  SetLocaleSeparators({'.', ','});
  EXPECT_EQ(ComplexText(z, row.digits), row.text);
  SetLocaleSeparators({',', '.'});
  EXPECT_EQ(ComplexText(z, row.digits), WithSeparator(row.text, ','));
  SetLocaleSeparators({',', ' '});
  EXPECT_EQ(ComplexText(z, row.digits), WithSeparator(row.text, ','));
}

// The worked table, three digits.
INSTANTIATE_TEST_SUITE_P(
    Table, ComplexTextRow,
    ::testing::Values(Row{"standard", 0, 0, 3, " 0"},
                      Row{"standard", 8, 0, 3, " 8"},
                      Row{"standard", 0, 1, 3, " i"},
                      Row{"standard", 0, -1, 3, " -i"},
                      Row{"standard", 0, -2.5, 3, " -2.5i"},
                      Row{"standard", 1, 1, 3, " 1 + i"},
                      Row{"standard", -1, 1.7320508075688772, 3, "-1 + 1.732i"},
                      Row{"standard", -1, -1.7320508075688772, 3, "-1 - 1.732i"},
                      Row{"standard", 0.0004, -0.0004, 3, " 0"},
                      Row{"Cartesian", 1, 0, 3, " 1 + 0i"},
                      Row{"Cartesian", 0, -1, 3, " 0 - 1i"},
                      Row{"polar", 2, 0.5235987755982988, 3, " 2[cos(0.524) + sin(0.524)i]"},
                      Row{"polar", 8, 0, 3, " 8[cos(0.000) + sin(0.000)i]"},
                      Row{"exponential", 2, 0.5235987755982988, 3, " 2e^0.524i"},
                      Row{"exponential", 8, 0, 3, " 8e^0i"}));

// The tests see the rounded values: what rounds to 0, 1 or -1 is treated as
// exactly that, and a negative value that rounds to zero is an unsigned 0.
INSTANTIATE_TEST_SUITE_P(
    Rounding, ComplexTextRow,
    ::testing::Values(Row{"standard", -0.0004, 0.9996, 3, " i"},
                      Row{"standard", 2, -1.0004, 3, " 2 - i"},
                      Row{"standard", -0.0, -0.0, 3, " 0"},
                      Row{"standard", 0.0005, 0, 3, " 0.001"},
                      Row{"standard", -0.0005, 0.0015, 3, "-0.001 + 0.002i"},
                      Row{"standard", 1.23456, -0.5, 1, " 1.2 - 0.5i"},
                      Row{"standard", 9.9996, 0, 3, " 10"},
                      Row{"standard", 1.005, 0, 2, " 1.01"},
                      Row{"standard", -1.8369701987210297e-16, -2, 3, " -2i"},
                      Row{"Cartesian", -1.8369701987210297e-16, -2, 3, " 0 - 2i"},
                      Row{"Cartesian", 3, -0.0004, 3, " 3 + 0i"},
                      Row{"Cartesian", -1.5, 2, 3, "-1.5 + 2i"},
                      Row{"Cartesian", -1, -1, 3, "-1 - 1i"},
                      Row{"polar", 2, 0.12, 3, " 2[cos(0.120) + sin(0.120)i]"},
                      Row{"polar", -4, -0.0004, 3, "-4[cos(0.000) + sin(0.000)i]"},
                      Row{"polar", 1.9999999999999998, 2.0943951023931953, 3, " 2[cos(2.094) + sin(2.094)i]"},
                      Row{"exponential", 2, -0.5, 3, " 2e^-0.5i"},
                      Row{"exponential", 0.0004, 6.283185307179586, 3, " 0e^6.283i"}));

// Digits = 0: whole numbers, halves away from zero, no separator anywhere;
// Digits = 7 reaches the exponent notation of the general text.
INSTANTIATE_TEST_SUITE_P(
    DigitsRange, ComplexTextRow,
    ::testing::Values(Row{"polar", 2.5, 0.5, 0, " 3[cos(1) + sin(1)i]"},
                      Row{"standard", 2.5, -0.5, 0, " 3 - i"},
                      Row{"standard", -2.5, 0.4, 0, "-3"},
                      Row{"exponential", 0.4, 3.5, 0, " 0e^4i"},
                      Row{"Cartesian", 0.49, -0.51, 0, " 0 - 1i"},
                      Row{"standard", 1e-7, 0, 7, " 1E-7"},
                      Row{"standard", 0.00001, -0.0000123, 7, " 0.00001 - 0.0000123i"},
                      Row{"polar", 1, 1e-7, 7, " 1[cos(0.0000001) + sin(0.0000001)i]"},
                      Row{"exponential", 1e20, 0, 3, " 1E20e^0i"}));

// A fixed text over 255 characters comes back as the two-digit exponent
// text, so the component is shown with two significant digits.
INSTANTIATE_TEST_SUITE_P(
    LongFixedText, ComplexTextRow,
    ::testing::Values(Row{"standard", 1.2345e249, 0, 7, " 1.2E249"},
                      Row{"standard", -1.2345e249, -1.2345e249, 7, "-1.2E249 - 1.2E249i"},
                      Row{"exponential", 1.2345e249, 1, 7, " 1.2E249e^1i"},
                      Row{"polar", 1.2345e249, 0.5, 7, " 1.2E249[cos(0.5000000) + sin(0.5000000)i]"},
                      // 247 integer digits, the separator and 7 decimals are
                      // exactly 255 characters: still the fixed text.
                      Row{"standard", 1.2345e246, 0, 7, " 1.2345E246"},
                      Row{"standard", 1.2345e247, 0, 7, " 1.2E247"}));

TEST(AppendComplexText, AppendsAfterWhatIsThere) {
  const testing::ScopedSeparators point;
  std::string out = "Root 2: ";
  AppendComplexText(out, TComplex{FormNames[0], -1, 1.7320508075688772}, 3);
  EXPECT_EQ(out, "Root 2: -1 + 1.732i");
}

// The listing's hot path builds every root's text into one reused string:
// once that string has room, no root costs an allocation.
TEST(AppendComplexText, NoAllocationOnceTheStringHasRoom) {
  const testing::ScopedSeparators point;
  for (const std::string& form : FormNames) {
    const TComplexRoots roots = ComputeRoots(TComplex{FormNames[3], 1e249, 1}, 1000, form);
    std::string out;
    out.reserve(1024);
    const std::size_t before = testing::g_allocations;
    for (std::int32_t i = 0; i < roots.size(); ++i) {
      out.clear();
      AppendComplexText(out, roots[i], 7);
    }
    EXPECT_EQ(testing::g_allocations - before, 0u) << form;
  }
}

}  // namespace
}  // namespace nthroots

namespace nthroots {
namespace {

// The text composed literally from the three conversions, as the rules say:
// each component written with `digits` decimals and read back, then written
// in general form (polar angles in fixed form).
std::string LiteralText(const TComplex& z, int digits) {
  const double a = ParseReal(FormatFixed(z.A, digits)).value();
  const double b = ParseReal(FormatFixed(z.B, digits)).value();
  std::string s;
  if (z.Form == "standard") {
    if (a == 0 && b == 0) {
      s = "0";
    } else {
      if (a != 0) s = FormatGeneral(a);
      if (b != 0) {  // a NaN too: neither sign, but the "i"
        if (b > 0) {
          if (a != 0) s += " + ";
          if (b != 1) s += FormatGeneral(b);
        } else if (b < 0) {
          s += a != 0 ? " - " : "-";
          if (b != -1) s += FormatGeneral(-b);
        }
        s += "i";
      }
    }
  } else if (z.Form == "Cartesian") {
    s = FormatGeneral(a) + (b < 0 ? " - " : " + ") + FormatGeneral(b < 0 ? -b : b) + "i";
  } else if (z.Form == "polar") {
    s = FormatGeneral(a) + "[cos(" + FormatFixed(b, digits) + ") + sin(" + FormatFixed(b, digits) + ")i]";
  } else {
    s = FormatGeneral(a) + "e^" + FormatGeneral(b) + "i";
  }
  return (a >= 0 ? " " : "") + s;
}

// The widest texts stay inside the room WriteComplexText is given: the
// polar form with two angles of 255 characters.
TEST(WriteComplexText, StaysInsideItsRoom) {
  const testing::ScopedSeparators point;
  constexpr char kUntouched = '#';
  const double huge_angle = -1.2345e246;  // a fixed text of 255 characters with 7 digits
  for (const TComplex& z : {TComplex{FormNames[2], -1.7976931348623157e308, huge_angle},
                            TComplex{FormNames[2], -2.5e-6, huge_angle}, TComplex{FormNames[0], -1.2345e249, -1.2345e249},
                            TComplex{FormNames[1], -4.94e-324, -1.7976931348623157e308}}) {
    char room[kMaxComplexText + 64];
    std::memset(room, kUntouched, sizeof room);
    const std::size_t length = WriteComplexText(room, z, 7);
    ASSERT_LE(length, kMaxComplexText);
    EXPECT_EQ(std::string(room, length), LiteralText(z, 7)) << z.Form;
    EXPECT_EQ(std::string(room + kMaxComplexText, 64), std::string(64, kUntouched)) << z.Form;
  }
}

TEST(ComplexTextProperty, EqualsTheLiteralCompositionForManyValues) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Values of every size the listing meets, values made to lie on or next to
  // a rounding tie at some number of decimals, units, zeros and huge ones;
  // and values whose text with the digits in use lies at a boundary of the
  // shown value's integer: the tie, the product path's guard band (1/2 -
  // 1/256 of the last digit), the reach of the 17-digit form, 15 digits.
  auto near_boundary = [&](int digits) -> double {
    static constexpr long double kFractions[] = {0.5L, 0.5L - 1.0L / 256, 0.4975L, 0.5L - 1e-5L, 0.5L - 2e-6L,
                                                 0.5L - 1e-12L, 0.9999999L, 0.0000001L};
    const int whole_digits = static_cast<int>(next() % 16);
    long double whole = 0;
    for (int i = 0; i < whole_digits; ++i) whole = whole * 10 + static_cast<long double>(next() % 10);
    const long double f = kFractions[next() % (sizeof kFractions / sizeof kFractions[0])];
    double x = static_cast<double>((whole + f) / std::pow(10.0L, digits));
    const int steps = static_cast<int>(next() % 7) - 3;
    for (int i = 0; i < std::abs(steps); ++i) x = std::nextafter(x, steps > 0 ? HUGE_VAL : -HUGE_VAL);
    return next() % 2 ? -x : x;
  };
  auto value = [&](int digits) -> double {
    const std::uint64_t r = next();
    switch (r % 8) {
      case 6:
      case 7: return near_boundary(digits);
      case 0: return static_cast<double>(static_cast<std::int64_t>(next() % 2000001) - 1000000) / 1000.0;
      case 1: {
        const int decimals = static_cast<int>(next() % 9);
        const double tie = (static_cast<double>(next() % 200001) - 100000.0 + 0.5) / std::pow(10.0, decimals);
        const int step = static_cast<int>(next() % 3) - 1;
        return step == 0 ? tie : std::nextafter(tie, step * 1e300);
      }
      case 2: return (next() % 2 ? 1.0 : -1.0) * std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 140) - 100);
      case 3: return static_cast<double>(static_cast<int>(next() % 5) - 2);
      case 4: return std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 1000) - 530);
      default: {
        double d;
        const std::uint64_t bits = next();
        std::memcpy(&d, &bits, sizeof d);
        return d;
      }
    }
  };
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kCount = 27000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  constexpr int kCount = 27000;
#else
  constexpr int kCount = 540000;
#endif
#else
  constexpr int kCount = 540000;
#endif
  int mismatches = 0;
  const testing::ScopedSeparators scope;
  for (const Separators separators : {Separators{'.', ','}, Separators{',', '.'}, Separators{',', '\xa0'}}) {
    scope.Set(separators);
    for (int i = 0; i < kCount && mismatches < 10; ++i) {
      const int digits = static_cast<int>(next() % 8);
      const TComplex z{FormNames[next() % 4], value(digits), value(digits)};
      const std::string expected = LiteralText(z, digits);
      const std::string seen = ComplexText(z, digits);
      if (seen != expected) {
        ++mismatches;
        ADD_FAILURE() << z.Form << " A=" << z.A << " B=" << z.B << " digits " << digits << ": \"" << seen
                      << "\" instead of \"" << expected << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace nthroots
