// The screen writer's path for a console of cells: the window model drawn
// into the console's own cells (see console/platform/cell_console.h).

#include "console/screen/screen_writer.h"
#include "text/charset.h"

namespace nthroots {

void ScreenWriter::CellCheck(bool ok) {
  if (ok) return;
  gone_ = true;
  run_.clear();
  throw OutputGone{};
}

void ScreenWriter::EndCellRun() {
  if (run_.empty()) return;
  const bool ok = cell_console_->PutCells(run_column_, run_row_, run_, run_attribute_);
  run_.clear();
  CellCheck(ok);
}

void ScreenWriter::PlaceCellCursor() {
  EndCellRun();
  CellCheck(cell_console_->SetCursor(column_, row_));
}

void ScreenWriter::CellGlyph(std::uint8_t byte) {
  if (!run_.empty() && (run_attribute_ != attribute_ || run_row_ != row_ ||
                        run_column_ + static_cast<int>(run_.size()) != column_)) {
    EndCellRun();
  }
  if (run_.empty()) {
    run_column_ = column_;
    run_row_ = row_;
    run_attribute_ = attribute_;
  }
  // Every glyph of the character set lies in the Basic Multilingual Plane.
  run_.push_back(static_cast<char16_t>(GlyphOf(byte)));
  if (++column_ > window_.columns) {
    // Writing into the last column wraps at once.
    column_ = 1;
    CellLineDown();
  }
}

void ScreenWriter::CellLineDown() {
  EndCellRun();
  if (row_ < window_.rows) {
    ++row_;
  } else {
    CellCheck(cell_console_->ScrollWindowUp(attribute_));
  }
  AfterLine();
}

void ScreenWriter::PutCells(const char* p, const char* end) {
  for (; p < end; ++p) {
    const auto byte = static_cast<std::uint8_t>(*p);
    switch (byte) {
      case output_byte::kCarriageReturn:
        column_ = 1;
        break;
      case output_byte::kLineFeed:
        CellLineDown();
        break;
      case output_byte::kBackspace:
        if (column_ > 1) --column_;
        break;
      case output_byte::kBell:
        break;
      default:
        CellGlyph(byte);
        break;
    }
  }
}

}  // namespace nthroots
