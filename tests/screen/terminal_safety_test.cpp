// What a user types or pastes never drives the terminal, every way the
// program can end gives the terminal back, and a resize is followed.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {


// The first screen up to the first question's heading.
const std::vector<std::string> kFirstRows = [] {
  std::vector<std::string> rows = text::kTitleWithHelp;
  rows.push_back("Complex number form:");
  return rows;
}();

// Bytes the program must never send, whatever was typed: C0 controls other
// than ESC (its own sequences), CR, LF and BS, DEL, and C1 controls in UTF-8.
std::string RawControlsIn(const std::string& output) {
  std::string found;
  for (std::size_t i = 0; i < output.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(output[i]);
    const bool c0 = c < 0x20 && c != 0x1B && c != '\r' && c != '\n' && c != '\b';
    const bool c1 = c == 0xC2 && i + 1 < output.size() && static_cast<unsigned char>(output[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(output[i + 1]) <= 0x9F;
    if (c0 || c == 0x7F || c1) found += "byte " + std::to_string(c) + " at " + std::to_string(i) + "; ";
  }
  return found;
}

struct PasteCase {
  const char* name;
  std::string bytes;
  std::string echo;  // what the answer shows after the prompt
};

TEST(TerminalSafety, PastedSequencesAndControlBytesShowOnlyAsTheEditorEchoesThem) {
  const PasteCase cases[] = {
      // ESC ] is Alt+], an extended key the editor ignores; a typed BEL is
      // stored and drawn as its glyph.
      {"window title", "\x1b]0;title\x07", "0;title•"},
      {"clear screen", "\x1b[2J", ""},
      {"alternate screen", "\x1b[?1049h", ""},
      {"scroll region and cursor moves", "\x1b[5;10r\x1b[H\x1b[1;1H", ""},
      {"C0 control bytes as classic glyphs",
       "\x01\x02\x03\x04\x05\x06\x07\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x14\x15\x16\x17\x18\x1a\x1d\x1e\x1f",
       "☺☻♥♦♣♠•○♂♀♫☼►◄↕¶§▬↨↑↔▲▼"},
      {"text around a title sequence", "a\x1b]2;x\x07z", "a2;x•z"},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    // The 9 makes the answer one no form question takes.
    ASSERT_TRUE(pty.Send(c.bytes + "9\r"));
    // Not a form digit: the question comes again below the answer.
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    for (std::size_t i = 0; i < kFirstRows.size(); ++i) {
      EXPECT_EQ(pty.Row(static_cast<int>(i) + 1), kFirstRows[i]) << pty.Dump();
    }
    EXPECT_EQ(pty.ForegroundMap(1), std::string(51, 'b') + std::string(29, '.'));
    EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + c.echo + "9") << pty.Dump();
    EXPECT_EQ(pty.Row(14), "Complex number form:");
    EXPECT_FALSE(pty.TitleEverSet()) << pty.Title();
    EXPECT_FALSE(pty.AltScreenEverSet());
    EXPECT_EQ(pty.Bells(), 0);
    EXPECT_EQ(RawControlsIn(pty.Output()), "");
    // Still in charge of its own screen: a good answer goes on.
    ASSERT_TRUE(pty.SendLine("1"));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
    EXPECT_EQ(pty.CursorRow(), 17);
  }
}

TEST(TerminalSafety, PastedC1ControlsAndLongSequencesAreHarmless) {
  const std::string pastes[] = {
      "\xc2\x9b" "2J",                                      // CSI as one UTF-8 character
      "\xc2\x9d" "0;t\x07",                                 // OSC as one UTF-8 character
      "\x1b[" + std::string(300, '1') + "m",                // a very long CSI
      "\x1b[",                                              // cut off at the end of the paste
      std::string("\x1bP") + "q#0;2;0;0;0\x1b\\",           // DCS (sixel) string
  };
  for (const std::string& paste : pastes) {
    SCOPED_TRACE("paste of " + std::to_string(paste.size()) + " bytes");
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ASSERT_TRUE(pty.Send(paste));
    // Long enough that the program has given up waiting for the rest of a
    // cut-off sequence before the next key comes.
    ASSERT_TRUE(pty.WaitQuiet(250));
    ASSERT_TRUE(pty.Send("9\r"));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    for (std::size_t i = 0; i < kFirstRows.size(); ++i) {
      EXPECT_EQ(pty.Row(static_cast<int>(i) + 1), kFirstRows[i]) << pty.Dump();
    }
    EXPECT_EQ(pty.CursorRow(), 15);
    EXPECT_FALSE(pty.TitleEverSet());
    EXPECT_FALSE(pty.AltScreenEverSet());
    EXPECT_EQ(RawControlsIn(pty.Output()), "");
    EXPECT_TRUE(pty.Running());
  }
}

constexpr const char* kInputEndedMessage =
    "nthroots: the input ended at a question, before the roots were listed";

struct EndCase {
  const char* name;
  int signal;        // sent with kill from outside; 0 for the other ways
  std::string keys;  // typed at the command prompt or into an answer
  bool at_command_prompt;
  ExitStatus status;
};

TEST(TerminalSafety, EveryEndGivesTheTerminalBack) {
  const EndCase cases[] = {
      {"ESC at the command prompt", 0, "\x1b", true, ExitStatus::Code(0)},
      {"end of input at a question", 0, "", false, ExitStatus::Code(1)},
      {"SIGTERM", SIGTERM, "", false, ExitStatus::Signal(SIGTERM)},
      {"SIGHUP", SIGHUP, "", false, ExitStatus::Signal(SIGHUP)},
      {"Ctrl+\\ typed (SIGQUIT)", 0, "\x1c", false, ExitStatus::Signal(SIGQUIT)},
      {"SIGQUIT from another process", SIGQUIT, "", true, ExitStatus::Signal(SIGQUIT)},
      {"SIGINT from another process", SIGINT, "", false, ExitStatus::Signal(SIGINT)},
      {"SIGSEGV", SIGSEGV, "", false, ExitStatus::Signal(SIGSEGV)},
      {"SIGABRT", SIGABRT, "", true, ExitStatus::Signal(SIGABRT)},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
    if (c.at_command_prompt) {
      ASSERT_TRUE(AnswerQuestions(pty, {.root = "2", .first = "4", .second = "0"}));
      ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    } else {
      // Half an answer typed: the line editor is active.
      ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
      ASSERT_TRUE(pty.Send("1"));
      ASSERT_TRUE(pty.WaitForText(std::string(prompt::kRoot) + "1")) << pty.Dump();
    }
    const int row = pty.CursorRow();
    const int column = pty.CursorColumn();
    if (c.signal != 0) {
      pty.Kill(c.signal);
    } else if (!c.keys.empty()) {
      ASSERT_TRUE(pty.Send(c.keys));
    } else {
      ASSERT_TRUE(pty.EndInput());
    }
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), c.status);
    EXPECT_TRUE(TerminalGivenBack(pty));
    // Nothing is written after the end: the last screen stays as it was,
    // the cursor where the program left it; after ESC at the start of the
    // next row, for the shell's prompt.
    EXPECT_EQ(pty.Row(1), text::kTitle);
    if (c.keys == "\x1b") {
      EXPECT_EQ(pty.CursorRow(), row + 1);
      EXPECT_EQ(pty.CursorColumn(), 1);
    } else if (c.status == ExitStatus::Code(1)) {
      // The input ended before the calculation came: one line says so,
      // below the unanswered question.
      EXPECT_EQ(pty.Row(row + 1), kInputEndedMessage) << pty.Dump();
      EXPECT_EQ(pty.CursorRow(), row + 2);
      EXPECT_EQ(pty.CursorColumn(), 1);
    } else {
      EXPECT_EQ(pty.CursorRow(), row);
      EXPECT_EQ(pty.CursorColumn(), column);
    }
  }
}

