#pragma once
// The console's output model: a window of cells with a cursor and a colour
// attribute, kept by the program and mirrored onto the terminal. Output is
// buffered and flushed when 64 KiB are pending, on Flush(), and on a clock of
// about 30 ms checked every few dozen lines.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/terminal_io.h"

namespace nthroots {

/// Thrown when the output has gone (closed, EPIPE): the program ends quietly.
struct OutputGone {};

class ScreenWriter {
 public:
  /// start_attribute 0x07 stands for the terminal's own default colours.
  ScreenWriter(TerminalIo& io, std::uint8_t start_attribute = 0x07);

  /// Every cell of the window becomes a blank in the current attribute; the
  /// cursor goes to the top-left cell.
  void ClearScreen();

  /// attribute = (attribute AND 0x70) OR (colour AND 0x8F).
  void SetTextColor(std::uint8_t colour);
  std::uint8_t Attribute() const { return attribute_; }

  /// Character output, byte by byte: 13 to the left column, 10 one row down,
  /// 8 one column left (not past the left column), 7 nothing, any other byte
  /// its glyph; wrap at once after the last column, scroll at the bottom.
  void Put(std::string_view bytes);
  void Put(char byte) { Put(std::string_view(&byte, 1)); }

  /// 1-based cursor position in the window.
  int Column() const { return column_; }
  int Row() const { return row_; }
  WindowSize Window() const { return window_; }

  /// Follows a change of the window's size (cursor kept inside it).
  void Resize(WindowSize size);

  /// Writes everything pending to the terminal. Throws OutputGone.
  void Flush();

 private:
  TerminalIo& io_;
  WindowSize window_;
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attribute_;
  std::string pending_;
  // ... colour state sent to the terminal, line counter for the clock
};

}  // namespace nthroots
