#include "console/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "console/terminal_reply.h"

namespace nthroots {
namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;

// How long the start-up queries may take; a little more when a reply has
// begun to arrive, so no part of it is left to be read as keys.
constexpr std::uint64_t kReplyWaitMs = 100;
constexpr std::uint64_t kCutReplyWaitMs = 200;

constexpr char kStartSequences[] = "\x1b[?7l\x1b[?1036s\x1b[?1036h";
constexpr char kQueries[] = "\x1b[?u\x1b[c";
// Disambiguate, event types, alternate keys, all keys as escape codes.
constexpr char kPushKeyboard[] = "\x1b[>15u";
constexpr char kPopKeyboard[] = "\x1b[<u";
constexpr char kEndSequences[] = "\x1b[?1036r\x1b[?7h\x1b[0m\x1b[?25h";

// What Restore gives back. Plain globals: signal handlers read them.
struct termios g_saved_termios;
volatile sig_atomic_t g_termios_changed = 0;
volatile sig_atomic_t g_sequences_sent = 0;
volatile sig_atomic_t g_keyboard_pushed = 0;
std::atomic<bool> g_restore_due{false};
volatile sig_atomic_t g_resized = 0;

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
struct sigaction g_previous_winch;
struct sigaction g_previous_pipe;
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

void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  PosixTerminal::Restore();
  // The handler was reset to the default action: the signal, blocked while
  // we are in here, ends the program as it would have on its own.
  raise(signal_number);
  errno = saved_errno;
}

void OnResize(int) { g_resized = 1; }

void OnExit() { PosixTerminal::Restore(); }

[[noreturn]] void OnTerminate() { std::abort(); }

void InstallHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnEndingSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction previous;
    if (sigaction(kEndingSignals[i], nullptr, &previous) != 0) continue;
    // A signal ignored by whoever started us (nohup, a background job) stays ignored.
    if (previous.sa_handler == SIG_IGN) continue;
    if (sigaction(kEndingSignals[i], &action, &g_previous[i]) == 0) g_installed[i] = true;
  }

  struct sigaction resize;
  std::memset(&resize, 0, sizeof resize);
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  resize.sa_flags = 0;  // no SA_RESTART: our loops retry
  sigaction(SIGWINCH, &resize, &g_previous_winch);

  // A reader that has gone shows up as EPIPE from write, not as a signal.
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_previous_pipe);

  g_previous_terminate = std::set_terminate(OnTerminate);

  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(OnExit) == 0;
}

void RemoveHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (g_installed[i]) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  sigaction(SIGWINCH, &g_previous_winch, nullptr);
  sigaction(SIGPIPE, &g_previous_pipe, nullptr);
  std::set_terminate(g_previous_terminate);
}

bool IsDumb(const char* term) { return term != nullptr && std::strcmp(term, "dumb") == 0; }

std::uint64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

TerminalReplies SplitTerminalReplies(std::string_view bytes) {
  static constexpr std::string_view kReplyStart = "\x1b[?";
  TerminalReplies result;
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '\x1b') {
      result.keys.push_back(bytes[i++]);
      continue;
    }
    const std::string_view rest = bytes.substr(i);
    if (rest.size() > 1 && rest[1] == ']') {
      const OscReply reply = MatchOscReply(rest);
      if (reply.match == OscReply::Match::kComplete) {
        // As with the protocol reply, only answers ahead of the attributes count.
        const ColourAnswer answer = ReadColourAnswer(reply);
        if (!result.attributes) {
          if (answer.background) result.background = answer.background;
          result.palette256 = result.palette256 || answer.palette256;
        }
        i += reply.length;
        continue;
      }
      if (reply.match == OscReply::Match::kPartial) {
        // The rest is still on its way. Left with the keys: ESC ] and digits
        // alone may be typed, and the key decoder drops a begun answer whole
        // however late its rest arrives.
        result.keys.append(rest);
        result.cut = true;
        break;
      }
      if (reply.started) {  // a broken answer: dropped up to the byte that broke it
        i += reply.length;
        continue;
      }
      result.keys.push_back(bytes[i++]);
      continue;
    }
    if (rest.size() < kReplyStart.size() && kReplyStart.substr(0, rest.size()) == rest) {
      // ESC or ESC [ at the end: a reply may follow, or it was typed.
      result.keys.append(rest);
      result.cut = true;
      break;
    }
    if (rest.substr(0, kReplyStart.size()) != kReplyStart) {
      result.keys.push_back(bytes[i++]);
      continue;
    }
    std::size_t j = i + kReplyStart.size();
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j == bytes.size()) {
      // No key sends CSI ?: this is the start of a reply.
      result.cut = true;
      break;
    }
    if (!IsFinalByte(bytes[j])) {
      result.keys.append(bytes.substr(i, j - i));
      i = j;
      continue;
    }
    if (bytes[j] == 'u') {
      if (!result.attributes) result.protocol = true;
    } else if (bytes[j] == 'c') {
      result.attributes = true;
    } else {
      result.keys.append(bytes.substr(i, j + 1 - i));
    }
    i = j + 1;
  }
  return result;
}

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

  g_termios_changed = 0;
  g_sequences_sent = 0;
  g_keyboard_pushed = 0;
  g_resized = 0;
  // Handlers first: from here on every end gives the terminal back.
  InstallHandlers();
  if (input_ == InputKind::kTerminal) EnterRawMode();
  if (output_ == OutputKind::kTerminal) {
    g_sequences_sent = 1;
    g_restore_due = true;
    WriteFully(kOut, kStartSequences);
    if (input_ == InputKind::kTerminal) DetectKeyboardProtocol();
  }
}

PosixTerminal::~PosixTerminal() {
  Restore();
  RemoveHandlers();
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
  g_termios_changed = 1;
  g_restore_due = true;
  while (tcsetattr(kIn, TCSANOW, &raw) != 0 && errno == EINTR) {
  }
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
    g_keyboard_pushed = 1;
    keyboard_protocol_ = WriteFully(kOut, kPushKeyboard);
  }
}

void PosixTerminal::Restore() {
  if (!g_restore_due.exchange(false)) return;
  if (g_sequences_sent) {
    if (g_keyboard_pushed) {
      WriteFully(kOut, kPopKeyboard);
      DrainUntilTerminalAnswers();
    }
    WriteFully(kOut, kEndSequences);
  }
  // TCSAFLUSH: replies and key reports still on their way do not reach the shell.
  if (g_termios_changed) {
    while (tcsetattr(kIn, TCSAFLUSH, &g_saved_termios) != 0 && errno == EINTR) {
    }
  }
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
    pollfd p{kIn, POLLIN, 0};
    const int ready = poll(&p, 1, wait);
    if (ready < 0) {
      // A signal (a resize) does not end the wait; the time left still counts.
      if (errno == EINTR || errno == EAGAIN) continue;
      return ReadStatus::kEnd;
    }
    if (ready == 0) return ReadStatus::kTimeout;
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
  // A reader that has gone, a closed output or a terminal that has gone are
  // ends, not failures; anything else (a full disk) lost output.
  if (write_error_ == 0 || write_error_ == EPIPE || write_error_ == EBADF || write_error_ == EIO) return nullptr;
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

std::uint64_t PosixTerminal::NowMs() { return MonotonicMs(); }

}  // namespace nthroots
