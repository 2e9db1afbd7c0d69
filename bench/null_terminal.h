#pragma once
// An output that takes every byte at once and only counts them, so that a
// benchmark times the program's own work, not a terminal's or a pipe's.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "console/platform/terminal_io.h"

class NullTerminal : public nthroots::TerminalIo {
 public:
  explicit NullTerminal(nthroots::OutputKind kind = nthroots::OutputKind::kPlain) : kind_(kind) {}
  ReadStatus Read(std::uint8_t*, std::size_t, std::size_t* count, int) override {
    *count = 0;
    return ReadStatus::kEnd;
  }
  bool Write(const char* data, std::size_t length) override {
    benchmark::DoNotOptimize(data);
    bytes += length;
    return true;
  }
  nthroots::WindowSize Size() override { return {80, 25}; }
  bool TakeResized() override { return false; }
  std::uint64_t NowMs() override { return 0; }
  nthroots::OutputKind Output() const override { return kind_; }
  nthroots::InputKind Input() const override { return nthroots::InputKind::kStream; }
  bool Colours() const override { return true; }
  std::uint64_t bytes = 0;

 private:
  nthroots::OutputKind kind_;
};
