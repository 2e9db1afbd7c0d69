#include "console/platform/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "console/platform/terminal_reply.h"

namespace nthroots {
namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;

// How long the start-up queries may take; a little more when a reply has
// begun to arrive, so no part of it is left to be read as keys.
constexpr std::uint64_t kReplyWaitMs = 100;
constexpr std::uint64_t kCutReplyWaitMs = 200;

constexpr char kStartSequences[] = "\x1b[?1036s\x1b[?1036h";
// After a stop we could not see (SIGSTOP) our mode is set again, without
// saving the meta mode a second time: its saved value is still the shell's.
constexpr char kRefreshSequences[] = "\x1b[?1036h";
constexpr char kQueries[] = "\x1b[?u\x1b[c";
// Disambiguate, event types, alternate keys, all keys as escape codes.
constexpr char kPushKeyboard[] = "\x1b[>15u";
constexpr char kPopKeyboard[] = "\x1b[<u";
constexpr char kEndSequences[] = "\x1b[?1036r\x1b[?7h\x1b[0m\x1b[?25h";

// What is in force on the terminal, so every path gives back exactly that.
// Plain globals: signal handlers read and write them.
struct termios g_saved_termios;
struct termios g_raw_termios;
volatile sig_atomic_t g_input_terminal = 0;   // raw mode is ours to set
volatile sig_atomic_t g_output_terminal = 0;  // sequences are ours to send
volatile sig_atomic_t g_raw = 0;              // our termios settings in force
volatile sig_atomic_t g_sequences = 0;        // the start sequences in force
volatile sig_atomic_t g_protocol = 0;         // the terminal speaks the keyboard protocol
volatile sig_atomic_t g_pushed = 0;           // its flags pushed
volatile sig_atomic_t g_owned = 0;            // taken at start, until the final restore
volatile sig_atomic_t g_given_back = 0;       // given back for a stop, to be taken again
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_repaint = 0;
int g_wake_read = -1;  // a byte arrives here with every repaint notice
int g_wake_write = -1;

// Every signal whose default action ends the process. SIGPIPE and SIGXFSZ
// are among them: sent by another process they end the program too.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// Signals raised by a fault of this thread: never held back (the kernel
// would end the program without a handler).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kSignalSlots = NSIG;
struct sigaction g_previous[kSignalSlots];
bool g_installed[kSignalSlots] = {};
struct sigaction g_stop_action;
std::terminate_handler g_previous_terminate = nullptr;

// write(2) until done; async-signal-safe. Gives up on any error but EINTR.
bool WriteFully(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Output in non-blocking mode: wait until it takes more.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

template <std::size_t N>
bool WriteFully(int fd, const char (&text)[N]) {
  return WriteFully(fd, text, N - 1);
}

std::uint64_t MonotonicMs();

// Reads what the terminal sends before the deadline (a monotonic time in ms):
// the number of bytes read, or 0 when the time is up or the input has ended.
// Only poll, read and clock_gettime: safe inside a signal handler.
ssize_t ReadBefore(std::uint64_t deadline, char* buffer, std::size_t size) {
  for (;;) {
    const std::uint64_t now = MonotonicMs();
    if (now >= deadline) return 0;
    pollfd p{kIn, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(deadline - now));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return 0;
    const ssize_t n = read(kIn, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n < 0 ? 0 : n;
  }
}

// After the keyboard protocol is popped, the release of the key that ended
// the program may still be on its way, sent before the terminal read the pop.
// A device-attributes query is answered after both: read and drop everything
// up to its answer (at most kDrainWaitMs), so no report reaches the shell.
constexpr int kDrainWaitMs = 100;
constexpr char kAttributesQuery[] = "\x1b[c";

void DrainUntilTerminalAnswers() {
  if (!WriteFully(kOut, kAttributesQuery)) return;
  const std::uint64_t deadline = MonotonicMs() + kDrainWaitMs;
  // State of the answer ESC [ ? ... c: 0 outside, 1 after ESC, 2 after ESC [,
  // 3 inside its parameters.
  int state = 0;
  char buffer[256];
  for (ssize_t n; (n = ReadBefore(deadline, buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\x1b') {
        state = 1;
      } else if (state == 1) {
        state = c == '[' ? 2 : 0;
      } else if (state == 2) {
        state = c == '?' ? 3 : 0;
      } else if (state == 3) {
        if (c == 'c') return;
        if (!((c >= '0' && c <= '9') || c == ';')) state = 0;
      }
    }
  }
}

void SetTermios(const termios& settings, int when) {
  while (tcsetattr(kIn, when, &settings) != 0 && errno == EINTR) {
  }
}

void SleepOneMs() {
  timespec one_ms{0, 1000000};
  while (nanosleep(&one_ms, &one_ms) != 0 && errno == EINTR) {
  }
}

long ThreadId() {
#if defined(__linux__)
  return static_cast<long>(syscall(SYS_gettid));
#else
  return static_cast<long>(getpid());  // threads look alike: a busy owner counts as ourselves
#endif
}

// One path at a time changes the terminal: the normal start and exit, or a
// handler on any thread. A handler that finds another thread at work waits
// for it (at most kChangeWaitMs: a terminal that takes no more output must
// not hold the end up for ever); one that interrupted its own thread's work
// (a fault in the middle of it) goes on at once, and the steps below are
// safe to repeat.
std::atomic<long> g_changer{0};
constexpr int kChangeWaitMs = 2000;

class ChangeGuard {
 public:
  ChangeGuard() {
    const long me = ThreadId();
    for (int waited = 0;; ++waited) {
      long expected = 0;
      if (g_changer.compare_exchange_strong(expected, me)) {
        owner_ = true;
        return;
      }
      if (expected == me || waited >= kChangeWaitMs) return;
      SleepOneMs();
    }
  }
  ~ChangeGuard() {
    if (owner_) g_changer.store(0);
  }
  ChangeGuard(const ChangeGuard&) = delete;
  ChangeGuard& operator=(const ChangeGuard&) = delete;

 private:
  bool owner_ = false;
};

// The normal path holds the asynchronous signals back while it changes the
// terminal, so no handler of this thread finds the work half done; they come
// in once it is complete. Not the stops of a background process (SIGTTOU,
// SIGTTIN: the kernel must be able to stop us rather than let us change a
// terminal that is not ours), nor the fault signals.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigfillset(&held);
    sigdelset(&held, SIGTTOU);
    sigdelset(&held, SIGTTIN);
    for (int fault : kFaultSignals) sigdelset(&held, fault);
    pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Whether another process group has the terminal: we run in the background.
bool InBackground() {
  const int fd = g_input_terminal ? kIn : kOut;
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// Waits, stopped, while another process group has the terminal, as the
// kernel stops a background job that touches it (SIGTTOU). A job-control
// script may start us with SIGTTOU ignored, and the kernel drops it in an
// orphaned process group: then a plain stop does the same. Continued in
// the background still (bg), we go on, as the user asked.
void StopWhileInBackground() {
  if (!InBackground()) return;
  struct sigaction tty_output;
  if (sigaction(SIGTTOU, nullptr, &tty_output) == 0 && tty_output.sa_handler == SIG_DFL) raise(SIGTTOU);
  if (InBackground()) raise(SIGSTOP);
}

// Gives the terminal back: each step's flag is cleared only once the step is
// done, so a path that interrupts this one does what is left. The pop alone
// is claimed first: popped twice, it would take the shell's own flags.
void GiveBack() {
  // In the background the terminal is the shell's: we gave it back before
  // we got there (a stop), or never had it (a background start). Touching it
  // now would only stop us again.
  if (InBackground()) {
    g_pushed = 0;
    g_sequences = 0;
    g_raw = 0;
    return;
  }
  if (g_pushed) {
    g_pushed = 0;
    WriteFully(kOut, kPopKeyboard);
    DrainUntilTerminalAnswers();
  }
  if (g_sequences) {
    WriteFully(kOut, kEndSequences);
    g_sequences = 0;
  }
  // TCSAFLUSH: replies and key reports still on their way do not reach the shell.
  if (g_raw) {
    SetTermios(g_saved_termios, TCSAFLUSH);
    g_raw = 0;
  }
}

void Wake() {
  if (g_wake_write < 0) return;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = write(g_wake_write, &byte, 1);
}

// After a stop (or a SIGCONT out of the blue): the terminal is ours again.
void TakeAgain() {
  ChangeGuard guard;
  if (!g_owned) return;
  // Continued in the background (bg): wait, stopped, until we are in front.
  StopWhileInBackground();
  if (g_given_back) {
    if (g_input_terminal) {
      g_raw = 1;
      SetTermios(g_raw_termios, TCSANOW);
    }
    if (g_output_terminal) {
      g_sequences = 1;
      WriteFully(kOut, kStartSequences);
      if (g_protocol) {
        g_pushed = 1;
        WriteFully(kOut, kPushKeyboard);
      }
    }
    g_given_back = 0;
  } else {
    // A stop that could not be caught: the shell may have set its own modes.
    if (g_raw) SetTermios(g_raw_termios, TCSANOW);
    if (g_sequences) WriteFully(kOut, kRefreshSequences);
  }
  g_repaint = 1;
  Wake();
}

// The last change: the terminal as found, and nothing more to restore.
void FinalRestore() {
  ChangeGuard guard;
  GiveBack();
  g_owned = 0;
  g_given_back = 0;
}

void SetDefaultAction(int signal_number) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Ctrl+Break ends the program, never with a core file in the working directory.
void NoCoreFile() {
  rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
#if defined(__linux__)
  // A core_pattern that pipes to a collector ignores the limit.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

void OnEndingSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  // Raised by our own write (a reader gone, a file too large): that write
  // fails with EPIPE or EFBIG and the program reports it as it should.
  if ((signal_number == SIGPIPE || signal_number == SIGXFSZ) && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == getpid()) {
    errno = saved_errno;
    return;
  }
  FinalRestore();
  if (signal_number == SIGQUIT) NoCoreFile();
  // Held back while we are in here (the handler's mask), the signal ends the
  // program by its default action as soon as the handler returns.
  SetDefaultAction(signal_number);
  raise(signal_number);
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  {
    ChangeGuard guard;
    if (g_owned && !g_given_back) {
      GiveBack();
      g_given_back = 1;
    }
  }
  // Stop as the default action does. In an orphaned process group (we lead
  // our own session: nobody could continue us) the kernel drops the stop
  // and we simply go on.
  SetDefaultAction(SIGTSTP);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);  // stopped in here
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  sigaction(SIGTSTP, &g_stop_action, nullptr);
  TakeAgain();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  TakeAgain();
  errno = saved_errno;
}

void OnResize(int) { g_resized = 1; }

void OnExit() { PosixTerminal::Restore(); }

[[noreturn]] void OnTerminate() { std::abort(); }

// Installs a handler unless whoever started us ignores the signal (nohup, a
// background job): an ignored signal stays ignored.
void Install(int signal_number, const struct sigaction& action) {
  if (signal_number <= 0 || signal_number >= kSignalSlots || g_installed[signal_number]) return;
  struct sigaction previous;
  if (sigaction(signal_number, nullptr, &previous) != 0) return;
  if (previous.sa_handler == SIG_IGN) return;
  if (sigaction(signal_number, &action, &g_previous[signal_number]) == 0) g_installed[signal_number] = true;
}

void InstallHandlers() {
  // Inside a handler every other signal waits, but for the stops of a
  // background process: the kernel stops us there rather than let a handler
  // change a terminal that is not ours.
  sigset_t mask;
  sigfillset(&mask);
  sigdelset(&mask, SIGTTOU);
  sigdelset(&mask, SIGTTIN);

  struct sigaction ending;
  std::memset(&ending, 0, sizeof ending);
  ending.sa_sigaction = OnEndingSignal;
  ending.sa_mask = mask;
  ending.sa_flags = SA_SIGINFO;
  for (int signal_number : kEndingSignals) Install(signal_number, ending);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) Install(signal_number, ending);
#endif

  // No SA_RESTART: our loops retry, and a wait hears of the notice.
  std::memset(&g_stop_action, 0, sizeof g_stop_action);
  g_stop_action.sa_handler = OnStop;
  g_stop_action.sa_mask = mask;
  Install(SIGTSTP, g_stop_action);

  struct sigaction resume;
  std::memset(&resume, 0, sizeof resume);
  resume.sa_handler = OnContinue;
  resume.sa_mask = mask;
  Install(SIGCONT, resume);

  struct sigaction resize;
  std::memset(&resize, 0, sizeof resize);
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  Install(SIGWINCH, resize);

  g_previous_terminate = std::set_terminate(OnTerminate);

  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(OnExit) == 0;
}

void RemoveHandlers() {
  for (int signal_number = 1; signal_number < kSignalSlots; ++signal_number) {
    if (g_installed[signal_number]) sigaction(signal_number, &g_previous[signal_number], nullptr);
    g_installed[signal_number] = false;
  }
  std::set_terminate(g_previous_terminate);
}

// Above the standard descriptors: one of them may be closed, and a pipe
// that took its number would stand in for the input or the output.
int AboveStandardFds(int fd) {
  constexpr int kFirstFree = 3;
  if (fd >= kFirstFree) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
  close(fd);
  return moved;
}

void OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  const int read_end = AboveStandardFds(fds[0]);
  const int write_end = AboveStandardFds(fds[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
    return;
  }
  // F_DUPFD_CLOEXEC does not carry O_NONBLOCK over: set it on the new ones.
  fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) | O_NONBLOCK);
  fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);
  g_wake_read = read_end;
  g_wake_write = write_end;
}

