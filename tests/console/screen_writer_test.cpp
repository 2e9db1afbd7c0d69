#include "console/screen/screen_writer.h"
#include "console/screen/plain_text_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "console/platform/cell_console.h"
#include "support/fake_cell_console.h"
#include "support/fake_terminal.h"
#include "text/charset.h"

namespace nthroots {
namespace {

// A count or 0-based index of the window's rows or columns, which the
// writer gives as int.
std::size_t Count(int value) { return static_cast<std::size_t>(value); }

using testing::CellTerminal;
using testing::FakeTerminal;

// The writer looks at its clock "every few dozen lines": a bound for that,
// whatever the writer's own count is.
constexpr int kFewDozenLines = 100;

// A terminal without colours, so the expected bytes show only the cursor work.
struct Window {
  explicit Window(int columns = 10, int rows = 4, OutputKind kind = OutputKind::kTerminal) : io(kind) {
    io.size = {columns, rows};
    io.colours = false;
  }
  // Returns all that was sent since the window was made, so a second call in the same test repeats
  // the earlier bytes.
  std::string Written(ScreenWriter& w) {
    w.Flush();
    return io.output;
  }
  FakeTerminal io;
};

// A row of the model, trailing blanks left out.
std::string RowText(const ScreenWriter& w, int row) {
  std::string text;
  for (int c = 1; c <= w.Cells().Columns(); ++c) text.push_back(static_cast<char>(w.Cells().Byte(row, c)));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct CursorCase {
  const char* name;
  std::string bytes;
  std::string sent;
  int column;
  int row;
};

// Window of 10 columns and 4 rows, cursor starting in the top-left cell.
TEST(ScreenWriterCursor, BytesSentAndCursorFollowTheCellModel) {
  // A filled row wraps at once, and the writer sends that \r\n itself. Ten digits therefore leave
  // the cursor at the start of row 2, and a line end after them sends a lone \n, because the
  // column is already 1, and ends in row 3. A 10 in another column is followed by CSI G with the
  // column, so the place does not depend on whether the terminal goes left on \n.
  const CursorCase cases[] = {
      {"text", "abc", "abc", 4, 1},
      {"line end", "abc\r\n", "abc\r\n", 1, 2},
      {"full row then line end leaves an empty row", "0123456789\r\n", "0123456789\r\n\n", 1, 3},
      {"glyph into the last column wraps at once", "012345678\x1b", "012345678\xe2\x86\x90\r\n", 1, 2},
      {"text longer than a row goes on below", "0123456789ab", "0123456789\r\nab", 3, 2},
      {"10 keeps the column", "abc\n", "abc\n\x1b[4G", 4, 2},
      {"10 in the left column needs no column", "\n\n", "\n\n", 1, 3},
      {"13 in the left column sends nothing", "\r\r", "", 1, 1},
      {"8 moves left", "ab\b", "ab\b", 2, 1},
      {"8 in the left column does nothing", "\b\b", "", 1, 1},
      {"8 after a wrap stays on the new row", "0123456789\b", "0123456789\r\n", 1, 2},
      {"7 does nothing at all", "a\ab", "ab", 3, 1},
      {"scroll at the bottom row", "\n\n\n\nx", "\n\n\n\nx", 2, 4},
      {"wrap in the bottom-right cell scrolls", "\n\n\n0123456789", "\n\n\n0123456789\r\n", 1, 4},
      {"line end after a row that wrapped at the bottom", "\n\n\n0123456789\r\n", "\n\n\n0123456789\r\n\n", 1,
       4},
  };
  for (const CursorCase& c : cases) {
    // A fresh window for each case, since the output and the cursor carry on from one Put to the
    // next.
    Window win;
    ScreenWriter w(win.io);
    w.Put(c.bytes);
    EXPECT_EQ(win.Written(w), c.sent) << c.name;
    EXPECT_EQ(w.Column(), c.column) << c.name;
    EXPECT_EQ(w.Row(), c.row) << c.name;
  }
}

TEST(ScreenWriterCursor, PiecesGiveTheSameResultAsOneWrite) {
  // Mixes what could depend on how the text is cut: rows longer than 10 columns, \b, a 10 away
  // from the left column, the ignored 7, a drawn control byte and scrolling at the bottom.
  const std::string text = "Root 1: 12.5 - 3i\r\nab\b\ncd\x07\x01\r\n0123456789012345\r\n\n\n\n";
  Window whole;
  ScreenWriter a(whole.io);
  a.Put(text);
  Window bytes;
  ScreenWriter b(bytes.io);
  for (char c : text) b.Put(c);
  EXPECT_EQ(whole.Written(a), bytes.Written(b));
  EXPECT_EQ(a.Column(), b.Column());
  EXPECT_EQ(a.Row(), b.Row());
}

// Runs of text are taken in bulk, eight bytes at a time: every byte value at
// every place of a run must come out as when written one by one.
TEST(ScreenWriterCursor, EveryByteAtEveryPlaceOfARun) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    for (int b = 0; b < 256; ++b) {
      // Places 0 to 16 span two whole groups of eight and the byte after them.
      for (int at = 0; at < 17; ++at) {
        std::string run = "Root 12: -0.5 + 0.866i";
        run[static_cast<std::size_t>(at)] = static_cast<char>(b);
        // 40 columns hold the 22-byte run, so wrapping does not cut it.
        Window whole(40, 4, kind);
        ScreenWriter a(whole.io);
        a.Put(run);
        Window single(40, 4, kind);
        ScreenWriter s(single.io);
        for (char c : run) s.Put(c);
        ASSERT_EQ(whole.Written(a), single.Written(s)) << "byte " << b << " at " << at;
        ASSERT_EQ(a.Column(), s.Column()) << "byte " << b << " at " << at;
      }
    }
  }
}

// Every byte that is not 13, 10, 8 or 7 becomes a visible glyph, one cell wide:
// no control byte ever reaches the terminal.
TEST(ScreenWriterGlyphs, ControlAndHighBytesAreDrawnNeverSent) {
  struct GlyphCase {
    unsigned char byte;
    const char* utf8;
  };
  // Bytes below 32 and 127 come out as the PC's symbols, with 0 as a blank, and bytes from 128 as
  // Windows-1252 characters. 0x81 and 0x9d have no character there and become U+FFFD.
  const GlyphCase cases[] = {
      {0x00, " "},  {0x01, "\u263a"}, {0x03, "\u2665"}, {0x09, "\u25cb"}, {0x0b, "\u2642"}, {0x0c, "\u2640"},
      {0x1b, "\u2190"}, {0x1f, "\u25bc"}, {0x7f, "\u2302"}, {0x80, "\u20ac"}, {0x81, "\ufffd"}, {0x9b, "\u203a"},
      {0x9d, "\ufffd"}, {0xa0, "\u00a0"}, {0xe9, "\u00e9"}, {0xff, "\u00ff"},
  };
  for (const GlyphCase& c : cases) {
    Window win;
    ScreenWriter w(win.io);
    w.Put(static_cast<char>(c.byte));
    EXPECT_EQ(win.Written(w), c.utf8) << int{c.byte};
    // The column counts cells, not bytes sent: 0x80 goes out as three UTF-8 bytes and still moves
    // the cursor by one.
    EXPECT_EQ(w.Column(), 2) << int{c.byte};
  }
}

TEST(ScreenWriterGlyphs, NoRawControlByteInAnyOutput) {
  Window win(7, 3);
  ScreenWriter w(win.io);
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  w.Put(all);
  // Given as text, these sequences must be drawn: their 27 turns into an arrow and the 7 vanishes.
  w.Put("\x1b]0;title\x07\x1b[2J\x1b[?1049h");
  // Our own cursor sequences are the only escapes.
  const std::string sent = std::regex_replace(win.Written(w), std::regex("\x1b\\[[0-9]+(;[0-9]+H|G)"), "");
  // An escape that the pattern did not remove is still a 27 here and fails the test for 32. 127
  // would pass that test, so it is excluded by name; bytes from 128 are parts of UTF-8 characters.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto c = static_cast<unsigned char>(sent[i]);
    const bool allowed = c >= 32 || c == '\r' || c == '\n' || c == '\b';
    ASSERT_TRUE(allowed && c != 0x7f) << "raw byte " << int{c} << " at " << i;
  }
}

