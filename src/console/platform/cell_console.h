#pragma once
// A console that is itself a grid of character cells with an attribute byte
// each, and that delivers key events as such (the Windows console). The
// screen writer draws into its cells and the console reads its key events
// directly: no escape sequence is made or decoded on it.
//
// Coordinates are 1-based within the visible window, as in the writer's model.
// Rows above the window (row 0 and less) are the console's scroll-back: the
// rows that have left the window at its top, the nearest first.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "console/console_values.h"
#include "console/keys/key_event.h"

namespace nthroots {

/// The console's 16 colours, in the order of the attribute's colour numbers
/// (0 black, 1 blue, 2 green, 3 cyan, 4 red, ..., 7 light grey, 8 dark grey,
/// ..., 15 white).
using ConsolePalette = std::array<Rgb, 16>;

/// One cell as drawn: its glyph (one UTF-16 unit) and its attribute.
struct ConsoleCell {
  char16_t glyph = u' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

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

  /// The colours the console shows for the attribute's 16 colour numbers,
  /// when it tells them.
  virtual std::optional<ConsolePalette> Palette() const { return std::nullopt; }

  /// Draws a block of `width` cells per row, row after row, its top-left
  /// cell at (column, row), in one go. Rows above the window go into the
  /// scroll-back; what lies outside the console's cells is left out.
  /// False: output has gone.
  virtual bool PutCells(int column, int row, int width, std::span<const ConsoleCell> cells) = 0;

  /// Every cell of the window becomes a blank in the attribute.
  virtual bool ClearWindow(std::uint8_t attribute) = 0;

  /// The window's contents move up `rows` rows, as a console scrolls: the
  /// rows that leave the window at its top stay above it in the scroll-back
  /// (when the console keeps one, the oldest rows going once it is full).
  /// The rows that come in at the bottom are for the caller to draw.
  virtual bool ScrollUp(int rows) = 0;

  /// Puts the visible cursor on a cell.
  virtual bool SetCursor(int column, int row) = 0;

  /// The window's size, as last taken (the writer's model has the same).
  virtual WindowSize Size() = 0;

  /// A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;
};

}  // namespace nthroots
