// The POSIX terminal in a child process whose standard input and output are a
// pseudo-terminal (or pipes); the test plays the terminal on the master side.

#include "console/platform/posix_terminal.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/worker_threads.h"
#include "support/child_process.h"
#include "support/pseudo_terminal.h"

namespace nthroots {
namespace {

// With colours the background and palette queries go first, in the same write.
constexpr char kStart[] = "\x1b]11;?\x1b\\\x1b]4;255;?\x1b\\\x1b[?u\x1b[>0q\x1b[c";
constexpr char kStartNoColour[] = "\x1b[?u\x1b[>0q\x1b[c";
constexpr char kEnd[] = "\x1b[?7h\x1b[0m\x1b[?25h";
// xterm names itself: the meta mode is set (saved first) and restored.
constexpr char kXtermName[] = "\x1bP>|XTerm(379)\x1b\\";
constexpr char kMetaOn[] = "\x1b[?1036s\x1b[?1036h";
constexpr char kMetaOff[] = "\x1b[?1036r";
constexpr char kDa1[] = "\x1b[?1;2c";

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using testing::ChildOptions;
using testing::ChildProcess;
using testing::ChildStream;
using testing::ExitStatus;
using testing::TermiosDifference;

// The terminal the child gets: 80 x 24.
struct Pty : testing::PseudoTerminal {
  // Rows come first here and in Resize, while WindowSize is checked by name.
  Pty() { Open(24, 80); }
  // Reads the settings afresh at each call; all-zero settings stand in when they cannot be read.
  termios Now() const { return Settings().value_or(termios{}); }
};

// The terminal's side: what the program wrote, and typing.
struct Peer : testing::OutputCollector {
  // The base collects output from this descriptor; a copy is kept because typing goes to the same
  // master side.
  explicit Peer(int fd) : OutputCollector(fd), fd_(fd) {}
  // The offset limits the search to output after a known point, so that the same sequence seen
  // earlier does not satisfy the wait.
  bool WaitFor(std::string_view text, std::size_t from = 0) { return OutputCollector::WaitFor(text, from, 5000); }
  void Type(std::string_view bytes) const {
    // A short write counts as a failure too, since half a reply would leave the child waiting. The
    // failure is recorded without ending the test, which can still go on to collect its child.
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "type";
  }

 private:
  int fd_;
};

// The body in a forked copy of this test, its standard input and output as
// given (-1: /dev/null for input, closed for output), TERM and NO_COLOR set
// (nullptr: removed).
struct ChildSetup {
  int in = -1;
  int out = -1;
  int controlling_tty = -1;  // made the child's controlling terminal
  const char* term = "xterm";
  const char* no_color = nullptr;
};

// Keeps "removed" and "set to nothing" apart: nullptr removes the variable, while "" sets it
// empty, and the NO_COLOR cases depend on that difference.
std::optional<std::string> Variable(const char* value) {
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// The body's return value becomes the child's exit status. Expectations made inside the fork would
// not be counted by the parent, so the bodies return a different number for each failed check.
void StartChild(ChildProcess& child, const ChildSetup& setup, std::function<int()> body) {
  ChildOptions options;
  options.body = std::move(body);
  options.input = setup.in >= 0 ? ChildStream::Descriptor(setup.in) : ChildStream::Null();
  options.output = setup.out >= 0 ? ChildStream::Descriptor(setup.out) : ChildStream::Closed();
  // Messages from the child appear with those of the test run.
  options.errors = ChildStream::Inherited();
  options.controlling_terminal = setup.controlling_tty;
  options.inherit_environment = true;
  options.environment = {{"TERM", Variable(setup.term)}, {"NO_COLOR", Variable(setup.no_color)}};
  if (!child.Start(options)) ADD_FAILURE() << child.Error();
}

// Waits for the child's end, reading its output meanwhile so it never blocks.
std::optional<ExitStatus> WaitChild(ChildProcess& child, Peer* peer) {
  // The callback fills the time between two looks at the child: reading its output if there is a
  // peer, otherwise sleeping.
  const std::optional<ExitStatus> status = child.Wait(10000, [peer](int ms) {
    if (peer != nullptr) {
      peer->Pump(ms);
    } else {
      SleepMs(ms);
    }
  });
  // Picks up what the child wrote just before it ended; tests compare the output to its last byte,
  // including the closing sequence.
  if (peer != nullptr) peer->Pump(0);
  // The empty status returned in this case equals no expected one, so the caller's comparison
  // fails as well.
  if (!status) ADD_FAILURE() << "the child did not end";
  return status;
}

// Answers the start-up query as a terminal without the keyboard protocol
// does: the device attributes alone.
::testing::AssertionResult AnswerStartUp(Peer& peer) {
  // This query closes the start-up write, so seeing it means that the whole request is out.
  if (!peer.WaitFor("\x1b[c")) {
    // PrintToString escapes the control bytes, which keeps the collected sequences readable in the
    // message.
    return ::testing::AssertionFailure() << "no start-up query in " << ::testing::PrintToString(peer.seen);
  }
  // The answer ends the child's wait for replies, so it need not run into its time limit.
  peer.Type(kDa1);
  return ::testing::AssertionSuccess();
}

ChildSetup OnPty(const Pty& pty) { return ChildSetup{pty.Slave(), pty.Slave(), pty.Slave(), "xterm", nullptr}; }

// Blocks until the input ends or one byte arrives.
int ReadOneKey(PosixTerminal& t) {
  std::uint8_t byte = 0;
  std::size_t n = 0;
  // Returns 0 for a byte and 3 for anything else, a number the callers' own checks avoid. Callers
  // that expect a signal add 10, so that a normal return cannot be taken for success.
  return t.Read(&byte, 1, &n, -1) == TerminalIo::ReadStatus::kData ? 0 : 3;
}

TEST(TerminalRawMode, FlagsWhileRunningAndExactSettingsAfterwards) {
  Pty pty;
  ASSERT_GE(pty.Master(), 0) << pty.Error();
  const termios before = pty.Now();
  Peer peer(pty.Master());
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    if (t.Output() != OutputKind::kTerminal || t.Input() != InputKind::kTerminal || !t.Colours()) return 2;
    if (t.Size().columns != 80 || t.Size().rows != 24) return 4;
    t.Write("READY", 5);
    return ReadOneKey(t);
  });
  ASSERT_TRUE(AnswerStartUp(peer));
  ASSERT_TRUE(peer.WaitFor("READY"));
  const termios raw = pty.Now();
  const tcflag_t input_flags[] = {IXON, IXOFF, ICRNL, INLCR, IGNCR, ISTRIP, INPCK, BRKINT, PARMRK};
  for (tcflag_t flag : input_flags) EXPECT_EQ(raw.c_iflag & flag, 0u) << "input flag " << flag;
  const tcflag_t local_flags[] = {ICANON, ECHO, ECHONL, IEXTEN};
  for (tcflag_t flag : local_flags) EXPECT_EQ(raw.c_lflag & flag, 0u) << "local flag " << flag;
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(raw.c_cflag & PARENB, 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], before.c_cc[VQUIT]);
  peer.Type("q");
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
  EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
  EXPECT_EQ(peer.seen, std::string(kStart) + "READY" + kEnd);
}

