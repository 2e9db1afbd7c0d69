// Hundreds of calculations in one run of the dialogue in plain-text mode
// (input as from a pipe, on a scripted terminal), with varied forms, digits,
// root indexes, refused answers and command keys. Every root line is read
// back by the tests' own reader and judged by arithmetic: raised to the n-th
// power it gives the typed number within what the shown digits allow, root 1
// lies at angle T/n, each further root is turned by 2 pi / n, and the count,
// the labels and the header are right.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "support/dialogue_session.h"
#include "support/dialogue_texts.h"
#include "support/number_text_reader.h"

namespace nthroots {
namespace {

using testing::ComplexParts;
using testing::DecimalText;
using testing::DialogueEnd;
using testing::ReadComplexText;
using testing::RootLabel;
using testing::RoundTyped;
using testing::SplitLines;
using Complex = std::complex<long double>;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

const char* const kFormName[] = {"standard", "Cartesian", "polar", "exponential"};

// Calculations per session; the long runs try many more.
#ifdef NTHROOTS_LONG_TESTS
constexpr int kCalculations = 5000;
#else
constexpr int kCalculations = 300;
#endif

/// One calculation as typed: its settings and the accepted answers.
struct Calculation {
  int input_form = 1;  // 1 Cartesian, 2 polar, 3 exponential
  int roots_form = 0;  // 0..3
  int digits = 3;
  int n = 2;
  std::string first, second;
};

/// A small deterministic generator (the same run every time).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 33;
  }
  int Below(int limit) { return static_cast<int>(Next() % static_cast<std::uint64_t>(limit)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }

 private:
  std::uint64_t state_;
};

/// Builds the typed input of a whole session and the calculations it holds.
class SessionBuilder {
 public:
  SessionBuilder(std::uint64_t seed, char sep) : random_(seed), sep_(sep) {}

  std::string Build(int count, std::vector<Calculation>* calculations) {
    bool ask_forms = true, ask_digits = true;
    Calculation settings;
    for (int i = 0; i < count; ++i) {
      if (ask_forms) {
        if (random_.Below(6) == 0) Answer(Pick({"4", "01", " 1", "0", "x"}));
        settings.input_form = random_.Between(1, 3);
        Answer(settings.input_form == 1 && random_.Below(3) == 0 ? "" : Digit(settings.input_form));
        if (random_.Below(6) == 0) Answer(Pick({"4", "00", "-1", "y"}));
        settings.roots_form = random_.Between(0, 3);
        Answer(settings.roots_form == 0 && random_.Below(3) == 0 ? "" : Digit(settings.roots_form));
      }
      if (ask_digits) {
        const int pick = random_.Below(10);
        if (pick < 8) {
          settings.digits = pick;
          Answer(Digit(pick));
        } else {
          Answer(Pick({"9", "", "x", "77"}));  // keeps the digits as they were
        }
      }
      Calculation c = settings;
      if (random_.Below(5) == 0) Answer(Pick({"1", "0", "", "2.0", "-3", "99999999999", "x", "2147483648"}));
      c.n = RootIndex();
      Answer(std::to_string(c.n));
      if (random_.Below(6) == 0) {
        // A pair that is refused as a whole: one answer fails the check or
        // does not convert.
        const int kind = random_.Below(3);
        Answer(kind == 0 ? "1e5" : kind == 1 ? "+" : "2");
        Answer(kind == 2 ? "-" : "1");
      }
      if (c.input_form == 1) {
        c.first = Decimal(3, 4);
        c.second = Decimal(3, 4);
      } else {
        c.first = Modulus();
        c.second = Angle();
      }
      Answer(c.first);
      Answer(c.second);
      calculations->push_back(c);
      if (i + 1 == count) break;
      // The command key decides what the next cycle asks.
      const std::string key = Pick({"S", "s", "R", "r", "C", "c", "F", "f", "x", " ", "7", "q", "\t", "\n", "\r\n"});
      Key(key);
      ask_forms = key == "S" || key == "s" || key == "R" || key == "r" || key == "C" || key == "c" || key == "F" ||
                  key == "f";
      ask_digits = key == "S" || key == "s" || key == "R" || key == "r";
    }
    return input_;
  }

