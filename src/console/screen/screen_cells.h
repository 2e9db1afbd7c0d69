#pragma once
// What the window shows, cell by cell, as the screen writer drew it: a byte
// and a colour attribute per cell. Kept so that the whole window can be
// drawn again after others have written over it (a stop and a continue).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/platform/terminal_io.h"

namespace nthroots {

class ScreenCells {
 public:
  /// Cells kept at most (32 MiB with their colours): every window a screen
  /// can show is kept whole, whatever its shape. Of a window larger than
  /// that (a pty may report 65535 x 65535) every column is kept, of the
  /// rows as many from the top as fit, so a bogus size cannot exhaust memory.
  static constexpr std::int64_t kMaxCells = std::int64_t{1} << 24;
  /// Columns kept at most (a terminal reports at most 65535).
  static constexpr int kMaxColumns = 65535;

  /// Every cell a blank (32) in the attribute, no scroll-back kept yet
  /// (`scroll_back`: room for a thousand rows, or as many as the window has).
  void Reset(WindowSize size, std::uint8_t attribute, bool scroll_back = false);
  /// The window has a new size. Rows go up as the terminal moves them, so
  /// that the cursor's row (1-based, in the old window) stays on screen;
  /// cells that come in are blanks in the attribute. Cells right of a
  /// narrower window are kept (memory allowing) and show again when it
  /// widens, as a terminal keeps them. With `scroll_back`, rows that left
  /// the window at the top are kept too (see Reset) and a
  /// taller window takes them back in from above, as terminals take rows
  /// back from their scroll-back. Returns the cursor's row in the new window.
  int Resize(WindowSize size, int cursor_row, std::uint8_t attribute, bool scroll_back = false);
  /// Blanks from a 1-based cell to the end of its row, kept cells included.
  void BlankFrom(int row, int column, std::uint8_t attribute);
  void Clear(std::uint8_t attribute);
  /// Bytes from a 1-based cell on, within its row; nothing outside the
  /// kept cells.
  void Write(int row, int column, const char* bytes, std::size_t count, std::uint8_t attribute) {
    if (row >= 1 && row <= rows_ && column >= 1 && column <= columns_) WriteKept(row, column, bytes, count, attribute);
  }
  void Put(int row, int column, std::uint8_t byte, std::uint8_t attribute) {
    const char c = static_cast<char>(byte);
    Write(row, column, &c, 1, attribute);
  }
  /// The top row leaves the window (kept as scroll-back, where there is
  /// room), the others move up, the bottom row is blanks.
  void ScrollUp(std::uint8_t attribute);

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  std::uint8_t Byte(int row, int column) const { return bytes_[Index(row, column)]; }
  std::uint8_t Attribute(int row, int column) const { return attributes_[Index(row, column)]; }

 private:
  // Rows are a ring of the window and the scroll-back above it: row 1 is the
  // stored row top_, rows 0, -1, ... the scroll-back, newest first.
  std::size_t Index(int row, int column) const {
    // top_ < capacity_ and 1 - capacity_ <= row <= capacity_: one step wraps.
    int stored = top_ + row - 1;
    if (stored >= capacity_) {
      stored -= capacity_;
    } else if (stored < 0) {
      stored += capacity_;
    }
    return static_cast<std::size_t>(stored) * static_cast<std::size_t>(stride_) + static_cast<std::size_t>(column - 1);
  }
  void Allocate(int rows, int columns, int stride, int capacity, std::uint8_t attribute);
  void WriteKept(int row, int column, const char* bytes, std::size_t count, std::uint8_t attribute);
  void BlankRow(int row, std::uint8_t attribute);

  int rows_ = 0;
  int columns_ = 0;
  int stride_ = 0;  // cells kept per row: columns_ or more
  int capacity_ = 1;  // rows of the ring: the window's and the scroll-back's
  int history_ = 0;   // scroll-back rows kept
  int top_ = 0;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> attributes_;
};

}  // namespace nthroots