// A terminal in its usual settings would act on most of these itself: Ctrl+C as an interrupt,
// Ctrl+D as the end of input, Ctrl+V as a quote for the next key. Enter and Ctrl+J must also stay
// different bytes, 13 and 10.
TEST(TerminalRawMode, ControlKeysArriveAsBytes) {
  Pty pty;
  const termios before = pty.Now();
  Peer peer(pty.Master());
  // Ctrl+C, Ctrl+Z, Ctrl+Q, Ctrl+S, Ctrl+V, Ctrl+D, Enter, Ctrl+J, Ctrl+O.
  static const std::string kKeys = "\x03\x1a\x11\x13\x16\x04\r\n\x0f";
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    t.Write("READY", 5);
    std::string got;
    std::uint8_t buffer[64];
    std::size_t n = 0;
    // The nine bytes may come in several reads. If one is swallowed, the timeout ends the loop and
    // the comparison fails, so the child does not hang.
    while (got.size() < kKeys.size() && t.Read(buffer, sizeof buffer, &n, 3000) == TerminalIo::ReadStatus::kData) {
      got.append(reinterpret_cast<const char*>(buffer), n);
    }
    return got == kKeys ? 0 : 1;
  });
  ASSERT_TRUE(AnswerStartUp(peer));
  ASSERT_TRUE(peer.WaitFor("READY"));
  peer.Type(kKeys);
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
  EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
}

// Who causes the end: the parent with a signal, the parent by typing the quit character, or the
// child itself.
enum class Trigger { kKill, kType, kInside };

TEST(TerminalRestore, EveryEndGivesTheTerminalBack) {
  struct Case {
    const char* name;
    Trigger trigger;
    int signal;            // sent, or expected as the end; 0: a normal exit
    std::function<void()> inside;
  };
  const Case cases[] = {
      {"SIGTERM", Trigger::kKill, SIGTERM, nullptr},
      {"SIGHUP", Trigger::kKill, SIGHUP, nullptr},
      {"SIGINT from another process", Trigger::kKill, SIGINT, nullptr},
      {"SIGQUIT", Trigger::kKill, SIGQUIT, nullptr},
      {"Ctrl+\\ typed", Trigger::kType, SIGQUIT, nullptr},
      {"SIGSEGV inside", Trigger::kInside, SIGSEGV, [] { raise(SIGSEGV); }},
      {"SIGBUS inside", Trigger::kInside, SIGBUS, [] { raise(SIGBUS); }},
      {"SIGFPE inside", Trigger::kInside, SIGFPE, [] { raise(SIGFPE); }},
      {"SIGILL inside", Trigger::kInside, SIGILL, [] { raise(SIGILL); }},
      {"abort", Trigger::kInside, SIGABRT, [] { std::abort(); }},
      {"terminate", Trigger::kInside, SIGABRT, [] { std::terminate(); }},
      // A worker holds the asynchronous signals back, never its own faults.
      {"SIGSEGV in a worker", Trigger::kInside, SIGSEGV, [] { StartWorkerThread([] { raise(SIGSEGV); }).join(); }},
      {"abort in a worker", Trigger::kInside, SIGABRT, [] { StartWorkerThread([] { std::abort(); }).join(); }},
      {"exit without the destructor", Trigger::kInside, 0, [] { std::exit(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Now();
    Peer peer(pty.Master());
    ChildProcess child;
    StartChild(child, OnPty(pty), [&c] {
      PosixTerminal t;
      t.Write("READY", 5);
      if (c.inside) c.inside();
      return ReadOneKey(t) + 10;
    });
    ASSERT_TRUE(AnswerStartUp(peer));
    ASSERT_TRUE(peer.WaitFor("READY"));
    if (c.trigger == Trigger::kKill) child.Signal(c.signal);
    if (c.trigger == Trigger::kType) peer.Type("\x1c");
    const std::optional<ExitStatus> status = WaitChild(child, &peer);
    EXPECT_EQ(status, c.signal == 0 ? ExitStatus::Code(0) : ExitStatus::Signal(c.signal));
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
    EXPECT_EQ(peer.seen, std::string(kStart) + "READY" + kEnd);
  }
}

// A signal that was ignored before the terminal was taken must not get a handler that ends the
// program. The child has to live through SIGHUP and then leave normally on a key.
TEST(TerminalRestore, IgnoredSignalStaysIgnored) {
  Pty pty;
  Peer peer(pty.Master());
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    signal(SIGHUP, SIG_IGN);  // as under nohup
    PosixTerminal t;
    t.Write("READY", 5);
    return ReadOneKey(t);
  });
  ASSERT_TRUE(AnswerStartUp(peer));
  ASSERT_TRUE(peer.WaitFor("READY"));
  child.Signal(SIGHUP);
  // Gives the signal time to act before the key arrives; otherwise the child might leave by the
  // key first and the test would prove nothing.
  SleepMs(50);
  peer.Type("x");
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
}

TEST(TerminalKeyboardProtocol, AKeyReleaseReportedAfterThePopNeverReachesTheShell) {
  // The terminal reads the pop only after it has sent the release of the key
  // that ended the program; the program's last query is answered after it.
  Pty pty;
  Peer peer(pty.Master());
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    // The child leaves at once, so the rest of the test plays out while the terminal is being
    // given back.
    return t.KeyboardProtocol() ? 0 : 1;
  });
  ASSERT_TRUE(peer.WaitFor("\x1b[c"));
  peer.Type("\x1b[?0u\x1b[?62;c");
  // Pop and query come in one sequence; from here on the child waits for the answer to that query.
  ASSERT_TRUE(peer.WaitFor("\x1b[<u\x1b[c"));
  SleepMs(20);
  // A report with event type 3, a key release, for key code 27, Esc. The child has to read and
  // discard it.
  peer.Type("\x1b[27;1:3u");
  SleepMs(20);
  // Only this answer shows that the terminal has handled the pop and that no more reports will
  // follow.
  peer.Type("\x1b[?62;c");
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
  int queued = -1;
  // Counts the unread bytes in the slave's input queue, which is what the next program would
  // receive.
  ASSERT_EQ(ioctl(pty.Slave(), FIONREAD, &queued), 0);
  EXPECT_EQ(queued, 0) << "bytes left for the next program";
}

