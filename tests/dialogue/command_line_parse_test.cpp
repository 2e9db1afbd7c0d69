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

// The separators outlive a single test and steer both the parser and the help text. Setting them
// before and after each test keeps a switch to the comma from reaching the next one.
class CommandLineParse : public ::testing::Test {
 protected:
  void SetUp() override { SetLocaleSeparators({'.', ','}); }
  void TearDown() override { SetLocaleSeparators({'.', ','}); }
};

// A lone "--" only ends the options and leaves no operands, so it counts as an empty command line.
TEST_F(CommandLineParse, NoArgumentsIsTheDialogue) {
  const CommandLine c = ParseCommandLine({});
  EXPECT_EQ(c.Action, CommandAction::kDialogue);
  EXPECT_EQ(ParseCommandLine({"--"}).Action, CommandAction::kDialogue);
}

// The rows cover shortened form names in mixed letter case, option values attached or separate,
// and repeated options, where the last one wins: "-d 1 -d 5" gives 5. The first row shows the
// defaults.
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
    // A failure here leaves the whole test, remaining rows included, and prints the parser's
    // message.
    ASSERT_EQ(r.Action, CommandAction::kListing) << r.Error;
    EXPECT_EQ(r.InputForm, c.input_form);
    EXPECT_EQ(r.RootsForm, c.roots_form);
    EXPECT_EQ(r.Digits, c.digits);
    EXPECT_EQ(r.Csv, c.csv);
    EXPECT_EQ(r.SvgFile, c.svg);
    EXPECT_EQ(r.RootIndex, c.n);
    EXPECT_EQ(r.Z.Form, c.input_form);
    // Comparing bits tells -0.0 from 0.0, which == treats as equal: "-." and "-0" must keep their
    // sign.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Z.A), std::bit_cast<std::uint64_t>(c.a));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.Z.B), std::bit_cast<std::uint64_t>(c.b));
  }
}

// After a minus, the current separator starts a number, while the other one is refused as an
// option letter. So "-,5" is an error under '.' but -0.5 under ','.
TEST_F(CommandLineParse, ANegativeNumberIsAnOperandByTheLocalesSeparator) {
  EXPECT_EQ(ParseCommandLine({"2", "-.5", "0"}).Action, CommandAction::kListing);
  EXPECT_EQ(ParseCommandLine({"2", "-,5", "0"}).Error, "invalid option -- ','");
  SetLocaleSeparators({',', '.'});
  const CommandLine comma = ParseCommandLine({"2", "-,5", "0"});
  ASSERT_EQ(comma.Action, CommandAction::kListing) << comma.Error;
  EXPECT_EQ(comma.Z.A, -0.5);
  EXPECT_EQ(ParseCommandLine({"2", "-.5", "0"}).Error, "invalid option -- '.'");
}

// The first decisive argument from the left wins: "-Vh" stops at V, and "--version" hides a later
// "--bogus" but not an earlier one. Operands before it go unchecked, even "x".
TEST_F(CommandLineParse, HelpAndVersionEndTheParseWhereTheyStand) {
  EXPECT_EQ(ParseCommandLine({"-h"}).Action, CommandAction::kHelp);
  EXPECT_EQ(ParseCommandLine({"--he"}).Action, CommandAction::kHelp);
  EXPECT_EQ(ParseCommandLine({"-Vh"}).Action, CommandAction::kVersion);
  EXPECT_EQ(ParseCommandLine({"1", "x", "--version", "--bogus"}).Action, CommandAction::kVersion);
  EXPECT_EQ(ParseCommandLine({"--bogus", "--version"}).Action, CommandAction::kUsageError);
  // After "--", "--help" is an operand (and not a root index).
  EXPECT_EQ(ParseCommandLine({"--", "--help"}).Error, "missing operand after '--help': a listing needs N, A and B");
}

// The text follows the separators in force at each call.
TEST_F(CommandLineParse, TheHelpShowsTheLocalesSeparator) {
  EXPECT_NE(HelpText().find("('.' here)"), std::string::npos);
  SetLocaleSeparators({',', '.'});
  EXPECT_NE(HelpText().find("(',' here)"), std::string::npos);
}

}  // namespace
}  // namespace nthroots
