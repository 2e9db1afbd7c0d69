// ParseCommandLine: what each command line asks for, and the values it
// carries (the program's stdout, stderr and status for each are checked on
// the real program in tests/pipe/command_line_test.cpp).

#include "dialogue/command_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "text/locale_separators.h"

namespace nthroots {
namespace {

// The separators are process-wide state that outlasts a test. Setting them both before and after
// each test keeps a switch to the comma from reaching another test, even when an ASSERT leaves the
// body early.
class CommandLineParse : public ::testing::Test {
 protected:
  void SetUp() override { SetLocaleSeparators({'.', ','}); }
  void TearDown() override { SetLocaleSeparators({'.', ','}); }
};

// A lone "--" only ends the options. With no operand after it, the line still counts as empty.
TEST_F(CommandLineParse, NoArgumentsIsTheDialogue) {
  const CommandLine c = ParseCommandLine({});
  EXPECT_EQ(c.Action, CommandAction::kDialogue);
  EXPECT_EQ(ParseCommandLine({"--"}).Action, CommandAction::kDialogue);
}

// Between them the rows cover shortened and differently cased form names, values attached to their
// option ("-d0") or joined by "=", and repeated options, where the last one wins: "-d 1 -d 5"
// gives 5 digits. Without options the defaults are Cartesian, standard and 3 digits.
TEST_F(CommandLineParse, TheListingCarriesTheSettingsAndTheNumberAsTheDialogueWouldTakeThem) {
  struct Case {
    std::vector<std::string> args;
    const char* input_form;
    const char* roots_form;
    int digits;
    bool csv;
    const char* svg;
    int n;
    double a, b;
  } cases[] = {
      {{"3", "8", "0"}, "Cartesian", "standard", 3, false, "", 3, 8.0, 0.0},
      {{"02", "-.", "+2.5"}, "Cartesian", "standard", 3, false, "", 2, -0.0, 2.5},
      {{"-e", "p", "-r", "E", "-d0", "2147483647", "4", "3.141592653589793"}, "polar", "exponential", 0, false, "",
       2147483647, 4.0, 3.141592653589793},
      {{"--entry=EXPONENTIAL", "--roots", "cart", "--digits", "7", "--csv", "--svg", "-", "5", "1", "-1"},
       "exponential", "Cartesian", 7, true, "-", 5, 1.0, -1.0},
      {{"--svg=roots.svg", "-r", "polar", "-r", "st", "2", "-0", "007"}, "Cartesian", "standard", 3, false,
       "roots.svg", 2, -0.0, 7.0},
      {{"-d", "1", "-d", "5", "--", "3", "-1", "-2"}, "Cartesian", "standard", 5, false, "", 3, -1.0, -2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const CommandLine r = ParseCommandLine(c.args);
    // A failed ASSERT returns from the whole test, so the rows after it don't run. The trace above
    // names the row that stopped it.
    ASSERT_EQ(r.Action, CommandAction::kListing) << r.Error;
    EXPECT_EQ(r.InputForm, c.input_form);
    EXPECT_EQ(r.RootsForm, c.roots_form);
    EXPECT_EQ(r.Digits, c.digits);
    EXPECT_EQ(r.Csv, c.csv);
    EXPECT_EQ(r.SvgFile, c.svg);
    EXPECT_EQ(r.RootIndex, c.n);
    EXPECT_EQ(r.Z.Form, c.input_form);
    // The bits are compared because -0.0 == 0.0 holds: "-." and "-0" must keep their minus sign,
    // which == would not notice.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Z.A), std::bit_cast<std::uint64_t>(c.a));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Z.B), std::bit_cast<std::uint64_t>(c.b));
  }
}

// What follows the minus decides. With '.' as the separator "-.5" is a number, while "-,5" is read
// as options and fails at ','. Switching the locale swaps the two outcomes.
TEST_F(CommandLineParse, ANegativeNumberIsAnOperandByTheLocalesSeparator) {
  EXPECT_EQ(ParseCommandLine({"2", "-.5", "0"}).Action, CommandAction::kListing);
  EXPECT_EQ(ParseCommandLine({"2", "-,5", "0"}).Error, "invalid option -- ','");
  SetLocaleSeparators({',', '.'});
  const CommandLine comma = ParseCommandLine({"2", "-,5", "0"});
  ASSERT_EQ(comma.Action, CommandAction::kListing) << comma.Error;
  EXPECT_EQ(comma.Z.A, -0.5);
  EXPECT_EQ(ParseCommandLine({"2", "-.5", "0"}).Error, "invalid option -- '.'");
}

// Arguments are judged from left to right and the first decisive one wins: "-Vh" gives the
// version, and "--version" hides a later "--bogus" but not an earlier one. Operands are not
// checked by then, so the "x" does no harm.
TEST_F(CommandLineParse, HelpAndVersionEndTheParseWhereTheyStand) {
  EXPECT_EQ(ParseCommandLine({"-h"}).Action, CommandAction::kHelp);
  EXPECT_EQ(ParseCommandLine({"--he"}).Action, CommandAction::kHelp);
  EXPECT_EQ(ParseCommandLine({"-Vh"}).Action, CommandAction::kVersion);
  EXPECT_EQ(ParseCommandLine({"1", "x", "--version", "--bogus"}).Action, CommandAction::kVersion);
  EXPECT_EQ(ParseCommandLine({"--bogus", "--version"}).Action, CommandAction::kUsageError);
  // After "--", "--help" is an operand (and not a root index).
  EXPECT_EQ(ParseCommandLine({"--", "--help"}).Error, "missing operand after '--help': a listing needs N, A and B");
}

// The second call must give a different text, so the help has to follow the separators in force
// when it is asked for.
TEST_F(CommandLineParse, TheHelpShowsTheLocalesSeparator) {
  EXPECT_NE(HelpText().find("('.' here)"), std::string::npos);
  SetLocaleSeparators({',', '.'});
  EXPECT_NE(HelpText().find("(',' here)"), std::string::npos);
}


// The two ends of the double range differ: a value too small, such as 1e-400, is accepted as 0.0,
// while one too large, such as 1e309, is refused.
TEST_F(CommandLineParse, ComponentsTakeAnExponentAsTheListingAndTheCsvWriteIt) {
  struct Case {
    const char* text;
    Separators separators;
    double value;  // NaN: refused
  };
  // NaN can mark the refused rows because no accepted text yields it. It is unequal even to
  // itself, so the loop has to test it with isnan.
  const double refused = std::nan("");
  const Case cases[] = {
      {"1e5", {'.', ','}, 1e5},
      {"-1e5", {'.', ','}, -1e5},
      {"-2.5E-6", {'.', ','}, -2.5e-6},
      {"1E26", {'.', ','}, 1e26},
      {"+1.2E+249", {'.', ','}, 1.2e249},
      {"7.322616499702724e-5", {'.', ','}, 7.322616499702724e-05},
      {"1.7976931348623157e308", {'.', ','}, 1.7976931348623157e308},
      {"5e-324", {'.', ','}, 5e-324},
      {"1e-400", {'.', ','}, 0.0},   // the nearest double
      {"-.5e1", {'.', ','}, -5.0},
      {"5.e1", {'.', ','}, 50.0},
      {"2,5E-6", {',', '.'}, 2.5e-6},  // the locale's separator, as the listing writes it
      {"-,5e1", {',', '.'}, -5.0},
      // Refused: no digit before the mark, no exponent digits, two marks,
      // a sign or separator inside the exponent, the other locale's
      // separator, beyond the largest double.
      {"e5", {'.', ','}, refused},
      {".e5", {'.', ','}, refused},
      {"-e5", {'.', ','}, refused},  // an option cluster, not a number
      {"1e", {'.', ','}, refused},
      {"1e+", {'.', ','}, refused},
      {"1e5e5", {'.', ','}, refused},
      {"1e--5", {'.', ','}, refused},
      {"1e2.5", {'.', ','}, refused},
      {"1 e5", {'.', ','}, refused},
      {"2.5E-6", {',', '.'}, refused},
      {"1e309", {'.', ','}, refused},
      {"-1e99999999999", {'.', ','}, refused},
      {"inf", {'.', ','}, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Set anew for each row, since the rows mix both locales and would otherwise inherit the
    // previous row's separators.
    SetLocaleSeparators(c.separators);
    const CommandLine r = ParseCommandLine({"2", c.text, "0"});
    if (std::isnan(c.value)) {
      EXPECT_EQ(r.Action, CommandAction::kUsageError);
      // Refused texts are tried as the first component only. Accepted ones go on to the second
      // component below.
      continue;
    }
    ASSERT_EQ(r.Action, CommandAction::kListing) << r.Error;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Z.A), std::bit_cast<std::uint64_t>(c.value));
    // The same for the second component, and in the polar entry.
    const CommandLine polar = ParseCommandLine({"-e", "polar", "2", "1", c.text});
    ASSERT_EQ(polar.Action, CommandAction::kListing) << polar.Error;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(polar.Z.B), std::bit_cast<std::uint64_t>(c.value));
  }
}

// Escaping covers bytes below 32, the tab included, and also the high control byte 0x9B. Printable
// characters of the same sequence stay as they are. Where a message goes on after the quoted text,
// substr cuts it at the length of the expected beginning.
TEST_F(CommandLineParse, AMessageShowsTheControlBytesOfWhatItQuotesEscaped) {
  // An operand, an option and an option's value, each with an OSC title
  // sequence in it.
  EXPECT_EQ(ParseCommandLine({"3", "\x1b]0;X\x07", "0"}).Error.substr(0, 36),
            "invalid real part (a) '\\x1B]0;X\\x07'");
  EXPECT_EQ(ParseCommandLine({"--\x1b[2J"}).Error, "unrecognized option '--\\x1B[2J'");
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9b1m"
  // would be read as the single escape \x9b1, which doesn't fit in a char.
  EXPECT_EQ(ParseCommandLine({"-e", "\x9b" "1m", "3", "8", "0"}).Error.substr(0, 26),
            "invalid argument '\\x9B1m' ");
  EXPECT_EQ(ParseCommandLine({"3", "8", "0", "x\ty"}).Error, "extra operand 'x\\x09y': a listing takes N, A and B only");
}

}  // namespace
}  // namespace nthroots
