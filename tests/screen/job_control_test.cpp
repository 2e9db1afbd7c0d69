// Signals and job control with the real program: every signal that ends it
// gives the terminal back, a stop gives it back and a continue takes it
// again and draws the window anew, and typed-ahead answers follow a resize.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/pty_screen.h"

namespace nthroots::screen {
namespace {

using kitty::Tap;
using kitty::Type;

Options Kitty() {
  Options options;
  options.kitty_keyboard = true;
  return options;
}

// Answers up to a question, or into an endless listing.
void AnswerUpTo(PtyScreen& pty, bool listing) {
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("1")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("0")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDigits)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("3")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  if (!listing) return;
  ASSERT_TRUE(pty.Send(Type("2147483647")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("8")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Type("0")));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find("Root 2000: ") != std::string::npos; })) << pty.Dump();
}

class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, AtAQuestionAndDuringAListingGivesTheTerminalBack) {
  const int signal_number = GetParam();
  for (bool listing : {false, true}) {
    SCOPED_TRACE(listing ? "during a listing" : "at a question");
    PtyScreen pty(Kitty());
    ASSERT_TRUE(pty.Start()) << pty.Error();
    AnswerUpTo(pty, listing);
    if (HasFatalFailure()) return;
    pty.Kill(signal_number);
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Signal(signal_number));
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

std::vector<int> NewlyHandledSignals() {
  std::vector<int> signals = {SIGILL,  SIGTRAP, SIGBUS,  SIGFPE,   SIGUSR1, SIGUSR2, SIGPIPE,  SIGALRM, SIGXCPU,
                              SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR,  SIGSYS,  SIGRTMIN, SIGRTMAX};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  return signals;
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(NewlyHandledSignals()),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           std::string name = sigabbrev_np(param_info.param) ? sigabbrev_np(param_info.param) : "";
                           return name.empty() ? "SIG" + std::to_string(param_info.param)
                                               : name + "_" + std::to_string(param_info.param);
                         });

Options Shell(const std::string& script, std::vector<std::string> arguments = {}) {
  Options options;
  options.executable = "/bin/bash";
  options.arguments = {"-c", script, "nthroots"};
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  options.rows = 30;
  return options;
}

TEST(FileSizeLimit, AFileTooLargeIsAWriteErrorWithStatus1) {
  // (ulimit -f 100; nthroots > roots.txt) and a listing of a million roots.
  const std::string file = "/tmp/nthroots-roots-" + std::to_string(getpid()) + ".txt";
  PtyScreen pty(Shell(R"(ulimit -f 100 && exec "$1" > "$2")", {NTHROOTS_EXE, file}));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  // Typed once raw mode is on, as a user would after seeing nothing happen.
  ASSERT_TRUE(pty.WaitUntil([&] {
    const auto now = pty.TermiosNow();
    return now && (now->c_lflag & ICANON) == 0;
  }));
  ASSERT_TRUE(pty.Send("1\r0\r3\r1000000\r1\r0\r"));
  ASSERT_TRUE(pty.WaitExit(30000)) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(1));
  EXPECT_EQ(pty.Row(1), "nthroots: write error: File too large") << pty.Dump();
  EXPECT_TRUE(TerminalGivenBack(pty));
  struct stat written{};
  ASSERT_EQ(stat(file.c_str(), &written), 0);
  EXPECT_EQ(written.st_size, 100 * 1024);
  std::remove(file.c_str());
}

// A job-control shell around the program, as a user has it: the program is
// started in the background (it waits, stopped, until it is in front), then
// brought to the front. When it stops, the shell puts its own settings back
// (and, when asked to, auto-wrap and colours: after SIGSTOP only a reset
// gives those back), writes over the screen, waits for a line, and brings the
// program back. The program's pid is the first thing on the screen.
const char kJobShell[] = R"(saved=$(stty -g)
set -m
"$1" &
echo "pid=$!"
fg %1 >/dev/null
status=$?
stty "$saved"
if [ "$2" = reset ]; then printf '\033[?7h\033[0m\r\n'; fi
echo "stopped with $status"
echo "THE SHELL WROTE THIS LINE OVER THE SCREEN"
read -r line
fg %1 >/dev/null
exit $?)";

int ProgramPid(const PtyScreen& pty) {
  const std::size_t at = pty.Output().find("pid=");
  if (at == std::string::npos) return -1;
  return std::atoi(pty.Output().c_str() + at + 4);
}

struct StopCase {
  const char* name;
  int signal;
  const char* shell_says;
  const char* shell_resets;
};