TEST(ScreenWriterClear, ClearsInCurrentColoursAndHomesTheCursor) {
  FakeTerminal io;
  io.size = {10, 4};
  ScreenWriter w(io);
  w.Put("ab\r\ncd");
  w.ClearScreen();
  EXPECT_EQ(w.Column(), 1);
  EXPECT_EQ(w.Row(), 1);
  // A clear fills the window with the colours in force, so the changed colour has to go out before
  // it, although no text is drawn: \x1b[93m comes ahead of the second clear. The first clear needs
  // none, as 39;49 was sent with "ab".
  w.SetTextColor(14);
  w.ClearScreen();
  w.Flush();
  // Never CSI 3J: the scroll-back stays.
  EXPECT_EQ(io.output, "\x1b[39;49mab\r\ncd\x1b[H\x1b[2J\x1b[93m\x1b[H\x1b[2J");
}

TEST(ScreenWriterColours, SetTextColorKeepsOnlyTheBackground) {
  struct AttributeCase {
    std::uint8_t start, after14, after7;
  };
  // The background keeps its low three bits: 0xF0 & 0x70 is 0x70, and with colour 14 that gives
  // 0x7E. The third value follows from the second, as the colours are set one after the other.
  const AttributeCase cases[] = {{0x07, 0x0E, 0x07}, {0x1F, 0x1E, 0x17}, {0xF0, 0x7E, 0x77}};
  for (const AttributeCase& c : cases) {
    FakeTerminal io;
    ScreenWriter w(io, c.start);
    EXPECT_EQ(w.Attribute(), c.start);
    w.SetTextColor(14);
    EXPECT_EQ(w.Attribute(), c.after14) << int{c.start};
    w.SetTextColor(7);
    EXPECT_EQ(w.Attribute(), c.after7) << int{c.start};
  }
}

TEST(ScreenWriterColours, AttributeToSgr) {
  struct SgrCase {
    std::uint8_t attribute;
    const char* sgr;
  };
  // The low four bits are the text colour and the high four the background. PC colours number blue
  // 1 and red 4 where SGR has them at 4 and 1, so 0x01 gives 34 and 0x04 gives 31; colours from 8
  // use the 90 and 100 ranges. Background 0 is sent as 49, and text colour 7 becomes 39 just on
  // that background: 0x17 gives 37;44.
  const SgrCase cases[] = {
      {0x07, "\x1b[39;49m"},  // the terminal's own colours
      {0x0E, "\x1b[93;49m"},  {0x0F, "\x1b[97;49m"}, {0x00, "\x1b[30;49m"}, {0x01, "\x1b[34;49m"},
      {0x04, "\x1b[31;49m"},  {0x06, "\x1b[33;49m"}, {0x08, "\x1b[90;49m"}, {0x0C, "\x1b[91;49m"},
      {0x17, "\x1b[37;44m"},  {0x1F, "\x1b[97;44m"}, {0x40, "\x1b[30;41m"}, {0x70, "\x1b[30;47m"},
      {0x80, "\x1b[30;100m"}, {0xF0, "\x1b[30;107m"}, {0xC7, "\x1b[37;101m"},
  };
  for (const SgrCase& c : cases) {
    FakeTerminal io;
    ScreenWriter w(io, c.attribute);
    // Without a drawn cell no colour would be sent at all.
    w.Put("x");
    w.Flush();
    EXPECT_EQ(io.output, std::string(c.sgr) + "x") << int{c.attribute};
  }
}