// The child writes down the keys it received and whether it found the protocol; the parent
// compares that report together with the sequences around it. Keys typed during the start-up must
// come out of Read later, in order and without the replies.
TEST(TerminalKeyboardProtocol, DetectedPushedAndPoppedKeysKept) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // written one by one after the query
    // Whether the keyboard mode is expected to be switched on, and so also popped at the end.
    bool pushed;
    std::string keys;
  };
  const Case cases[] = {
      {"speaks the protocol", {"\x1b[?0u\x1b[?62;c"}, true, ""},
      {"does not", {kDa1}, false, ""},
      {"keys typed between the replies", {"a\x1b[?0ub\x1b[?62;cc"}, true, "abc"},
      {"an arrow key typed meanwhile", {"\x1b[A\x1b[?1;2c"}, false, "\x1b[A"},
      {"replies split over writes", {"\x1b[?0", "u\x1b[?6", "2;c"}, true, ""},
      {"protocol reply after the attributes", {"\x1b[?62;c\x1b[?0u"}, false, ""},
      {"no answer at all", {}, false, ""},
      {"only the protocol answers", {"\x1b[?0u"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Now();
    Peer peer(pty.Master());
    ChildProcess child;
    StartChild(child, OnPty(pty), [] {
      PosixTerminal t;
      std::string keys;
      std::uint8_t buffer[64];
      std::size_t n = 0;
      // Reads until the input has been quiet for the time limit, since the number of keys differs
      // from case to case and may be zero.
      while (t.Read(buffer, sizeof buffer, &n, 300) == TerminalIo::ReadStatus::kData) {
        keys.append(reinterpret_cast<const char*>(buffer), n);
      }
      // For the keys "abc" with the protocol found this gives <<abc>>P; the brackets make an empty
      // list visible.
      const std::string report = "<<" + keys + ">>" + (t.KeyboardProtocol() ? "P" : "N");
      t.Write(report.data(), report.size());
      return 0;
    });
    ASSERT_TRUE(peer.WaitFor("\x1b[c"));
    for (const std::string& reply : c.replies) {
      peer.Type(reply);
      // The pause lets separate writes arrive as separate reads, which the case with split replies
      // needs.
      SleepMs(15);
    }
    const std::optional<ExitStatus> status = WaitChild(child, &peer);
    ASSERT_EQ(status, ExitStatus::Code(0));
    const std::string push = "\x1b[>15u";
    const std::string report = "<<" + c.keys + ">>" + (c.pushed ? "P" : "N");
    // The push precedes the report, and the pop with its query precedes the closing sequence. The
    // exit's query gets no answer in this test, so the child must stop waiting by itself.
    EXPECT_EQ(peer.seen, std::string(kStart) + (c.pushed ? push : "") + report + (c.pushed ? "\x1b[<u\x1b[c" : "") + kEnd);
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
  }
}

// A child that reports the keys read up to a '.', and whether the
// background was told.
int ReportKeysAndTheme() {
  PosixTerminal t;
  std::string keys;
  std::uint8_t buffer[64];
  std::size_t n = 0;
  while (keys.find('.') == std::string::npos &&
         t.Read(buffer, sizeof buffer, &n, 5000) == TerminalIo::ReadStatus::kData) {
    keys.append(reinterpret_cast<const char*>(buffer), n);
  }
  const std::string report = "<<" + keys + ">>" + (t.Theme().background ? "B" : "-");
  t.Write(report.data(), report.size());
  return 0;
}

// Over a slow link the answers arrive in pieces far apart: each is held
// until it is complete (a piece of one is never a key), and the first answer
// gets only what was typed.
TEST(TerminalStartUp, RepliesInPiecesFarApartAreHeldUntilComplete) {
  struct Split {
    const char* name;
    std::vector<std::string> pieces;
    bool background;
  };
  const std::string white = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
  const Split splits[] = {
      {"ESC [ ? 62 | c", {"\x1b[?62", "c"}, false},
      {"ESC [ | ? 62 c", {"\x1b[", "?62c"}, false},
      {"ESC | [ ? 62 c", {"\x1b", "[?62c"}, false},
      {"inside the background answer", {"\x1b]11;rgb:ff", "ff/ffff/ffff\x1b\\\x1b[?62c"}, true},
      {"between the ESC and the \\ of its ST", {"\x1b]11;rgb:ffff/ffff/ffff\x1b", "\\\x1b[?62c"}, true},
      {"after the background answer", {white, "\x1b[?62c"}, true},
  };
  for (const int gap : {200, 500, 900}) {
    for (const Split& split : splits) {
      SCOPED_TRACE(std::string(split.name) + ", " + std::to_string(gap) + " ms apart");
      Pty pty;
      Peer peer(pty.Master());
      ChildProcess child;
      StartChild(child, OnPty(pty), ReportKeysAndTheme);
      ASSERT_TRUE(peer.WaitFor("\x1b[c"));
      for (std::size_t i = 0; i < split.pieces.size(); ++i) {
        if (i > 0) SleepMs(gap);
        peer.Type(split.pieces[i]);
      }
      SleepMs(20);
      peer.Type("5\r.");
      EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
      EXPECT_NE(peer.seen.find(std::string("<<5\r.>>") + (split.background ? "B" : "-")), std::string::npos)
          << ::testing::PrintToString(peer.seen);
    }
  }
}

TEST(TerminalStartUp, AReplyThatNeverEndsIsDroppedWholeAfterAGenerousWait) {
  for (const char* cut : {"\x1b[?62", "\x1b]11;rgb:ffff/ff", "\x1b["}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(cut)));
    Pty pty;
    Peer peer(pty.Master());
    ChildProcess child;
    StartChild(child, OnPty(pty), ReportKeysAndTheme);
    ASSERT_TRUE(peer.WaitFor("\x1b[c"));
    peer.Type(cut);
    // Well past the wait for its rest: typed keys are keys again.
    SleepMs(1500);
    peer.Type("7.");
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
    EXPECT_NE(peer.seen.find("<<7.>>-"), std::string::npos) << ::testing::PrintToString(peer.seen);
  }
}