TEST(JobControl, AStoppedProgramGivesTheTerminalBackAndTakesItAgainWithTheScreenRedrawn) {
  const StopCase cases[] = {
      {"SIGTSTP from another process", SIGTSTP, "stopped with 148", "no"},
      {"SIGSTOP", SIGSTOP, "stopped with 147", "reset"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Options options = Shell(kJobShell, {NTHROOTS_EXE, c.shell_resets});
    options.kitty_keyboard = true;
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm, 10000)) << "a background start must not hang\n" << pty.Dump();
    const int pid = ProgramPid(pty);
    ASSERT_GT(pid, 0) << pty.Output().substr(0, 200);
    ASSERT_TRUE(pty.Send(Type("1")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
    ASSERT_TRUE(pty.Send(Type("0")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kDigits)) << pty.Dump();
    ASSERT_TRUE(pty.Send(Type("5", false)));  // half an answer
    ASSERT_TRUE(pty.WaitForText(std::string(prompt::kDigits) + "5")) << pty.Dump();
    const std::string screen = pty.Text();
    const int row = pty.CursorRow();
    const int column = pty.CursorColumn();
    std::vector<std::string> colours;
    for (int r = 1; r <= pty.Rows(); ++r) colours.push_back(pty.ForegroundMap(r));
    const auto raw = pty.TermiosNow();
    ASSERT_TRUE(raw);

    ASSERT_EQ(kill(pid, c.signal), 0);
    ASSERT_TRUE(pty.WaitForText("THE SHELL WROTE THIS LINE")) << pty.Dump();
    EXPECT_EQ(pty.Count(c.shell_says), 1) << pty.Dump();
    if (c.signal == SIGTSTP) {
      // Given back before the stop, the keyboard protocol included.
      EXPECT_EQ(pty.KeyboardModesPushed(), 0);
      EXPECT_TRUE(pty.AutoWrap());
      EXPECT_TRUE(pty.PenIsDefault());
    }
    ASSERT_TRUE(pty.SendLine("go on"));

    // Back in front: raw mode, the window as it was, the cursor in the answer.
    ASSERT_TRUE(pty.WaitUntil([&] { return pty.Text() == screen; })) << pty.Dump();
    ASSERT_TRUE(pty.WaitQuiet(100));
    EXPECT_EQ(pty.Text(), screen) << pty.Dump();
    EXPECT_EQ(pty.CursorRow(), row);
    EXPECT_EQ(pty.CursorColumn(), column);
    for (int r = 1; r <= pty.Rows(); ++r) EXPECT_EQ(pty.ForegroundMap(r), colours[static_cast<std::size_t>(r - 1)]) << "row " << r;
    EXPECT_TRUE(pty.AutoWrap()) << "the program wraps by itself and leaves auto-wrap on";
    EXPECT_EQ(pty.KeyboardModesPushed(), 1);
    const auto now = pty.TermiosNow();
    ASSERT_TRUE(now);
    EXPECT_EQ(TermiosDifference(*raw, *now), "");
    EXPECT_EQ(pty.Count("THE SHELL WROTE"), 0);

    // The answer goes on where it was, and keys are keys again: Ctrl+Z
    // stops nothing and adds nothing to the answer.
    ASSERT_TRUE(pty.Send(Tap('z', 5) + Type("")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
    EXPECT_EQ(pty.Row(row), std::string(prompt::kDigits) + "5");
    ASSERT_TRUE(pty.Send(Type("2")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kReal)) << pty.Dump();
    ASSERT_TRUE(pty.Send(Type("4")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
    ASSERT_TRUE(pty.Send(Type("0")));
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand)) << pty.Dump();
    EXPECT_EQ(pty.Count("Root 2: -2"), 1) << pty.Dump();
    ASSERT_TRUE(pty.Send(Tap(kitty::kEscape)));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
    EXPECT_TRUE(TerminalGivenBack(pty));
  }
}

TEST(JobControl, StartedInTheBackgroundItWaitsStoppedAndTouchesNothing) {
  // Until it is brought to the front, the terminal is the shell's: the
  // program stops before changing anything, and SIGTERM still ends it.
  PtyScreen pty(Shell(R"(set -m
"$1" &
pid=$!
for i in $(seq 100); do
  read -r _ _ state _ < /proc/$pid/stat
  [ "$state" = T ] && break
  sleep 0.05
done
echo "state $state"
kill -TERM $pid
kill -CONT $pid
# wait may still report the stop first: wait again until the process is gone.
while :; do
  wait $pid
  status=$?
  [ -d /proc/$pid ] || break
  sleep 0.05
done
echo "ended with $status")",
                      {NTHROOTS_EXE}));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitExit(15000)) << pty.Dump();
  EXPECT_EQ(pty.Count("state T"), 1) << pty.Dump();
  EXPECT_EQ(pty.Count("ended with 143"), 1) << pty.Dump();
  EXPECT_EQ(pty.Count(text::kTitle), 0) << "nothing drawn from the background\n" << pty.Dump();
  EXPECT_TRUE(TerminalGivenBack(pty));
  EXPECT_TRUE(pty.ModesChanged().empty());
}

TEST(CtrlBreak, EndsWithStatus131AndNoCoreFileEvenWhereCoreFilesAreAllowed) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nthroots-break-" + std::to_string(getpid()));
  struct Case {
    const char* name;
    bool kitty;
    std::string keys;
  };
  const Case cases[] = {
      {"Ctrl+\\ as the terminal's signal", false, "\x1c"},
      {"Ctrl+\\ as a key event", true, Tap('\\', 5)},
      {"Ctrl+Pause as a key event", true, Tap(57362, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::create_directories(dir);
    // bash reports the end the way a user sees it: "Quit", or "Quit (core dumped)".
    Options options = Shell(R"(ulimit -c unlimited || exit 99; cd "$2" && "$1"; echo "status $?")",
                            {NTHROOTS_EXE, dir.string()});
    options.kitty_keyboard = c.kitty;
    PtyScreen pty(options);
    ASSERT_TRUE(pty.Start()) << pty.Error();
    ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
    ASSERT_TRUE(pty.Send(c.keys));
    ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
    if (pty.Status() == ExitStatus::Code(99)) GTEST_SKIP() << "core files cannot be allowed here";
    EXPECT_EQ(pty.Count("status 131"), 1) << pty.Dump();
    EXPECT_EQ(pty.Count("core dumped"), 0) << pty.Dump();
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a core file was written";
    EXPECT_TRUE(TerminalGivenBack(pty));
    std::filesystem::remove_all(dir);
  }
}

TEST(CtrlBreak, PauseAloneIsNoKey) {
  PtyScreen pty(Kitty());
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  ASSERT_TRUE(pty.Send(Tap(57362) + Type("1")));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kDisplay)) << pty.Dump();
  EXPECT_EQ(pty.Row(13), std::string(prompt::kForm) + "1");
  pty.Kill(SIGTERM);
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
}