TEST(ScreenWriterColours, SgrOnlyWhenADrawnCellNeedsIt) {
  FakeTerminal io;
  ScreenWriter w(io);
  w.SetTextColor(14);
  w.Put("Title\r\n");
  w.SetTextColor(7);
  w.Put("\r\n");       // no cell drawn: no colour sent
  w.SetTextColor(14);  // changed and changed back before anything is drawn
  w.SetTextColor(7);
  w.Put("help");
  w.Put(" more");
  w.Flush();
  // Just the half that changed is sent: from 14 to 7 the background stays, so 39 goes out alone.
  // The empty line is a single \n because the cursor was already in column 1.
  EXPECT_EQ(io.output, "\x1b[93;49mTitle\r\n\n\x1b[39mhelp more");
}

TEST(ScreenWriterColours, ScrolledInRowTakesTheCurrentBackground) {
  FakeTerminal io;
  io.size = {10, 2};
  ScreenWriter w(io, 0x17);
  w.Put("a\r\n");
  w.SetTextColor(14);
  // The cursor is on the bottom row, so this line end scrolls and the terminal fills the new row
  // with its current colours. That is why the pending 93 goes out before the \n, although no cell
  // is drawn.
  w.Put("\r\n");
  w.Flush();
  EXPECT_EQ(io.output, "\x1b[37;44ma\r\n\x1b[93m\n");
}

TEST(ScreenWriterColours, NoColourSequenceWhenColoursAreOff) {
  FakeTerminal io;
  io.colours = false;
  io.size = {10, 3};
  ScreenWriter w(io, 0x1F);
  w.SetTextColor(14);
  w.Put("yellow\r\n");
  w.ClearScreen();
  w.SetTextColor(7);
  // The tenth digit wraps and sends \r\n; the three line ends then start in column 1 and need no
  // column sequence.
  w.Put("0123456789\n\n\n");
  w.Flush();
  EXPECT_EQ(io.output, "yellow\r\n\x1b[H\x1b[2J0123456789\r\n\n\n\n");
  // The text itself has no m, so one found here would be the end of a colour sequence.
  EXPECT_EQ(io.output.find('m'), std::string::npos);
}

// A terminal moves and rewraps its rows as it likes when its size changes:
// the window is drawn anew from the model, the cursor placed by the model.
TEST(ScreenWriterResize, TheWindowIsDrawnAnewWithTheCursorWhereTheModelHasIt) {
  Window win(10, 4);
  ScreenWriter w(win.io);
  w.Put("\n\n\n012");
  w.Resize({5, 2});
  EXPECT_EQ(w.Column(), 4);
  EXPECT_EQ(w.Row(), 2);
  w.Put("x");
  w.Put("yz");  // the last column of the narrower window: wraps at once
  EXPECT_EQ(win.Written(w), "\n\n\n012\x1b[H\x1b[2J\x1b[2H012\x1b[2;4Hxy\r\nz");
  EXPECT_EQ(w.Window().columns, 5);
}

TEST(ScreenWriterResize, TextRightOfANarrowerWindowGoesOnInTheRowsBelow) {
  // What is being typed stays in view where it will be read: the cursor's
  // row goes on at the start of the next rows, as a terminal reflows it.
  Window win(10, 4);
  ScreenWriter w(win.io);
  w.Put("\n01234567");
  w.Resize({5, 4});
  EXPECT_EQ(w.Row(), 3);
  EXPECT_EQ(w.Column(), 4);
  EXPECT_EQ(RowText(w, 2), "01234");
  EXPECT_EQ(RowText(w, 3), "567");
  w.Put("xyz");
  EXPECT_EQ(win.Written(w), "\n01234567\x1b[H\x1b[2J\x1b[2H01234\x1b[3H567\x1b[3;4Hxy\r\nz");
  // On the bottom row the window scrolls.
  w.Put("\r\n0123");
  EXPECT_EQ(w.Row(), 4);
  w.Resize({3, 4});
  EXPECT_EQ(w.Row(), 4);
  EXPECT_EQ(w.Column(), 2);
  EXPECT_EQ(RowText(w, 3), "012");
  EXPECT_EQ(RowText(w, 4), "3");
  // Wider again: the rows stay as they are (the text that went on below is
  // not shown twice), the cursor where it was.
  w.Resize({9, 4});
  EXPECT_EQ(w.Row(), 4);
  EXPECT_EQ(w.Column(), 2);
  EXPECT_EQ(RowText(w, 3), "012");
  w.Put("ab");
  EXPECT_EQ(RowText(w, 4), "3ab");
}

TEST(ScreenWriterResize, RowsCutByANarrowerWindowShowWholeAgainWhenItWidens) {
  // As a terminal keeps them: the repaint after the widening draws them.
  Window win(10, 4);
  ScreenWriter w(win.io);
  w.Put("abcdefgh\r\nxy");
  w.Resize({4, 4});
  EXPECT_EQ(RowText(w, 1), "abcd");
  w.Resize({10, 4});
  EXPECT_EQ(RowText(w, 1), "abcdefgh");
  EXPECT_EQ(RowText(w, 2), "xy");
  EXPECT_EQ(win.Written(w).substr(win.io.output.rfind("\x1b[H")), "\x1b[H\x1b[2J\x1b[1Habcdefgh\x1b[2Hxy\x1b[2;3H");
}