TEST(TerminalStartUp, TheMetaModeOnlyWhereTheTerminalSaysItIsXterm) {
  struct Case {
    const char* name;
    std::string replies;
    bool meta;
  };
  const Case cases[] = {
      {"xterm", std::string(kXtermName) + kDa1, true},
      {"says it is xterm-compatible, BEL-ended", std::string("\x1bP>|FooTerm (xterm compatible)\x07") + kDa1, true},
      {"kitty", std::string("\x1bP>|kitty(0.26.5)\x1b\\") + kDa1, false},
      {"tmux", std::string("\x1bP>|tmux 3.3a\x1b\\") + kDa1, false},
      {"no name", kDa1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Now();
    Peer peer(pty.Master());
    ChildProcess child;
    StartChild(child, OnPty(pty), ReportKeysAndTheme);
    ASSERT_TRUE(peer.WaitFor("\x1b[c"));
    peer.Type(c.replies);
    SleepMs(20);
    peer.Type("k.");
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
    const std::string report = "<<k.>>-";
    EXPECT_EQ(peer.seen, std::string(kStart) + (c.meta ? kMetaOn : "") + report + (c.meta ? kMetaOff : "") + kEnd);
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
  }
}

TEST(TerminalIo, AResizeCutsAWaitShortAndTheNewSizeIsSeen) {
  Pty pty;
  Peer peer(pty.Master());
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    std::uint8_t byte = 0;
    std::size_t n = 0;
    if (t.Read(&byte, 1, &n, 30) != TerminalIo::ReadStatus::kTimeout || n != 0) return 1;
    if (t.TakeResized()) return 2;
    t.Write("A", 1);
    // Resizes arrive while this waits without limit: each is a notice, so
    // that a window waiting for a key is drawn anew at once; taken, the wait
    // goes on.
    TerminalIo::ReadStatus status;
    int notices = 0;
    while ((status = t.Read(&byte, 1, &n, -1)) == TerminalIo::ReadStatus::kNotice) {
      if (!t.TakeResized()) return 3;
      ++notices;
    }
    if (status != TerminalIo::ReadStatus::kData || n != 1 || byte != 'z') return 4;
    if (notices == 0) return 5;
    if (t.TakeResized()) return 6;
    const WindowSize size = t.Size();
    if (size.columns != 100 || size.rows != 30) return 7;
    return 0;
  });
  ASSERT_TRUE(AnswerStartUp(peer));
  ASSERT_TRUE(peer.WaitFor("A"));
  for (int i = 0; i < 5; ++i) {
    SleepMs(20);
    pty.Resize(30, 90 + 2 * i);
  }
  pty.Resize(30, 100);
  SleepMs(20);
  peer.Type("z");
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
}

TEST(TerminalIo, ZeroSizeFallsBackTo80By24) {
  Pty pty;
  // A size of zero by zero is what a terminal reports when nobody has set one. The query succeeds
  // in that case, so checking for an error would not reveal it.
  pty.Resize(0, 0);
  Peer peer(pty.Master());
  ChildProcess child;
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    const WindowSize size = t.Size();
    return size.columns == 80 && size.rows == 24 ? 0 : 1;
  });
  ASSERT_TRUE(AnswerStartUp(peer));
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
}

