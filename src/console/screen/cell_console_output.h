#pragma once
// A console of cells (console/platform/cell_console.h): the model's changes drawn
// into the console's own cells, as runs of glyphs in one row and one
// attribute, the window scrolled and cleared by the console, its cursor
// placed on Flush (before every wait for a key).

#include <cstdint>
#include <string>

#include "console/platform/cell_console.h"
#include "console/screen/screen_output.h"

namespace nthroots {

class CellConsoleOutput final : public ScreenOutput {
 public:
  explicit CellConsoleOutput(CellConsole& console) : console_(console) {}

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
  void Flush(const ScreenCursor& cursor) override;

 private:
  void StartRun(const ScreenCursor& at, std::uint8_t attribute);
  void EndRow(RowEnd end, std::uint8_t attribute);
  void LineDown(RowEnd end, std::uint8_t attribute);
  void EndRun();
  void Check(bool ok);

  CellConsole& console_;
  // The run of glyphs not yet drawn, where it starts and in which attribute.
  std::u16string run_;
  ScreenCursor run_start_;
  std::uint8_t run_attribute_ = 0;
};

}  // namespace nthroots
