#include "console/screen/screen_writer.h"

#include <algorithm>
#include <climits>

#include "console/cell_console.h"
#include "console/screen/cell_console_output.h"
#include "console/screen/glyph_text.h"
#include "console/screen/plain_text_output.h"
#include "console/screen/terminal_output.h"

namespace nthroots {
namespace {

// Often enough that a resize is followed within a screenful of a listing,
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
  if (has_window_) cells_.Reset(window_, attribute_);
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
  column_ = 1;
  row_ = 1;
}

void ScreenWriter::Put(std::string_view bytes) {
  CheckOutput();
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (IsPlainAscii(byte)) {
      // A run of printable ASCII up to the end of the row goes in at once.
      const int room = window_.columns - column_ + 1;
      const char* const limit = end - p > room ? p + room : end;
      const char* const run_end = PlainRunEnd(p + 1, limit);
      DrawText(p, static_cast<int>(run_end - p));
      p = run_end;
      continue;
    }
    ++p;
    switch (byte) {
      case output_byte::kCarriageReturn:
        CarriageReturn();
        break;
      case output_byte::kLineFeed:
        LineFeed();
        break;
      case output_byte::kBackspace:
        Backspace();
        break;
      case output_byte::kBell:
        output_->Unmoved(Cursor());
        break;
      default:
        DrawGlyph(byte);
        break;
    }
  }
  output_->PieceDone();
}

void ScreenWriter::PutLines(std::string_view lines) {
  CheckOutput();
  std::int64_t line_feeds = 0;
  if (column_ != 1 || !output_->TakeLines(lines, &line_feeds)) {
    Put(lines);
    return;
  }
  row_ = line_feeds >= INT_MAX - row_ ? INT_MAX : row_ + static_cast<int>(line_feeds);
  ClockCheck();
}

void ScreenWriter::PutGlyph(std::uint8_t byte) {
  CheckOutput();
  DrawGlyph(byte);
}

// The cells take the text and the cursor moves on (text that fills the row
// goes on at the start of the next); then the output draws it. The model
// changes first, so that it stands where the bytes have taken it also when
// the output fails.
void ScreenWriter::DrawText(const char* text, int count) {
  const ScreenCursor at = Cursor();
  cells_.Write(row_, column_, text, static_cast<std::size_t>(count), attribute_);
  const RowEnd end = count < window_.columns - column_ + 1 ? RowEnd::kOpen : RowEndHere();
  if (end == RowEnd::kOpen) {
    column_ += count;
  } else {
    NextRow(end);
  }
  output_->DrawText(at, {text, static_cast<std::size_t>(count)}, attribute_, end);
  if (end != RowEnd::kOpen) AfterLine();
}

void ScreenWriter::DrawGlyph(std::uint8_t byte) {
  const ScreenCursor at = Cursor();
  cells_.Put(row_, column_, byte, attribute_);
  const RowEnd end = column_ < window_.columns ? RowEnd::kOpen : RowEndHere();
  if (end == RowEnd::kOpen) {
    ++column_;
  } else {
    NextRow(end);
  }
  output_->DrawGlyph(at, byte, attribute_, end);
  if (end != RowEnd::kOpen) AfterLine();
}

void ScreenWriter::CarriageReturn() {
  const ScreenCursor from = Cursor();
  if (column_ == 1) {
    output_->Unmoved(from);
    return;
  }
  column_ = 1;
  output_->CarriageReturn(from);
}

void ScreenWriter::Backspace() {
  const ScreenCursor from = Cursor();
  if (column_ == 1) {
    output_->Unmoved(from);
    return;
  }
  --column_;
  output_->Backspace(from);
}

void ScreenWriter::LineFeed() {
  const ScreenCursor from = Cursor();
  const RowEnd end = RowEndHere();
  if (end == RowEnd::kScroll) {
    cells_.ScrollUp(attribute_);
  } else {
    ++row_;
  }
  // Without a window a line feed ends the line: the next starts on the left.
  if (!has_window_) column_ = 1;
  output_->LineFeed(from, end, attribute_);
  AfterLine();
}

// From a full (or cut) row to the start of the next, the window scrolling
// at the bottom; the new bottom row takes the current attribute.
void ScreenWriter::NextRow(RowEnd end) {
  column_ = 1;
  if (end == RowEnd::kScroll) {
    cells_.ScrollUp(attribute_);
  } else {
    ++row_;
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
  cells_.Resize(size, row_, blank_attribute_);
  window_ = size;
  row_ = std::min(row_, window_.rows);
  RowEnd cut = RowEnd::kOpen;
  if (column_ > window_.columns) {
    column_ = window_.columns;
    cut = RowEndHere();
  }
  if (output_->Resize(Cursor(), cut, attribute_)) NextRow(cut);
}

void ScreenWriter::TakeNotices() {
  if (io_.TakeResized()) Resize(io_.Size());
  if (io_.TakeRepaint()) Repaint();
}

void ScreenWriter::Repaint() {
  CheckOutput();
  output_->Repaint(cells_, Cursor());
}

void ScreenWriter::Flush() {
  CheckOutput();
  TakeNotices();
  output_->Flush(Cursor());
}

}  // namespace nthroots
