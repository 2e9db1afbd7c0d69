#pragma once
// What the outputs of bytes (terminal bytes, plain text) share: the bytes
// gathered and written in large pieces, when 64 KiB are pending, on the
// model's clock once about 30 ms have passed since the last write, and on
// Flush.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/platform/terminal_io.h"
#include "console/screen/screen_output.h"

namespace nthroots {

class ByteOutput : public ScreenOutput {
 public:
  void PutDone() override { WriteIfFull(); }
  void ClockCheck() override;

 protected:
  explicit ByteOutput(TerminalIo& io);

  /// Writes what is pending now (also when nothing is: the clock restarts).
  void WritePending();
  /// What is pending, then a large piece straight from the caller's buffer.
  void WriteDirect(const char* data, std::size_t length);
  void WriteIfFull() {
    if (pending_.size() >= kFlushBytes) WritePending();
  }

  static constexpr std::size_t kFlushBytes = 64 * 1024;
  std::string pending_;

 private:
  void Write(const char* data, std::size_t length);

  TerminalIo& io_;
  std::uint64_t last_write_ms_ = 0;
};

}  // namespace nthroots
