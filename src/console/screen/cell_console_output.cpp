#include "console/screen/cell_console_output.h"

#include "text/charset.h"

namespace nthroots {

void CellConsoleOutput::DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) {
  StartRun(at, attribute);
  // Printable ASCII is its own glyph.
  for (const char byte : text) run_.push_back(static_cast<char16_t>(static_cast<unsigned char>(byte)));
  EndRow(end, attribute);
}

void CellConsoleOutput::DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) {
  StartRun(at, attribute);
  // Every glyph of the character set lies in the Basic Multilingual Plane.
  run_.push_back(static_cast<char16_t>(GlyphOf(byte)));
  EndRow(end, attribute);
}

// Glyphs that go on where the run ends, in its attribute, join it.
void CellConsoleOutput::StartRun(const ScreenCursor& at, std::uint8_t attribute) {
  if (!run_.empty() && (run_attribute_ != attribute || run_start_.row != at.row ||
                        run_start_.column + static_cast<int>(run_.size()) != at.column)) {
    EndRun();
  }
  if (run_.empty()) {
    run_start_ = at;
    run_attribute_ = attribute;
  }
}

void CellConsoleOutput::EndRow(RowEnd end, std::uint8_t attribute) {
  if (end != RowEnd::kOpen) LineDown(end, attribute);
}

void CellConsoleOutput::LineFeed(const ScreenCursor&, RowEnd end, std::uint8_t attribute) { LineDown(end, attribute); }

void CellConsoleOutput::LineDown(RowEnd end, std::uint8_t attribute) {
  EndRun();
  if (end == RowEnd::kScroll) Check(console_.ScrollWindowUp(attribute));
}

bool CellConsoleOutput::Clear(std::uint8_t attribute) {
  EndRun();
  Check(console_.ClearWindow(attribute));
  return false;
}

bool CellConsoleOutput::Resize(const ScreenCursor&, RowEnd, std::uint8_t) {
  EndRun();
  return false;
}

void CellConsoleOutput::Flush(const ScreenCursor& cursor) {
  EndRun();
  Check(console_.SetCursor(cursor.column, cursor.row));
}

void CellConsoleOutput::EndRun() {
  if (run_.empty()) return;
  const bool ok = console_.PutCells(run_start_.column, run_start_.row, run_, run_attribute_);
  run_.clear();
  Check(ok);
}

void CellConsoleOutput::Check(bool ok) {
  if (ok) return;
  run_.clear();
  Fail();
}

}  // namespace nthroots
