#include "console/platform/posix_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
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

#include "console/platform/posix_signal_safe_io.h"
#include "console/platform/posix_terminal.h"
#include "console/platform/posix_terminal_state.h"

namespace nthroots::posix {
namespace {

// The wake pipe. Plain globals: the handler of the continue writes to it.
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
// would end the program without a handler). SIGABRT needs no place here:
// abort() raises it whatever the thread holds back.
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int kSignalSlots = NSIG;
struct sigaction g_previous[kSignalSlots];
bool g_installed[kSignalSlots] = {};
struct sigaction g_stop_action;
std::terminate_handler g_previous_terminate = nullptr;

// After the keyboard protocol is popped, the release of the key that ended
// the program may still be on its way, sent before the terminal read the pop.
// A device-attributes query is answered after both: read and drop everything
// up to its answer (at most kDrainWaitMs), so no report reaches the shell.
constexpr int kDrainWaitMs = 100;
constexpr char kAttributesQuery[] = "\x1b[c";

// Typed-ahead bytes kept for after a stop; what does not fit is lost.
void Hold(char byte) {
  const sig_atomic_t count = g_held_count;
  if (count >= kHeldInputSize) return;
  g_held_input[count] = byte;
  g_held_count = count + 1;
}

// At a stop (hold true) the keys read on the way are kept, for after the
// continue: only the answer itself is dropped.
void DrainUntilTerminalAnswers(bool hold) {
  if (!WriteFully(kOut, kAttributesQuery)) return;
  const std::uint64_t deadline = MonotonicMs() + kDrainWaitMs;
  // State of the answer ESC [ ? ... c: 0 outside, 1 after ESC, 2 after ESC [,
  // 3 inside its parameters.
  int state = 0;
  sig_atomic_t answer_start = g_held_count;
  char buffer[256];
  for (ssize_t n; (n = ReadBefore(deadline, buffer, sizeof buffer)) > 0;) {
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\x1b') answer_start = g_held_count;
      if (hold) Hold(c);
      if (c == '\x1b') {
        state = 1;
      } else if (state == 1) {
        state = c == '[' ? 2 : 0;
      } else if (state == 2) {
        state = c == '?' ? 3 : 0;
      } else if (state == 3) {
        if (c == 'c') {
          if (hold) {
            // Whatever came behind the answer in the same read is kept too.
            g_held_count = answer_start;
            for (ssize_t j = i + 1; j < n; ++j) Hold(buffer[j]);
          }
          return;
        }
        if (!((c >= '0' && c <= '9') || c == ';')) state = 0;
      }
    }
  }
}

// Whatever has been typed and not read yet: ours, not the shell's.
void HoldTypedAhead() {
  char buffer[256];
  for (;;) {
    pollfd p{kIn, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) return;
    const ssize_t n = read(kIn, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) Hold(buffer[i]);
    if (g_held_count >= kHeldInputSize) return;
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

// The thread that changes the terminal now, 0 for none. A handler that
// finds another thread at work waits for it (at most kChangeWaitMs: a
// terminal that takes no more output must not hold the end up for ever);
// one that interrupted its own thread's work (a fault in the middle of it)
// goes on at once, and the steps below are safe to repeat.
std::atomic<long> g_changer{0};
constexpr int kChangeWaitMs = 2000;

// Whether another process group has the terminal: we run in the background.
bool InBackground() {
  const int fd = g_input_terminal ? kIn : kOut;
  const pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// Gives the terminal back: each step's flag is cleared only once the step is
// done, so a path that interrupts this one does what is left. The pop alone
// is claimed first: popped twice, it would take the shell's own flags. For a
// stop, keys typed ahead are kept for after the continue and our output is
// drained, not flushed; at the end replies and key reports still on their
// way are flushed, so that they do not reach the shell.
void GiveBack(bool for_stop) {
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
    DrainUntilTerminalAnswers(for_stop && g_input_terminal);
  }
  if (g_sequences) {
    if (g_meta) WriteFully(kOut, kMetaOff);
    WriteFully(kOut, kEndSequences);
    g_sequences = 0;
  }
  if (g_raw) {
    if (for_stop) HoldTypedAhead();
    SetTermios(g_saved_termios, for_stop ? TCSADRAIN : TCSAFLUSH);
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
      if (g_meta) WriteFully(kOut, kMetaOn);
      if (g_protocol) {
        g_pushed = 1;
        WriteFully(kOut, kPushKeyboard);
      }
    }
    g_given_back = 0;
  } else {
    // A stop that could not be caught: the shell may have set its own modes.
    if (g_raw) SetTermios(g_raw_termios, TCSANOW);
    if (g_sequences && g_meta) WriteFully(kOut, kMetaRefresh);
  }
  g_taken_again = g_taken_again + 1;
  g_repaint = 1;
  Wake();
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

// The thread that installed the handlers: the program's own, which writes
// the output and changes the terminal.
std::atomic<long> g_main_thread{0};

// Sent by another process, a fault signal is as asynchronous as any other,
// and the main thread's to act on: taken by another thread (a worker, which
// holds every other signal back), it is passed on there, and that thread
// goes on. A worker cannot hold the fault signals back instead: a real fault
// with its signal held back ends the process at once, without a handler,
// so without the restore. A real fault (raised by the kernel, or by the
// thread's own abort or raise) is handled on the thread it happened on.
bool PassedToMainThread(int signal_number, const siginfo_t* info) {
#if defined(__linux__)
  const long main_thread = g_main_thread.load();
  if (info == nullptr || main_thread == 0 || info->si_code > 0 || info->si_pid == getpid()) return false;
  if (ThreadId() == main_thread) return false;
  return syscall(SYS_tgkill, static_cast<long>(getpid()), main_thread, signal_number) == 0;
#else
  (void)signal_number;
  (void)info;
  return false;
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
  if (PassedToMainThread(signal_number, info)) {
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
      GiveBack(true);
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

// The reader is woken too: a window waiting for a key is drawn anew at once.
void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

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

// Above the standard descriptors: one of them may be closed, and a pipe
// that took its number would stand in for the input or the output.
int AboveStandardFds(int fd) {
  constexpr int kFirstFree = 3;
  if (fd >= kFirstFree) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
  close(fd);
  return moved;
}

}  // namespace

sigset_t AsyncSignals() {
  sigset_t signals;
  sigfillset(&signals);
  for (int fault : kFaultSignals) sigdelset(&signals, fault);
  return signals;
}

ChangeGuard::ChangeGuard() {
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

ChangeGuard::~ChangeGuard() {
  if (owner_) g_changer.store(0);
}

SignalsHeld::SignalsHeld() {
  sigset_t held = AsyncSignals();
  sigdelset(&held, SIGTTOU);
  sigdelset(&held, SIGTTIN);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

// A job-control script may start us with SIGTTOU ignored, and the kernel
// drops it in an orphaned process group: then a plain stop does the same.
// Continued in the background still (bg), we go on, as the user asked.
void StopWhileInBackground() {
  if (!InBackground()) return;
  struct sigaction tty_output;
  if (sigaction(SIGTTOU, nullptr, &tty_output) == 0 && tty_output.sa_handler == SIG_DFL) raise(SIGTTOU);
  if (InBackground()) raise(SIGSTOP);
}

void FinalRestore() {
  ChangeGuard guard;
  GiveBack(false);
  g_owned = 0;
  g_given_back = 0;
}

void InstallHandlers() {
  g_main_thread.store(ThreadId());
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

int OpenWakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  const int read_end = AboveStandardFds(fds[0]);
  const int write_end = AboveStandardFds(fds[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
    return -1;
  }
  // F_DUPFD_CLOEXEC does not carry O_NONBLOCK over: set it on the new ones.
  fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) | O_NONBLOCK);
  fcntl(write_end, F_SETFL, fcntl(write_end, F_GETFL) | O_NONBLOCK);
  g_wake_read = read_end;
  g_wake_write = write_end;
  return read_end;
}

void CloseWakePipe() {
  const int read_end = g_wake_read;
  const int write_end = g_wake_write;
  g_wake_write = -1;
  g_wake_read = -1;
  if (write_end >= 0) close(write_end);
  if (read_end >= 0) close(read_end);
}

}  // namespace nthroots::posix
