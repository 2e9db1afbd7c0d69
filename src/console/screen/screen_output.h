#pragma once
// What the screen model (console/screen/screen_writer.h) hands to its
// output: each change of its cells and cursor as one event, with the cursor
// where it stands before the change (the model's own, for the call only).
// The model has applied its rules already (which byte moves the cursor
// where, the wrap after the last column, the scroll at the bottom); an
// output only shows the change on its medium. Events come per run of
// printable ASCII (other glyphs one by one), per line end and per control
// byte.

#include <cstdint>
#include <string_view>

#include "console/screen/screen_cells.h"

namespace nthroots {

/// Thrown when the output has gone (closed, EPIPE): the program ends quietly.
struct OutputGone {};

/// A 1-based cell of the window.
struct ScreenCursor {
  int column = 1;
  int row = 1;
};

/// Where the cursor goes once a row is left.
enum class RowEnd {
  kOpen,     // nowhere: the cursor stays in its row
  kNextRow,  // to the row below
  kScroll,   // it was the bottom row: the window scrolls up one row, the
             // new bottom row blank in the current attribute
};

class ScreenOutput {
 public:
  virtual ~ScreenOutput() = default;

  /// False once writing has failed: the model then throws OutputGone.
  bool Gone() const { return gone_; }

  /// Whether the medium is a window of rows and columns (a terminal, a
  /// console of cells). Plain text has none: its rows have no end, it never
  /// scrolls, a line feed ends the line and a resize means nothing to it.
  virtual bool HasWindow() const = 0;
  /// The attribute the model starts with: the medium's own, or `asked`.
  virtual std::uint8_t StartAttribute(std::uint8_t asked) const { return asked; }

  /// Printable ASCII, each byte its own glyph, drawn from `at` on within its
  /// row. `end` other than kOpen: the text fills the row, and the cursor goes
  /// on at the start of the next row.
  virtual void DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) = 0;
  /// Any byte drawn as its glyph (control bytes too), as DrawText.
  virtual void DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) = 0;
  /// To the first column; `from` is not in it.
  virtual void CarriageReturn(const ScreenCursor& from) = 0;
  /// One column left; `from` is not in the first.
  virtual void Backspace(const ScreenCursor& from) = 0;
  /// One row down (kNextRow or kScroll), in the same column.
  virtual void LineFeed(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) = 0;
  /// 13 then 10, a terminal's line end, at once: to the start of the next
  /// row; `from` is not in the first column.
  virtual void NewLine(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) {
    CarriageReturn(from);
    LineFeed({1, from.row}, end, attribute);
  }
  /// A byte that changes nothing (7; 13 or 8 in the first column).
  virtual void Unmoved(const ScreenCursor& at) = 0;
  /// Everything of one Put has been handed over.
  virtual void PutDone() {}

  /// Every cell a blank in the attribute, the cursor to the top-left cell.
  /// True when that ended a line (plain text ends an unfinished row).
  virtual bool Clear(std::uint8_t attribute) = 0;
  /// The window has a new size; `cursor` stands inside it. A cursor right of
  /// the new window has been put in its last column: `cut` says where going
  /// on at the next row would take it (kOpen: the cursor was inside). True:
  /// the output went on there, as after a full row.
  virtual bool Resize(const ScreenCursor& cursor, RowEnd cut, std::uint8_t attribute) = 0;
  /// Whether a resize is shown by drawing the whole window again (a terminal
  /// moves and rewraps its rows as it likes when its size changes); the
  /// model then lays the cursor's row out anew at the new width itself and
  /// calls Repaint instead of Resize.
  virtual bool RepaintsOnResize() const { return false; }
  /// Draws the whole window again from the cells (others have written over
  /// it), the cursor back where it stands.
  virtual void Repaint(const ScreenCells& cells, const ScreenCursor& cursor) = 0;

  /// Whole lines of printable ASCII, each ending in "\n", from the first
  /// column of an empty row, as the output's own: true when taken, with
  /// the number of line feeds. False: they take the way of Put.
  /// known_line_feeds >= 0: the lines are known to be plain text with that
  /// many line feeds (PlainTextLines, where they were made).
  virtual bool TakeLines(std::string_view /*lines*/, std::int64_t* /*line_feeds*/,
                         std::int64_t /*known_line_feeds*/) {
    return false;
  }
  /// A few dozen lines have passed: output that is due goes out.
  virtual void ClockCheck() {}
  /// Everything shown so far reaches the medium, its cursor at `cursor`.
  virtual void Flush(const ScreenCursor& cursor) = 0;

 protected:
  /// Writing has failed: nothing more is shown.
  [[noreturn]] void Fail() {
    gone_ = true;
    throw OutputGone{};
  }

 private:
  bool gone_ = false;
};

}  // namespace nthroots
