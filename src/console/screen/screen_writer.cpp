#include "console/screen/screen_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <climits>
#include <cstring>

#include "console/screen/colour_contrast.h"
#include "text/charset.h"

namespace nthroots {
namespace {

constexpr std::size_t kFlushBytes = 64 * 1024;
// PutLines writes a piece at least this large straight from the caller's
// buffer instead of copying it into the pending bytes first.
constexpr std::size_t kDirectWriteBytes = 16 * 1024;
constexpr int kLinesPerClockCheck = 32;
constexpr std::uint64_t kFlushIntervalMs = 30;

// The UTF-8 text drawn for each byte (control bytes as their glyphs).
struct GlyphText {
  char bytes[4];
  std::uint8_t length;
};

const std::array<GlyphText, 256>& GlyphTable() {
  static const std::array<GlyphText, 256> table = [] {
    std::array<GlyphText, 256> t{};
    std::string text;
    for (int b = 0; b < 256; ++b) {
      text.clear();
      AppendUtf8(text, GlyphOf(static_cast<std::uint8_t>(b)));
      const std::size_t length = text.size() < sizeof t[b].bytes ? text.size() : sizeof t[b].bytes;
      for (std::size_t i = 0; i < length; ++i) t[b].bytes[i] = text[i];
      t[b].length = static_cast<std::uint8_t>(length);
    }
    return t;
  }();
  return table;
}

void AppendGlyph(std::string& out, unsigned char byte) {
  const GlyphText& g = GlyphTable()[byte];
  out.append(g.bytes, g.length);
}

// Bytes that are their own one-byte glyph and need no handling.
inline bool IsPlainAscii(unsigned char byte) { return byte >= 32 && byte < 127; }

// Eight bytes at a time: a word is skipped whole when none of its bytes is
// below 32, 127 or above.
const char* PlainRunEnd(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t low7 = word & ~kHigh;
    const std::uint64_t is127 = (low7 + kOnes) & kHigh;
    const std::uint64_t below32 = ~(low7 + 0x60 * kOnes) & kHigh;
    if (((word & kHigh) | is127 | below32) != 0) break;
    p += 8;
  }
  while (p < end && IsPlainAscii(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Sixteen bytes as one vector (a GCC and clang extension, plain SSE2 on
// x86-64): a comparison gives -1 in every lane where it holds.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

// Whether every byte is printable ASCII or a line feed, and how many line
// feeds there are: sixteen bytes at a time, the line feeds counted per lane
// (at most 255 rounds before the lanes are summed).
bool PlainTextLines(std::string_view text, std::int64_t* line_feeds) {
  constexpr std::ptrdiff_t kLanes = 16;
  constexpr std::ptrdiff_t kRoundsPerSum = 255;
  const char* p = text.data();
  const char* const end = p + text.size();
  std::int64_t count = 0;
  Bytes16 bad{};
  while (end - p >= kLanes) {
    const std::ptrdiff_t rounds = std::min((end - p) / kLanes, kRoundsPerSum);
    const char* const stop = p + rounds * kLanes;
    Bytes16 feeds{};
    for (; p < stop; p += kLanes) {
      Bytes16 v;
      std::memcpy(&v, p, sizeof v);
      const Bytes16 is_line_feed = reinterpret_cast<Bytes16>(v == output_byte::kLineFeed);
      bad |= (reinterpret_cast<Bytes16>(v < 32) & ~is_line_feed) | reinterpret_cast<Bytes16>(v >= 127);
      feeds -= is_line_feed;
    }
    for (int lane = 0; lane < kLanes; ++lane) count += feeds[lane];
  }
  std::uint64_t halves[2];
  std::memcpy(halves, &bad, sizeof halves);
  if ((halves[0] | halves[1]) != 0) return false;
  for (; p < end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '\n') {
      ++count;
    } else if (!IsPlainAscii(byte)) {
      return false;
    }
  }
  *line_feeds = count;
  return true;
}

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
  if (bg == 0) return 49;
  return (bg < 8 ? 40 : 100) + kAnsiOfPc[bg & 7];
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalIo& io, std::uint8_t start_attribute)
    : io_(io),
      plain_(io.Output() == OutputKind::kPlain),
      colours_(!plain_ && io.Colours()),
      window_(io.Size()),
      attribute_(io.Cells() != nullptr ? io.Cells()->StartAttribute() : start_attribute),
      blank_attribute_(attribute_),
      cell_console_(io.Cells()) {
  const TerminalTheme theme = io.Theme();
  for (int colour = 0; colour < kColours; ++colour) {
    foreground_on_default_[colour] = ForegroundParameters(colour, true, theme);
    foreground_[colour] = ForegroundParameters(colour, false, theme);
  }
  if (window_.columns < 1) window_.columns = 1;
  if (window_.rows < 1) window_.rows = 1;
  if (!plain_) screen_cells_.Reset(window_, attribute_);
  pending_.reserve(kFlushBytes + 1024);
  if (plain_) cells_.reserve(512);
  GlyphTable();
  last_write_ms_ = io_.NowMs();
}

ScreenWriter::~ScreenWriter() {
  try {
    Flush();
  } catch (...) {
    // The output has gone: nothing more can be shown.
  }
}

void ScreenWriter::SetTextColor(std::uint8_t colour) {
  attribute_ = static_cast<std::uint8_t>((attribute_ & 0x70) | (colour & 0x8F));
}

void ScreenWriter::ClearScreen() {
  if (gone_) throw OutputGone{};
  if (cell_console_ != nullptr) {
    EndCellRun();
    CellCheck(cell_console_->ClearWindow(attribute_));
    column_ = 1;
    row_ = 1;
    return;
  }
  if (plain_) {
    if (!cells_.empty()) EndPlainRow();
    column_ = 1;
    row_ = 1;
    return;
  }
  SendColours();
  pending_ += "\x1b[H\x1b[2J";
  screen_cells_.Clear(attribute_);
  column_ = 1;
  row_ = 1;
  reposition_ = false;
}

void ScreenWriter::Put(std::string_view bytes) {
  if (gone_) throw OutputGone{};
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  if (cell_console_ != nullptr) {
    PutCells(p, end);
  } else if (plain_) {
    PutPlain(p, end);
  } else {
    PutTerminal(p, end);
  }
}

void ScreenWriter::PutLines(std::string_view lines) {
  if (gone_) throw OutputGone{};
  std::int64_t line_feeds = 0;
  if (!plain_ || column_ != 1 || !cells_.empty() || lines.empty() || lines.back() != '\n' ||
      !PlainTextLines(lines, &line_feeds)) {
    Put(lines);
    return;
  }
  // Rows of plain text that start in the left column come out exactly as
  // Put would write them: the bytes themselves.
  if (lines.size() >= kDirectWriteBytes) {
    WritePending();
    WriteOut(lines.data(), lines.size());
  } else {
    pending_.append(lines);
  }
  row_ = line_feeds >= INT_MAX - row_ ? INT_MAX : row_ + static_cast<int>(line_feeds);
  ClockCheck();
}

void ScreenWriter::PutGlyph(std::uint8_t byte) {
  if (gone_) throw OutputGone{};
  if (cell_console_ != nullptr) {
    CellGlyph(byte);
    return;
  }
  if (plain_) {
    SetCell(column_ - 1, static_cast<char>(byte));
    if (column_ < INT_MAX) ++column_;
    return;
  }
  if (reposition_) SendPosition();
  SendColours();
  AppendGlyph(pending_, byte);
  screen_cells_.Put(row_, column_, byte, attribute_);
  if (++column_ > window_.columns) {
    WrapRow();
    AfterLine();
  }
  if (pending_.size() >= kFlushBytes) WritePending();
}

void ScreenWriter::PutTerminal(const char* p, const char* end) {
  while (p < end) {
    if (reposition_) SendPosition();
    const auto byte = static_cast<unsigned char>(*p);
    if (IsPlainAscii(byte)) {
      // A run of printable ASCII up to the end of the row goes in at once.
      const int room = window_.columns - column_ + 1;
      const char* limit = end - p > room ? p + room : end;
      const char* run_end = PlainRunEnd(p + 1, limit);
      SendColours();
      pending_.append(p, static_cast<std::size_t>(run_end - p));
      screen_cells_.Write(row_, column_, p, static_cast<std::size_t>(run_end - p), attribute_);
      column_ += static_cast<int>(run_end - p);
      p = run_end;
    } else {
      ++p;
      switch (byte) {
        case output_byte::kCarriageReturn:
          if (column_ != 1) pending_ += '\r';
          column_ = 1;
          continue;
        case output_byte::kLineFeed:
          LineDown();
          if (column_ != 1) {
            pending_ += "\x1b[";
            AppendDecimal(pending_, column_);
            pending_ += 'G';
          }
          AfterLine();
          continue;
        case output_byte::kBackspace:
          if (column_ > 1) {
            pending_ += '\b';
            --column_;
          }
          continue;
        case output_byte::kBell:
          continue;
        default:
          SendColours();
          AppendGlyph(pending_, byte);
          screen_cells_.Put(row_, column_, byte, attribute_);
          ++column_;
          break;
      }
    }
    if (column_ > window_.columns) {
      // The row is full: wrap ourselves at once, so the terminal's own
      // pending wrap never acts and the cells are the same with its
      // auto-wrap on or off.
      WrapRow();
      AfterLine();
    }
    if (pending_.size() >= kFlushBytes) WritePending();
  }
  if (pending_.size() >= kFlushBytes) WritePending();
}

void ScreenWriter::LineDown() {
  if (row_ < window_.rows) {
    ++row_;
  } else {
    // The terminal scrolls; the new bottom row takes the current colours.
    SendColours();
    screen_cells_.ScrollUp(attribute_);
  }
  pending_ += '\n';
}

// From the last column to the start of the next row, written out.
void ScreenWriter::WrapRow() {
  pending_ += '\r';
  column_ = 1;
  LineDown();
}

// Resize notices, and the flush when the buffer is full or the clock is due.
void ScreenWriter::ClockCheck() {
  TakeNotices();
  if (pending_.size() >= kFlushBytes || io_.NowMs() - last_write_ms_ >= kFlushIntervalMs) WritePending();
}

void ScreenWriter::AfterLine() {
  if (++lines_ < kLinesPerClockCheck) return;
  lines_ = 0;
  ClockCheck();
}

void ScreenWriter::SendColours() {
  if (!colours_ || sent_attribute_ == attribute_) return;
  const std::string& fg = ForegroundText(attribute_);
  const int bg = BackgroundSgr(attribute_);
  const bool known = sent_attribute_ >= 0;
  const auto sent = static_cast<std::uint8_t>(known ? sent_attribute_ : 0);
  const bool send_fg = !known || ForegroundText(sent) != fg;
  const bool send_bg = !known || BackgroundSgr(sent) != bg;
  sent_attribute_ = attribute_;
  if (!send_fg && !send_bg) return;
  pending_ += "\x1b[";
  if (send_fg) pending_ += fg;
  if (send_fg && send_bg) pending_ += ';';
  if (send_bg) AppendDecimal(pending_, bg);
  pending_ += 'm';
}

const std::string& ScreenWriter::ForegroundText(std::uint8_t attribute) const {
  const int fg = attribute & 0x0F;
  const bool default_background = ((attribute >> 4) & 0x0F) == 0;
  return default_background ? foreground_on_default_[fg] : foreground_[fg];
}

void ScreenWriter::SendPosition() {
  reposition_ = false;
  pending_ += "\x1b[";
  AppendDecimal(pending_, row_);
  pending_ += ';';
  AppendDecimal(pending_, column_);
  pending_ += 'H';
}

void ScreenWriter::PutPlain(const char* p, const char* end) {
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (IsPlainAscii(byte) && static_cast<std::size_t>(column_ - 1) == cells_.size()) {
      // Appending at the row's end: the common case, taken as a run.
      const char* run_end = PlainRunEnd(p + 1, end);
      cells_.append(p, static_cast<std::size_t>(run_end - p));
      column_ += static_cast<int>(run_end - p);
      p = run_end;
      continue;
    }
    ++p;
    switch (byte) {
      case output_byte::kCarriageReturn:
        column_ = 1;
        break;
      case output_byte::kLineFeed:
        EndPlainRow();
        break;
      case output_byte::kBackspace:
        if (column_ > 1) --column_;
        break;
      case output_byte::kBell:
        break;
      default:
        SetCell(column_ - 1, static_cast<char>(byte));
        if (column_ < INT_MAX) ++column_;
        break;
    }
  }
  if (pending_.size() >= kFlushBytes) WritePending();
}

void ScreenWriter::SetCell(int index, char byte) {
  const auto at = static_cast<std::size_t>(index);
  if (at == cells_.size()) {
    cells_.push_back(byte);
  } else if (cells_[at] != byte) {
    cells_[at] = byte;
    if (at < cells_written_) cells_changed_ = true;
  }
}

void ScreenWriter::EmitRow() {
  std::size_t from = cells_written_;
  if (cells_changed_) {
    // A cell already written out has changed: write the whole row again.
    pending_ += '\r';
    from = 0;
  }
  const char* p = cells_.data() + from;
  const char* end = cells_.data() + cells_.size();
  while (p < end) {
    const char* run_end = PlainRunEnd(p, end);
    pending_.append(p, static_cast<std::size_t>(run_end - p));
    p = run_end;
    if (p < end) AppendGlyph(pending_, static_cast<unsigned char>(*p++));
  }
  cells_written_ = cells_.size();
  cells_changed_ = false;
}

void ScreenWriter::EndPlainRow() {
  EmitRow();
  pending_ += '\n';
  cells_.clear();
  cells_written_ = 0;
  column_ = 1;
  if (row_ < INT_MAX) ++row_;
  AfterLine();
}

void ScreenWriter::Resize(WindowSize size) {
  if (size.columns < 1) size.columns = 1;
  if (size.rows < 1) size.rows = 1;
  if (cell_console_ != nullptr) {
    // The console keeps its own cells: only the model follows.
    EndCellRun();
    window_ = size;
    if (row_ > window_.rows) row_ = window_.rows;
    if (column_ > window_.columns) column_ = window_.columns;
    return;
  }
  window_ = size;
  if (plain_) return;
  screen_cells_.Resize(window_, row_, blank_attribute_);
  if (row_ > window_.rows) row_ = window_.rows;
  if (column_ > window_.columns) {
    // The terminal has cut the cursor's row at its new edge: go on at the
    // start of the next row, as after writing into the last column.
    column_ = window_.columns;
    SendPosition();
    WrapRow();
    return;
  }
  reposition_ = true;
}

void ScreenWriter::TakeNotices() {
  if (io_.TakeResized()) Resize(io_.Size());
  if (io_.TakeRepaint()) Repaint();
}

void ScreenWriter::Repaint() {
  if (gone_) throw OutputGone{};
  if (plain_) return;
  // Everything pending is in the cells already: the repaint draws it.
  pending_.clear();
  const std::uint8_t attribute = attribute_;
  // Others have used the terminal: its colours are not known.
  sent_attribute_ = -1;
  if (colours_) {
    pending_ += "\x1b[0m";
    sent_attribute_ = kTerminalColours;
  }
  pending_ += "\x1b[H\x1b[2J";
  const ScreenCells& cells = screen_cells_;
  for (int r = 1; r <= cells.Rows(); ++r) {
    // Blanks on the default background at the row's end are there already.
    int last = cells.Columns();
    while (last > 0 && cells.Byte(r, last) == ' ' && (!colours_ || BackgroundSgr(cells.Attribute(r, last)) == 49)) {
      --last;
    }
    if (last == 0) continue;
    pending_ += "\x1b[";
    AppendDecimal(pending_, r);
    pending_ += 'H';
    for (int c = 1; c <= last; ++c) {
      attribute_ = cells.Attribute(r, c);
      SendColours();
      AppendGlyph(pending_, cells.Byte(r, c));
    }
  }
  attribute_ = attribute;
  SendPosition();
  WritePending();
}

void ScreenWriter::Flush() {
  if (gone_) throw OutputGone{};
  TakeNotices();
  if (cell_console_ != nullptr) PlaceCellCursor();
  if (plain_) EmitRow();
  WritePending();
}

void ScreenWriter::WritePending() {
  if (gone_) throw OutputGone{};
  if (!pending_.empty()) {
    const bool written = io_.Write(pending_.data(), pending_.size());
    pending_.clear();
    if (!written) {
      gone_ = true;
      throw OutputGone{};
    }
  }
  last_write_ms_ = io_.NowMs();
}

void ScreenWriter::WriteOut(const char* data, std::size_t length) {
  if (!io_.Write(data, length)) {
    gone_ = true;
    throw OutputGone{};
  }
  last_write_ms_ = io_.NowMs();
}

}  // namespace nthroots
