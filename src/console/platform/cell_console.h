#pragma once
// A console that is itself a grid of character cells with an attribute byte
// each, and that delivers key events as such (the Windows console). The
// screen writer draws into its cells and the console reads its key events
// directly: no escape sequence is made or decoded on it.
//
// Coordinates are 1-based within the visible window, as in the writer's model.

#include <cstdint>
#include <string_view>

#include "console/keys/key_event.h"

namespace nthroots {

class CellConsole {
 public:
  virtual ~CellConsole() = default;

  enum class KeyStatus { kKey, kTimeout, kEnd };

  /// Waits at most timeout_ms (-1: without limit) for the next key press or
  /// release. kTimeout also when the window's size changed meanwhile (the
  /// caller then follows it before waiting again); kEnd when input has gone.
  virtual KeyStatus ReadKeyEvent(KeyEvent* event, int timeout_ms) = 0;

  /// The console's own attribute when the program started.
  virtual std::uint8_t StartAttribute() const = 0;

  /// Draws glyphs (one UTF-16 unit per cell) from (column, row) to the right,
  /// all in one row of the window, in the attribute. False: output has gone.
  virtual bool PutCells(int column, int row, std::u16string_view glyphs, std::uint8_t attribute) = 0;

  /// Every cell of the window becomes a blank in the attribute.
  virtual bool ClearWindow(std::uint8_t attribute) = 0;

  /// The window's rows 2 to last move up one row; the top row's contents are
  /// lost and the bottom row becomes blanks in the attribute.
  virtual bool ScrollWindowUp(std::uint8_t attribute) = 0;

  /// Puts the visible cursor on a cell.
  virtual bool SetCursor(int column, int row) = 0;
};

}  // namespace nthroots