TEST(TypeAhead, AResizeBeforePastedAnswersLaysEveryRowOutAtTheNewWidth) {
  Options options;
  options.rows = 40;
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kForm)) << pty.Dump();
  pty.Resize(40, 20);
  ASSERT_TRUE(pty.Send("1\r0\r3\r"));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  // The question being answered goes on in the rows below at the new
  // width, its answer behind it, and everything after it wraps at 20 columns.
  std::vector<std::string> expected;
  for (const std::string& row :
       WrapRows({std::string(prompt::kForm) + "1", "Roots display:", std::string(prompt::kDisplay) + "0", "", std::string(prompt::kDigits) + "3", "",
                 std::string(prompt::kRoot)},
                20)) {
    expected.push_back(row);
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pty.Row(13 + static_cast<int>(i)), expected[i]) << "row " << 13 + i << "\n" << pty.Dump();
  }
  EXPECT_EQ(pty.CursorRow(), 13 + static_cast<int>(expected.size()) - 1);
  pty.Kill(SIGTERM);
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_TRUE(TerminalGivenBack(pty));
}

}  // namespace
}  // namespace nthroots::screen

namespace nthroots::screen {
namespace {

// The row the cursor stands in ends with `text`, the cursor right behind it.
bool CursorRowEndsWith(const PtyScreen& pty, const std::string& text) {
  const std::string row = pty.Row(pty.CursorRow());
  return row.size() >= text.size() && row.compare(row.size() - text.size(), text.size(), text) == 0 &&
         pty.CursorColumn() == static_cast<int>(row.size()) + 1;
}

// The root question answered with what the screen shows, the number 1 after
// it: the list ends with the root index taken.
void ExpectRootsTaken(PtyScreen& pty, int index) {
  ASSERT_TRUE(pty.Send("\r"));
  ASSERT_TRUE(pty.WaitForText("Real part")) << pty.Dump();
  ASSERT_TRUE(pty.Send("1\r0\r"));
  ASSERT_TRUE(pty.WaitForText("Hit S or R")) << pty.Dump();
  EXPECT_EQ(pty.Count("Root " + std::to_string(index) + ": "), 1) << pty.Dump();
  EXPECT_EQ(pty.Count("Root " + std::to_string(index + 1) + ": "), 0) << pty.Dump();
}

TEST(Resize, BetweenTypedDigitsTheQuestionShowsWhatWillBeRead) {
  Options options;
  options.rows = 30;
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  ASSERT_TRUE(pty.Send("1"));
  ASSERT_TRUE(pty.WaitUntil([&] { return CursorRowEndsWith(pty, "? 1"); })) << pty.Dump();
  // Narrower than the question: it goes on in the next row, the answer with it.
  pty.Resize(30, 40);
  ASSERT_TRUE(pty.Send("5"));
  ASSERT_TRUE(pty.WaitUntil([&] { return CursorRowEndsWith(pty, "? 15"); })) << pty.Dump();
  pty.Resize(30, 100);
  ASSERT_TRUE(pty.Send("0"));
  ASSERT_TRUE(pty.WaitUntil([&] { return CursorRowEndsWith(pty, "? 150"); })) << pty.Dump();
  ExpectRootsTaken(pty, 150);
  pty.Kill(SIGTERM);
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
}

TEST(Resize, WhileStoppedTheWindowIsDrawnAtTheNewSizeAfterTheContinue) {
  PtyScreen pty(Shell(kJobShell, {NTHROOTS_EXE, "no"}));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kRoot)) << pty.Dump();
  const int pid = ProgramPid(pty);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pty.Send("3"));
  ASSERT_TRUE(pty.WaitUntil([&] { return CursorRowEndsWith(pty, "? 3"); })) << pty.Dump();
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(pty.WaitForText("THE SHELL WROTE THIS LINE")) << pty.Dump();
  // The shell has the terminal: no resize notice reaches the program.
  pty.Resize(12, 40);
  ASSERT_TRUE(pty.SendLine("go on"));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Count("THE SHELL WROTE") == 0 && CursorRowEndsWith(pty, "? 3"); }))
      << pty.Dump();
  // Every row is one the model has at 40 columns.
  for (int row = 1; row <= pty.Rows(); ++row) EXPECT_LE(pty.Row(row).size(), 40u) << pty.Dump();
  ASSERT_TRUE(pty.Send("\x7f" "7"));
  ASSERT_TRUE(pty.WaitUntil([&] { return CursorRowEndsWith(pty, "? 7"); })) << pty.Dump();
  ExpectRootsTaken(pty, 7);
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
  EXPECT_TRUE(TerminalGivenBack(pty));
}

