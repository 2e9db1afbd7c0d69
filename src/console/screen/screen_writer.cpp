#include "console/screen/screen_writer.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "console/platform/cell_console.h"
#include "console/screen/cell_console_output.h"
#include "console/screen/glyph_text.h"
#include "console/screen/plain_text_output.h"
#include "console/screen/terminal_output.h"

namespace nthroots {
namespace {

// Often enough that a resize is followed within about a screenful of a listing,
// seldom enough that the clock costs nothing.
constexpr int kLinesPerClockCheck = 32;

// Plain text runs on: no row ends and no bottom row within reach.
constexpr WindowSize kNoLimits{INT_MAX, INT_MAX};

std::unique_ptr<ScreenOutput> OutputFor(TerminalIo& io) {
  if (CellConsole* console = io.Cells()) return std::make_unique<CellConsoleOutput>(*console);
  if (io.Output() == OutputKind::kPlain) return std::make_unique<PlainTextOutput>(io);
  return std::make_unique<TerminalOutput>(io);
}

WindowSize AtLeastOneCell(WindowSize size) { return {std::max(size.columns, 1), std::max(size.rows, 1)}; }

}  // namespace

ScreenWriter::ScreenWriter(TerminalIo& io, std::uint8_t start_attribute)
    : io_(io),
      output_(OutputFor(io)),
      has_window_(output_->HasWindow()),
      window_(has_window_ ? AtLeastOneCell(io.Size()) : kNoLimits),
      attribute_(output_->StartAttribute(start_attribute)),
      blank_attribute_(attribute_) {
  // Plain text keeps no cells: every row is gone once written.
  // A terminal keeps a scroll-back and takes rows back from it when it grows.
  if (has_window_) cells_.Reset(window_, attribute_, output_->RepaintsOnResize());
}

ScreenWriter::~ScreenWriter() {
  try {
    Flush();
  } catch (...) {
    // The output has gone: nothing more can be shown.
  }
}

void ScreenWriter::SetTextColor(std::uint8_t colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x8F));
}

void ScreenWriter::ClearScreen() {
  CheckOutput();
  if (output_->Clear(attribute_)) AfterLine();
  cells_.Clear(attribute_);
  cursor_ = {1, 1};
}

void ScreenWriter::Put(std::string_view bytes) {
  CheckOutput();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (IsPlainAscii(byte)) {
      // A run of printable ASCII up to the end of the row goes in at once.
      const int room = window_.columns - cursor_.column + 1;
      const char* const limit = end - p > room ? p + room : end;
      const char* const run_end = PlainRunEnd(p + 1, limit);
      DrawText(p, static_cast<int>(run_end - p));
      p = run_end;
      continue;
    }
    ++p;
    switch (byte) {
      case output_byte::kCarriageReturn:
        if (p < end && static_cast<unsigned char>(*p) == output_byte::kLineFeed && cursor_.column != 1) {
          // The common line end as one change.
          ++p;
          NewLine();
        } else {
          CarriageReturn();
        }
        break;
      case output_byte::kLineFeed:
        LineFeed();
        break;
      case output_byte::kBackspace:
        Backspace();
        break;
      case output_byte::kBell:
        output_->Unmoved(cursor_);
        break;
      default:
        DrawGlyph(byte);
        break;
    }
  }
  output_->PutDone();
}

void ScreenWriter::PutLines(std::string_view lines, std::int64_t plain_line_feeds) {
  CheckOutput();
  std::int64_t line_feeds = 0;
  if (cursor_.column != 1 || !output_->TakeLines(lines, &line_feeds, plain_line_feeds)) {
    Put(lines);
    return;
  }
  const int row = cursor_.row;
  cursor_.row = line_feeds >= INT_MAX - row ? INT_MAX : row + static_cast<int>(line_feeds);
  ClockCheck();
}

void ScreenWriter::PutGlyph(std::uint8_t byte) {
  CheckOutput();
  DrawGlyph(byte);
}

// The cells take the text, the output draws it, and the cursor moves on:
// text that fills the row goes on at the start of the next.
void ScreenWriter::DrawText(const char* text, int count) {
  cells_.Write(cursor_.row, cursor_.column, text, static_cast<std::size_t>(count), attribute_);
  if (count < window_.columns - cursor_.column + 1) {
    output_->DrawText(cursor_, {text, static_cast<std::size_t>(count)}, attribute_, RowEnd::kOpen);
    cursor_.column += count;
    return;
  }
  const RowEnd end = RowEndHere();
  output_->DrawText(cursor_, {text, static_cast<std::size_t>(count)}, attribute_, end);
  NextRow(end);
  AfterLine();
}

void ScreenWriter::DrawGlyph(std::uint8_t byte) {
  cells_.Put(cursor_.row, cursor_.column, byte, attribute_);
  if (cursor_.column < window_.columns) {
    output_->DrawGlyph(cursor_, byte, attribute_, RowEnd::kOpen);
    ++cursor_.column;
    return;
  }
  const RowEnd end = RowEndHere();
  output_->DrawGlyph(cursor_, byte, attribute_, end);
  NextRow(end);
  AfterLine();
}

