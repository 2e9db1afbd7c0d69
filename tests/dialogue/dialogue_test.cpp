// The dialogue loop on a scripted terminal in plain-text mode (input as from
// a pipe): questions, their repeat and ignore rules, and the command keys.

#include "dialogue/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/dialogue_session.h"
#include "support/dialogue_texts.h"
#include "support/example_session.h"

namespace nthroots {
namespace {

using testing::DialogueEnd;
namespace prompt = testing::prompt;
namespace text = testing::text;

/// Runs the whole dialogue on typed input (every byte a key) until ESC or
/// the end of the input: the plain-text output, the settings, how it ended.
struct Session : testing::DialogueOutcome {
  explicit Session(const std::string& input) : DialogueOutcome(testing::RunDialogueOnInput(input)) {}
};

const std::string kFormHeading = text::kFormHeading + "\n";

TEST(DialogueTest, FirstScreenAndCubeRootsOfEight) {
  Session s("1\n0\n3\n3\n8\n0\n\x1b");
  EXPECT_EQ(s.end, DialogueEnd::kEsc);
  const std::string expected = testing::kCubeRootsOf8Session;
  EXPECT_EQ(s.output, expected);
}

TEST(DialogueTest, EnterAtBothFormQuestionsChoosesCartesianAndStandard) {
  Session s("\n\n\n");
  EXPECT_EQ(s.state.InputForm, "Cartesian");
  EXPECT_EQ(s.state.RootsForm, "standard");
  EXPECT_EQ(s.state.Digits, 3);
}

TEST(DialogueTest, FormAnswersThatAreNotOneAllowedDigitAskAgain) {
  // Each refused answer repeats the question with its heading line.
  Session s("4\n01\n 1\n1 \n\n4\n2\n");
  EXPECT_EQ(s.Count(kFormHeading), 5);
  EXPECT_EQ(s.state.InputForm, "Cartesian");
  EXPECT_EQ(s.Count(text::kDisplayHeading + "\n"), 2);
  EXPECT_EQ(s.state.RootsForm, "polar");
}

TEST(DialogueTest, DigitsAnswerOutsideZeroToSevenKeepsTheSetting) {
  struct Case {
    const char* input;
    int digits;
  } cases[] = {
      {"2\n3\n9\n", 3},                      // first cycle keeps 3
      {"2\n3\n7\n", 7},
      {"2\n3\n\n", 3},                       // empty keeps it too
      {"2\n3\n5\n2\n1\n1\nS3\n1\n12\n", 5},  // later cycle keeps 5
      {"2\n3\n5\n2\n1\n1\nS3\n1\n0\n", 0},
  };
  for (const auto& c : cases) {
    Session s(c.input);
    EXPECT_EQ(s.state.Digits, c.digits) << c.input;
  }
}

TEST(DialogueTest, CommandKeysDecideWhatTheNextCycleAsks) {
  // One calculation (square root of 4 in polar form), the key under test, two
  // empty answers (both forms, when they are asked), then the input ends.
  const std::string calc = "2\n4\n0\n";
  struct Case {
    std::string key;
    int form_questions;
    int digit_questions;
  } cases[] = {
      {"S", 2, 2}, {"s", 2, 2}, {"R", 2, 2}, {"r", 2, 2},
      {"C", 2, 1}, {"c", 2, 1}, {"F", 2, 1}, {"f", 2, 1},
      {"\r", 1, 1}, {" ", 1, 1}, {"x", 1, 1}, {"1", 1, 1},
  };
  for (const auto& c : cases) {
    Session s("2\n1\n3\n" + calc + c.key + "\n\n");
    EXPECT_EQ(s.Count(kFormHeading), c.form_questions) << "key " << c.key;
    EXPECT_EQ(s.Count(prompt::kDigits), c.digit_questions) << "key " << c.key;
    // Every cycle after the first shows the title without the help.
    EXPECT_EQ(s.Count("Version 1.0"), 1);
  }
}

TEST(DialogueTest, EscAtTheCommandPromptEndsAndWritesNothingMore) {
  Session s("2\n1\n3\n2\n4\n0\n\x1b" "more typing");
  EXPECT_EQ(s.end, DialogueEnd::kEsc);
  const std::string command(prompt::kCommand);
  EXPECT_EQ(s.output.substr(s.output.size() - std::min(s.output.size(), command.size())), command);
}

TEST(DialogueTest, RootLabelsCountUpWithTheExtraBlankOnlyBelowTen) {
  Session s("1\n2\n0\n1001\n1\n0\n");
  for (const char* label : {"\nRoot 1:   1[cos(0) + sin(0)i]\n", "\nRoot 9:   1[", "\nRoot 10:  1[",
                            "\nRoot 99:  1[", "\nRoot 100:  1[", "\nRoot 999:  1[", "\nRoot 1000:  1[",
                            "\nRoot 1001:  1["}) {
    EXPECT_EQ(s.Count(label), 1) << label;
  }
  EXPECT_EQ(s.Count("\nRoot "), 1 + 1001);  // the root-index question, then the roots
  EXPECT_EQ(s.Count("\nRoot 1002"), 0);
}

TEST(DialogueTest, CommandOfKeyJudgesExtendedCodesByTheirValue) {
  struct Case {
    int key;
    Command command;
  } cases[] = {
      {'S', Command::kNewSettings}, {'r', Command::kNewSettings},
      {82, Command::kNewSettings},   // Insert acts as "R"
      {83, Command::kNewSettings},   // Delete acts as "S"
      {115, Command::kNewSettings},  // Ctrl+Left acts as "s"
      {67, Command::kNewForms},      // F9 acts as "C"
      {99, Command::kNewForms},      // Ctrl+F6 acts as "c"
      {102, Command::kNewForms},     // Ctrl+F9 acts as "f"
      {'F', Command::kNewForms},
      {27, Command::kEnd},           // ESC, also left Alt + "]"
      {13, Command::kNewCalculation}, {' ', Command::kNewCalculation},
      {59, Command::kNewCalculation}, {0, Command::kNewCalculation},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandOfKey(static_cast<std::uint8_t>(c.key)), c.command) << c.key;
}

}  // namespace
}  // namespace nthroots