// The terminal reads slowly and is resized all the time, so the writer sees
// short writes and interrupted ones (and, on a non-blocking descriptor, EAGAIN):
// every byte must still arrive, in order.
TEST(TerminalIo, WriteLosesNoByteThroughShortAndInterruptedWrites) {
  // About a million letters that repeat a to z, so a lost byte shifts all that follow it and shows
  // in the comparison. It holds no capitals, so it cannot contain BEGIN or END.
  static const std::string kPayload = [] {
    std::string s;
    for (int i = 0; i < (1 << 20); ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
  }();
  for (bool non_blocking : {false, true}) {
    SCOPED_TRACE(non_blocking ? "non-blocking" : "blocking");
    Pty pty;
    Peer peer(pty.Master());
    ChildProcess child;
    StartChild(child, OnPty(pty), [non_blocking] {
      // Set before the terminal object is made, so that its start-up output meets a non-blocking
      // descriptor too.
      if (non_blocking) fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
      PosixTerminal t;
      // Stops at the first write that reports failure, which becomes exit code 1.
      const bool ok = t.Write("BEGIN", 5) && t.Write(kPayload.data(), kPayload.size()) && t.Write("END", 3);
      return ok ? 0 : 1;
    });
    ASSERT_TRUE(AnswerStartUp(peer));
    // Reads by hand in small pieces instead of using the peer, so the child keeps filling the
    // terminal's buffer. The loop count is only a bound: 20000 reads of up to 512 bytes allow for
    // about ten times the payload.
    for (int i = 0; i < 20000; ++i) {
      char buffer[512];
      const ssize_t n = read(pty.Master(), buffer, sizeof buffer);
      if (n <= 0) break;
      // Starts the search three bytes before the new piece, so that an END split over two reads is
      // found without scanning the whole output each time.
      const std::size_t from = peer.seen.size() < 3 ? 0 : peer.seen.size() - 3;
      peer.seen.append(buffer, static_cast<std::size_t>(n));
      if (peer.seen.find("END", from) != std::string::npos) break;
      if (i % 8 == 0) pty.Resize(24, 80 + (i / 8) % 2);  // a new size each time: a SIGWINCH each time
    }
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
    const std::size_t begin = peer.seen.find("BEGIN");
    ASSERT_NE(begin, std::string::npos);
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both megabyte strings.
    EXPECT_TRUE(peer.seen.compare(begin + 5, kPayload.size(), kPayload) == 0);
    EXPECT_EQ(peer.seen.substr(begin + 5 + kPayload.size(), 3), "END");
  }
}

TEST(TerminalIo, PipesDumbTerminalsAndNoColour) {
  struct Case {
    const char* name;
    bool input_tty, output_tty;
    const char* term;
    const char* no_color;
    InputKind input;
    OutputKind output;
    bool colours;
  };
  const Case cases[] = {
      {"pipes both ways", false, false, "xterm", nullptr, InputKind::kStream, OutputKind::kPlain, true},
      {"output to a pipe", true, false, "xterm", nullptr, InputKind::kTerminal, OutputKind::kPlain, true},
      {"input from a pipe", false, true, "xterm", nullptr, InputKind::kStream, OutputKind::kTerminal, true},
      {"TERM=dumb", true, true, "dumb", nullptr, InputKind::kTerminal, OutputKind::kPlain, true},
      {"no TERM at all", true, true, nullptr, nullptr, InputKind::kTerminal, OutputKind::kTerminal, true},
      {"NO_COLOR set", true, true, "xterm", "1", InputKind::kTerminal, OutputKind::kTerminal, false},
      {"NO_COLOR empty", true, true, "xterm", "", InputKind::kTerminal, OutputKind::kTerminal, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Now();
    int in_pipe[2];
    int out_pipe[2];
    ASSERT_EQ(pipe(in_pipe), 0);
    ASSERT_EQ(pipe(out_pipe), 0);
    ChildSetup setup{c.input_tty ? pty.Slave() : in_pipe[0], c.output_tty ? pty.Slave() : out_pipe[1], pty.Slave(), c.term,
                     c.no_color};
    const Case* expected = &c;
    ChildProcess child;
    StartChild(child, setup, [expected] {
      PosixTerminal t;
      if (t.Input() != expected->input) return 1;
      if (t.Output() != expected->output) return 2;
      if (t.Colours() != expected->colours) return 3;
      t.Write("R", 1);
      std::string got;
      std::uint8_t buffer[64];
      std::size_t n = 0;
      TerminalIo::ReadStatus status;
      while ((status = t.Read(buffer, sizeof buffer, &n, 2000)) == TerminalIo::ReadStatus::kData) {
        got.append(reinterpret_cast<const char*>(buffer), n);
        if (got.find('.') != std::string::npos) break;
      }
      if (got != "keys.") return 4;
      t.Write("out\n", 4);
      return 0;
    });
    close(in_pipe[0]);
    close(out_pipe[1]);
    Peer peer(pty.Master());
    Peer pipe_peer(out_pipe[0]);
    if (c.input_tty && c.output == OutputKind::kTerminal) {
      ASSERT_TRUE(AnswerStartUp(peer));
    }
    // Typed only once raw mode is on, or the terminal would echo it.
    ASSERT_TRUE((c.output_tty ? peer : pipe_peer).WaitFor("R"));
    if (c.input_tty) {
      peer.Type("keys.");
    } else {
      ASSERT_EQ(write(in_pipe[1], "keys.", 5), 5);
    }
    close(in_pipe[1]);
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
    pipe_peer.Pump(100);
    close(out_pipe[0]);
    // Plain output never gets an escape sequence; a dumb terminal keeps its line ends.
    if (c.output == OutputKind::kPlain) {
      EXPECT_EQ(c.output_tty ? peer.seen : pipe_peer.seen, c.output_tty ? "Rout\r\n" : "Rout\n");
    } else if (c.input_tty) {
      EXPECT_EQ(peer.seen, std::string(c.colours ? kStart : kStartNoColour) + "Rout\n" + kEnd);
    } else {
      // No answer can come: nothing is asked, and the meta mode is not set.
      EXPECT_EQ(peer.seen, std::string("Rout\r\n") + kEnd);
    }
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
  }
}

TEST(TerminalIo, EndOfPipedInput) {
  int in_pipe[2];
  ASSERT_EQ(pipe(in_pipe), 0);
  ChildProcess child;
  StartChild(child, ChildSetup{in_pipe[0], -1, -1, "xterm", nullptr}, [] {
    PosixTerminal t;
    std::uint8_t buffer[8];
    std::size_t n = 0;
    // Two bytes arrive although the buffer has room for eight: a read returns what is there and
    // does not wait to fill the buffer.
    if (t.Read(buffer, sizeof buffer, &n, -1) != TerminalIo::ReadStatus::kData || n != 2) return 1;
    if (t.Read(buffer, sizeof buffer, &n, -1) != TerminalIo::ReadStatus::kEnd || n != 0) return 2;
    // The end is lasting: a later read with a time limit reports it again, and not a timeout.
    if (t.Read(buffer, sizeof buffer, &n, 10) != TerminalIo::ReadStatus::kEnd) return 3;
    return 0;
  });
  close(in_pipe[0]);
  ASSERT_EQ(write(in_pipe[1], "1\n", 2), 2);
  // The end of the input comes from closing the writing side; the newline before it is ordinary
  // data.
  close(in_pipe[1]);
  EXPECT_EQ(WaitChild(child, nullptr), ExitStatus::Code(0));
}

TEST(TerminalIo, OutputGoneIsAFalseWriteNotADeath) {
  struct Case {
    const char* name;
    bool closed;  // standard output closed, or a pipe whose reader has gone
  };
  for (const Case& c : {Case{"reader gone", false}, Case{"output closed", true}}) {
    SCOPED_TRACE(c.name);
    int out_pipe[2];
    ASSERT_EQ(pipe(out_pipe), 0);
    // The reader is gone before the child starts, so even its first write meets a broken pipe.
    close(out_pipe[0]);
    ChildProcess child;
    StartChild(child, ChildSetup{-1, c.closed ? -1 : out_pipe[1], -1, "xterm", nullptr}, [] {
      PosixTerminal t;
      // Exit code 0 needs a write that returned false; a death by SIGPIPE would show as a signal
      // status instead.
      return t.Write("x", 1) ? 1 : 0;
    });
    close(out_pipe[1]);
    EXPECT_EQ(WaitChild(child, nullptr), ExitStatus::Code(0));
  }
}

// The keyboard reply followed by the device attributes: a terminal that speaks the protocol.
constexpr char kProtocolReplies[] = "\x1b[?0u\x1b[?62;c";
// Sent after a keyboard reply was seen, to switch the reporting on; kPopAndQuery undoes it.
constexpr char kPush[] = "\x1b[>15u";
// The query follows the pop directly, so its answer proves that the terminal has handled the pop.
// A test that wants a quick exit answers it with kDa1.
constexpr char kPopAndQuery[] = "\x1b[<u\x1b[c";

// Every signal whose default action ends a process.
std::vector<int> EndingSignals() {
  // SIGKILL is left out because no process can handle it. Of the real-time signals the first two
  // and the last represent the range.
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,
                              SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ,
                              SIGVTALRM, SIGPROF, SIGSYS, SIGIO, SIGPWR, SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#ifdef SIGSTKFLT
  // Not every architecture defines this signal.
  signals.push_back(SIGSTKFLT);
#endif
  return signals;
}

// Each signal is tried with and without the keyboard protocol, because with it the handler has
// more to do: pop the mode, ask, and wait for the answer before restoring the settings.
TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackThenEndsAsItsDefaultAction) {
  for (int signal_number : EndingSignals()) {
    for (bool protocol : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signal_number)) + (protocol ? ", keyboard protocol" : ""));
      Pty pty;
      const termios before = pty.Now();
      Peer peer(pty.Master());
      ChildProcess child;
  StartChild(child, OnPty(pty), [] {
        PosixTerminal t;
        t.Write("READY", 5);
        return ReadOneKey(t) + 10;
      });
      ASSERT_TRUE(peer.WaitFor("\x1b[c"));
      peer.Type(protocol ? kProtocolReplies : kDa1);
      ASSERT_TRUE(peer.WaitFor("READY"));
      child.Signal(signal_number);
      if (protocol) {
        ASSERT_TRUE(peer.WaitFor(kPopAndQuery));
        // Without this the child would have to wait out its time limit for each signal.
        peer.Type(kDa1);
      }
      // The child must die of the signal itself, so that whoever waits for it sees the true cause
      // and not an exit code.
      EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Signal(signal_number));
      EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
      EXPECT_EQ(peer.seen, std::string(kStart) + (protocol ? kPush : "") + "READY" + (protocol ? kPopAndQuery : "") +
                               kEnd);
    }
  }
}