void ScreenWriter::CarriageReturn() {
  if (cursor_.column == 1) {
    output_->Unmoved(cursor_);
    return;
  }
  output_->CarriageReturn(cursor_);
  cursor_.column = 1;
}

void ScreenWriter::Backspace() {
  if (cursor_.column == 1) {
    output_->Unmoved(cursor_);
    return;
  }
  output_->Backspace(cursor_);
  --cursor_.column;
}

void ScreenWriter::LineFeed() {
  const RowEnd end = RowEndHere();
  output_->LineFeed(cursor_, end, attribute_);
  if (end == RowEnd::kScroll) {
    cells_.ScrollUp(attribute_);
  } else {
    ++cursor_.row;
  }
  // Without a window a line feed ends the line: the next starts on the left.
  if (!has_window_) cursor_.column = 1;
  AfterLine();
}

void ScreenWriter::NewLine() {
  const RowEnd end = RowEndHere();
  output_->NewLine(cursor_, end, attribute_);
  NextRow(end);
  AfterLine();
}

// From a full (or cut) row to the start of the next, the window scrolling
// at the bottom; the new bottom row takes the current attribute.
void ScreenWriter::NextRow(RowEnd end) {
  cursor_.column = 1;
  if (end == RowEnd::kScroll) {
    cells_.ScrollUp(attribute_);
  } else {
    ++cursor_.row;
  }
}

void ScreenWriter::AfterLine() {
  if (++lines_ < kLinesPerClockCheck) return;
  lines_ = 0;
  ClockCheck();
}

void ScreenWriter::ClockCheck() {
  TakeNotices();
  output_->ClockCheck();
}

void ScreenWriter::Resize(WindowSize size) {
  // Plain text has no window to follow.
  if (!has_window_) return;
  size = AtLeastOneCell(size);
  if (output_->RepaintsOnResize()) {
    ResizeAndRepaint(size);
    return;
  }
  cells_.Resize(size, cursor_.row, blank_attribute_);
  window_ = size;
  cursor_.row = std::min(cursor_.row, window_.rows);
  RowEnd cut = RowEnd::kOpen;
  if (cursor_.column > window_.columns) {
    cursor_.column = window_.columns;
    cut = RowEndHere();
  }
  if (output_->Resize(cursor_, cut, attribute_)) NextRow(cut);
}

void ScreenWriter::ResizeAndRepaint(WindowSize size) {
  // The cursor's row up to its last glyph or the cursor, whichever is further.
  const int row = cursor_.row;
  const int offset = cursor_.column - 1;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> attributes;
  if (row <= cells_.Rows()) {
    int length = std::min(offset, cells_.Columns());
    for (int c = cells_.Columns(); c > length; --c) {
      if (cells_.Byte(row, c) != ' ') {
        length = c;
        break;
      }
    }
    for (int c = 1; c <= length; ++c) {
      bytes.push_back(cells_.Byte(row, c));
      attributes.push_back(cells_.Attribute(row, c));
    }
  }
  window_ = size;
  cursor_.row = cells_.Resize(size, row, blank_attribute_, true);
  // A row wider than the window goes on at the start of the rows below (the
  // cursor in the last column moves on as after writing there).
  const auto columns = static_cast<std::size_t>(window_.columns);
  const std::size_t used = std::max(bytes.size(), static_cast<std::size_t>(offset) + 1);
  const std::size_t pieces = (used + columns - 1) / columns;
  int piece_row = cursor_.row;
  // What went on below is no longer right of the window in its own row.
  if (pieces > 1) cells_.BlankFrom(piece_row, window_.columns + 1, blank_attribute_);
  for (std::size_t piece = 1; piece < pieces; ++piece) {
    if (piece_row < window_.rows) {
      ++piece_row;
    } else {
      cells_.ScrollUp(blank_attribute_);
    }
    cells_.BlankFrom(piece_row, 1, blank_attribute_);
    for (std::size_t i = piece * columns; i < bytes.size() && i < (piece + 1) * columns; ++i) {
      cells_.Put(piece_row, static_cast<int>(i - piece * columns) + 1, bytes[i], attributes[i]);
    }
  }
  const auto cursor_piece = static_cast<std::size_t>(offset) / columns;
  cursor_.row = std::max(1, piece_row - static_cast<int>(pieces - 1 - cursor_piece));
  cursor_.column = static_cast<int>(static_cast<std::size_t>(offset) % columns) + 1;
  Repaint();
}

void ScreenWriter::TakeNotices() {
  const bool resized = io_.TakeResized();
  const bool repaint = io_.TakeRepaint();
  if (!resized && !repaint) return;
  bool painted = false;
  if (has_window_) {
    const WindowSize size = AtLeastOneCell(io_.Size());
    // A resize while stopped sends us no notice: the size is read again.
    if (resized || size.columns != window_.columns || size.rows != window_.rows) {
      Resize(size);
      painted = output_->RepaintsOnResize();
    }
  }
  if (repaint && !painted) Repaint();
}

void ScreenWriter::Repaint() {
  CheckOutput();
  output_->Repaint(cells_, cursor_);
}

void ScreenWriter::Flush() {
  CheckOutput();
  TakeNotices();
  output_->Flush(cursor_);
}

}  // namespace nthroots
