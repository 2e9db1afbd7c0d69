// The command prompt: which key asks what in the next cycle (the extended
// keys as xterm sends them), and how the program ends and gives the
// terminal back.

#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {


// Settings Cartesian / standard / 5 digits, then the cube roots of 8.
void ToFirstCommandPrompt(PtyScreen& pty) {
  // Googletest's ASSERT macros need a function that returns void. A failure here leaves only this
  // helper, not the test that called it.
  ASSERT_TRUE(pty.Start()) << pty.Error();
  // Three answers leave the program waiting at the root index question, which is where
  // CalculateCubeRootsOf8 takes over.
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "5"}));
}

// Must be called while the root index is the next question; it leaves the program at the command
// prompt, ready for the next key or for the end.
void CalculateCubeRootsOf8(PtyScreen& pty) {
  ASSERT_TRUE(AnswerQuestions(pty, {.root = "3", .first = "8", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
}

// The result screen of the cube roots of 8 with 5 digits, as 80 columns show it.
std::vector<std::string> CubeRootsOf8Rows() {
  return WrapRows({text::kTitle, text::kRule, "", "Calculation of 3th roots of Z =  8", "", "Root 1:  2", "Root 2: -1 + 1.73205i",
                   "Root 3: -1 - 1.73205i", "", text::kHitLine, std::string(prompt::kCommand)},
                  80);
}

// How far back the next cycle starts: at the root index, at the two form questions with the digits
// kept, or at the forms followed by the digits.
enum class Next { kCalculation, kForms, kSettings };

const char* Name(Next next) {
  switch (next) {
    case Next::kCalculation: return "the calculation";
    case Next::kForms: return "the forms";
    case Next::kSettings: return "all settings";
  }
  // Reached only by a value outside the enumerators. With no default label, a compiler can still
  // warn about an enumerator that has no case.
  return "?";
}

struct KeyCase {
  const char* key;
  std::string bytes;  // as xterm sends the key
  Next next;
};

// An extended key acts as the letter whose character code equals its extended code: Delete is 83,
// the code of S, while Alt+r is 19, which is no command letter, so it just calculates again. In
// the sequences, the number after the semicolon is xterm's modifier, 2 for Shift and 5 for Ctrl.
const KeyCase kKeys[] = {
    {"S", "S", Next::kSettings},
    {"R", "R", Next::kSettings},
    {"s", "s", Next::kSettings},
    {"r", "r", Next::kSettings},
    {"Insert (acts as R)", "\x1b[2~", Next::kSettings},
    {"Delete (acts as S)", "\x1b[3~", Next::kSettings},
    {"Ctrl+Left (acts as s)", "\x1b[1;5D", Next::kSettings},
    {"C", "C", Next::kForms},
    {"F", "F", Next::kForms},
    {"c", "c", Next::kForms},
    {"f", "f", Next::kForms},
    {"F9 (acts as C)", "\x1b[20~", Next::kForms},
    {"Ctrl+F6 (acts as c)", "\x1b[17;5~", Next::kForms},
    {"Ctrl+F9 (acts as f)", "\x1b[20;5~", Next::kForms},
    {"Enter", "\r", Next::kCalculation},
    {"space", " ", Next::kCalculation},
    {"x", "x", Next::kCalculation},
    {"1", "1", Next::kCalculation},
    {"Ctrl+C", "\x03", Next::kCalculation},
    {"F1", "\x1bOP", Next::kCalculation},
    {"F6", "\x1b[17~", Next::kCalculation},
    {"Up", "\x1b[A", Next::kCalculation},
    {"Home", "\x1b[H", Next::kCalculation},
    {"Shift+Delete (also 83, acts as S)", "\x1b[3;2~", Next::kSettings},
    {"Alt+r (extended 19)", "\x1br", Next::kCalculation},
};

// All rows run in one program, so each pass has to end at the command prompt with the settings it
// found, or the rows after it fail too.
TEST(CommandKeys, EachKeyAsksWhatItsRowSaysInTheNextCycle) {
  PtyScreen pty;
  ToFirstCommandPrompt(pty);
  CalculateCubeRootsOf8(pty);
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(std::string("key ") + c.key + ", expected to ask " + Name(c.next));
    ASSERT_TRUE(pty.Send(c.bytes));
    // The next cycle's screen: the title alone, then its first question.
    ASSERT_TRUE(pty.WaitUntil([&] {
      // Either first question ends the wait, so a key that leads to the wrong one fails at the
      // checks below instead of running into the time limit. The old result screen cannot match,
      // as its row 4 holds the "Calculation of" header.
      return (pty.Row(4) == "Complex number form:" && pty.CursorRow() == 5) ||
             (pty.Row(4) == Trim(prompt::kRoot) && pty.CursorRow() == 4);
    })) << pty.Dump();
    EXPECT_EQ(pty.Row(1), text::kTitle);
    EXPECT_EQ(pty.Row(2), text::kRule);
    EXPECT_EQ(pty.Row(3), "");
    EXPECT_EQ(pty.Count("Version"), 0) << "only the first cycle shows the version line";
    if (c.next == Next::kCalculation) {
      ASSERT_EQ(pty.Row(4), Trim(prompt::kRoot)) << pty.Dump();
    } else {
      ASSERT_EQ(pty.Row(4), "Complex number form:") << pty.Dump();
      ASSERT_TRUE(AnswerQuestions(pty, {"1", "0"}));
      // The digits and the root index question both land on row 9. Waiting for any longer text
      // there lets the checks below tell which one came.
      ASSERT_TRUE(pty.WaitUntil([&] { return pty.CursorRow() == 9 && pty.Row(9).size() > 10; })) << pty.Dump();
      if (c.next == Next::kSettings) {
        EXPECT_EQ(pty.Row(9), Trim(prompt::kDigits)) << pty.Dump();
        // Not an allowed digit: the 5 digits of the first cycle stay.
        ASSERT_TRUE(Answer(pty, prompt::kDigits, "9"));
      } else {
        EXPECT_EQ(pty.Row(9), Trim(prompt::kRoot)) << "after C or F the digits are not asked\n" << pty.Dump();
      }
    }
    CalculateCubeRootsOf8(pty);
    // Five decimals show that the digits setting outlived the key; with 3 digits the row would end
    // in 1.732i.
    EXPECT_EQ(pty.Row(7), "Root 2: -1 + 1.73205i") << pty.Dump();
  }
}

struct EndCase {
  const char* key;
  std::string bytes;
};

// The key ends the program, so each case starts its own. Alt+] has the extended code 27, which is
// also the character code of ESC.
TEST(CommandKeys, EscAndAltBracketEndWithStatusZeroAndTheLastScreenStays) {
  const EndCase cases[] = {
      {"Esc", "\x1b"},
      {"Alt+] (extended 27)", "\x1b]"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.key);
    PtyScreen pty;
    ToFirstCommandPrompt(pty);
    CalculateCubeRootsOf8(pty);
    ASSERT_TRUE(pty.Send(c.bytes));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
    ExpectScreen(pty, CubeRootsOf8Rows());
    // The prompt wrapped onto row 13; the shell's prompt gets the next row.
    EXPECT_EQ(pty.CursorRow(), 14);
    EXPECT_EQ(pty.CursorColumn(), 1);
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

TEST(CommandKeys, EscInAnAnswerOnlyClearsItAndEndsOnlyAtTheCommandPrompt) {
  // ESC inside an answer only clears the line; at the command prompt it ends.
  PtyScreen pty;
  ToFirstCommandPrompt(pty);
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  ASSERT_TRUE(pty.Send("12"));
  // The echo shows that both digits were taken before ESC follows.
  ASSERT_TRUE(pty.WaitForText(std::string(prompt::kRoot) + "12")) << pty.Dump();
  ASSERT_TRUE(pty.Send("\x1b"));
  // Row 19 holds the root index question in the first cycle. Waiting for the cleared row also
  // keeps ESC apart from the 3 sent next: the two together could be read as Alt+3, and an
  // uncleared 12 would turn the index into 123.
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Row(19) == Trim(prompt::kRoot); })) << pty.Dump();
  EXPECT_TRUE(pty.Running());
  ASSERT_TRUE(pty.SendLine("3"));
  ASSERT_TRUE(AnswerQuestions(pty, {.first = "8", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  // A key that only calculates again shows that the program still takes commands after the earlier
  // ESC.
  ASSERT_TRUE(pty.Send(" "));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  CalculateCubeRootsOf8(pty);
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  ExpectScreen(pty, CubeRootsOf8Rows());
}

// The end of the input counts as a failure only at a question before any roots were listed.
// SIGTERM must show as the cause of death in the exit status at either place, with the terminal
// restored before that.
TEST(CommandKeys, TheTerminalIsGivenBackAtTheEndOfInputAndOnSigterm) {
  enum class How { kEndOfInput, kSigterm };
  struct Case {
    const char* name;
    How how;
    bool at_command_prompt;
    ExitStatus status;
  } cases[] = {
      {"end of input at a question", How::kEndOfInput, false, ExitStatus::Code(1)},
      {"end of input at the command prompt", How::kEndOfInput, true, ExitStatus::Code(0)},
      {"SIGTERM at a question", How::kSigterm, false, ExitStatus::Signal(SIGTERM)},
      {"SIGTERM at the command prompt", How::kSigterm, true, ExitStatus::Signal(SIGTERM)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty;
    ToFirstCommandPrompt(pty);
    if (c.at_command_prompt) {
      CalculateCubeRootsOf8(pty);
    } else {
      // The answers are sent without waiting for what follows them, so this makes sure that the
      // question is up before the input ends or the signal comes.
      ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
    }
    if (c.how == How::kEndOfInput) {
      ASSERT_TRUE(pty.EndInput());
    } else {
      pty.Kill(SIGTERM);
    }
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), c.status);
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

TEST(CommandKeys, AHangupEndsTheProgramAsTheSignalOrAsTheEndOfInput) {
  // Closing the terminal sends SIGHUP and ends the input. Started under
  // nohup, the program keeps SIGHUP ignored and ends with the input instead.
  struct Case {
    const char* name;
    bool nohup;
    bool at_command_prompt;
    ExitStatus status;
  } cases[] = {
      {"at a question", false, false, ExitStatus::Signal(SIGHUP)},
      {"at the command prompt", false, true, ExitStatus::Signal(SIGHUP)},
      {"under nohup at a question", true, false, ExitStatus::Code(1)},
      {"under nohup at the command prompt", true, true, ExitStatus::Code(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    // An ignored signal stays ignored across exec, which is also how nohup works.
    if (c.nohup) options.ignored_signals = {SIGHUP};
    PtyScreen pty(options);
    ToFirstCommandPrompt(pty);
    if (c.at_command_prompt) {
      CalculateCubeRootsOf8(pty);
    } else {
      ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
    }
    // From here on there is no terminal to inspect, so only the exit status is checked.
    pty.CloseMaster();
    ASSERT_TRUE(pty.WaitExit()) << "the program did not end after the hangup";
    EXPECT_EQ(pty.Status(), c.status);
  }
}

}  // namespace
}  // namespace nthroots::screen
