// The kept window: cells written, cut at the row's end, scrolled as a ring,
// cleared, and moved as the terminal moves them on a resize.

#include "console/screen/screen_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nthroots {
namespace {

// The rows as text, one character per cell.
std::vector<std::string> Rows(const ScreenCells& cells) {
  std::vector<std::string> rows;
  // Rows and columns are addressed from 1, with row 1 at the top wherever the ring holds it.
  for (int r = 1; r <= cells.Rows(); ++r) {
    std::string row;
    for (int c = 1; c <= cells.Columns(); ++c) row += static_cast<char>(cells.Byte(r, c));
    rows.push_back(row);
  }
  return rows;
}

using RowList = std::vector<std::string>;

TEST(ScreenCells, WritesAreCutAtTheRowEndAndScrollingLosesOnlyTheTopRow) {
  ScreenCells cells;
  cells.Reset({4, 3}, 0x07);
  EXPECT_EQ(Rows(cells), (RowList{"    ", "    ", "    "}));
  // Six bytes are offered at column 3 of 4: "ab" fits and the rest is dropped, not wrapped into
  // row 2.
  cells.Write(1, 3, "abcdef", 6, 0x0E);
  cells.Put(2, 1, 'x', 0x1F);
  cells.Write(3, 1, "wxyz", 4, 0x07);
  cells.Write(4, 1, "out", 3, 0x07);  // below the window: nothing
  cells.Write(1, 5, "out", 3, 0x07);  // right of it: nothing
  EXPECT_EQ(Rows(cells), (RowList{"  ab", "x   ", "wxyz"}));
  EXPECT_EQ(cells.Attribute(1, 3), 0x0E);
  EXPECT_EQ(cells.Attribute(1, 4), 0x0E);
  EXPECT_EQ(cells.Attribute(1, 2), 0x07);
  EXPECT_EQ(cells.Attribute(2, 1), 0x1F);
  // Around the ring more than once: rows keep their order.
  for (int i = 0; i < 7; ++i) {
    // Seven scrolls in a ring of three rows pass its start twice. The last three rows written, 4,
    // 5 and 6, must be left in that order.
    cells.ScrollUp(static_cast<std::uint8_t>(0x10 + i));
    cells.Write(3, 1, std::to_string(i).c_str(), 1, 0x07);
  }
  EXPECT_EQ(Rows(cells), (RowList{"4   ", "5   ", "6   "}));
  // Column 2 is read because the digit in column 1 was written with 0x07; the last scroll used
  // 0x10 + 6.
  EXPECT_EQ(cells.Attribute(3, 2), 0x16) << "the scrolled-in row takes the colours given";
  EXPECT_EQ(cells.Attribute(2, 2), 0x15);
  cells.Clear(0x70);
  EXPECT_EQ(Rows(cells), (RowList{"    ", "    ", "    "}));
  EXPECT_EQ(cells.Attribute(2, 2), 0x70);
  // The ring was turned before the clear, so this shows that row 1 is still the top one.
  cells.Write(1, 1, "top", 3, 0x07);
  EXPECT_EQ(Rows(cells)[0], "top ");
}

TEST(ScreenCells, AResizeKeepsTheCursorRowAndTheTopLeftCells) {
  struct Case {
    const char* name;
    WindowSize size;
    int cursor_row;
    RowList rows;
  };
  // Rows leave at the top just far enough to keep the cursor row: with the cursor on row 4 and two
  // rows left, 4 - 2 = 2 rows go and c and d stay. With the cursor on row 2 none go there, and the
  // cut is at the bottom.
  const Case cases[] = {
      {"same size", {4, 4}, 4, {"a0a1", "b0b1", "c0c1", "d0d1"}},
      {"narrower: rows cut", {2, 4}, 1, {"a0", "b0", "c0", "d0"}},
      {"wider: blanks come in", {6, 4}, 1, {"a0a1  ", "b0b1  ", "c0c1  ", "d0d1  "}},
      {"fewer rows, cursor above the cut", {4, 2}, 2, {"a0a1", "b0b1"}},
      {"fewer rows, cursor below the cut: rows go up", {4, 2}, 4, {"c0c1", "d0d1"}},
      {"fewer rows, cursor one below", {4, 3}, 4, {"b0b1", "c0c1", "d0d1"}},
      {"more rows: blank rows below", {3, 6}, 4, {"a0a", "b0b", "c0c", "d0d", "   ", "   "}},
      {"one cell", {1, 1}, 3, {"c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenCells cells;
    cells.Reset({4, 4}, 0x07);
    cells.ScrollUp(0x07);  // the ring does not start at its first row
    for (int r = 1; r <= 4; ++r) {
      // Each cell tells its place: the letter gives the row and the digit the half of it, so a
      // shifted copy shows up.
      const std::string row = {static_cast<char>('a' + r - 1), '0', static_cast<char>('a' + r - 1), '1'};
      cells.Write(r, 1, row.data(), row.size(), static_cast<std::uint8_t>(r));
    }
    cells.Resize(c.size, c.cursor_row, 0x1F);
    EXPECT_EQ(Rows(cells), c.rows);
    EXPECT_EQ(cells.Rows(), c.size.rows);
    EXPECT_EQ(cells.Columns(), c.size.columns);
    // Column 5 exists in the wider case alone, where it is one of the added blanks.
    if (c.size.columns > 4) {
      EXPECT_EQ(cells.Attribute(1, 5), 0x1F) << "new cells in the colours given";
    }
  }
}

TEST(ScreenCells, WithAScrollBackATallerWindowTakesRowsBackFromAbove) {
  ScreenCells cells;
  cells.Reset({2, 4}, 0x07, true);
  for (const char* row : {"a", "b", "c", "d", "e", "f"}) {
    cells.ScrollUp(0x07);
    cells.Write(4, 1, row, 1, 0x07);
  }
  EXPECT_EQ(Rows(cells), (RowList{"c ", "d ", "e ", "f "}));
  // Two rows more: two come back from above, the cursor moves down with its row.
  EXPECT_EQ(cells.Resize({2, 6}, 3, 0x07, true), 5);
  EXPECT_EQ(Rows(cells), (RowList{"a ", "b ", "c ", "d ", "e ", "f "}));
  // Fewer rows below the cursor: the rows above go to the scroll-back.
  EXPECT_EQ(cells.Resize({2, 2}, 6, 0x07, true), 2);
  EXPECT_EQ(Rows(cells), (RowList{"e ", "f "}));
  EXPECT_EQ(cells.Resize({2, 3}, 2, 0x07, true), 3);
  EXPECT_EQ(Rows(cells), (RowList{"d ", "e ", "f "}));
  // A clear keeps the scroll-back, as a terminal's (the blank rows that
  // first left the window too).
  cells.Clear(0x07);
  EXPECT_EQ(cells.Resize({2, 8}, 1, 0x07, true), 6);
  EXPECT_EQ(Rows(cells), (RowList{"  ", "  ", "a ", "b ", "c ", "  ", "  ", "  "}));
  // Without a scroll-back (a console of cells keeps its own), nothing comes back.
  ScreenCells plain;
  plain.Reset({2, 2}, 0x07);
  plain.Write(1, 1, "x", 1, 0x07);
  plain.ScrollUp(0x07);
  EXPECT_EQ(plain.Resize({2, 3}, 1, 0x07), 1);
  EXPECT_EQ(Rows(plain), (RowList{"  ", "  ", "  "}));
}

TEST(ScreenCells, EveryRowOfATallOrWideWindowIsKept) {
  // Windows past any fixed side: 1100 rows, 3000 columns, a long thin strip.
  for (const WindowSize size : {WindowSize{80, 1100}, WindowSize{3000, 300}, WindowSize{2, 60000}}) {
    ScreenCells cells;
    cells.Reset(size, 0x07);
    EXPECT_EQ(cells.Rows(), size.rows);
    EXPECT_EQ(cells.Columns(), size.columns);
    cells.Write(size.rows, size.columns, "x", 1, 0x1E);
    EXPECT_EQ(cells.Byte(size.rows, size.columns), 'x');
    cells.ScrollUp(0x07);
    EXPECT_EQ(cells.Byte(size.rows - 1, size.columns), 'x');
    cells.Resize({size.columns, size.rows + 7}, size.rows, 0x07);
    EXPECT_EQ(cells.Rows(), size.rows + 7);
    EXPECT_EQ(cells.Byte(size.rows - 1, size.columns), 'x');
  }
}

TEST(ScreenCells, ABogusHugeWindowKeepsItsTopRowsWithinTheMemoryLimit) {
  ScreenCells cells;
  cells.Reset({65535, 65535}, 0x07);
  EXPECT_EQ(cells.Columns(), 65535);
  const int rows = static_cast<int>(ScreenCells::kMaxCells / 65535);
  EXPECT_EQ(cells.Rows(), rows);
  cells.Write(rows, 65535, "xy", 2, 0x07);
  EXPECT_EQ(cells.Byte(rows, 65535), 'x');
  cells.Write(rows + 1, 1, "z", 1, 0x07);  // not kept, no harm
  cells.Reset({0, -3}, 0x07);
  EXPECT_EQ(cells.Rows(), 1);
  EXPECT_EQ(cells.Columns(), 1);
}

}  // namespace
}  // namespace nthroots