TEST(TerminalSafety, ASignalInTheMiddleOfAnEndlessListingGivesTheTerminalBack) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    // The largest root index lists at once, without first making all roots.
    ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "2147483647", "8", "0"}));
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find("Root 2000: ") != std::string::npos; })) << pty.Dump();
    pty.Kill(signal);
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Signal(signal));
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

TEST(TerminalSafety, AResizeAtAQuestionIsFollowedByLaterOutput) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  pty.Resize(25, 100);
  ASSERT_TRUE(pty.Send("1"));
  ASSERT_TRUE(pty.WaitForText(std::string(prompt::kForm) + "1")) << pty.Dump();
  ASSERT_TRUE(pty.Send("\r"));
  ASSERT_TRUE(AnswerQuestions(pty, {.display = "0", .digits = "3", .root = "3", .first = "8", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  // 100 columns: the two long lines no longer wrap.
  const std::vector<std::string> rows = {text::kTitle, text::kRule, "", "Calculation of 3th roots of Z =  8", "",
                                         "Root 1:  2", "Root 2: -1 + 1.732i", "Root 3: -1 - 1.732i", "",
                                         text::kHitLine, Trim(std::string(prompt::kCommand))};
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(pty.Row(r), r <= 11 ? rows[static_cast<std::size_t>(r - 1)] : "") << "row " << r << "\n" << pty.Dump();
  }
  EXPECT_EQ(pty.CursorRow(), 11);
  EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kCommand.size()) + 1);

  // Narrower at the command prompt: the next screen wraps at 60.
  pty.Resize(25, 60);
  ASSERT_TRUE(pty.Send(" "));
  ASSERT_TRUE(AnswerQuestions(pty, {.root = "2", .first = "4", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  const std::vector<std::string> narrow = WrapRows(
      {text::kTitle, text::kRule, "", "Calculation of 2th roots of Z =  4", "", "Root 1:  2", "Root 2: -2", "", text::kHitLine,
       std::string(prompt::kCommand)},
      60);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(pty.Row(r), r <= static_cast<int>(narrow.size()) ? narrow[static_cast<std::size_t>(r - 1)] : "") << "row " << r << "\n"
                                                                                    << pty.Dump();
  }
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  EXPECT_TRUE(TerminalGivenBack(pty));
}

TEST(TerminalSafety, AResizeDuringALongListingGarblesNoLine) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "20000", "1", "0"}));
  // The listing fills the pty faster than it is read, so it is still
  // running when the window grows.
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find("Root 50: ") != std::string::npos; })) << pty.Dump();
  EXPECT_EQ(pty.Count("Root 20000:"), 0);
  pty.Resize(30, 100);
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand, 30000)) << pty.Dump();
  EXPECT_TRUE(pty.Running());
  // The end of the listing, each row whole, and the prompt on one row.
  EXPECT_EQ(pty.Row(30), Trim(std::string(prompt::kCommand))) << pty.Dump();
  EXPECT_EQ(pty.Row(29), text::kHitLine) << pty.Dump();
  EXPECT_EQ(pty.Row(28), "") << pty.Dump();
  for (int r = 27, k = 20000; r >= 1; --r, --k) {
    const std::string label = "Root " + std::to_string(k) + ": ";
    EXPECT_EQ(pty.Row(r).rfind(label, 0), 0u) << "row " << r << "\n" << pty.Dump();
  }
  EXPECT_EQ(pty.Row(27), "Root 20000:  1") << pty.Dump();
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
}

