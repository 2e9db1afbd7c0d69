#pragma once
// Terminal bytes: the model's changes as the bytes and escape sequences of a
// terminal, whose own cursor is kept where the model's stands (the sequences
// are listed in console/screen/screen_writer.h).

#include <array>
#include <cstdint>
#include <string>

#include "console/platform/terminal_io.h"
#include "console/screen/byte_output.h"

namespace nthroots {

class TerminalOutput final : public ByteOutput {
 public:
  explicit TerminalOutput(TerminalIo& io);

  bool HasWindow() const override { return true; }
  void DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) override;
  void DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) override;
  void CarriageReturn(const ScreenCursor& from) override;
  void Backspace(const ScreenCursor& from) override;
  void LineFeed(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) override;
  void NewLine(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) override;
  void Unmoved(const ScreenCursor& at) override { Place(at); }
  bool Clear(std::uint8_t attribute) override;
  bool Resize(const ScreenCursor& cursor, RowEnd cut, std::uint8_t attribute) override;
  bool RepaintsOnResize() const override { return true; }
  void Repaint(const ScreenCells& cells, const ScreenCursor& cursor) override;
  void Flush(const ScreenCursor&) override { WritePending(); }

 private:
  void Place(const ScreenCursor& at) {
    if (reposition_) SendPosition(at);
  }
  void SendPosition(const ScreenCursor& at);
  void SendColours(std::uint8_t attribute) {
    if (colours_ && sent_attribute_ != attribute) SendNewColours(attribute);
  }
  void SendNewColours(std::uint8_t attribute);
  const std::string& ForegroundText(std::uint8_t attribute) const;
  void LineDown(RowEnd end, std::uint8_t attribute);
  void EndRow(RowEnd end, std::uint8_t attribute);

  const bool colours_;
  int sent_attribute_ = -1;  // what the terminal shows; -1: not known yet
  // SGR parameters of each foreground colour, on the terminal's own
  // background (where the theme rule applies) and on a palette background.
  static constexpr int kColours = 16;
  std::array<std::string, kColours> foreground_on_default_;
  std::array<std::string, kColours> foreground_;
  bool reposition_ = false;  // the terminal's cursor must be placed first
};

}  // namespace nthroots