TEST(ScreenWriterResize, NoticeFromTheTerminalIsTakenDuringAListing) {
  Window win(20, 5);
  ScreenWriter w(win.io);
  win.io.size = {8, 5};
  win.io.resized = true;
  std::string expected;
  int lines = 0;
  while (w.Window().columns != 8 && lines < kFewDozenLines) {
    w.Put("ab\r\n");
    expected += "ab\r\n";
    ++lines;
  }
  EXPECT_LT(lines, kFewDozenLines) << "followed within a few dozen lines";
  EXPECT_FALSE(win.io.resized);
  w.Put("0123456789");
  EXPECT_EQ(w.Column(), 3);
  // Drawn anew at the notice, then wrapped at the new width.
  EXPECT_EQ(win.Written(w), expected + "\x1b[H\x1b[2J\x1b[1Hab\x1b[2Hab\x1b[3Hab\x1b[4Hab\x1b[5;1H01234567\r\n89");
}

TEST(ScreenWriterResize, ResizeOnFlushAndAfterwardsWideRows) {
  Window win(4, 3);
  ScreenWriter w(win.io);
  win.io.size = {6, 3};
  win.io.resized = true;
  w.Flush();
  w.Put("abcdef");
  EXPECT_EQ(win.Written(w), "\x1b[H\x1b[2J\x1b[1;1Habcdef\r\n");
}

TEST(ScreenWriterPlain, LineEndsAndNoEscapes) {
  struct PlainCase {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The current row is kept as cells until it is sent, so \r and \b edit it rather than appear in
  // the output. In "? 12\b \b\b \b3" both digits become blanks and the 3 replaces the first, which
  // leaves "? 3 " with the second blank still in the row.
  const PlainCase cases[] = {
      {"line ends", "Hello\r\nworld\r\n", "Hello\nworld\n"},
      {"10 alone is a line end", "a\nb\n", "a\nb\n"},
      {"empty lines", "\r\n\r\n", "\n\n"},
      {"no wrap", std::string(200, 'x') + "\r\n", std::string(200, 'x') + "\n"},
      {"no height limit", std::string(100, '\n'), std::string(100, '\n')},
      {"7 and glyphs", "a\ab\x1b\x01\r\n", "ab\u2190\u263a\n"},
      {"backspace erase as echoed", "? 12\b \b\b \b3\r\n", "? 3 \n"},
      {"carriage return overwrites", "abc\rX\r\n", "Xbc\n"},
      {"8 at the left column", "\b\bab\r\n", "ab\n"},
      {"unfinished row at the end", "prompt ? ", "prompt ? "},
  };
  for (const PlainCase& c : cases) {
    Window win(10, 4, OutputKind::kPlain);
    win.io.colours = true;  // colours are never sent as plain text anyway
    ScreenWriter w(win.io, 0x1F);
    w.SetTextColor(14);
    w.Put(c.bytes);
    EXPECT_EQ(win.Written(w), c.text) << c.name;
  }
}

TEST(ScreenWriterPlain, ClearScreenWritesNothingButEndsAnUnfinishedRow) {
  Window win(10, 4, OutputKind::kPlain);
  ScreenWriter w(win.io);
  // Neither this clear nor the one after the finished title has an open row to end, so they write
  // nothing.
  w.ClearScreen();
  w.Put("Title\r\n");
  w.ClearScreen();
  w.Put("any other key... ");
  w.Flush();
  // The prompt is already out without a line end. The clear adds the \n, so that the next title
  // does not run on behind it.
  w.ClearScreen();
  w.Put("Title\r\n");
  EXPECT_EQ(win.Written(w), "Title\nany other key... \nTitle\n");
  EXPECT_EQ(w.Column(), 1);
}

// Typing shown while it happens: what is flushed before each wait stays as it
// is unless a cell already out changes; then the row goes out again after "\r".
TEST(ScreenWriterPlain, EditsAfterAFlushRewriteTheRow) {
  Window win(10, 4, OutputKind::kPlain);
  ScreenWriter w(win.io);
  w.Put("? ");
  w.Flush();
  EXPECT_EQ(win.io.output, "? ");
  w.Put("1");
  w.Flush();
  // A cell added behind those already out is sent alone; the row is not repeated.
  w.Put("2");
  w.Flush();
  EXPECT_EQ(win.io.output, "? 12");
  w.Put("\b \b");  // Backspace echo: the written "2" becomes a blank
  w.Flush();
  EXPECT_EQ(win.io.output, "? 12\r? 1 ");
  w.Put("3");  // over the blank already out: the row again
  w.Put("4");
  w.Flush();
  EXPECT_EQ(win.io.output, "? 12\r? 1 \r? 134");
  w.Put("\r\n");
  w.Flush();
  EXPECT_EQ(win.io.output, "? 12\r? 1 \r? 134\n");
  w.Put("\x1b[2J");  // typed bytes stay text
  EXPECT_EQ(win.Written(w), "? 12\r? 1 \r? 134\n\u2190[2J");
}

TEST(ScreenWriterPlain, SameCellRewrittenWithSameByteIsNoChange) {
  Window win(10, 4, OutputKind::kPlain);
  ScreenWriter w(win.io);
  w.Put("abc");
  w.Flush();
  // Cells are compared with what is already out: the \r goes back, a and b match, and nothing more
  // is sent.
  w.Put("\rab");
  EXPECT_EQ(win.Written(w), "abc");
}

// PutLines is Put for whole lines: the same bytes, cursor and row, whether
// the plain text's own way applies (printable ASCII from the left column)
// or not (other bytes, an unfinished row before, no line end at the end).
TEST(ScreenWriterLines, SameResultAsPut) {
  struct LinesCase {
    const char* name;
    std::string before;  // written with Put first
    std::string lines;
  };
  const LinesCase cases[] = {
      {"plain lines", "", "Root 1:  2\nRoot 2: -1 + 1.732i\n"},
      {"after a finished row", "Title\r\n\r\n", "Root 1:  2\n"},
      {"one line exactly as wide as the window", "", "0123456789\n"},
      {"longer than the window", "", "0123456789abc\n\n"},
      {"a separator above 127", "", "Root 1:  1\xb7" "5\n"},
      {"a control byte", "", "a\x01b\n"},
      {"DEL", "", "a\x7f\n"},
      {"no line end at the end", "", "Root 1:  2\nRoot"},
      {"after an unfinished row", "? ", "12\n"},
      {"over cells of the row", "abc\r", "X\n"},
      {"carriage return inside", "", "abc\rX\n"},
      {"nothing", "x", ""},
  };
  for (OutputKind kind : {OutputKind::kPlain, OutputKind::kTerminal}) {
    for (const LinesCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == OutputKind::kPlain ? ", plain" : ", terminal"));
      Window put(10, 4, kind);
      ScreenWriter a(put.io);
      Window lines(10, 4, kind);
      ScreenWriter b(lines.io);
      std::string text = c.lines;
      if (kind == OutputKind::kTerminal) {
        // On a terminal the line end is CR LF.
        text.clear();
        for (char ch : c.lines) text += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
      }
      a.Put(c.before);
      a.Put(text);
      b.Put(c.before);
      b.PutLines(text);
      EXPECT_EQ(lines.Written(b), put.Written(a));
      EXPECT_EQ(b.Column(), a.Column());
      EXPECT_EQ(b.Row(), a.Row());
      // The same with the lines checked beforehand, as a listing's worker
      // checks them.
      Window checked(10, 4, kind);
      ScreenWriter d(checked.io);
      d.Put(c.before);
      d.PutLines(text, PlainLineFeeds(text));
      EXPECT_EQ(checked.Written(d), put.Written(a));
      EXPECT_EQ(d.Column(), a.Column());
      EXPECT_EQ(d.Row(), a.Row());
    }
  }
  Window plain(10, 4, OutputKind::kPlain);
  Window terminal(10, 4, OutputKind::kTerminal);
  EXPECT_EQ(ScreenWriter(plain.io).LineEnd(), "\n");
  EXPECT_EQ(ScreenWriter(terminal.io).LineEnd(), "\r\n");
}

