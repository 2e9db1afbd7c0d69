#pragma once
// A scripted terminal for tests: input comes from queued chunks, output is
// collected, the window size and the clock are set by the test.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "console/platform/terminal_io.h"

namespace nthroots::testing {

class FakeTerminal : public TerminalIo {
 public:
  explicit FakeTerminal(OutputKind output_kind = OutputKind::kTerminal, InputKind input_kind = InputKind::kTerminal)
      : output_(output_kind), input_(input_kind) {}

  /// Queues bytes that arrive together in one read.
  void Type(std::string bytes) { chunks_.push_back(std::move(bytes)); }
  /// Queues a pause: the next read times out once (an Esc on its own).
  void Pause() { chunks_.push_back(std::string()); }

  ReadStatus Read(std::uint8_t* buffer, std::size_t capacity, std::size_t* count, int timeout_ms) override {
    *count = 0;
    ++reads;
    if (chunks_.empty()) return ReadStatus::kEnd;
    std::string& chunk = chunks_.front();
    if (chunk.empty()) {
      chunks_.pop_front();
      // A pause only ends a wait that has a limit; a wait without one sees the next chunk.
      if (timeout_ms >= 0) return ReadStatus::kTimeout;
      return Read(buffer, capacity, count, timeout_ms);
    }
    std::size_t n = chunk.size() < capacity ? chunk.size() : capacity;
    std::memcpy(buffer, chunk.data(), n);
    chunk.erase(0, n);
    if (chunk.empty()) chunks_.pop_front();
    *count = n;
    return ReadStatus::kData;
  }

  bool Write(const char* data, std::size_t length) override {
    // Past the limit the output is gone, as when a pipe's reader has left.
    if (output_gone || output.size() + length > output_limit) {
      output_gone = true;
      return false;
    }
    output.append(data, length);
    ++writes;
    return true;
  }

  WindowSize Size() override { return size; }
  bool TakeResized() override {
    bool was = resized;
    resized = false;
    return was;
  }
  std::uint64_t NowMs() override { return now_ms; }
  OutputKind Output() const override { return output_; }
  InputKind Input() const override { return input_; }
  bool Colours() const override { return colours; }

  std::string output;
  int writes = 0;
  int reads = 0;
  WindowSize size{80, 25};
  bool resized = false;
  std::uint64_t now_ms = 0;
  bool colours = true;
  bool output_gone = false;
  std::size_t output_limit = SIZE_MAX;

 private:
  OutputKind output_;
  InputKind input_;
  std::deque<std::string> chunks_;
};

}  // namespace nthroots::testing
