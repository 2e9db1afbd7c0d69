#pragma once
// The POSIX terminal: raw mode, restore at every end, reads with a timeout,
// full writes, the window size. The only code that touches termios and file
// descriptors.

#include "console/terminal_io.h"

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
  std::uint64_t NowMs() override;
  OutputKind Output() const override { return output_; }
  InputKind Input() const override { return input_; }
  bool Colours() const override { return colours_; }

  /// Idempotent and async-signal-safe: termios as found, auto-wrap on,
  /// colours reset, cursor shown, pushed keyboard modes popped.
  static void Restore();

 private:
  OutputKind output_ = OutputKind::kPlain;
  InputKind input_ = InputKind::kStream;
  bool colours_ = true;
};

}  // namespace nthroots
