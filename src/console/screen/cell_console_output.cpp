#include "console/screen/cell_console_output.h"

#include <algorithm>
#include <cstddef>
#include <span>

#include "console/screen/colour_contrast.h"
#include "text/charset.h"

namespace nthroots {
namespace {

constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr std::uint8_t kBackgroundIntensity = 0x80;
constexpr std::uint8_t kForegroundBits = 0x0F;
constexpr int kBackgroundShift = 4;
constexpr int kAttributes = 256;

// Output that keeps coming while a listing runs, as on a terminal.
constexpr std::uint64_t kDrawAfterMs = 30;
// Rows scrolled out before they are drawn: the block stays at a few hundred
// KiB and each console call does a lot.
constexpr int kMostScrolledRows = 256;

std::size_t Count(int n) { return static_cast<std::size_t>(n); }

}  // namespace

std::uint8_t ConsoleAttribute(std::uint8_t attribute, std::uint8_t found, const ConsolePalette& palette) {
  const int background =
      ((attribute & kBackgroundBits) | ((attribute | found) & kBackgroundIntensity)) >> kBackgroundShift;
  const int foreground =
      ReadableBasicColour(attribute & kForegroundBits, palette, palette[Count(background)]);
  return static_cast<std::uint8_t>((background << kBackgroundShift) | foreground);
}

CellConsoleOutput::CellConsoleOutput(CellConsole& console) : console_(console) {
  const ConsolePalette palette = console_.Palette().value_or(kClassicConsolePalette);
  const std::uint8_t found = console_.StartAttribute();
  for (int a = 0; a < kAttributes; ++a) {
    shown_[Count(a)] = ConsoleAttribute(static_cast<std::uint8_t>(a), found, palette);
  }
  Reset(console_.Size(), found);
  drawn_ms_ = console_.NowMs();
}

void CellConsoleOutput::Reset(WindowSize size, std::uint8_t attribute) {
  window_ = {std::max(size.columns, 1), std::max(size.rows, 1)};
  cells_.assign(Count(window_.columns) * Count(window_.rows), ConsoleCell{u' ', shown_[attribute]});
  scrolled_ = 0;
  first_changed_ = 0;
  last_changed_ = -1;
}

ConsoleCell* CellConsoleOutput::RowCells(int row) {
  return cells_.data() + Count(scrolled_ + row - 1) * Count(window_.columns);
}

void CellConsoleOutput::Touch(int row, int first_column, int last_column) {
  const int at = scrolled_ + row - 1;
  if (first_changed_ > last_changed_) {
    first_changed_ = last_changed_ = at;
    left_changed_ = first_column;
    right_changed_ = last_column;
    return;
  }
  first_changed_ = std::min(first_changed_, at);
  last_changed_ = std::max(last_changed_, at);
  left_changed_ = std::min(left_changed_, first_column);
  right_changed_ = std::max(right_changed_, last_column);
}

// The cells of the copy that a run of `count` glyphs from `at` covers
// (a run never leaves its row), marked as changed; nullptr when none.
ConsoleCell* CellConsoleOutput::Run(const ScreenCursor& at, int* count) {
  if (at.row < 1 || at.row > window_.rows || at.column < 1 || at.column > window_.columns) return nullptr;
  *count = std::min(*count, window_.columns - at.column + 1);
  if (*count <= 0) return nullptr;
  Touch(at.row, at.column, at.column + *count - 1);
  return RowCells(at.row) + (at.column - 1);
}

void CellConsoleOutput::DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) {
  int count = static_cast<int>(text.size());
  if (ConsoleCell* cell = Run(at, &count)) {
    // Printable ASCII is its own glyph.
    for (int i = 0; i < count; ++i) {
      cell[i] = {static_cast<char16_t>(static_cast<unsigned char>(text[Count(i)])), shown_[attribute]};
    }
  }
  if (end == RowEnd::kScroll) ScrollUp(attribute);
}

void CellConsoleOutput::DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) {
  int count = 1;
  // Every glyph of the character set lies in the Basic Multilingual Plane.
  if (ConsoleCell* cell = Run(at, &count)) *cell = {static_cast<char16_t>(GlyphOf(byte)), shown_[attribute]};
  if (end == RowEnd::kScroll) ScrollUp(attribute);
}

void CellConsoleOutput::LineFeed(const ScreenCursor&, RowEnd end, std::uint8_t attribute) {
  if (end == RowEnd::kScroll) ScrollUp(attribute);
}

// The window's rows move up in the copy; the new bottom row is blank and
// drawn with the rest.
void CellConsoleOutput::ScrollUp(std::uint8_t attribute) {
  if (scrolled_ >= kMostScrolledRows) DrawPending();
  ++scrolled_;
  cells_.resize(cells_.size() + Count(window_.columns), ConsoleCell{u' ', shown_[attribute]});
  Touch(window_.rows, 1, window_.columns);
}

bool CellConsoleOutput::Clear(std::uint8_t attribute) {
  DrawPending();
  Check(console_.ClearWindow(shown_[attribute]));
  std::fill(cells_.begin(), cells_.end(), ConsoleCell{u' ', shown_[attribute]});
  return false;
}

bool CellConsoleOutput::Resize(const ScreenCursor&, RowEnd, std::uint8_t attribute) {
  // What was pending goes where it was; the console itself keeps or cuts it.
  DrawPending();
  Reset(console_.Size(), attribute);
  return false;
}

void CellConsoleOutput::ClockCheck() {
  if (first_changed_ <= last_changed_ && console_.NowMs() - drawn_ms_ >= kDrawAfterMs) DrawPending();
}

void CellConsoleOutput::Flush(const ScreenCursor& cursor) {
  DrawPending();
  Check(console_.SetCursor(cursor.column, cursor.row));
}

// The console scrolls as far as the copy has, then takes the changed block:
// rows that have left the window land in its scroll-back.
void CellConsoleOutput::DrawPending() {
  if (scrolled_ > 0) Check(console_.ScrollUp(scrolled_));
  if (first_changed_ <= last_changed_) {
    const int rows = last_changed_ - first_changed_ + 1;
    const int width = right_changed_ - left_changed_ + 1;
    const ConsoleCell* top_left = cells_.data() + Count(first_changed_) * Count(window_.columns) + (left_changed_ - 1);
    std::span<const ConsoleCell> block(top_left, Count(rows - 1) * Count(window_.columns) + Count(width));
    if (width != window_.columns) {
      block_.clear();
      for (int r = 0; r < rows; ++r) {
        const ConsoleCell* from = top_left + Count(r) * Count(window_.columns);
        block_.insert(block_.end(), from, from + width);
      }
      block = block_;
    }
    const int row = first_changed_ - scrolled_ + 1;  // above the window: in the scroll-back
    first_changed_ = 0;
    last_changed_ = -1;
    Check(console_.PutCells(left_changed_, row, width, block));
  }
  if (scrolled_ > 0) {
    cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(Count(scrolled_) * Count(window_.columns)));
    scrolled_ = 0;
  }
  drawn_ms_ = console_.NowMs();
}

void CellConsoleOutput::Check(bool ok) {
  if (ok) return;
  first_changed_ = 0;
  last_changed_ = -1;
  Fail();
}

}  // namespace nthroots
