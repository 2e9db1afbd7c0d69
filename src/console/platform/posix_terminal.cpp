#include "console/platform/posix_terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/keys/terminal_reply.h"
#include "console/platform/posix_signal_safe_io.h"
#include "console/platform/posix_signals.h"
#include "console/platform/posix_terminal_state.h"

namespace nthroots {

// Shared with the signals file: what is in force, the signal-safe calls, the guards.
using namespace posix;

namespace {

// How long the start-up queries may take; a little more when a reply has
// begun to arrive, so no part of it is left to be read as keys.
constexpr std::uint64_t kReplyWaitMs = 100;
constexpr std::uint64_t kCutReplyWaitMs = 200;

constexpr char kQueries[] = "\x1b[?u\x1b[c";

bool IsDumb(const char* term) { return term != nullptr && std::strcmp(term, "dumb") == 0; }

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
  wake_fd_ = OpenWakePipe();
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