TEST(JobControl, AKeyTypedAheadOfAStopIsKeptForTheProgram) {
  // ESC typed during a listing, for the prompt after it, then a stop: the
  // shell must not get it, nor the stop drop it.
  PtyScreen pty(Shell(kJobShell, {NTHROOTS_EXE, "no"}));
  ASSERT_TRUE(pty.Start()) << pty.Error();
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "100000", "1"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kImaginary)) << pty.Dump();
  const int pid = ProgramPid(pty);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pty.Send("0\r"));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Output().find("Root 2000: ") != std::string::npos; })) << pty.Dump();
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(pty.WaitForText("THE SHELL WROTE THIS LINE", 1, 20000)) << pty.Dump();
  ASSERT_TRUE(pty.SendLine("go on"));
  ASSERT_TRUE(pty.WaitExit(20000)) << pty.Dump();
  EXPECT_EQ(pty.Status(), ExitStatus::Code(0));
  EXPECT_EQ(pty.Count("Root 100000: "), 1) << pty.Dump();
  EXPECT_TRUE(TerminalGivenBack(pty));
}

TEST(JobControl, AWindowOfElevenHundredRowsIsDrawnExactlyAfterAStop) {
  Options options = Shell(kJobShell, {NTHROOTS_EXE, "no"});
  options.rows = 1100;
  PtyScreen pty(options);
  ASSERT_TRUE(pty.Start()) << pty.Error();
  // Enough roots to fill every row of the window.
  ASSERT_TRUE(AnswerQuestions(pty, {"1", "0", "3", "1200", "1", "0"}));
  ASSERT_TRUE(pty.WaitForPrompt(prompt::kCommand, 10000)) << pty.Dump();
  ASSERT_TRUE(pty.WaitQuiet());
  const std::string screen = pty.Text();
  ASSERT_NE(pty.Row(1100), "") << pty.Dump();
  const int pid = ProgramPid(pty);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(pty.WaitForText("THE SHELL WROTE THIS LINE")) << pty.Dump();
  ASSERT_TRUE(pty.SendLine("go on"));
  ASSERT_TRUE(pty.WaitUntil([&] { return pty.Text() == screen; })) << pty.Dump();
  ASSERT_TRUE(pty.Send("\x1b"));
  ASSERT_TRUE(pty.WaitExit()) << pty.Dump();
}

}  // namespace
}  // namespace nthroots::screen