// The plain text's own way checks its bytes sixteen at a time: every byte
// value at every place of a piece (in a vector lane or in the tail) gives
// what Put gives.
TEST(ScreenWriterLines, EveryByteAtEveryPlaceOfAPiece) {
  const std::string line = "Root 12: -0.5 + 0.866i and some more text.\n";  // 43 bytes: two vectors and a tail
  for (int b = 0; b < 256; ++b) {
    // Stops before the last byte, so the piece still ends with its line end.
    for (std::size_t at = 0; at + 1 < line.size(); ++at) {
      std::string piece = line + line;
      // The changed byte goes into the second copy, so a whole ordinary line stands before it.
      piece[at + line.size()] = static_cast<char>(b);
      Window put(80, 4, OutputKind::kPlain);
      ScreenWriter a(put.io);
      a.Put(piece);
      Window lines(80, 4, OutputKind::kPlain);
      ScreenWriter w(lines.io);
      w.PutLines(piece);
      ASSERT_EQ(lines.Written(w), put.Written(a)) << "byte " << b << " at " << at;
      ASSERT_EQ(w.Row(), a.Row()) << "byte " << b << " at " << at;
      ASSERT_EQ(w.Column(), a.Column()) << "byte " << b << " at " << at;
    }
  }
}

// A terminal that keeps where each write came from.
class SourceRecordingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  bool Write(const char* data, std::size_t length) override {
    sources.push_back(data);
    return FakeTerminal::Write(data, length);
  }
  std::vector<const char*> sources;
};

// As plain text a large piece (a listing's block, as large as the buffer or
// larger) goes out in one write of its own, after what was pending, straight
// from the caller's buffer: it is not copied. Small pieces gather until the
// buffer is full or the 30 ms clock is due.
TEST(ScreenWriterLines, LargePiecesAreWrittenAtOnceSmallOnesGather) {
  for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    SourceRecordingTerminal io(OutputKind::kPlain);
    io.now_ms = 1000;
    ScreenWriter w(io);
    w.Put("Calculation\r\n");
    std::string large;
    while (large.size() < size) large += "Root 1234: -0.5 + 0.866i\n";
    w.PutLines(large);
    ASSERT_EQ(io.sources.size(), 2u);
    EXPECT_EQ(io.sources[1], large.data());
    EXPECT_EQ(io.output, "Calculation\n" + large);
    const std::string small = "Root 1:  2\n";
    w.PutLines(small);
    io.now_ms = 1029;
    w.PutLines(small);
    EXPECT_EQ(io.writes, 2) << "29 ms after the last write";
    io.now_ms = 1030;
    w.PutLines(small);
    EXPECT_EQ(io.writes, 3);
    EXPECT_EQ(io.output, "Calculation\n" + large + small + small + small);
    EXPECT_EQ(w.Row(), 2 + static_cast<int>(large.size() / 25) + 3);
    io.output_gone = true;
    EXPECT_THROW(w.PutLines(large), OutputGone);
    EXPECT_THROW(w.PutLines(small), OutputGone);
  }
}

TEST(ScreenWriterFlush, NothingWrittenBeforeAFlushForShortOutput) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    FakeTerminal io(kind);
    ScreenWriter w(io);
    // The clock stands still: lines far from 64 KiB wait for the flush.
    for (int i = 0; i < 500; ++i) w.Put("Root: 1\r\n");
    w.Put("prompt ? ");
    EXPECT_EQ(io.writes, 0);
    w.Flush();
    EXPECT_EQ(io.writes, 1);
    w.Flush();  // nothing pending: no empty write
    EXPECT_EQ(io.writes, 1);
  }
}

