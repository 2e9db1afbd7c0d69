// The title's colour follows the terminal's background: the program asks for
// it at start-up, and on a light one draws the yellow title in a darker
// yellow that reads on it. Answers that arrive in pieces or late never reach
// the dialogue as keys.

#include <gtest/gtest.h>
#include <time.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

constexpr char kWhiteSt[] = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
constexpr char kBlackSt[] = "\x1b]11;rgb:0000/0000/0000\x1b\\";

// Yellow (xterm's #FFFF00) on white stands at 1.07:1. The lightest shade of
// it that reaches 4.5:1 on white is #7A7A00 (4.554:1; #7B7B00 gives 4.492:1).
// The nearest readable entry of the 256-colour palette is 94, #875F00
// (5.73:1; entry 100, #878700, gives 3.82:1); of the 16 basic colours, red
// (palette 1, xterm's #CD0000, 5.84:1) is the nearest in hue that reads.
constexpr int kShadeRgb = 0x7A7A00;
constexpr int kShadeIndex = 94;
constexpr int kBasicRed = 1;
constexpr int kBrightYellow = 11;

Colour Rgb(int value) { return {Colour::Kind::kRgb, value}; }

void Pause(int ms) {
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

// The title's two rows in `title` over their 51 columns, every other cell of
// the first screen in the terminal's own colours.
void ExpectTitleIn(const PtyScreen& pty, Colour title) {
  for (int row = 1; row <= pty.Rows(); ++row) {
    for (int column = 1; column <= pty.Columns(); ++column) {
      const Cell cell = pty.CellAt(row, column);
      const bool in_title = row <= 2 && column <= static_cast<int>(text::kTitle.size());
      ASSERT_EQ(cell.fg, in_title ? title : Colour::Default()) << "row " << row << " column " << column;
      ASSERT_EQ(cell.bg, Colour::Default()) << "row " << row << " column " << column;
    }
  }
}

// The first screen shows nothing but the dialogue's own text: no byte of an
// answer was taken as typed.
void ExpectFirstScreen(const PtyScreen& pty) {
  for (std::size_t i = 0; i < text::kTitleWithHelp.size(); ++i) {
    EXPECT_EQ(pty.Row(static_cast<int>(i) + 1), text::kTitleWithHelp[i]) << pty.Dump();
  }
  EXPECT_EQ(pty.Row(12), "Complex number form:");
  EXPECT_EQ(pty.Row(13), Trim(prompt::kForm)) << pty.Dump();
  EXPECT_EQ(pty.CursorRow(), 13);
  EXPECT_EQ(pty.CursorColumn(), static_cast<int>(prompt::kForm.size()) + 1);
}

struct ThemeCase {
  const char* name;
  std::vector<std::string> reply;  // the terminal's answer, in the pieces it arrives in
  std::map<std::string, std::optional<std::string>> environment;
  std::optional<Colour> title;  // nullopt: no colour at all
  const char* sgr;              // what the program writes right before the title
};

TEST(Theme, TitleColourFollowsTheBackgroundTheTerminalReports) {
  const std::map<std::string, std::optional<std::string>> basic = {{"TERM", "xterm"}};
  const std::map<std::string, std::optional<std::string>> truecolour = {{"COLORTERM", "truecolor"}};
  const ThemeCase cases[] = {
      {"white, 256 colours", {kWhiteSt}, {}, Colour::Indexed(kShadeIndex), "\x1b[38;5;94m"},
      {"white, truecolor", {kWhiteSt}, truecolour, Rgb(kShadeRgb), "\x1b[38;2;122;122;0m"},
      {"white, 16 colours", {kWhiteSt}, basic, Colour::Indexed(kBasicRed), "\x1b[31m"},
      {"white, BEL and two digits a channel", {"\x1b]11;rgb:ff/ff/ff\x07"}, {}, Colour::Indexed(kShadeIndex),
       "\x1b[38;5;94m"},
      {"white, one digit a channel", {"\x1b]11;rgb:f/f/f\x1b\\"}, truecolour, Rgb(kShadeRgb), "\x1b[38;2;122;122;0m"},
      {"white, split across reads", {"\x1b]1", "1;rgb:ff", "ff/ffff/ffff\x1b", "\\"}, {}, Colour::Indexed(kShadeIndex),
       "\x1b[38;5;94m"},
      {"white, ended by a bare ESC (rxvt)", {"\x1b]11;rgb:ffff/ffff/ffff\x1b"}, {}, Colour::Indexed(kShadeIndex),
       "\x1b[38;5;94m"},
      // rxvt's default white theme answers no background query, but says it
      // here: fg 0, bg 15 (white).
      {"no answer, COLORFGBG white", {}, {{"COLORFGBG", "0;default;15"}}, Colour::Indexed(kShadeIndex),
       "\x1b[38;5;94m"},
      {"no answer, COLORFGBG white, 16 colours", {}, {{"TERM", "rxvt-unicode"}, {"COLORFGBG", "0;15"}},
       Colour::Indexed(kBasicRed), "\x1b[31m"},
      {"no answer, COLORFGBG black", {}, {{"COLORFGBG", "15;default;0"}}, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"no answer, COLORFGBG default", {}, {{"COLORFGBG", "0;default"}}, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"the answer wins over COLORFGBG", {kBlackSt}, {{"COLORFGBG", "0;default;15"}}, Colour::Indexed(kBrightYellow),
       "\x1b[93m"},
      {"black", {kBlackSt}, {}, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"black, truecolor", {kBlackSt}, truecolour, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"no answer", {}, {}, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"no answer, truecolor", {}, truecolour, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"not a colour", {"\x1b]11;transparent\x1b\\"}, {}, Colour::Indexed(kBrightYellow), "\x1b[93m"},
      {"white, NO_COLOR", {kWhiteSt}, {{"NO_COLOR", "1"}}, std::nullopt, "\x1b[2J"},
  };
  for (const ThemeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options;
    options.background_reply = c.reply;
    options.environment = c.environment;
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ExpectFirstScreen(pty);
    ExpectTitleIn(pty, c.title.value_or(Colour::Default()));
    EXPECT_NE(pty.Output().find(c.sgr + text::kTitle), std::string::npos) << ::testing::PrintToString(pty.Output());
    if (!c.title) {
      EXPECT_EQ(pty.Output().find("\x1b]11;"), std::string::npos) << "asked without colours";
    }
    // The dialogue goes on as usual.
    ASSERT_TRUE(pty.SendLine("1"));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
    EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + "1");
  }
}

