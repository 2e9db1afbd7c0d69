#pragma once
// A console of cells (console/platform/cell_console.h): the model's changes
// drawn into the console's own cells. The output keeps a copy of the window
// and of the rows scrolled out of it since the last drawing, and draws what
// changed as one block of cells: on Flush (before every wait for a key), on
// the clock while a listing runs, and when a few hundred rows are pending.
// So a listing costs two console calls per block, not two per row, and its
// rows reach the console's scroll-back above the window.
//
// Colours follow the console's own scheme: a cell's background is the one
// the console had at start (its intensity bit kept), and on a light
// background a foreground that would not read is drawn in the console's
// nearest readable colour (the rule of colour_contrast.h).

#include <array>
#include <cstdint>
#include <vector>

#include "console/platform/cell_console.h"
#include "console/screen/screen_output.h"

namespace nthroots {

/// The classic console's colours, for a console that does not tell its own.
inline constexpr ConsolePalette kClassicConsolePalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x80}, {0x00, 0x80, 0x00}, {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00}, {0x80, 0x00, 0x80}, {0x80, 0x80, 0x00}, {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0xFF, 0xFF, 0xFF},
}};

/// The attribute the console shows for the model's `attribute`, given the
/// console's attribute at start and its colours: the model's background with
/// the start attribute's background intensity kept, and the foreground by
/// the contrast rule against that background. Pure.
std::uint8_t ConsoleAttribute(std::uint8_t attribute, std::uint8_t found, const ConsolePalette& palette);

class CellConsoleOutput final : public ScreenOutput {
 public:
  explicit CellConsoleOutput(CellConsole& console);

  bool HasWindow() const override { return true; }
  std::uint8_t StartAttribute(std::uint8_t) const override { return console_.StartAttribute(); }
  void DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) override;
  void DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) override;
  // The cells are drawn where they are: the cursor's own moves show on Flush.
  void CarriageReturn(const ScreenCursor&) override {}
  void Backspace(const ScreenCursor&) override {}
  void Unmoved(const ScreenCursor&) override {}
  void LineFeed(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) override;
  bool Clear(std::uint8_t attribute) override;
  // The console keeps its own cells and cursor: only the model follows.
  bool Resize(const ScreenCursor&, RowEnd, std::uint8_t) override;
  void Repaint(const ScreenCells&, const ScreenCursor&) override {}
  void ClockCheck() override;
  void Flush(const ScreenCursor& cursor) override;

 private:
  void Reset(WindowSize size, std::uint8_t attribute);
  ConsoleCell* RowCells(int row);
  void Touch(int row, int first_column, int last_column);
  ConsoleCell* Run(const ScreenCursor& at, int* count);
  void ScrollUp(std::uint8_t attribute);
  void DrawPending();
  void Check(bool ok);

  CellConsole& console_;
  std::array<std::uint8_t, 256> shown_{};  // the model's attribute as drawn
  WindowSize window_;
  // The rows scrolled out since the last drawing, then the window's rows,
  // `window_.columns` cells each.
  std::vector<ConsoleCell> cells_;
  int scrolled_ = 0;
  // The changed cells not yet drawn: rows (counted in cells_) and columns
  // (1-based) of the smallest block that holds them; none when first > last.
  int first_changed_ = 0;
  int last_changed_ = -1;
  int left_changed_ = 0;
  int right_changed_ = 0;
  std::vector<ConsoleCell> block_;  // a block narrower than the window
  std::uint64_t drawn_ms_ = 0;
};

}  // namespace nthroots
