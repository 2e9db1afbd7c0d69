#include "console/screen/terminal_output.h"

#include "console/screen/colour_contrast.h"
#include "console/screen/glyph_text.h"

namespace nthroots {
namespace {

// Escape-sequence parameters (never shown to the user as numbers).
void AppendDecimal(std::string& out, int value) {
  char digits[12];
  int n = 0;
  unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out.push_back(digits[--n]);
}

// Light grey on black: drawn in the terminal's own colours (SGR 39 and 49).
constexpr std::uint8_t kTerminalColours = 0x07;

// PC colour index to ANSI index: the blue and red bits swap places.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kDefaultForeground = 39;
constexpr int kDefaultBackground = 49;
constexpr int kPcLightGrey = 7;
constexpr int kBrightBit = 8;
constexpr int kIndexedPrefix = 5;  // 38;5;n
constexpr int kRgbPrefix = 2;      // 38;2;r;g;b
constexpr int kExtendedForeground = 38;

int BasicForegroundSgr(int ansi_index) { return (ansi_index < kBrightBit ? 30 : 90) + (ansi_index & 7); }

int AnsiOf(int pc_colour) { return (pc_colour & kBrightBit) | kAnsiOfPc[pc_colour & 7]; }

// The SGR parameters of a PC foreground colour. Light grey on black is the
// start-up attribute: the terminal's own colours stand for it, so the program
// reads well on light and dark themes alike. On the terminal's own background
// a colour that would not read on it is drawn as the theme rule says.
std::string ForegroundParameters(int pc_colour, bool on_default_background, const TerminalTheme& theme) {
  std::string text;
  if (pc_colour == kPcLightGrey && on_default_background) {
    AppendDecimal(text, kDefaultForeground);
    return text;
  }
  const int ansi = AnsiOf(pc_colour);
  const Foreground readable = on_default_background ? ReadableForeground(ansi, theme) : Foreground{};
  switch (readable.kind) {
    case Foreground::Kind::kAsIs:
      AppendDecimal(text, BasicForegroundSgr(ansi));
      break;
    case Foreground::Kind::kBasic:
      AppendDecimal(text, BasicForegroundSgr(readable.index));
      break;
    case Foreground::Kind::kIndexed:
      AppendDecimal(text, kExtendedForeground);
      text += ';';
      AppendDecimal(text, kIndexedPrefix);
      text += ';';
      AppendDecimal(text, readable.index);
      break;
    case Foreground::Kind::kRgb:
      AppendDecimal(text, kExtendedForeground);
      text += ';';
      AppendDecimal(text, kRgbPrefix);
      for (int channel : {readable.rgb.r, readable.rgb.g, readable.rgb.b}) {
        text += ';';
        AppendDecimal(text, channel);
      }
      break;
  }
  return text;
}

int BackgroundSgr(std::uint8_t attribute) {
  const int bg = (attribute >> 4) & 0x0F;
  if (bg == 0) return kDefaultBackground;
  return (bg < 8 ? 40 : 100) + kAnsiOfPc[bg & 7];
}

}  // namespace

TerminalOutput::TerminalOutput(TerminalIo& io) : ByteOutput(io), colours_(io.Colours()) {
  TerminalTheme theme = io.Theme();
  // The terminal's own answer wins over what the environment says.
  if (!theme.background && theme.background_entry) theme.background = XtermPaletteColour(*theme.background_entry);
  for (std::size_t colour = 0; colour < foreground_.size(); ++colour) {
    foreground_on_default_[colour] = ForegroundParameters(static_cast<int>(colour), true, theme);
    foreground_[colour] = ForegroundParameters(static_cast<int>(colour), false, theme);
  }
}

void TerminalOutput::DrawText(const ScreenCursor& at, std::string_view text, std::uint8_t attribute, RowEnd end) {
  Place(at);
  SendColours(attribute);
  pending_.append(text);
  EndRow(end, attribute);
}

void TerminalOutput::DrawGlyph(const ScreenCursor& at, std::uint8_t byte, std::uint8_t attribute, RowEnd end) {
  Place(at);
  SendColours(attribute);
  AppendGlyph(pending_, byte);
  EndRow(end, attribute);
}

// A full row is ended at once by our own CR LF, so the terminal's own
// pending wrap never acts and the cells are the same with its auto-wrap on
// or off.
void TerminalOutput::EndRow(RowEnd end, std::uint8_t attribute) {
  if (end != RowEnd::kOpen) {
    pending_ += '\r';
    LineDown(end, attribute);
  }
  WriteIfFull();
}

void TerminalOutput::CarriageReturn(const ScreenCursor& from) {
  Place(from);
  pending_ += '\r';
}

void TerminalOutput::Backspace(const ScreenCursor& from) {
  Place(from);
  pending_ += '\b';
}

void TerminalOutput::LineFeed(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) {
  Place(from);
  LineDown(end, attribute);
  if (from.column != 1) {
    // The column again, so the result does not hang on the terminal's
    // output processing (a tty may turn LF into CR LF).
    pending_ += "\x1b[";
    AppendDecimal(pending_, from.column);
    pending_ += 'G';
  }
}

void TerminalOutput::NewLine(const ScreenCursor& from, RowEnd end, std::uint8_t attribute) {
  Place(from);
  pending_ += '\r';
  LineDown(end, attribute);
}

void TerminalOutput::LineDown(RowEnd end, std::uint8_t attribute) {
  // The terminal scrolls; the new bottom row takes the current colours.
  if (end == RowEnd::kScroll) SendColours(attribute);
  pending_ += '\n';
}

bool TerminalOutput::Clear(std::uint8_t attribute) {
  SendColours(attribute);
  pending_ += "\x1b[H\x1b[2J";
  reposition_ = false;
  return false;
}

// Not called: the model repaints the window after a resize instead
// (RepaintsOnResize), since the terminal may have moved its rows anywhere.
bool TerminalOutput::Resize(const ScreenCursor&, RowEnd, std::uint8_t) {
  reposition_ = true;
  return false;
}

void TerminalOutput::Repaint(const ScreenCells& cells, const ScreenCursor& cursor) {
  // What is pending goes out first, although the repaint draws the window
  // anyway: rows of it that have scrolled out of the window live on only in
  // the terminal's scroll-back.
  WritePending();
  // Others have used the terminal: its colours are not known.
  sent_attribute_ = -1;
  if (colours_) {
    pending_ += "\x1b[0m";
    sent_attribute_ = kTerminalColours;
  }
  pending_ += "\x1b[H\x1b[2J";
  for (int r = 1; r <= cells.Rows(); ++r) {
    // Blanks on the default background at the row's end are there already.
    int last = cells.Columns();
    while (last > 0 && cells.Byte(r, last) == ' ' &&
           (!colours_ || BackgroundSgr(cells.Attribute(r, last)) == kDefaultBackground)) {
      --last;
    }
    if (last == 0) continue;
    pending_ += "\x1b[";
    AppendDecimal(pending_, r);
    pending_ += 'H';
    for (int c = 1; c <= last; ++c) {
      SendColours(cells.Attribute(r, c));
      AppendGlyph(pending_, cells.Byte(r, c));
    }
  }
  SendPosition(cursor);
  WritePending();
}

void TerminalOutput::SendPosition(const ScreenCursor& at) {
  reposition_ = false;
  pending_ += "\x1b[";
  AppendDecimal(pending_, at.row);
  pending_ += ';';
  AppendDecimal(pending_, at.column);
  pending_ += 'H';
}

void TerminalOutput::SendNewColours(std::uint8_t attribute) {
  const std::string& fg = ForegroundText(attribute);
  const int bg = BackgroundSgr(attribute);
  const bool known = sent_attribute_ >= 0;
  const auto sent = static_cast<std::uint8_t>(known ? sent_attribute_ : 0);
  const bool send_fg = !known || ForegroundText(sent) != fg;
  const bool send_bg = !known || BackgroundSgr(sent) != bg;
  sent_attribute_ = attribute;
  if (!send_fg && !send_bg) return;
  pending_ += "\x1b[";
  if (send_fg) pending_ += fg;
  if (send_fg && send_bg) pending_ += ';';
  if (send_bg) AppendDecimal(pending_, bg);
  pending_ += 'm';
}

const std::string& TerminalOutput::ForegroundText(std::uint8_t attribute) const {
  const std::size_t fg = attribute & 0x0Fu;
  const bool default_background = ((attribute >> 4) & 0x0F) == 0;
  return default_background ? foreground_on_default_[fg] : foreground_[fg];
}

}  // namespace nthroots