void CloseWakePipe() {
  const int read_end = g_wake_read;
  const int write_end = g_wake_write;
  g_wake_write = -1;
  g_wake_read = -1;
  if (write_end >= 0) close(write_end);
  if (read_end >= 0) close(read_end);
}

bool IsDumb(const char* term) { return term != nullptr && std::strcmp(term, "dumb") == 0; }

std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}


}  // namespace

PosixTerminal::PosixTerminal() {
  const bool in_tty = isatty(kIn) == 1;
  const bool out_tty = isatty(kOut) == 1;
  output_ = out_tty && !IsDumb(std::getenv("TERM")) ? OutputKind::kTerminal : OutputKind::kPlain;
  input_ = in_tty ? InputKind::kTerminal : InputKind::kStream;
  const char* no_colour = std::getenv("NO_COLOR");
  colours_ = no_colour == nullptr || no_colour[0] == '\0';
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  const char* tmux = std::getenv("TMUX");
  theme_.depth = ColourDepthOf(term ? term : "", colorterm ? colorterm : "", tmux != nullptr && tmux[0] != '\0', false);
  size_fd_ = out_tty ? kOut : (in_tty ? kIn : -1);
  output_tty_ = out_tty;

  g_input_terminal = input_ == InputKind::kTerminal ? 1 : 0;
  g_output_terminal = output_ == OutputKind::kTerminal ? 1 : 0;
  g_raw = 0;
  g_sequences = 0;
  g_protocol = 0;
  g_pushed = 0;
  g_given_back = 0;
  g_resized = 0;
  g_repaint = 0;
  OpenWakePipe();
  wake_fd_ = g_wake_read;
  // Handlers first: from here on every end gives the terminal back.
  InstallHandlers();
  if (input_ == InputKind::kTerminal || output_ == OutputKind::kTerminal) {
    g_owned = 1;
    // Started in the background (nthroots &): the modes wait until we are in
    // front. No signal is held back meanwhile: a stopped start must still end
    // on SIGTERM (kill %1), and raw mode alone is safe to give back at any
    // point.
    StopWhileInBackground();
  }
  if (input_ == InputKind::kTerminal) EnterRawMode();
  if (output_ == OutputKind::kTerminal) {
    // The meta mode is saved here: a stop in the middle would save our value.
    SignalsHeld held;
    ChangeGuard guard;
    g_sequences = 1;
    WriteFully(kOut, kStartSequences);
    if (input_ == InputKind::kTerminal) DetectKeyboardProtocol();
  }
}

