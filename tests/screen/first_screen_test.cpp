// The first screen of a run, cell by cell with its colours, and the settings
// questions' repeat and ignore rules, seen through a real terminal.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {


// Each test starts the program in a fresh PtyScreen, answers questions in the order the dialogue
// asks them, and compares the emulated screen with expected rows. Expected screens are built by
// appending headings and answered prompts to the shared title rows, so a change to the title text
// moves the fixed row numbers used here. Every step waits for a prompt or text before the screen
// is read, since the program draws in its own time. Steps that later ones depend on use ASSERT,
// which leaves the test at once, while screen checks mostly use EXPECT, so one run reports several
// differences.
const std::vector<std::string>& kTitleWithHelp = text::kTitleWithHelp;

// Screen rows count from 1 and the vector from 0, so rows[0] is compared with row 1. Rows below
// the end of the list are not checked; a caller that wants them empty has to list them as "".
void ExpectRows(const PtyScreen& pty, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(pty.Row(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1 << "\n" << pty.Dump();
  }
}

TEST(FirstScreen, EveryRowAndColourUpToTheLastComponent) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();

  // The program waits at the first question: the title in yellow (SGR 93,
  // palette 11), everything else in the terminal's own colours.
  ExpectRows(pty, kTitleWithHelp);
  EXPECT_EQ(pty.Row(12), "Complex number form:");
  EXPECT_EQ(pty.CursorRow(), 13);
  EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kForm.size()) + 1);
  EXPECT_TRUE(pty.CursorVisible());

  ASSERT_TRUE(pty.SendLine("2"));
  ASSERT_TRUE(AnswerQuestions(pty, {.display = "3", .digits = "5", .root = "3", .first = "8", .cartesian = false}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kAngle)) << pty.Dump();
  ASSERT_TRUE(pty.Send("0.5"));
  ASSERT_TRUE(pty.WaitForText("Angle (T)   ? 0.5")) << pty.Dump();

  std::vector<std::string> rows = kTitleWithHelp;
  for (const std::string& row : std::vector<std::string>{
           "Complex number form:",
           std::string(prompt::kForm) + "2",
           "Roots display:",
           std::string(prompt::kDisplay) + "3",
           "",
           std::string(prompt::kDigits) + "5",
           "",
           std::string(prompt::kRoot) + "3",
           "",
           "Complex number (polar form):",
           std::string(prompt::kModulus) + "8",
           std::string(prompt::kAngle) + "0.5",
           "",
           "",
       }) {
    rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 25u);
  ExpectRows(pty, rows);
  EXPECT_EQ(pty.CursorRow(), 23);
  EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kAngle.size()) + 4);

  ExpectTitleColours(pty);
  EXPECT_FALSE(pty.CellAt(1, 1).bold) << "bright colours must not come from bold";
  EXPECT_TRUE(pty.AutoWrap()) << "the program wraps by itself and leaves the terminal's auto-wrap on";
}

TEST(FirstScreen, FormQuestionsRepeatWithTheirHeadingOnAnythingButOneAllowedDigit) {
  struct Case {
    std::string_view heading;
    std::string_view question;
    std::string answer;
  } cases[] = {
      {"Complex number form:", prompt::kForm, "4"},
      {"Complex number form:", prompt::kForm, "0"},
      {"Complex number form:", prompt::kForm, "01"},
      {"Complex number form:", prompt::kForm, " 1"},
      {"Complex number form:", prompt::kForm, "1 "},
      {"Complex number form:", prompt::kForm, "a"},
      {"Roots display:", prompt::kDisplay, "4"},
      {"Roots display:", prompt::kDisplay, "00"},
      {"Roots display:", prompt::kDisplay, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\" to " + std::string(c.heading));
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    // The display question comes only after a valid form answer, so those cases first get past the
    // form question with "1".
    if (c.question == prompt::kDisplay) {
      ASSERT_TRUE(Answer(pty, prompt::kForm, "1"));
    }
    ASSERT_TRUE(Answer(pty, c.question, c.answer));
    ASSERT_TRUE(pty.WaitForPrompt(c.question)) << pty.Dump();
    // The form heading is on row 12 and its question on 13; the display heading and question
    // follow on 14 and 15. The repeated heading and question then take the next two rows.
    const int row = c.question == prompt::kForm ? 13 : 15;
    // Row() leaves out the blanks at the end of a row, so the expected text is trimmed as well;
    // the answer "1 " would never match otherwise.
    EXPECT_EQ(pty.Row(row), Trim(std::string(c.question) + c.answer)) << pty.Dump();
    EXPECT_EQ(pty.Row(row + 1), c.heading) << pty.Dump();
    EXPECT_EQ(pty.CursorRow(), row + 2);
    // Exactly two: the first heading and one repeat. A third would mean that one bad answer was
    // asked about twice.
    EXPECT_EQ(pty.Count(c.heading), 2);
    // The repeated question accepts a good answer and the dialogue goes on.
    ASSERT_TRUE(pty.SendLine("1"));
    ASSERT_TRUE(pty.WaitForPrompt(c.question == prompt::kForm ? prompt::kDisplay : prompt::kDigits)) << pty.Dump();
  }
}

// The settings show in the next screens: the entry heading names the entry
// form, the result screen the display form and the digits.
struct SettingsRun {
  // The answers as typed; an empty string is Enter alone.
  std::string form, display, digits;
  std::string heading;     // the entry heading after the root index
  std::string first_root;  // Root 1 of the square roots of 4 (or of r = 4, T = 0)
};

