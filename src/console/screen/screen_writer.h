#pragma once
// The console's output model: a window of cells with a cursor and a colour
// attribute, kept by the program and mirrored onto the terminal. Output is
// buffered and flushed when 64 KiB are pending, on Flush(), and on a clock of
// about 30 ms checked every few dozen lines.
//
// On a terminal the writer drives the screen itself: writing into the last
// column is followed at once by our own CR LF, so the terminal never wraps a
// row by itself, its cursor always stands where the model says, and the
// result is the same whether its auto-wrap is on (as we leave it: terminals
// are much faster with it on) or off. Sequences sent: CR, LF, BS, "CSI col G"
// after an LF that leaves column 1 (so the result does not hang on the
// terminal's output processing), "CSI row;col H" after a resize, "CSI H
// CSI 2J" to clear, SGR colours (a colour that would not read on a light
// background in the shade the theme rule of console/screen/colour_contrast.h gives).
// It keeps what each cell shows, so the whole window can be drawn again.
//
// As plain text (a pipe, a file, TERM=dumb) no escape sequence is ever sent:
// there is no width or height, a line end is "\n", and the current row is
// held as cells so that echoed edits come out as the screen would show them.
//
// On a console of cells (console/platform/cell_console.h) the model is drawn into the
// console's own cells: runs of glyphs in one row and one attribute, the
// window scrolled and cleared by the console, the cursor placed before waits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys/key_codes.h"
#include "console/platform/cell_console.h"
#include "console/platform/terminal_io.h"
#include "console/screen/screen_cells.h"

namespace nthroots {

/// The control bytes the writer acts on when they are written; every other
/// byte is drawn as its glyph.
namespace output_byte {
inline constexpr std::uint8_t kBell = control::kBell;            // shows nothing, moves nothing
inline constexpr std::uint8_t kBackspace = control::kBackspace;  // one column left, not past the first
inline constexpr std::uint8_t kLineFeed = control::kLineFeed;    // the start of the next row
inline constexpr std::uint8_t kCarriageReturn = control::kEnter;  // the first column of the row
}  // namespace output_byte

/// Thrown when the output has gone (closed, EPIPE): the program ends quietly.
struct OutputGone {};

class ScreenWriter {
 public:
  /// start_attribute 0x07 stands for the terminal's own default colours.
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

  /// The line end that PutLines takes: "\n" as plain text, "\r\n" on a
  /// terminal.
  std::string_view LineEnd() const { return plain_ ? std::string_view("\n") : std::string_view("\r\n"); }

  /// Whole lines, each ending in LineEnd(): the same as Put, for a listing.
  /// As plain text, lines of printable ASCII that start in the left column
  /// go out as they stand, a large piece in one write straight from the
  /// caller's buffer; on a terminal they take Put's way through the cells.
  void PutLines(std::string_view lines);

  /// Draws the byte's glyph in the cell under the cursor and moves on, also
  /// for the bytes that Put treats as controls (a typed Ctrl+G is seen).
  void PutGlyph(std::uint8_t byte);

  /// 1-based cursor position in the window.
  int Column() const { return column_; }
  int Row() const { return row_; }
  WindowSize Window() const { return window_; }

  /// Follows a change of the window's size. A cursor right of the new
  /// window goes on at the start of the next row: the terminal has cut its
  /// row there. The writer also takes the terminal's notices itself
  /// (TakeNotices) on its clock checks and on Flush, so a long listing
  /// follows a resize.
  void Resize(WindowSize size);

  /// Takes the terminal's notices: a new window size (Resize), a window to
  /// draw again (Repaint).
  void TakeNotices();

  /// Draws the whole window again from the kept cells, the cursor and the
  /// colours where they were; what is still pending is drawn with it. Plain
  /// text has no window: nothing happens.
  void Repaint();

  /// What the window shows (terminal output only).
  const ScreenCells& Cells() const { return screen_cells_; }

  /// Writes everything pending to the terminal. Throws OutputGone.
  void Flush();

 private:
  void PutTerminal(const char* p, const char* end);
  void PutPlain(const char* p, const char* end);
  void LineDown();
  void WrapRow();
  void ClockCheck();
  void AfterLine();
  void SendColours();
  const std::string& ForegroundText(std::uint8_t attribute) const;
  void SendPosition();
  void SetCell(int index, char byte);
  void EmitRow();
  void EndPlainRow();
  void WritePending();
  void WriteOut(const char* data, std::size_t length);
  // The cell console path (screen_writer_cells.cpp).
  void PutCells(const char* p, const char* end);
  void CellGlyph(std::uint8_t byte);
  void CellLineDown();
  void EndCellRun();
  void PlaceCellCursor();
  void CellCheck(bool ok);

  TerminalIo& io_;
  const bool plain_;
  const bool colours_;
  WindowSize window_;
  int column_ = 1;
  int row_ = 1;
  std::uint8_t attribute_;
  const std::uint8_t blank_attribute_;  // new cells of a resized window
  int sent_attribute_ = -1;  // what the terminal shows; -1: not known yet
  // SGR parameters of each foreground colour, on the terminal's own
  // background (where the theme rule applies) and on a palette background.
  static constexpr int kColours = 16;
  std::array<std::string, kColours> foreground_on_default_;
  std::array<std::string, kColours> foreground_;
  bool reposition_ = false;  // the terminal's cursor must be placed first
  bool gone_ = false;
  int lines_ = 0;                // line feeds since the last clock check
  std::uint64_t last_write_ms_ = 0;
  std::string pending_;
  // Plain text: the current row's bytes, how many of them are written out,
  // and whether one already written has changed since.
  std::string cells_;
  std::size_t cells_written_ = 0;
  bool cells_changed_ = false;
  // Terminal output: every cell of the window.
  ScreenCells screen_cells_;
  // A cell console: the run of glyphs not yet drawn, where it starts and in
  // which attribute.
  CellConsole* const cell_console_;
  std::u16string run_;
  int run_column_ = 1;
  int run_row_ = 1;
  std::uint8_t run_attribute_ = 0;
};

}  // namespace nthroots
