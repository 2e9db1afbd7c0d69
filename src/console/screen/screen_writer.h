#pragma once
// The console's screen: one model of a window of cells with a cursor and a
// colour attribute, and one output, chosen once at start from the terminal,
// that shows the model's changes on its medium (console/screen/
// screen_output.h; a web terminal would be one more output).
//
// The model applies the character output rules once for every output: which
// byte moves the cursor where (13, 10, 8, 7; every other byte is a glyph),
// the wrap at once after the last column, the scroll at the bottom row, the
// cursor's place after a resize. It keeps what each cell of the window
// shows, so the whole window can be drawn again, and looks at its clock
// every few dozen lines: the terminal's notices are taken (a new size, a
// window to draw again) and output that is due goes out, so a long listing
// follows a resize and keeps appearing while it is written.
//
// What each output does with the model's changes:
// - Terminal bytes (terminal_output.h) send what keeps the terminal's cursor
//   where the model's stands: glyphs as UTF-8 (printable ASCII as it
//   stands), CR, BS and LF as themselves, "CSI col G" after an LF that
//   leaves column 1 (so the result does not hang on the terminal's output
//   processing), "CSI row;col H" at the first byte after a resize, "CSI H
//   CSI 2J" to clear, SGR colours before a cell or a scrolled-in row needs
//   them (a colour that would not read on a light background in the shade
//   the theme rule of colour_contrast.h gives). A full row is ended at once
//   by our own CR LF, so the terminal never wraps a row by itself and the
//   result is the same whether its auto-wrap is on (as we leave it:
//   terminals are much faster with it on) or off. A repaint draws the
//   model's cells.
// - Plain text (a pipe, a file, TERM=dumb; plain_text_output.h) never sends
//   an escape sequence. It has no window: rows have no end, nothing scrolls,
//   a line feed ends the line, a line end is "\n", a resize or a repaint
//   means nothing. Glyphs and moves go into the row being written, held as
//   cells; a line feed writes what of the row is not out yet, or the whole
//   row again after a CR when a cell already out has changed, so that echoed
//   edits come out as a screen would show them. A clear ends an unfinished
//   row. Whole lines of printable ASCII go out as they stand.
// - A console of cells (console/platform/cell_console.h; cell_console_output.h)
//   gathers glyphs into a run of one row and one attribute and draws it when
//   the run ends; the console scrolls and clears its window itself, keeps its
//   own cells and cursor through a resize, and has its cursor placed on
//   Flush, before every wait for a key.
// Bytes for a terminal or plain text are buffered and written when 64 KiB
// are pending, on Flush(), and on the clock about 30 ms after the last write.

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/keys/key_codes.h"
#include "console/platform/cell_console.h"
#include "console/platform/terminal_io.h"
#include "console/screen/screen_cells.h"
#include "console/screen/screen_output.h"

namespace nthroots {

/// The control bytes the writer acts on when they are written; every other
/// byte is drawn as its glyph.
namespace output_byte {
inline constexpr std::uint8_t kBell = control::kBell;            // shows nothing, moves nothing
inline constexpr std::uint8_t kBackspace = control::kBackspace;  // one column left, not past the first
inline constexpr std::uint8_t kLineFeed = control::kLineFeed;    // one row down, in the same column
inline constexpr std::uint8_t kCarriageReturn = control::kEnter;  // the first column of the row
}  // namespace output_byte

class ScreenWriter {
 public:
  /// Shows the model on the output that io calls for. start_attribute 0x07
  /// stands for the terminal's own default colours.
  ScreenWriter(TerminalIo& io, std::uint8_t start_attribute = 0x07);
  /// Writes what is pending; never throws.
  ~ScreenWriter();
  ScreenWriter(const ScreenWriter&) = delete;
  ScreenWriter& operator=(const ScreenWriter&) = delete;

