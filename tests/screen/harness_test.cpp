// The screen harness itself, driven by a shell instead of the program: every
// later screen test relies on it seeing colours, modes, statuses and a
// terminal left in raw mode.

#include <signal.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "screen/pty_screen.h"
#include "support/program_runner.h"

namespace nthroots::screen {
namespace {

Options Shell(const std::string& script) {
  Options options;
  options.executable = "/bin/sh";
  options.arguments = {"-c", script};
  return options;
}

TEST(Harness, ReadsTextColoursAndCursor) {
  PtyScreen pty(Shell(R"(printf '\033[93mYellow\033[39m plain\r\n\033[34;47mBlue'; printf '\033[0m'; exit 3)"));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(3));
  EXPECT_EQ(pty.Row(1), "Yellow plain");
  EXPECT_EQ(pty.Row(2), "Blue");
  EXPECT_EQ(pty.ForegroundMap(1).substr(0, 13), "bbbbbb.......");
  EXPECT_EQ(pty.ForegroundMap(2).substr(0, 5), "4444.");
  EXPECT_EQ(pty.BackgroundMap(2).substr(0, 5), "7777.");
  EXPECT_EQ(pty.CellAt(1, 1).fg, Colour::Indexed(11));
  EXPECT_EQ(pty.CellAt(1, 7).fg, Colour::Default());
  EXPECT_EQ(pty.CursorRow(), 2);
  EXPECT_EQ(pty.CursorColumn(), 5);
  EXPECT_TRUE(pty.PenIsDefault());
}

TEST(Harness, SeesModesTitleAndPen) {
  PtyScreen pty(Shell(R"(printf '\033[?7l\033]0;hello\007\033[?1049h\033[1;93m'; sleep 0.1; exit 0)"));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_FALSE(pty.AutoWrap());
  EXPECT_EQ(pty.Title(), "hello");
  EXPECT_TRUE(pty.AltScreen());
  EXPECT_FALSE(pty.PenIsDefault());
  EXPECT_EQ(pty.ModesChanged(), (std::vector<int>{7, 1049}));
  EXPECT_FALSE(TerminalGivenBack(pty));
}

TEST(Harness, AModeSavedAndRestoredCountsAsGivenBack) {
  struct Case {
    const char* script;
    std::vector<int> changed;
  } cases[] = {
      {R"(printf '[?1036s[?1036h[?1036r')", {}},
      {R"(printf '[?1036h[?1036s[?1036l[?1036r')", {1036}},
      {R"(printf '[?7l[?25l[?7;25h')", {}},
  };
  for (const Case& c : cases) {
    PtyScreen pty(Shell(c.script));
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.ModesChanged(), c.changed) << c.script;
  }
}

TEST(Harness, TellsARestoredTerminalFromARawOne) {
  struct Case {
    const char* script;
    bool restored;
  } cases[] = {
      {"stty raw -echo; exit 0", false},
      {"s=$(stty -g); stty raw -echo; stty \"$s\"; exit 0", true},
  };
  for (const Case& c : cases) {
    PtyScreen pty(Shell(c.script));
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    auto now = pty.TermiosNow();
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(TermiosDifference(pty.TermiosBefore(), *now).empty(), c.restored) << c.script;
  }
}

TEST(Harness, RelaysTerminalRepliesAndTypedBytes) {
  // The shell asks for the primary device attributes and prints the answer
  // in hex, then echoes one typed line.
  PtyScreen pty(Shell("stty raw -echo; printf '\\033[c'; r=$(dd bs=1 count=7 2>/dev/null | od -An -tx1);"
                      " stty sane; echo \"reply:$r\"; read line; echo \"got:$line\""));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForText("reply:")) << pty.Dump();
  EXPECT_NE(pty.Text().find("1b 5b 3f 31 3b 32 63"), std::string::npos) << pty.Dump();
  ASSERT_TRUE(pty.SendLine("abc"));
  ASSERT_TRUE(pty.WaitForText("got:abc")) << pty.Dump();
  ASSERT_TRUE(pty.WaitExit());
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
}

TEST(Harness, ReportsSignalsAndNeverWaitsPastItsLimit) {
  PtyScreen pty(Shell("exec sleep 30"));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  EXPECT_FALSE(pty.WaitForText("never shown", 1, 200));
  EXPECT_TRUE(pty.Running());
  pty.Kill(SIGTERM);
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Signal(SIGTERM));
}

TEST(Harness, FollowsAResize) {
  PtyScreen pty(Shell("trap 'stty size' WINCH; echo ready; i=0; while [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done"));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForText("ready")) << pty.Dump();
  pty.Resize(30, 100);
  ASSERT_TRUE(pty.WaitForText("30 100")) << pty.Dump();
  EXPECT_EQ(pty.Columns(), 100);
}

// The pipe tests' runner (tests/support/program_runner.h).
TEST(Harness, PipeRunnerCapturesOutputAndStatus) {
  const testing::ChildRun result = testing::RunProgram({.program = "/bin/cat", .input = "one\ntwo\n"});
  ASSERT_TRUE(result.status.has_value());
  EXPECT_EQ(*result.status, ExitStatus::Code(0));
  EXPECT_EQ(result.output, "one\ntwo\n");

  // A hang is killed at the limit and fails the test, saying so.
  testing::ChildRun stuck;
  EXPECT_NONFATAL_FAILURE(
      stuck = testing::RunProgram({.program = "/bin/sh", .arguments = {"-c", "exec sleep 30"}, .time_limit_ms = 200}),
      "\"/bin/sh\" \"-c\" \"exec sleep 30\" still ran after 200 ms and was killed: a hang.");
  EXPECT_FALSE(stuck.status.has_value());
}

}  // namespace
}  // namespace nthroots::screen