TEST(TerminalSignals, OurOwnFailedWriteIsAFailureNotADeath) {
  // A reader gone (SIGPIPE) and a file at its size limit (SIGXFSZ): the
  // write fails, and only the full file is a loss worth reporting.
  char file_name[] = "/tmp/nthroots-xfsz-XXXXXX";
  const int file = mkstemp(file_name);
  ASSERT_GE(file, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  close(pipe_fds[0]);
  struct Case {
    const char* name;
    int out;
    // The expected text of the failure, or nullptr where the lost output is not worth a message.
    const char* failure;
  };
  const Case cases[] = {{"reader gone", pipe_fds[1], nullptr}, {"file too large", file, "File too large"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Case* expected = &c;
    ChildProcess child;
  StartChild(child, ChildSetup{-1, c.out, -1, "xterm", nullptr}, [expected] {
      rlimit size{10, RLIM_INFINITY};
      // Applies to the child alone; the test process keeps its own limit.
      setrlimit(RLIMIT_FSIZE, &size);
      PosixTerminal t;
      // Ten of the sixteen bytes fit. The attempt to write the other six raises SIGXFSZ, which
      // must not end the child, and the whole call reports failure.
      if (t.Write("0123456789abcdef", 16)) return 1;
      const char* failure = t.WriteFailure();
      // Checks first that both are present or both absent, so that the comparison of the texts
      // never receives a null pointer.
      if ((failure == nullptr) != (expected->failure == nullptr)) return 2;
      if (failure != nullptr && std::strcmp(failure, expected->failure) != 0) return 3;
      return 0;
    });
    EXPECT_EQ(WaitChild(child, nullptr), ExitStatus::Code(0));
  }
  close(pipe_fds[1]);
  struct stat written{};
  ASSERT_EQ(fstat(file, &written), 0);
  EXPECT_EQ(written.st_size, 10) << "every byte up to the limit is written";
  close(file);
  unlink(file_name);
}

TEST(TerminalRestore, ASignalWhileTheExitWaitsForTheTerminalStillFindsItGivenBack) {
  // The terminal holds its answer back, as on a slow link: SIGTERM comes
  // while the exit waits for it. With a second thread the signal goes there
  // and has to wait for the exit's work.
  for (bool second_thread : {false, true}) {
    SCOPED_TRACE(second_thread ? "signal taken by a second thread" : "one thread");
    bool signal_came_in_time = false;
    // The signal has to fall into a short wait, which a busy machine can miss, so up to three
    // attempts are made. Whether or not it was in time, each attempt checks that the terminal was
    // given back.
    for (int attempt = 0; attempt < 3 && !signal_came_in_time; ++attempt) {
      Pty pty;
      const termios before = pty.Now();
      Peer peer(pty.Master());
      ChildProcess child;
  StartChild(child, OnPty(pty), [second_thread] {
        PosixTerminal t;
        if (second_thread) {
          // Never ends by itself; it exists so that the kernel has another thread to deliver the
          // signal to.
          std::thread([] {
            for (;;) SleepMs(1000);
          }).detach();
        }
        t.Write("READY", 5);
        ReadOneKey(t);
        return 0;  // the terminal is given back on the way out
      });
      ASSERT_TRUE(peer.WaitFor("\x1b[c"));
      peer.Type(kProtocolReplies);
      ASSERT_TRUE(peer.WaitFor("READY"));
      // An Esc key as the keyboard protocol reports it. ReadOneKey takes only the first byte; the
      // others are still unread when the exit begins.
      peer.Type("\x1b[27u");
      ASSERT_TRUE(peer.WaitFor(kPopAndQuery));
      // Sent as soon as the exit's query is seen and with no answer typed, so the child is still
      // waiting.
      child.Signal(SIGTERM);
      const std::optional<ExitStatus> status = WaitChild(child, &peer);
      // The exit waits 100 ms for the answer: a signal that came later found
      // nothing to do (both ends are sound, only the first tests the race).
      signal_came_in_time = status == ExitStatus::Signal(SIGTERM);
      // With a second thread the manner of the end is left open; the settings and the output are
      // checked all the same.
      if (!second_thread) {
        EXPECT_TRUE(signal_came_in_time || status == ExitStatus::Code(0));
      }
      EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
      // The pop and the closing sequence appear once each, even though both the exit and the
      // signal ask for them.
      EXPECT_EQ(peer.seen, std::string(kStart) + kPush + "READY" + kPopAndQuery + kEnd);
    }
    if (!second_thread) {
      // Required only for one thread: a run in which the signal missed the wait each time would
      // not have tested the race.
      EXPECT_TRUE(signal_came_in_time) << "SIGTERM never came within the exit's wait";
    }
  }
}

// Waits until the child has stopped (or ended).
bool WaitStopped(pid_t pid) {
  for (int waited = 0; waited < 10000; waited += 5) {
    int status = 0;
    // WUNTRACED reports a stopped child as well as an ended one, and WNOHANG keeps the call from
    // blocking, so the loop sets the time limit: 2000 rounds of 5 ms.
    const pid_t r = waitpid(pid, &status, WUNTRACED | WNOHANG);
    // A child that ended gives false, so the caller fails at once and does not use up the time
    // limit.
    if (r == pid) return WIFSTOPPED(status);
    SleepMs(5);
  }
  return false;
}

// The child's loop: "REPAINT" for each repaint notice, "<keys>" for the keys
// read, until 'q' comes.
int ReportRepaintsUntilQ(PosixTerminal& t) {
  std::uint8_t buffer[64];
  for (;;) {
    std::size_t n = 0;
    const TerminalIo::ReadStatus status = t.Read(buffer, sizeof buffer, &n, -1);
    if (status == TerminalIo::ReadStatus::kNotice) {
      if (t.TakeRepaint()) t.Write("REPAINT", 7);
      continue;
    }
    if (status != TerminalIo::ReadStatus::kData) return 1;
    if (std::memchr(buffer, 'q', n) != nullptr) return 0;
    const std::string keys = "<" + std::string(reinterpret_cast<const char*>(buffer), n) + ">";
    t.Write(keys.data(), keys.size());
  }
}

// A terminal in a child on the pty that reports every repaint until "q",
// its start-up queries answered with `replies`.
void StartRepaintReporter(Pty& pty, Peer& peer, ChildProcess& child, const char* replies) {
  StartChild(child, OnPty(pty), [] {
    PosixTerminal t;
    t.Write("READY", 5);
    return ReportRepaintsUntilQ(t);
  });
  ASSERT_TRUE(peer.WaitFor("\x1b[c"));
  peer.Type(replies);
  ASSERT_TRUE(peer.WaitFor("READY"));
}

TEST(TerminalJobControl, AfterAStopThatCannotBeCaughtTheTerminalIsTakenAgain) {
  for (bool protocol : {false, true}) {
    SCOPED_TRACE(protocol ? "keyboard protocol" : "plain keys");
    Pty pty;
    const termios before = pty.Now();
    Peer peer(pty.Master());
    ChildProcess child;
    const std::string replies = protocol ? std::string(kProtocolReplies) : std::string(kXtermName) + kDa1;
    ASSERT_NO_FATAL_FAILURE(StartRepaintReporter(pty, peer, child, replies.c_str()));
    const termios raw = pty.Now();
    child.Signal(SIGSTOP);
    ASSERT_TRUE(WaitStopped(child.Pid()));
    // The shell takes over: its own settings, as a shell leaves them.
    ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &before), 0);
    const std::size_t at_stop = peer.seen.size();
    child.Signal(SIGCONT);
    ASSERT_TRUE(peer.WaitFor("REPAINT", at_stop));
    // Our modes again; the meta mode (xterm) is not saved a second time, and
    // the keyboard protocol, never popped, is not pushed again. The row
    // being written goes on from its start, on whatever line the shell left.
    const std::string again = std::string(protocol ? "" : "\x1b[?1036h") + "\rREADYREPAINT";
    EXPECT_EQ(peer.seen.substr(at_stop), again);
    EXPECT_EQ(TermiosDifference(raw, pty.Now()), "");
    peer.Type("q");
    if (protocol) {
      ASSERT_TRUE(peer.WaitFor(kPopAndQuery, at_stop));
      peer.Type(kDa1);
    }
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
    EXPECT_EQ(peer.seen.substr(at_stop), again + (protocol ? kPopAndQuery : kMetaOff) + kEnd);
  }
}