  /// Every cell of the window becomes a blank in the current attribute; the
  /// cursor goes to the top-left cell. As plain text nothing is written,
  /// except that an unfinished row is ended first, so the next screen starts
  /// on a line of its own.
  void ClearScreen();

  /// attribute = (attribute AND 0x70) OR (colour AND 0x8F).
  void SetTextColor(std::uint8_t colour);
  std::uint8_t Attribute() const { return attribute_; }

  /// Character output, byte by byte: 13 to the left column, 10 one row down,
  /// 8 one column left (not past the left column), 7 nothing, any other byte
  /// its glyph; wrap at once after the last column, scroll at the bottom.
  /// Throws OutputGone when the output has gone.
  void Put(std::string_view bytes);
  void Put(char byte) { Put(std::string_view(&byte, 1)); }

  /// The line end that PutLines takes: "\n" as plain text, "\r\n" in a
  /// window.
  std::string_view LineEnd() const { return has_window_ ? std::string_view("\r\n") : std::string_view("\n"); }

  /// Whole lines, each ending in LineEnd(): the same as Put, for a listing.
  /// As plain text, lines of printable ASCII that start in the left column
  /// go out as they stand, a large piece in one write straight from the
  /// caller's buffer; in a window they take Put's way through the cells.
  /// plain_line_feeds >= 0: the lines are known to be plain text with that
  /// many line feeds (PlainLineFeeds), so they are not read again here.
  void PutLines(std::string_view lines, std::int64_t plain_line_feeds = -1);

  /// Draws the byte's glyph in the cell under the cursor and moves on, also
  /// for the bytes that Put treats as controls (a typed Ctrl+G is seen).
  void PutGlyph(std::uint8_t byte);

  /// 1-based cursor position in the window.
  int Column() const { return cursor_.column; }
  int Row() const { return cursor_.row; }
  /// The window's size; plain text has no limits.
  WindowSize Window() const { return window_; }

  /// Follows a change of the window's size. The writer also takes the
  /// terminal's notices itself (TakeNotices) on its clock and on Flush. On a
  /// terminal the whole window is drawn again at the new size (a terminal
  /// rewraps and moves its rows as it likes), the cursor's row laid out anew
  /// at the new width so that what is typed stays in view where it will be
  /// read: text right of a narrower window goes on in the rows below.
  void Resize(WindowSize size);

  /// Takes the terminal's notices: a new window size (Resize), a window to
  /// draw again (Repaint; the size is read again first, since a stopped
  /// program hears of no resize).
  void TakeNotices();

  /// Draws the whole window again from the kept cells, the cursor and the
  /// colours where they were; what is still pending is drawn with it.
  void Repaint();

  /// What the window shows (nothing is kept of plain text).
  const ScreenCells& Cells() const { return cells_; }

  /// Everything shown so far reaches the output. Throws OutputGone.
  void Flush();

 private:
  RowEnd RowEndHere() const { return cursor_.row < window_.rows ? RowEnd::kNextRow : RowEnd::kScroll; }
  // Inline (defined in screen_writer.cpp only): Put's path for every run
  // and line end.
  inline void DrawText(const char* text, int count);
  void DrawGlyph(std::uint8_t byte);
  void CarriageReturn();
  void Backspace();
  inline void LineFeed();
  inline void NewLine();
  inline void NextRow(RowEnd end);
  inline void AfterLine();
  void ClockCheck();
  void ResizeAndRepaint(WindowSize size);
  void CheckOutput() const {
    if (output_->Gone()) throw OutputGone{};
  }

  TerminalIo& io_;
  const std::unique_ptr<ScreenOutput> output_;
  const bool has_window_;
  WindowSize window_;
  // Handed to the output by reference: a copy made right after one of its
  // fields changed would wait for that store.
  ScreenCursor cursor_;
  std::uint8_t attribute_;
  const std::uint8_t blank_attribute_;  // new cells of a resized window
  ScreenCells cells_;
  int lines_ = 0;  // rows left since the last clock check
};

}  // namespace nthroots
