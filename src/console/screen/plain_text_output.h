#pragma once
// Plain text (a pipe, a file, TERM=dumb): the model's changes as lines of
// text, never an escape sequence. The row being written is held as cells,
// so that echoed edits come out as a screen would show them.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/platform/terminal_io.h"
#include "console/screen/byte_output.h"

namespace nthroots {

class PlainTextOutput final : public ByteOutput {
 public:
  explicit PlainTextOutput(TerminalIo& io);

  bool HasWindow() const override { return false; }
  void DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) override;
  void DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) override;
  // The cursor's moves within the row show once the row is written.
  void CarriageReturn(const ScreenCursor&) override {}
  void Backspace(const ScreenCursor&) override {}
  void Unmoved(const ScreenCursor&) override {}
  void LineFeed(const ScreenCursor&, RowEnd, std::uint8_t) override { EndRow(); }
  void NewLine(const ScreenCursor&, RowEnd, std::uint8_t) override { EndRow(); }
  bool Clear(std::uint8_t attribute) override;
  bool Resize(const ScreenCursor&, RowEnd, std::uint8_t) override { return false; }
  void Repaint(const ScreenCells&, const ScreenCursor&) override {}
  bool TakeLines(std::string_view lines, std::int64_t* line_feeds, std::int64_t known_line_feeds) override;
  void Flush(const ScreenCursor& cursor) override;

 private:
  void SetCell(int index, char byte);
  void WriteRow();
  void EndRow();

  // The current row's bytes, how many of them are written out, and whether
  // one already written has changed since.
  std::string row_;
  std::size_t written_ = 0;
  bool changed_ = false;
};

}  // namespace nthroots