TEST(TerminalJobControl, AStopRequestGivesTheTerminalBackThenTakesItAgain) {
  // The child leads its own session, so the kernel drops the stop itself
  // (nobody could continue it): given back, then taken again at once. A
  // stop that does happen is tested with a shell's job control.
  Pty pty;
  const termios before = pty.Now();
  Peer peer(pty.Master());
  ChildProcess child;
  const std::string replies = std::string(kXtermName) + kProtocolReplies;
  ASSERT_NO_FATAL_FAILURE(StartRepaintReporter(pty, peer, child, replies.c_str()));
  const termios raw = pty.Now();
  const std::size_t at_stop = peer.seen.size();
  child.Signal(SIGTSTP);
  ASSERT_TRUE(peer.WaitFor(kPopAndQuery, at_stop));
  // A key typed before the terminal has answered is kept for after the stop.
  peer.Type("x");
  peer.Type(kDa1);
  ASSERT_TRUE(peer.WaitFor("<x>", at_stop));
  EXPECT_EQ(peer.seen.substr(at_stop),
            std::string(kPopAndQuery) + kMetaOff + kEnd + kMetaOn + kPush + "\rREADYREPAINT<x>");
  EXPECT_EQ(TermiosDifference(raw, pty.Now()), "");
  peer.Type("q");
  ASSERT_TRUE(peer.WaitFor(std::string("<x>") + kPopAndQuery, at_stop));
  peer.Type(kDa1);
  EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Code(0));
  EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
}

