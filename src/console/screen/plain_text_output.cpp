#include "console/screen/plain_text_output.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "console/screen/glyph_text.h"
#include "console/screen/plain_text_lines.h"
#include "console/screen/screen_writer.h"

namespace nthroots {
namespace {

// Whole lines at least this large are written straight from the caller's
// buffer instead of being copied into the pending bytes first.
constexpr std::size_t kDirectWriteBytes = 16 * 1024;
// The room a row starts with: most rows are shorter.
constexpr std::size_t kRowRoom = 512;

// Sixteen bytes as one vector (a GCC and clang extension, plain SSE2 on
// x86-64): a comparison gives -1 in every lane where it holds.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

}  // namespace

// Whether every byte is printable ASCII or a line feed, and how many line
// feeds there are: sixteen bytes at a time, the line feeds counted per lane
// (at most 255 rounds before the lanes are summed).
bool PlainTextLines(std::string_view text, std::int64_t* line_feeds) {
  constexpr std::ptrdiff_t kLanes = 16;
  constexpr std::ptrdiff_t kRoundsPerSum = 255;
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int64_t count = 0;
  Bytes16 bad{};
  while (end - p >= kLanes) {
    const std::ptrdiff_t rounds = std::min((end - p) / kLanes, kRoundsPerSum);
    const char* const stop = p + rounds * kLanes;
    Bytes16 feeds{};
    for (; p < stop; p += kLanes) {
      Bytes16 v;
      std::memcpy(&v, p, sizeof v);
      const Bytes16 is_line_feed = reinterpret_cast<Bytes16>(v == output_byte::kLineFeed);
      bad |= (reinterpret_cast<Bytes16>(v < 32) & ~is_line_feed) | reinterpret_cast<Bytes16>(v >= 127);
      feeds -= is_line_feed;
    }
    for (int lane = 0; lane < kLanes; ++lane) count += feeds[lane];
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &bad, sizeof halves);
  if ((halves[0] | halves[1]) != 0) return false;
  for (; p < end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == output_byte::kLineFeed) {
      ++count;
    } else if (!IsPlainAscii(byte)) {
      return false;
    }
  }
  *line_feeds = count;
  return true;
}

PlainTextOutput::PlainTextOutput(TerminalIo& io) : ByteOutput(io) { row_.reserve(kRowRoom); }

void PlainTextOutput::DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t, RowEnd) {
  if (static_cast<std::size_t>(at.column - 1) == row_.size()) {
    // Appending at the row's end: the common case, taken as a run.
    row_.append(text);
    return;
  }
  int index = at.column - 1;
  for (const char byte : text) SetCell(index++, byte);
}

void PlainTextOutput::DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t, RowEnd) {
  SetCell(at.column - 1, static_cast<char>(byte));
}

void PlainTextOutput::SetCell(int index, char byte) {
  const auto at = static_cast<std::size_t>(index);
  if (at == row_.size()) {
    row_.push_back(byte);
  } else if (row_[at] != byte) {
    row_[at] = byte;
    if (at < written_) changed_ = true;
  }
}

bool PlainTextOutput::Clear(std::uint8_t) {
  // The next screen starts on a line of its own.
  if (row_.empty()) return false;
  EndRow();
  return true;
}

bool PlainTextOutput::TakeLines(std::string_view lines, std::int64_t* line_feeds, std::int64_t known_line_feeds) {
  if (!row_.empty() || lines.empty() || lines.back() != output_byte::kLineFeed) return false;
  if (known_line_feeds >= 0) {
    *line_feeds = known_line_feeds;
  } else if (!PlainTextLines(lines, line_feeds)) {
    return false;
  }
  // Rows of plain text that start in the left column come out exactly as
  // Put would write them: the bytes themselves.
  if (lines.size() >= kDirectWriteBytes) {
    WriteDirect(lines.data(), lines.size());
  } else {
    pending_.append(lines);
  }
  return true;
}

void PlainTextOutput::Flush(const ScreenCursor&) {
  WriteRow();
  WritePending();
}

// What of the row is not yet out: the rest of it, or the whole row again
// after a CR once a cell already written has changed.
void PlainTextOutput::WriteRow() {
  std::size_t from = written_;
  if (changed_) {
    pending_ += '\r';
    from = 0;
  }
  AppendGlyphs(pending_, row_.data() + from, row_.data() + row_.size());
  written_ = row_.size();
  changed_ = false;
}

void PlainTextOutput::EndRow() {
  WriteRow();
  pending_ += '\n';
  row_.clear();
  written_ = 0;
}

}  // namespace nthroots