 private:
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + random_.Below(static_cast<int>(choices.size())));
  }
  static std::string Digit(int d) { return std::string(1, static_cast<char>('0' + d)); }

  // Answers end with any of the three line ends; a lone CR is never followed
  // by a line feed that would join it into one Enter.
  void Answer(const std::string& text) {
    if (last_cr_ && text.empty()) {
      input_ += "\r";
      return;
    }
    input_ += text;
    const int end = random_.Below(6);
    const std::string ending = end < 4 ? "\n" : end == 4 ? "\r\n" : "\r";
    input_ += ending;
    last_cr_ = ending == "\r";
  }
  void Key(const std::string& key) {
    input_ += (last_cr_ && key == "\n") ? std::string("\r") : key;
    last_cr_ = key == "\r";
  }

  int RootIndex() {
    const int pick = random_.Below(100);
    if (pick < 60) return random_.Between(2, 9);
    if (pick < 85) return random_.Between(10, 30);
    if (pick < 96) return random_.Between(31, 120);
    return random_.Between(121, 400);
  }

  // A decimal answer: a sign now and then, up to int_digits integer digits
  // and up to frac_digits decimals; some zeros and separator-only forms.
  std::string Decimal(int int_digits, int frac_digits, int min_ints = 0) {
    const int pick = random_.Below(20);
    if (pick == 0) return "0";
    if (pick == 1) {
      const std::string forms[] = {"-0", std::string(1, sep_), "-" + std::string(1, sep_), "+0",
                                   "0" + std::string(1, sep_) + "000"};
      return forms[random_.Below(5)];
    }
    std::string text;
    const int sign = random_.Below(20);
    if (sign < 8) text += '-';
    if (sign == 8) text += '+';
    const int ints = random_.Between(min_ints, int_digits);
    const int fracs = random_.Between(ints == 0 ? 1 : 0, frac_digits);
    for (int i = 0; i < ints; ++i) text += static_cast<char>('0' + random_.Between(i == 0 ? 1 : 0, 9));
    if (fracs > 0 || random_.Below(10) == 0) text += sep_;
    for (int i = 0; i < fracs; ++i) text += static_cast<char>('0' + random_.Below(10));
    return text;
  }
  std::string Modulus() {
    const int pick = random_.Below(20);
    if (pick == 0) return "0";
    // Mostly at least 1 and not negative, so that the roots show digits.
    std::string text = Decimal(3, 4, pick < 5 ? 0 : 1);
    if (!text.empty() && text[0] == '-' && pick > 2) text.erase(0, 1);
    return text;
  }
  std::string Angle() {
    const int pick = random_.Below(20);
    if (pick == 0) return "3" + std::string(1, sep_) + "141592653589793";
    if (pick == 1) return "0";
    return Decimal(1, 4);
  }

  Random random_;
  char sep_;
  std::string input_;
  bool last_cr_ = false;
};

/// The exact value of a typed answer.
long double TypedValue(const std::string& text, char sep) { return RoundTyped(text, 60, sep).Value(); }

/// The angle that the conversion to exponential form gives a + bi, in 0..2 pi.
long double AngleOf(long double a, long double b) {
  long double t;
  if (a == 0) {
    t = b < 0 ? -kPi / 2 : kPi / 2;
  } else if (b == 0) {
    t = a < 0 ? kPi : 0;
  } else {
    t = std::atan2(b, a);
  }
  return t < 0 ? t + 2 * kPi : t;
}

Complex Power(Complex w, int n) {
  Complex result = 1;
  for (; n > 0; n >>= 1) {
    if (n & 1) result *= w;
    w *= w;
  }
  return result;
}

/// How far a shown component can lie from the exact value: half a unit of
/// the last shown digit, plus the 15-significant-digit rounding of large texts.
long double Slack(long double shown, int digits) {
  long double half = 0.5L;
  for (int i = 0; i < digits; ++i) half /= 10;
  return half * 1.0001L + std::fabs(shown) * 1e-14L + 1e-300L;
}

