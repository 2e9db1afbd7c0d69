#include "console/platform/posix_terminal.h"

#include "console/platform/posix_pipe.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// How long a silent terminal is waited for at start-up. Once it has begun
// to answer, each further piece is waited for a good while (a slow link
// delays pieces by hundreds of milliseconds), up to a limit for all of them;
// a reply still unfinished then is dropped whole, never taken as keys.
constexpr std::uint64_t kReplyWaitMs = 100;
constexpr std::uint64_t kReplyPieceWaitMs = 1000;
constexpr std::uint64_t kAllRepliesWaitMs = 3000;

// The keyboard protocol, the terminal's name, and the device attributes,
// which every terminal answers, last.
constexpr char kQueries[] = "\x1b[?u\x1b[>0q\x1b[c";

// The row being written, kept to be written again after a stop; a longer
// one is not.
constexpr std::size_t kMaxKeptRow = 4096;

// Whether the bytes of a row, written again from its first column, draw the
// same again: text and moves within the row, colours; no absolute position.
bool RowRepeats(std::string_view row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] != '\x1b') continue;
    if (i + 1 >= row.size() || row[i + 1] != '[') return false;
    std::size_t j = i + 2;
    while (j < row.size() && ((row[j] >= '0' && row[j] <= '9') || row[j] == ';')) ++j;
    if (j >= row.size() || (row[j] != 'm' && row[j] != 'G')) return false;
    i = j;
  }
  return true;
}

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
  // rxvt tells its colours here, and does not answer the background query.
  if (const char* colorfgbg = std::getenv("COLORFGBG")) theme_.background_entry = BackgroundEntryOfColorFgBg(colorfgbg);
  size_fd_ = out_tty ? kOut : (in_tty ? kIn : -1);
  output_tty_ = out_tty;
  if (!out_tty) WidenOutputPipe(kOut);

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
  std::uint64_t deadline = start + kReplyWaitMs;
  std::string got;
  TerminalReplies replies;
  for (;;) {
    replies = SplitTerminalReplies(got);
    if (replies.attributes) break;  // the last answer: nothing more to wait for
    char buffer[256];
    const ssize_t n = ReadBefore(deadline, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    replies = SplitTerminalReplies(got);
    if (replies.answered || replies.cut) deadline = std::min(NowMs() + kReplyPieceWaitMs, start + kAllRepliesWaitMs);
  }
  // A reply that never ended is dropped whole; the keys typed around it stay.
  replies.keys.resize(replies.keys.size() - replies.cut_keys);
  kept_ += replies.keys;
  theme_.background = replies.background;
  if (replies.palette256 && theme_.depth == ColourDepth::kBasic) theme_.depth = ColourDepth::kIndexed;
  if (replies.xterm) {
    g_meta = 1;
    WriteFully(kOut, kMetaOn);
  }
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
  TakeHeldInput();
  if (!kept_.empty()) {
    // Keys held through a stop come after the notice that came with them,
    // wherever this thread was when the stop ended: the program repaints
    // before it takes them.
    if (wake_fd_ >= 0 && (g_repaint || g_resized)) {
      pollfd wake = {wake_fd_, POLLIN, 0};
      if (poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0) {
        DrainWake();
        return ReadStatus::kNotice;
      }
    }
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
      DrainWake();
      if (g_repaint || g_resized) return ReadStatus::kNotice;
    }
    if (g_held_count > 0) return Read(buffer, capacity, count, timeout_ms);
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

void PosixTerminal::DrainWake() {
  char drained[64];
  while (read(wake_fd_, drained, sizeof drained) > 0) {
  }
}

void PosixTerminal::TakeHeldInput() {
  if (g_held_count == 0) return;
  // The stop's handler runs on this thread (the others hold every signal back).
  SignalsHeld held;
  kept_.append(g_held_input, static_cast<std::size_t>(g_held_count));
  g_held_count = 0;
}

bool PosixTerminal::Write(const char* data, std::size_t length) {
  const bool terminal = output_ == OutputKind::kTerminal;
  while (length > 0) {
    if (terminal && taken_again_ != g_taken_again) {
      // Taken back after a stop, with the shell's lines in between: the row
      // being written goes on from its start on the line the cursor is on,
      // so that the scroll-back holds it whole.
      taken_again_ = g_taken_again;
      if (!row_.empty() && !row_too_long_ && RowRepeats(row_)) {
        const std::string again = "\r" + row_;
        if (!WriteFully(kOut, again.data(), again.size())) break;
      }
    }
    const ssize_t n = write(kOut, data, length);
    if (n > 0) {
      if (terminal) KeepRow(std::string_view(data, static_cast<std::size_t>(n)));
      data += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{kOut, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    } else {
      break;
    }
  }
  if (length == 0) return true;
  write_error_ = errno;
  return false;
}

void PosixTerminal::KeepRow(std::string_view written) {
  const std::size_t line_feed = written.rfind('\n');
  if (line_feed != std::string_view::npos) {
    row_.clear();
    written.remove_prefix(line_feed + 1);
  }
  if (row_.size() + written.size() > kMaxKeptRow) {
    // Too long to write again: nothing is, until the next row.
    row_.clear();
    row_too_long_ = true;
    return;
  }
  if (line_feed != std::string_view::npos) row_too_long_ = false;
  if (!row_too_long_) row_.append(written);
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