TEST(ScreenWriterFlush, WrittenWhen64KiBArePending) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    FakeTerminal io(kind);
    io.colours = false;
    ScreenWriter w(io);
    const std::string line(63, 'x');
    std::string expected;
    for (int i = 0; i < 1024; ++i) {  // 64 KiB exactly
      w.Put(line);
      w.Put("\r\n");
      expected += line;
      expected += kind == OutputKind::kPlain ? "\n" : "\r\n";
    }
    EXPECT_EQ(io.writes, 1) << (kind == OutputKind::kPlain);
    EXPECT_GE(io.output.size(), 64u * 1024u);
    w.Put("tail");
    w.Flush();
    EXPECT_EQ(io.writes, 2);
    EXPECT_EQ(io.output, expected + "tail");
  }
}

// A listing put line by line, each line shown as `shown`.
struct LineByLine {
  // How many lines until a write happens, or 0 when none happened within
  // `bound`; a write takes every line put so far.
  int UntilAWrite(int bound) {
    const int writes = io.writes;
    for (int n = 1; n <= bound; ++n) {
      w.Put("line\r\n");
      ++lines;
      if (io.writes != writes) {
        EXPECT_EQ(io.output.size(), static_cast<std::size_t>(lines) * shown.size()) << "everything so far";
        return n;
      }
    }
    return 0;
  }
  FakeTerminal& io;
  ScreenWriter& w;
  std::string_view shown;
  int lines = 0;
};

TEST(ScreenWriterFlush, ClockFlushesALongListingAbout30MsApart) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    SCOPED_TRACE(kind == OutputKind::kPlain ? "plain" : "terminal");
    FakeTerminal io(kind);
    io.colours = false;
    io.now_ms = 1000;
    ScreenWriter w(io);
    LineByLine listing{io, w, kind == OutputKind::kPlain ? "line\n" : "line\r\n"};
    io.now_ms = 1029;
    EXPECT_EQ(listing.UntilAWrite(1000), 0) << "29 ms is not yet due";
    io.now_ms = 1030;
    EXPECT_GT(listing.UntilAWrite(kFewDozenLines), 0) << "due: out within a few dozen lines";
    EXPECT_EQ(listing.UntilAWrite(1000), 0) << "counted from the last write";
    io.now_ms = 1060;
    EXPECT_GT(listing.UntilAWrite(kFewDozenLines), 0);
  }
}

TEST(ScreenWriterFlush, OutputGoneIsThrownOnceWritingFailsAndThenNothingIsWritten) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    FakeTerminal io(kind);
    {
      ScreenWriter w(io);
      w.Put("before\r\n");
      w.Flush();
      io.output_gone = true;
      w.Put("lost");
      EXPECT_THROW(w.Flush(), OutputGone);
      // The writer remembers the failure itself, so later calls throw without trying the terminal
      // again.
      io.output_gone = false;  // even if writing worked again, nothing more is sent
      EXPECT_THROW(w.Put("x"), OutputGone);
      EXPECT_THROW(w.Flush(), OutputGone);
    }  // the destructor does not throw
    // Read after the writer is destroyed, so a write from the destructor would be counted too.
    EXPECT_EQ(io.writes, 1);
  }
}

TEST(ScreenWriterFlush, OutputGoneFromAPutThatFills64KiB) {
  FakeTerminal io;
  io.output_gone = true;
  ScreenWriter w(io);
  // 1000 pieces of 100 bytes pass 65536, and Flush is not called, so a Put has to write and pass
  // on the failure.
  const std::string line(100, 'y');
  EXPECT_THROW(
      {
        for (int i = 0; i < 1000; ++i) w.Put(line);
      },
      OutputGone);
}

TEST(ScreenWriterFlush, DestructorWritesWhatIsPending) {
  for (OutputKind kind : {OutputKind::kTerminal, OutputKind::kPlain}) {
    FakeTerminal io(kind);
    io.colours = false;
    { ScreenWriter(io).Put("last words ? "); }
    // The writer above is a temporary and is destroyed at the end of its statement, before this
    // line reads the output.
    EXPECT_EQ(io.output, "last words ? ");
  }
}

// Window of 10 columns and 3 rows, the console's own attribute 1E.
TEST(ScreenWriterCellConsole, ChangedCellsInOneBlockTheCursorPlacedOnFlush) {
  struct CellCase {
    const char* name;
    std::string bytes;
    std::string calls;
  };
  const CellCase cases[] = {
      {"text", "abc", "put 1,1 1e abc|cursor 4,1|"},
      {"control bytes and high bytes as glyphs", "a\x01\x1b\x80", "put 1,1 1e a\u263a\u2190\u20ac|cursor 5,1|"},
      {"a cell written over is drawn once, as it ends", "ab\bX", "put 1,1 1e aX|cursor 3,1|"},
      {"13 goes back within the row", "abc\rd", "put 1,1 1e dbc|cursor 2,1|"},
      {"7 changes nothing", "a\ab", "put 1,1 1e ab|cursor 3,1|"},
      {"a full row wraps at once; rows go in one block", "0123456789ab",
       "put 1,1 1e 0123456789/ab        |cursor 3,2|"},
      {"10 keeps the column", "ab\ncd", "put 1,1 1e ab  /  cd|cursor 5,2|"},
      {"the console scrolls at the bottom; the new row is drawn", "\n\n\nz", "scroll 1|put 1,3 1e z         |cursor 2,3|"},
      {"wrap in the bottom-right cell scrolls", "\n\n0123456789",
       "scroll 1|put 1,2 1e 0123456789/          |cursor 1,3|"},
      {"nothing to draw", "", "cursor 1,1|"},
  };
  for (const CellCase& c : cases) {
    CellTerminal io({10, 3});
    ScreenWriter w(io);
    EXPECT_EQ(w.Attribute(), 0x1E) << "the console's own attribute";
    w.Put(c.bytes);
    w.Flush();
    EXPECT_EQ(io.console.log, c.calls) << c.name;
    EXPECT_TRUE(io.output.empty()) << c.name << ": no bytes beside the cells";
  }
}