// SIGQUIT normally ends a process with a core dump. The child must still end by that signal, with
// the terminal given back, but without the file, whichever of the three ways brings it about.
TEST(TerminalSignals, CtrlBreakNeverLeavesACoreFile) {
  rlimit core{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
  // A hard limit of zero cannot be raised by the child, so the directory would stay empty whatever
  // the program did.
  if (core.rlim_max == 0) GTEST_SKIP() << "core files are not allowed here at all";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nthroots-core-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    Trigger trigger;
  };
  for (const Case& c : {Case{"Ctrl+\\ typed", Trigger::kType}, Case{"SIGQUIT sent", Trigger::kKill},
                        Case{"Break read as a key", Trigger::kInside}}) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Now();
    Peer peer(pty.Master());
    const Trigger trigger = c.trigger;
    const std::string where = dir.string();
    ChildProcess child;
  StartChild(child, OnPty(pty), [trigger, where] {
      rlimit allowed{};
      getrlimit(RLIMIT_CORE, &allowed);
      // Raises the child's soft limit as far as it may go, so that only the program itself can
      // prevent the dump.
      allowed.rlim_cur = allowed.rlim_max;  // as after ulimit -c unlimited
      setrlimit(RLIMIT_CORE, &allowed);
      // Core files with a relative name are written to the working directory, so the child moves
      // into the empty one that is inspected at the end.
      if (chdir(where.c_str()) != 0) return 9;
      PosixTerminal t;
      t.Write("READY", 5);
      // Break is expected to end the process; if it returned, the child would go on to read a key
      // and the wait for its end would fail.
      if (trigger == Trigger::kInside) t.Break();
      return ReadOneKey(t) + 10;
    });
    ASSERT_TRUE(peer.WaitFor("\x1b[c"));
    peer.Type(kDa1);
    ASSERT_TRUE(peer.WaitFor("READY"));
    if (c.trigger == Trigger::kType) peer.Type("\x1c");
    if (c.trigger == Trigger::kKill) child.Signal(SIGQUIT);
    // A shell shows status 131; whether a core was dumped the file tells.
    EXPECT_EQ(WaitChild(child, &peer), ExitStatus::Signal(SIGQUIT));
    EXPECT_EQ(TermiosDifference(before, pty.Now()), "");
    EXPECT_EQ(peer.seen, std::string(kStart) + "READY" + kEnd);
  }
  // Checked after all three cases, since each child worked in the same directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a core file was written";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nthroots
