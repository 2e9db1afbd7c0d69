#pragma once
// A console of cells that keeps its own cells, as the Windows console does:
// a buffer of rows of which the window shows the last ones, the rows above
// it its scroll-back, and a log of what it was asked to do.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/platform/cell_console.h"
#include "support/fake_terminal.h"
#include "text/charset.h"

namespace nthroots::testing {

class FakeCellConsole : public CellConsole {
 public:
  FakeCellConsole(WindowSize size, std::uint8_t attribute) : size_(size), start_(attribute) {
    for (int r = 0; r < size.rows; ++r) AddRow(u' ', attribute);
  }

  KeyStatus ReadKeyEvent(KeyEvent*, int) override { return KeyStatus::kEnd; }
  std::uint8_t StartAttribute() const override { return start_; }
  std::optional<ConsolePalette> Palette() const override { return palette; }

  // Logged as "put column,row attribute-of-the-first-cell glyphs/glyphs|".
  bool PutCells(int column, int row, int width, std::span<const ConsoleCell> cells) override {
    ++puts;
    log += "put " + std::to_string(column) + "," + std::to_string(row) + " " +
           Hex(cells.empty() ? 0 : cells[0].attribute) + " ";
    EXPECT_EQ(cells.size() % static_cast<std::size_t>(width), 0u) << "whole rows of the block";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int r = row + static_cast<int>(i) / width;
      const int c = column + static_cast<int>(i) % width;
      if (i > 0 && i % static_cast<std::size_t>(width) == 0) log += "/";
      AppendUtf8(log, cells[i].glyph);
      // What lies outside the buffer is left out (after a resize).
      const int at = Top() + r - 1;
      if (at < 0 || r > size_.rows || c < 1 || c > size_.columns) continue;
      buffer[static_cast<std::size_t>(at)][static_cast<std::size_t>(c - 1)] = cells[i];
    }
    log += "|";
    return Answer();
  }
  bool ClearWindow(std::uint8_t attribute) override {
    log += "clear " + Hex(attribute) + "|";
    for (int r = 1; r <= size_.rows; ++r) Window(r).assign(Columns(), ConsoleCell{u' ', attribute});
    return Answer();
  }
  // Rows that come in are filled with '#': the caller must draw them.
  bool ScrollUp(int rows) override {
    log += "scroll " + std::to_string(rows) + "|";
    for (int r = 0; r < rows; ++r) AddRow(u'#', 0xFF);
    return Answer();
  }
  bool SetCursor(int column, int row) override {
    log += "cursor " + std::to_string(column) + "," + std::to_string(row) + "|";
    cursor_column = column;
    cursor_row = row;
    return Answer();
  }
  WindowSize Size() override { return size_; }
  std::uint64_t NowMs() override { return now_ms; }

  /// The window changes its size, its top row staying where it is.
  void SetSize(WindowSize size) {
    const int top = Top();
    size_ = size;
    buffer.resize(static_cast<std::size_t>(top + size.rows), Row(Columns(), ConsoleCell{}));
    for (auto& row : buffer) row.resize(Columns());
  }

  /// Window row (1-based) as UTF-16 glyphs, and one of its cells.
  std::u16string Row(int row) const {
    std::u16string glyphs;
    for (const ConsoleCell& cell : buffer[static_cast<std::size_t>(Top() + row - 1)]) glyphs.push_back(cell.glyph);
    return glyphs;
  }
  std::uint8_t AttributeAt(int row, int column) const {
    return buffer[static_cast<std::size_t>(Top() + row - 1)][static_cast<std::size_t>(column - 1)].attribute;
  }
  /// Every row of the buffer, scroll-back first, as UTF-8 without trailing blanks.
  std::vector<std::string> Text() const {
    std::vector<std::string> rows;
    for (const auto& row : buffer) {
      std::string text;
      for (const ConsoleCell& cell : row) AppendUtf8(text, cell.glyph);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      rows.push_back(text);
    }
    return rows;
  }

  std::string log;
  int puts = 0;
  int calls_until_failure = -1;  // -1: never fails
  int cursor_column = 1;
  int cursor_row = 1;
  std::uint64_t now_ms = 0;
  std::optional<ConsolePalette> palette;
  using Cells = std::vector<ConsoleCell>;
  std::vector<Cells> buffer;

 private:
  static Cells Row(std::size_t columns, ConsoleCell cell) { return Cells(columns, cell); }
  std::size_t Columns() const { return static_cast<std::size_t>(size_.columns); }
  int Top() const { return static_cast<int>(buffer.size()) - size_.rows; }
  Cells& Window(int row) { return buffer[static_cast<std::size_t>(Top() + row - 1)]; }
  void AddRow(char16_t glyph, std::uint8_t attribute) { buffer.push_back(Row(Columns(), ConsoleCell{glyph, attribute})); }
  static std::string Hex(std::uint8_t attribute) {
    const char* digits = "0123456789abcdef";
    return {digits[attribute >> 4], digits[attribute & 15]};
  }
  bool Answer() {
    if (calls_until_failure < 0) return true;
    if (calls_until_failure == 0) return false;
    --calls_until_failure;
    return true;
  }

  WindowSize size_;
  std::uint8_t start_;
};

// A terminal that is a console of cells (colours and all).
class CellTerminal : public FakeTerminal {
 public:
  explicit CellTerminal(WindowSize window, std::uint8_t attribute = 0x1E) : console(window, attribute) {
    size = window;
  }
  CellConsole* Cells() override { return &console; }
  /// The window changes its size; the writer takes it on its next look.
  void SetSize(WindowSize window) {
    size = window;
    console.SetSize(window);
  }
  FakeCellConsole console;
};

}  // namespace nthroots::testing