TEST(TerminalSafety, AnOutputReaderThatGoesAwayEndsQuietlyAndGivesTheTerminalBack) {
  // As in `nthroots | head`: keys from the terminal, output to a pipe whose
  // reader closes it, at a question or in the middle of a long listing.
  for (bool listing : {false, true}) {
    SCOPED_TRACE(listing ? "during a listing" : "at a question");
    Options options;
    options.output_to_pipe = true;
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    auto ends_with = [&](std::string_view prompt) {
      return pty.WaitUntil([&] {
        const std::string& out = pty.PipeOutput();
        return out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0;
      });
    };
    ASSERT_TRUE(ends_with(prompt::kForm)) << pty.PipeOutput();
    EXPECT_EQ(pty.PipeOutput().find('\x1b'), std::string::npos) << "a pipe gets plain text";
    if (listing) {
      for (const auto& [question, answer] : {std::pair{prompt::kForm, "1"}, {prompt::kDisplay, "0"},
                                             {prompt::kDigits, "3"}, {prompt::kRoot, "1000000"},
                                             {prompt::kReal, "1"}, {prompt::kImaginary, "0"}}) {
        ASSERT_TRUE(ends_with(question)) << pty.PipeOutput().substr(0, 2000);
        ASSERT_TRUE(pty.SendLine(answer));
      }
      ASSERT_TRUE(pty.WaitUntil([&] { return pty.PipeOutput().find("Root 1000:") != std::string::npos; }));
      pty.ClosePipeOutput();
    } else {
      pty.ClosePipeOutput();
      ASSERT_TRUE(pty.SendLine("1"));  // its echo meets the closed pipe
    }
    ASSERT_TRUE(pty.WaitExit()) << "the program went on without a reader";
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
    EXPECT_TRUE(TerminalGivenBack(pty));
    EXPECT_EQ(pty.Text(), std::string(24, '\n')) << "nothing, not even an error message, on the terminal\n" << pty.Dump();
  }
}

TEST(TerminalSafety, ExtremeAndRepeatedResizesNeitherCrashNorHang) {
  PtyScreen pty;
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  // One column, then a size of 0 x 0 (as some ptys report): answers still go in.
  pty.Resize(3, 1);
  ASSERT_TRUE(pty.SendLine("1"));
  ASSERT_TRUE(pty.WaitQuiet(100));
  pty.Resize(0, 0);
  ASSERT_TRUE(pty.SendLine("0"));
  ASSERT_TRUE(pty.WaitQuiet(100));
  ASSERT_TRUE(pty.Running()) << pty.Dump();
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.SendLine("3"));
  ASSERT_TRUE(AnswerQuestions(pty, {.root = "100000", .first = "1", .second = "0"}));
  // A burst of size changes while the listing runs.
  for (int i = 0; i < 200; ++i) {
    pty.Resize(20 + i % 10, 40 + i % 60);
    pty.WaitQuiet(0, 2);
  }
  pty.Resize(25, 80);
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand, 30000)) << pty.Dump();
  EXPECT_NE(pty.Output().find("Root 100000:  1"), std::string::npos);
  // The next cycle is laid out for the last size.
  ASSERT_TRUE(pty.Send(" "));
  ASSERT_TRUE(AnswerQuestions(pty, {.root = "2", .first = "4", .second = "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  const std::vector<std::string> rows = WrapRows({text::kTitle, text::kRule, "", "Calculation of 2th roots of Z =  4", "",
                                                  "Root 1:  2", "Root 2: -2", "", text::kHitLine,
                                                  std::string(prompt::kCommand)},
                                                 80);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(pty.Row(r), r <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r - 1)] : "") << "row " << r << "\n" << pty.Dump();
  }
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  EXPECT_TRUE(TerminalGivenBack(pty));
}

}  // namespace
}  // namespace nthroots::screen