TEST(Theme, ResultScreenTitleKeepsTheReadableColour) {
  Options options;
  options.background_reply = {kWhiteSt};
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "3", "8", "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
  EXPECT_EQ(pty.Row(1), text::kTitle);
  for (int row = 1; row <= 2; ++row) {
    EXPECT_EQ(pty.CellAt(row, 1).fg, Colour::Indexed(kShadeIndex));
    EXPECT_EQ(pty.CellAt(row, 51).fg, Colour::Indexed(kShadeIndex));
    EXPECT_EQ(pty.CellAt(row, 52).fg, Colour::Default());
  }
  EXPECT_EQ(pty.CellAt(4, 1).fg, Colour::Default()) << pty.Dump();
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  EXPECT_TRUE(TerminalGivenBack(pty));
}

// Answers that come once the program has stopped waiting for them (a slow
// link): dropped whole, in one piece or in several with pauses longer than
// the wait that decides a lone Esc, and never taken as keys.
TEST(Theme, LateAnswersAreDroppedNotTyped) {
  const std::vector<std::vector<std::string>> answers = {
      {kWhiteSt},
      {"\x1b]11;rgb:ffff/ffff/ffff\x07"},
      {"\x1b]11;", "rgb:ffff/ff", "ff/ffff\x1b", "\\"},
      {"\x1b]4;255;rgb:eeee/eeee/eeee\x1b\\"},
  };
  for (const auto& pieces : answers) {
    SCOPED_TRACE(pieces.front());
    PtyScreen pty;
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    for (const std::string& piece : pieces) {
      ASSERT_TRUE(pty.Send(piece));
      Pause(120);
    }
    ASSERT_TRUE(pty.WaitQuiet()) << pty.Dump();
    ExpectFirstScreen(pty);
    ASSERT_TRUE(pty.SendLine("1"));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
    EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + "1") << pty.Dump();
    ASSERT_TRUE(AnswerQuestions(pty, {.display = "0", .digits = "3", .root = "2", .first = "4", .second = "0"}));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    // At the command prompt a key would start the next calculation: a late
    // answer must not.
    const std::string screen = pty.Text();
    for (const std::string& piece : pieces) {
      ASSERT_TRUE(pty.Send(piece));
      Pause(120);
    }
    ASSERT_TRUE(pty.WaitQuiet(300)) << pty.Dump();
    EXPECT_EQ(pty.Text(), screen);
    EXPECT_TRUE(pty.Running());
    // The title stays today's yellow: the answer came too late to count.
    EXPECT_EQ(pty.CellAt(1, 1).fg, Colour::Indexed(kBrightYellow));
    ASSERT_TRUE(pty.Send("\x1b"));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  }
}

}  // namespace
}  // namespace nthroots::screen