TEST(ScreenWriterCellConsole, ColoursClearAndGlyphs) {
  CellTerminal io({10, 3}, 0x07);
  ScreenWriter w(io);
  w.SetTextColor(14);
  w.Put("Ti");
  w.SetTextColor(7);
  w.Put("tle\r\n");
  w.PutGlyph(control::kBell);
  w.Flush();
  EXPECT_EQ(io.console.log, "put 1,1 0e Title/\u2022    |cursor 2,2|");
  const std::uint8_t title[] = {0x0E, 0x0E, 0x07, 0x07, 0x07, 0x07};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(io.console.AttributeAt(1, c), title[c - 1]) << c;
  io.console.log.clear();
  w.ClearScreen();
  w.Put("x");
  w.Flush();
  EXPECT_EQ(io.console.log, "clear 07|put 1,1 07 x|cursor 2,1|");
}

// The console keeps its own cells and cursor through a resize: the model's
// cursor stays on the last column instead of going on below, as on a
// terminal, and what was pending is drawn where it was.
TEST(ScreenWriterCellConsole, AResizeKeepsTheCursorOnTheLastColumn) {
  CellTerminal io({10, 4});
  ScreenWriter w(io);
  w.Put("\n\n\n01234567");
  io.SetSize({5, 2});
  w.Resize({5, 2});
  w.Put("x");
  w.Flush();
  EXPECT_EQ(w.Column(), 1);
  EXPECT_EQ(w.Row(), 2);
  EXPECT_EQ(io.console.log, "put 1,4 1e 01234567|scroll 1|put 1,1 1e     x/     |cursor 1,2|");
}

TEST(ScreenWriterCellConsole, AFailedCallEndsTheOutput) {
  for (int calls = 0; calls < 3; ++calls) {
    CellTerminal io({10, 3});
    io.console.calls_until_failure = calls;
    {
      ScreenWriter w(io);
      EXPECT_THROW(
          {
            w.Put("one\r\n");
            w.ClearScreen();
            w.Put("two");
            w.Flush();
          },
          OutputGone)
          << calls;
      const std::string log = io.console.log;
      EXPECT_THROW(w.Put("more"), OutputGone);
      EXPECT_THROW(w.Flush(), OutputGone);
      EXPECT_EQ(io.console.log, log) << "nothing asked of the console once it failed";
    }  // the destructor does not throw
  }
}

// The character output rules written out once more, cell by cell, to check
// the writer's kept window against.
struct ReferenceWindow {
  ReferenceWindow(int window_columns, int window_rows, std::uint8_t attribute)
      : columns(window_columns), rows(window_rows), bytes(Count(rows), std::string(Count(columns), ' ')),
        attributes(Count(rows), std::vector<std::uint8_t>(Count(columns), attribute)) {}

  char& Byte(int r, int c) { return bytes[Count(r - 1)][Count(c - 1)]; }
  std::uint8_t& Attribute(int r, int c) { return attributes[Count(r - 1)][Count(c - 1)]; }

  void Put(unsigned char b, std::uint8_t attribute) {
    if (b == 13) {
      column = 1;
    } else if (b == 10) {
      Down(attribute);
    } else if (b == 8) {
      if (column > 1) --column;
    } else if (b != 7) {
      Byte(row, column) = static_cast<char>(b);
      Attribute(row, column) = attribute;
      ++column;
    }
    if (column > columns) {
      column = 1;
      Down(attribute);
    }
  }
  void Down(std::uint8_t attribute) {
    if (row < rows) {
      ++row;
      return;
    }
    bytes.erase(bytes.begin());
    bytes.push_back(std::string(Count(columns), ' '));
    attributes.erase(attributes.begin());
    attributes.push_back(std::vector<std::uint8_t>(Count(columns), attribute));
  }
  void Clear(std::uint8_t attribute) {
    *this = ReferenceWindow(columns, rows, attribute);
  }

  int columns, rows;
  std::vector<std::string> bytes;
  std::vector<std::vector<std::uint8_t>> attributes;
  int column = 1;
  int row = 1;
};

// The same model on a terminal and on a console of cells; the console's own
// cells, once flushed, show what the model keeps.
TEST(ScreenWriterCells, KeptCellsFollowTheOutputRulesForRandomOutput) {
  const WindowSize sizes[] = {{7, 3}, {1, 1}, {5, 4}, {80, 25}};
  std::mt19937 random(20261225);
  for (const bool console : {false, true}) {
    for (const WindowSize size : sizes) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) +
                   (console ? " console of cells" : " terminal"));
      CellTerminal cell_io(size, 0x17);
      FakeTerminal terminal_io;
      terminal_io.size = size;
      FakeTerminal& io = console ? cell_io : terminal_io;
      ScreenWriter w(io, 0x17);
      ReferenceWindow expected(size.columns, size.rows, 0x17);
      for (int step = 0; step < 2000; ++step) {
        const auto pick = static_cast<unsigned>(random() % 100);
        if (pick < 3) {
          w.ClearScreen();
          expected.Clear(w.Attribute());
          continue;
        }
        if (pick < 8) {
          const auto colour = static_cast<std::uint8_t>(random() % 256);
          w.SetTextColor(colour);
          continue;
        }
        std::string chunk;
        const auto length = static_cast<unsigned>(1 + random() % 12);
        for (unsigned i = 0; i < length; ++i) {
          // Mostly text, often the bytes that move the cursor.
          const auto kind = static_cast<unsigned>(random() % 8);
          const char moves[] = {13, 10, 8, 7};
          chunk += kind < 5 ? static_cast<char>('a' + random() % 26)
                   : kind < 7 ? moves[random() % 4]
                              : static_cast<char>(random() % 256);
        }
        if (pick < 12) {
          for (char c : chunk) w.PutGlyph(static_cast<std::uint8_t>(c));
          for (char c : chunk) {
            expected.Byte(expected.row, expected.column) = c;
            expected.Attribute(expected.row, expected.column) = w.Attribute();
            if (++expected.column > expected.columns) {
              expected.column = 1;
              expected.Down(w.Attribute());
            }
          }
        } else {
          w.Put(chunk);
          for (char c : chunk) expected.Put(static_cast<unsigned char>(c), w.Attribute());
        }
        ASSERT_EQ(w.Column(), expected.column) << "step " << step;
        ASSERT_EQ(w.Row(), expected.row) << "step " << step;
        const ScreenCells& cells = w.Cells();
        for (int r = 1; r <= size.rows; ++r) {
          for (int c = 1; c <= size.columns; ++c) {
            ASSERT_EQ(cells.Byte(r, c), static_cast<unsigned char>(expected.Byte(r, c)))
                << "step " << step << " cell " << r << "," << c;
            ASSERT_EQ(cells.Attribute(r, c), expected.Attribute(r, c))
                << "step " << step << " cell " << r << "," << c;
          }
        }
        if (!console || pick % 4 != 0) continue;
        w.Flush();
        ASSERT_EQ(cell_io.console.cursor_column, expected.column) << "step " << step;
        ASSERT_EQ(cell_io.console.cursor_row, expected.row) << "step " << step;
        for (int r = 1; r <= size.rows; ++r) {
          for (int c = 1; c <= size.columns; ++c) {
            const auto byte = static_cast<std::uint8_t>(expected.Byte(r, c));
            ASSERT_EQ(cell_io.console.Row(r)[Count(c - 1)], static_cast<char16_t>(GlyphOf(byte)))
                << "step " << step << " cell " << r << "," << c;
            ASSERT_EQ(cell_io.console.AttributeAt(r, c), expected.Attribute(r, c))
                << "step " << step << " cell " << r << "," << c;
          }
        }
      }
    }
  }
}