TEST(FirstScreen, EnterAndDigitAnswersSetTheFormsAndTheDigits) {
  const SettingsRun runs[] = {
      // Enter at both form questions: Cartesian entry, standard display; an
      // empty digits answer keeps 3.
      {"", "", "", "Complex number (Cartesian form):", "Root 1:  2"},
      {"1", "1", "", "Complex number (Cartesian form):", "Root 1:  2 + 0i"},
      {"2", "2", "0", "Complex number (polar form):", "Root 1:  2[cos(0) + sin(0)i]"},
      {"3", "3", "7", "Complex number (exponential form):", "Root 1:  2e^0i"},
      // "9" is no allowed digit: ignored, 3 digits stay, not asked again.
      {"1", "0", "9", "Complex number (Cartesian form):", "Root 1:  2"},
  };
  for (const SettingsRun& run : runs) {
    SCOPED_TRACE("answers \"" + run.form + "\" \"" + run.display + "\" \"" + run.digits + "\"");
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(AnswerQuestions(pty, {run.form, run.display, run.digits, "2"}));
    ASSERT_TRUE(pty.WaitForText(run.heading)) << pty.Dump();
    const bool cartesian = run.heading.find("Cartesian") != std::string::npos;
    ASSERT_TRUE(AnswerQuestions(pty, {.first = "4", .second = "0", .cartesian = cartesian}));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    EXPECT_EQ(pty.Row(6), run.first_root) << pty.Dump();
    EXPECT_EQ(pty.Count(prompt::kDigits), 0) << "the digits question is not repeated";
  }
}

TEST(FirstScreen, TheDigitsSettingShowsInTheRoots) {
  // Cube roots of 8: root 2 is -1 + sqrt(3) i, sqrt(3) = 1.7320508075688772...
  struct Case {
    std::string digits;
    std::string root2;
  } cases[] = {
      {"", "Root 2: -1 + 1.732i"},
      {"9", "Root 2: -1 + 1.732i"},
      {"0", "Root 2: -1 + 2i"},
      {"1", "Root 2: -1 + 1.7i"},
      {"5", "Root 2: -1 + 1.73205i"},
      {"7", "Root 2: -1 + 1.7320508i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("digits \"" + c.digits + "\"");
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", c.digits, "3", "8", "0"}));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    EXPECT_EQ(pty.Row(7), c.root2) << pty.Dump();
  }
}

TEST(FirstScreen, ALineAsWideAsTheWindowIsFollowedByAnEmptyRow) {
  // 51 columns: the title and its rule fill their rows, the cursor wraps at
  // once, and the line end then moves one row further.
  Options options;
  options.columns = 51;
  options.rows = 30;
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  std::vector<std::string> lines = kTitleWithHelp;
  lines.push_back("Complex number form:");
  const std::vector<std::string> rows = WrapRows(lines, 51);
  // Shows that the title really is 51 wide: its wrap leaves row 2 empty and moves the rule to row
  // 3. With a shorter title the test would pass without trying the wrap at all.
  ASSERT_EQ(rows[1], "");
  ExpectRows(pty, rows);
  EXPECT_EQ(pty.ForegroundMap(1), std::string(51, 'b'));
  EXPECT_EQ(pty.ForegroundMap(3), std::string(51, 'b'));
  // The rows end with the form heading, so the open question is on the row after them.
  EXPECT_EQ(pty.CursorRow(), static_cast<int>(rows.size()) + 1);
}

TEST(FirstScreen, AShortWindowScrollsAndLosesNoLine) {
  Options options;
  options.rows = 10;
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"3", "2"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDigits)) << pty.Dump();
  std::vector<std::string> rows = kTitleWithHelp;
  for (const std::string& row : std::vector<std::string>{"Complex number form:", std::string(prompt::kForm) + "3",
                                                         "Roots display:", std::string(prompt::kDisplay) + "2", "",
                                                         Trim(std::string(prompt::kDigits))}) {
    rows.push_back(row);
  }
  // Rows 1 to 7 went up into the scroll-back, in order, none twice.
  std::vector<std::string> seen = pty.Scrollback();
  for (int r = 1; r <= 10; ++r) seen.push_back(pty.Row(r));
  EXPECT_EQ(seen, rows) << pty.Dump();
  EXPECT_EQ(pty.CursorRow(), 10);
  EXPECT_EQ(pty.ForegroundMap(10), std::string(80, '.'));
}

TEST(FirstScreen, NoColorAndADumbTerminalGetTheSameTextWithoutColourOrSequences) {
  struct Case {
    const char* name;
    std::map<std::string, std::optional<std::string>> environment;
    bool yellow;     // the title in colour
    bool sequences;  // any escape sequence written at all
  } cases[] = {
      {"NO_COLOR set", {{"NO_COLOR", "1"}}, false, true},
      {"NO_COLOR empty counts as unset", {{"NO_COLOR", ""}}, true, true},
      {"TERM=dumb", {{"TERM", "dumb"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.environment = c.environment;
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ExpectRows(pty, kTitleWithHelp);
    EXPECT_EQ(pty.ForegroundMap(1), c.yellow ? std::string(51, 'b') + std::string(29, '.') : std::string(80, '.'));
    EXPECT_EQ(pty.Output().find('\x1b') != std::string::npos, c.sequences);
    ASSERT_TRUE(pty.SendLine("1"));
    ASSERT_TRUE(AnswerQuestions(pty, {.display = "0", .digits = "3", .root = "2", .first = "4", .second = "0"}));
    ASSERT_TRUE(pty.WaitForText("Root 2: -2")) << pty.Dump();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    ASSERT_TRUE(pty.Send("\x1b"));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
    EXPECT_TRUE(TerminalGivenBack(pty));
    EXPECT_EQ(pty.Output().find('\x1b') != std::string::npos, c.sequences);
  }
}

}  // namespace
}  // namespace nthroots::screen