/// One root as read from its line, with its uncertainty.
struct ShownRoot {
  ComplexParts parts;
  Complex w;
  long double error = 0;  // bound on |w - exact root|
};

class ManyCalculationsTest : public ::testing::TestWithParam<char> {};

TEST_P(ManyCalculationsTest, EveryRootLineIsARootOfTheTypedNumber) {
  const char sep = GetParam();
  std::vector<Calculation> calculations;
  SessionBuilder builder(sep == '.' ? 20261222 : 77, sep);
  const std::string input = builder.Build(kCalculations, &calculations);

  const testing::DialogueOutcome run =
      testing::RunDialogueOnInput(input, OutputKind::kPlain, {sep, sep == '.' ? ',' : '.'});
  ASSERT_EQ(run.end, DialogueEnd::kInputEnded) << "the dialogue must run until the input ends";
  const std::string& output = run.output;
  for (char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_TRUE(byte >= 32 || byte == '\n') << "control byte " << int(byte) << " in plain output";
  }

  const std::vector<std::string> lines = SplitLines(output);
  std::size_t at = 0;
  int failures = 0;
  auto fail = [&](std::size_t calc, const std::string& what) {
    if (++failures <= 20) ADD_FAILURE() << "calculation " << calc << ": " << what;
  };
  for (std::size_t ci = 0; ci < calculations.size() && failures < 20; ++ci) {
    const Calculation& c = calculations[ci];
    while (at < lines.size() && lines[at].rfind("Calculation of ", 0) != 0) ++at;
    ASSERT_LT(at, lines.size()) << "no header for calculation " << ci;

    // Header: the root index and the number in its entry form, rounded.
    const std::string head = "Calculation of " + std::to_string(c.n) + "th roots of Z = ";
    const std::string& header = lines[at];
    if (header.rfind(head, 0) != 0) {
      fail(ci, "header \"" + header + "\"");
      continue;
    }
    const char* entry_form = c.input_form == 1 ? "standard" : kFormName[c.input_form];
    ComplexParts z_parts;
    if (auto e = ReadComplexText(header.substr(head.size()), entry_form, c.digits, sep, &z_parts); !e.empty()) {
      fail(ci, "header \"" + header + "\": " + e);
      continue;
    }
    if (!(z_parts.a == RoundTyped(c.first, c.digits, sep)) || !(z_parts.b == RoundTyped(c.second, c.digits, sep))) {
      fail(ci, "header \"" + header + "\" for \"" + c.first + "\", \"" + c.second + "\"");
    }

    const auto count = static_cast<std::size_t>(c.n);  // the roots' lines
    ASSERT_LT(at + count + 4, lines.size());
    if (!lines[at + 1].empty()) fail(ci, "no empty line after the header");

    // The number and the angle its roots start from.
    const long double first = TypedValue(c.first, sep), second = TypedValue(c.second, sep);
    Complex z;
    long double angle = 0, modulus = 0;
    bool known_start = true;
    if (c.input_form == 1) {
      z = Complex(first, second);
      modulus = std::abs(z);
      angle = AngleOf(first, second);
    } else {
      z = std::polar(1.0L, second) * first;
      modulus = std::fabs(first);
      angle = second;
      known_start = first >= 0;  // a negative modulus is the implementer's choice
    }
    const long double rho = modulus == 0 ? 0 : std::exp(std::log(modulus) / c.n);
    const bool rectangular = c.roots_form <= 1;

    std::vector<ShownRoot> roots;
    for (int k = 1; k <= c.n; ++k) {
      const std::string& line = lines[at + 1 + static_cast<std::size_t>(k)];
      const std::string label = RootLabel(k, c.n);
      ShownRoot root;
      if (line.rfind(label, 0) != 0) {
        fail(ci, "line \"" + line + "\" has not the label \"" + label + "\"");
        break;
      }
      if (auto e = ReadComplexText(std::string_view(line).substr(label.size()), kFormName[c.roots_form], c.digits,
                                   sep, &root.parts);
          !e.empty()) {
        fail(ci, "line \"" + line + "\": " + e);
        break;
      }
      const long double a = root.parts.a.Value(), b = root.parts.b.Value();
      if (rectangular) {
        root.w = Complex(a, b);
        root.error = Slack(a, c.digits) + Slack(b, c.digits);
      } else {
        root.w = std::polar(1.0L, b) * a;
        root.error = Slack(a, c.digits) + (std::fabs(a) + Slack(a, c.digits)) * Slack(b, c.digits);
      }
      // Raised to the n-th power it is the typed number, within what the
      // rounding of the shown digits allows.
      const long double reach = std::abs(root.w) + root.error;
      const long double bound =
          c.n * std::pow(reach, static_cast<long double>(c.n - 1)) * root.error * 1.01L + 1e-12L * std::abs(z) + 1e-18L;
      if (!(std::abs(Power(root.w, c.n) - z) <= bound)) {
        fail(ci, "line \"" + line + "\" raised to the power " + std::to_string(c.n) + " is not the typed number (" +
                     c.first + ", " + c.second + ")");
      }
      roots.push_back(root);
    }
    if (static_cast<int>(roots.size()) != c.n) continue;

    // Root 1 at T/n; root k turned by 2 pi (k - 1) / n from it.
    const ShownRoot& one = roots[0];
    if (known_start) {
      if (rectangular) {
        const Complex exact = std::polar(rho, angle / c.n);
        if (!(std::abs(one.w - exact) <= one.error + 1e-12L * rho + 1e-18L)) fail(ci, "root 1 not at angle T/n");
      } else {
        const long double a = one.parts.a.Value(), b = one.parts.b.Value();
        if (!(std::fabs(a - rho) <= Slack(a, c.digits) + 1e-12L * rho)) fail(ci, "root 1's modulus");
        if (!(std::fabs(b - angle / c.n) <= Slack(b, c.digits) + 1e-12L * std::fabs(angle))) {
          fail(ci, "root 1's angle is not T/n");
        }
      }
    }
    for (int k = 2; k <= c.n; ++k) {
      const ShownRoot& root = roots[static_cast<std::size_t>(k - 1)];
      const long double turn = 2 * kPi * (k - 1) / c.n;
      if (rectangular) {
        const Complex expected = one.w * std::polar(1.0L, turn);
        if (!(std::abs(root.w - expected) <= root.error + one.error + 1e-15L)) {
          fail(ci, "root " + std::to_string(k) + " is not root 1 turned by 2 pi (k - 1) / n");
        }
      } else {
        const long double step = root.parts.b.Value() - one.parts.b.Value();
        if (root.parts.a_text != one.parts.a_text) fail(ci, "roots with different moduli");
        if (!(std::fabs(step - turn) <= Slack(root.parts.b.Value(), c.digits) +
                                             Slack(one.parts.b.Value(), c.digits) + 1e-12L)) {
          fail(ci, "root " + std::to_string(k) + "'s angle is not root 1's plus 2 pi (k - 1) / n");
        }
      }
    }

    // Then the command prompt.
    if (!lines[at + count + 2].empty()) fail(ci, "no empty line after the roots");
    if (lines[at + count + 3] != testing::text::kHitLine) {
      fail(ci, "prompt line \"" + lines[at + count + 3] + "\"");
    }
    if (lines[at + count + 4] != testing::prompt::kCommand) {
      fail(ci, "prompt line \"" + lines[at + count + 4] + "\"");
    }
    at += count + 4;
  }
  // Exactly one header per calculation.
  std::size_t headers = 0;
  for (const auto& line : lines) headers += line.rfind("Calculation of ", 0) == 0;
  EXPECT_EQ(headers, calculations.size());
}

INSTANTIATE_TEST_SUITE_P(Separators, ManyCalculationsTest, ::testing::Values('.', ','),
                         [](const ::testing::TestParamInfo<char>& separator) {
                           return separator.param == '.' ? std::string("Point") : std::string("Comma");
                         });

}  // namespace
}  // namespace nthroots
