/*
 * Gathers output bytes and passes them to the terminal in large pieces; a failed write drops what
 * is pending and calls Fail, and WritePending throws OutputGone once Gone() holds.
 */
#include "console/screen/byte_output.h"

namespace nthroots {
namespace {

constexpr std::uint64_t kFlushIntervalMs = 30;
// Room for a full buffer and the row that made it full.
constexpr std::size_t kPendingRoom = 1024;

}  // namespace

ByteOutput::ByteOutput(TerminalIo& io) : io_(io) {
  pending_.reserve(kFlushBytes + kPendingRoom);
  last_write_ms_ = io_.NowMs();
}

void ByteOutput::ClockCheck() {
  if (pending_.size() >= kFlushBytes || io_.NowMs() - last_write_ms_ >= kFlushIntervalMs) WritePending();
}

void ByteOutput::WritePending() {
  if (Gone()) throw OutputGone{};
  if (!pending_.empty()) {
    Write(pending_.data(), pending_.size());
    pending_.clear();
  }
  last_write_ms_ = io_.NowMs();
}

void ByteOutput::WriteDirect(const char* data, std::size_t length) {
  // What is pending goes first, so the caller's piece keeps its place in the output.
  WritePending();
  Write(data, length);
  last_write_ms_ = io_.NowMs();
}

void ByteOutput::Write(const char* data, std::size_t length) {
  if (!io_.Write(data, length)) {
    pending_.clear();
    Fail();
  }
}

}  // namespace nthroots