// A terminal that says when it has been taken back from a stop.
class StoppedTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  // Answers true once and clears the flag, so one stop leads to one repaint.
  bool TakeRepaint() override {
    const bool was = repaint;
    repaint = false;
    return was;
  }
  bool repaint = false;
};

TEST(ScreenWriterRepaint, DrawsEveryKeptCellInItsColoursAndPutsTheCursorBack) {
  StoppedTerminal io;
  io.size = {6, 3};
  ScreenWriter w(io);
  w.SetTextColor(14);
  w.Put("Ti\r\n");
  w.SetTextColor(7);
  w.Put("\x01 x\r\n");
  w.Put("ab");
  w.Flush();
  // Leaves just the bytes of the repaint to compare.
  io.output.clear();
  io.repaint = true;
  // Nothing is pending, but a flush still asks for a repaint. The 0m at its start puts the
  // terminal back to its own colours, so the first row needs 93 without 49 and the second 39.
  w.Flush();
  EXPECT_FALSE(io.repaint);
  // Colours reset, the window cleared, each row up to its last drawn cell,
  // then the cursor where it was.
  EXPECT_EQ(io.output,
            "\x1b[0m\x1b[H\x1b[2J"
            "\x1b[1H\x1b[93mTi"
            "\x1b[2H\x1b[39m\u263a x"
            "\x1b[3Hab"
            "\x1b[3;3H");
  // Later output goes on from there in the colours in force.
  io.output.clear();
  w.SetTextColor(14);
  w.Put("c");
  w.Flush();
  EXPECT_EQ(io.output, "\x1b[93mc");
}

TEST(ScreenWriterRepaint, PendingOutputGoesOutFirstSoTheScrollBackLosesNothing) {
  StoppedTerminal io;
  io.size = {6, 2};
  io.colours = false;
  ScreenWriter w(io, 0x1F);
  w.Put("zero\r\none\r\ntwo");
  io.repaint = true;
  w.Flush();
  EXPECT_EQ(io.output, "zero\r\none\r\ntwo\x1b[H\x1b[2J\x1b[1Hone\x1b[2Htwo\x1b[2;4H");
}

TEST(ScreenWriterRepaint, TheSizeIsReadAgainFirst) {
  // No resize notice reaches a stopped program.
  StoppedTerminal io;
  io.size = {6, 3};
  io.colours = false;
  ScreenWriter w(io, 0x1F);
  w.Put("ab\r\n? 15");
  io.size = {3, 2};
  io.repaint = true;
  w.Flush();
  EXPECT_EQ(w.Window().columns, 3);
  EXPECT_EQ(w.Window().rows, 2);
  EXPECT_EQ(io.output, "ab\r\n? 15\x1b[H\x1b[2J\x1b[1H? 1\x1b[2H5\x1b[2;2H");
}

TEST(ScreenWriterRepaint, BlanksOnAColouredBackgroundAreDrawnAndScrolledRowsFollow) {
  StoppedTerminal io;
  io.size = {4, 2};
  ScreenWriter w(io, 0x17);
  w.Put("a\r\nb\r\nc");  // "a" has scrolled away
  w.Flush();
  io.output.clear();
  // Called directly, it writes at once, without a Flush. On the blue background the blanks after b
  // and c are visible and are drawn to the row's end; in the terminal's own colours they would be
  // left out. Each row starts with its own position, so filling the last column does no harm.
  w.Repaint();
  EXPECT_EQ(io.output, "\x1b[0m\x1b[H\x1b[2J\x1b[1H\x1b[37;44mb   \x1b[2Hc   \x1b[2;2H");
}

TEST(ScreenWriterRepaint, PlainTextHasNoWindowToDraw) {
  StoppedTerminal io(OutputKind::kPlain, InputKind::kTerminal);
  ScreenWriter w(io);
  w.Put("line\n");
  io.repaint = true;
  // The request for a repaint adds nothing here: no clear and no position, just the line itself.
  w.Flush();
  EXPECT_EQ(io.output, "line\n");
}

}  // namespace
}  // namespace nthroots