PosixTerminal::~PosixTerminal() {
  Restore();
  RemoveHandlers();
  CloseWakePipe();
  wake_fd_ = -1;
}

void PosixTerminal::EnterRawMode() {
  if (tcgetattr(kIn, &g_saved_termios) != 0) return;
  termios raw = g_saved_termios;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT | PARMRK);
  // ISIG stays for Ctrl+\ (it ends the program); Ctrl+C and Ctrl+Z become keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  // The writer places every byte itself on a terminal; plain text keeps the
  // terminal's own line ends ("\n" as CR LF on TERM=dumb).
  if (output_ == OutputKind::kTerminal) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  g_raw_termios = raw;
  g_raw = 1;
  SetTermios(raw, TCSANOW);
  // Keys typed before raw mode went through the terminal's line
  // translation: their Enter arrives as a line feed. Take them now and give
  // them back as typed.
  int queued = 0;
  if ((g_saved_termios.c_iflag & ICRNL) != 0 && ioctl(kIn, FIONREAD, &queued) == 0 && queued > 0) {
    std::string early(static_cast<std::size_t>(queued), '\0');
    std::size_t got = 0;
    while (got < early.size()) {
      const ssize_t n = read(kIn, early.data() + got, early.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    early.resize(got);
    for (char& c : early) {
      if (c == '\n') c = '\r';
    }
    kept_ += early;
  }
}

void PosixTerminal::DetectKeyboardProtocol() {
  // One write, one round trip: the colour answers come before the attributes.
  std::string queries;
  if (colours_) queries += kColourQueries;
  queries += kQueries;
  if (!WriteFully(kOut, queries.data(), queries.size())) return;
  const std::uint64_t start = NowMs();
  std::string got;
  TerminalReplies replies;
  for (;;) {
    replies = SplitTerminalReplies(got);
    if (replies.attributes) break;  // the last answer: nothing more to wait for
    char buffer[256];
    const ssize_t n = ReadBefore(start + (replies.cut ? kCutReplyWaitMs : kReplyWaitMs), buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  kept_ += replies.keys;
  theme_.background = replies.background;
  if (replies.palette256 && theme_.depth == ColourDepth::kBasic) theme_.depth = ColourDepth::kIndexed;
  if (replies.protocol) {
    g_protocol = 1;
    g_pushed = 1;
    keyboard_protocol_ = WriteFully(kOut, kPushKeyboard);
  }
}

void PosixTerminal::Restore() {
  // A signal that comes meanwhile waits until the terminal is given back,
  // then ends the program: nothing is left undone either way.
  SignalsHeld held;
  FinalRestore();
}

TerminalIo::ReadStatus PosixTerminal::Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count,
                                           int timeout_ms) {
  *count = 0;
  if (capacity == 0) return ReadStatus::kTimeout;
  if (!kept_.empty()) {
    const std::size_t n = kept_.size() < capacity ? kept_.size() : capacity;
    std::memcpy(buffer, kept_.data(), n);
    kept_.erase(0, n);
    *count = n;
    return ReadStatus::kData;
  }
  const std::uint64_t deadline = timeout_ms >= 0 ? NowMs() + static_cast<std::uint64_t>(timeout_ms) : 0;
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      const std::uint64_t now = NowMs();
      wait = now >= deadline ? 0 : static_cast<int>(deadline - now);
    }
    pollfd p[2] = {{kIn, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int ready = poll(p, wake_fd_ >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      // A signal (a resize) does not end the wait; the time left still counts.
      if (errno == EINTR || errno == EAGAIN) continue;
      return ReadStatus::kEnd;
    }
    if (ready == 0) return ReadStatus::kTimeout;
    if (wake_fd_ >= 0 && (p[1].revents & POLLIN) != 0) {
      char drained[64];
      while (read(wake_fd_, drained, sizeof drained) > 0) {
      }
      if (g_repaint) return ReadStatus::kNotice;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    const ssize_t n = read(kIn, buffer, capacity);
    if (n > 0) {
      *count = static_cast<std::size_t>(n);
      return ReadStatus::kData;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadStatus::kEnd;  // end of the input, or it cannot be read (EIO: the terminal has gone)
  }
}

bool PosixTerminal::Write(const char* data, std::size_t length) {
  if (WriteFully(kOut, data, length)) return true;
  write_error_ = errno;
  return false;
}

const char* PosixTerminal::WriteFailure() const {
  // A reader that has gone (a pipe's, or a terminal that has hung up) is
  // an end, not a failure; anything else (a closed output, EIO from a file,
  // a full disk, the file-size limit) lost output.
  if (write_error_ == 0 || write_error_ == EPIPE || (write_error_ == EIO && output_tty_)) return nullptr;
  return std::strerror(write_error_);
}

WindowSize PosixTerminal::Size() {
  WindowSize size;  // 80 x 24 when the terminal does not say
  winsize ws{};
  if (size_fd_ >= 0 && ioctl(size_fd_, TIOCGWINSZ, &ws) == 0) {
    if (ws.ws_col > 0) size.columns = ws.ws_col;
    if (ws.ws_row > 0) size.rows = ws.ws_row;
  }
  return size;
}

bool PosixTerminal::TakeResized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool PosixTerminal::TakeRepaint() {
  if (g_repaint == 0) return false;
  g_repaint = 0;
  return true;
}

void PosixTerminal::Break() { raise(SIGQUIT); }

std::uint64_t PosixTerminal::NowMs() { return MonotonicMs(); }

}  // namespace nthroots
