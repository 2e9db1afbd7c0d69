#pragma once
// Standard output as plain text, for the one-shot command: no terminal is
// taken over, nothing is read, no escape sequence is sent. Standard C++
// streams on every platform, with write(2) straight to the file on POSIX.

#include <string>

#include "console/platform/terminal_io.h"

namespace nthroots {

class StandardOutput final : public TerminalIo {
 public:
  /// Output that has gone shows up as a failed write, not as a signal; the
  /// same signals sent by another process end the program.
  StandardOutput();

  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override;
  bool Write(const char* data, std::size_t length) override;
  WindowSize Size() override { return {}; }
  bool TakeResized() override { return false; }
  std::uint64_t NowMs() override;
  OutputKind Output() const override { return OutputKind::kPlain; }
  InputKind Input() const override { return InputKind::kStream; }
  bool Colours() const override { return false; }

  /// After a failed write: the error number (0 before any failure).
  int WriteError() const { return write_error_; }

 private:
  int write_error_ = 0;
};

}  // namespace nthroots
