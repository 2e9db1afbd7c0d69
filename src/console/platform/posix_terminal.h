#pragma once
// The POSIX terminal: raw mode, restore at every end, reads with a timeout,
// full writes, the window size; its signals and job control are in
// posix_signals.h. The only code that touches termios and file descriptors.
//
// Sequences sent to a terminal at start (when the input is one too): unless
// colours are off the background colour and palette queries OSC 11 and
// OSC 4;255, the keyboard protocol query CSI ?u, the name query CSI >0q and
// the device attributes query CSI c; where the name says xterm, CSI ?1036s
// CSI ?1036h (Alt sends ESC); where the protocol is spoken, its push
// CSI >15u. Auto-wrap is left as it is, the writer wraps rows itself. At
// every end: CSI <u (if pushed), CSI ?1036r (if set), CSI ?7h, CSI 0m,
// CSI ?25h, then the termios settings as found. Before a stop the same, but
// typed-ahead keys are kept for after it; after the continue the row being
// written is written again from its start.
//
// Signals. Every signal whose default action ends the program gives the
// terminal back first, then ends the program as that action would; SIGQUIT
// (Ctrl+\, our Ctrl+Break) never leaves a core file. SIGPIPE and SIGXFSZ
// raised by our own write only make that write fail (EPIPE, EFBIG). SIGTSTP
// gives the terminal back and stops; SIGCONT, after any stop, takes it again
// and asks for a repaint (TakeRepaint). One path at a time changes the
// terminal, so a signal in the middle of the normal exit still finds the
// work done, or does it.

#include <optional>
#include <string>
#include <string_view>

#include "console/platform/terminal_io.h"

namespace nthroots {

class PosixTerminal final : public TerminalIo {
 public:
  /// Takes over standard input and output: raw mode when input is a
  /// terminal, start-up sequences when output is one, signal handlers that
  /// restore the terminal and then end the program as the signal would.
  PosixTerminal();
  /// Gives the terminal back (same as Restore()).
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override;
  bool Write(const char* data, std::size_t length) override;
  WindowSize Size() override;
  bool TakeResized() override;
  bool TakeRepaint() override;
  /// Raises SIGQUIT, as Ctrl+\ does where the terminal sends it as a signal.
  void Break() override;
  std::uint64_t NowMs() override;
  OutputKind Output() const override { return output_; }
  InputKind Input() const override { return input_; }
  bool Colours() const override { return colours_; }
  TerminalTheme Theme() const override { return theme_; }

  /// True when the terminal answered the keyboard protocol query and the
  /// protocol's flags were pushed.
  bool KeyboardProtocol() const { return keyboard_protocol_; }

  /// Idempotent and async-signal-safe: termios as found, auto-wrap on,
  /// colours reset, cursor shown, pushed keyboard modes popped.
  static void Restore();

  /// After Write has failed: the reason when output was lost (closed, EIO
  /// from a file, a full disk), nullptr when the reader has simply gone
  /// (EPIPE, or EIO from a terminal that has hung up).
  const char* WriteFailure() const;

 private:
  void EnterRawMode();
  void DetectKeyboardProtocol();
  /// Keys typed ahead of a stop, read while the terminal was given back.
  void TakeHeldInput();
  // Empties the wake pipe (non-blocking).
  void DrainWake();
  void KeepRow(std::string_view written);

  OutputKind output_ = OutputKind::kPlain;
  InputKind input_ = InputKind::kStream;
  bool colours_ = true;
  bool keyboard_protocol_ = false;
  TerminalTheme theme_;
  int size_fd_ = -1;
  bool output_tty_ = false;  // standard output was a terminal at the start
  int wake_fd_ = -1;  // readable when a notice has come (see Read)
  std::string kept_;  // keys typed while the start-up queries were answered
  int write_error_ = 0;  // errno of the failed write
  std::string row_;  // written since the last line feed
  bool row_too_long_ = false;  // more of it than is kept
  int taken_again_ = 0;  // the terminal's take-backs seen by Write
};

}  // namespace nthroots
