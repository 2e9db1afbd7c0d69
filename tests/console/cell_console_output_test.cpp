#include "console/screen/cell_console_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen/colour_contrast.h"
#include "console/screen/screen_writer.h"
#include "support/fake_cell_console.h"

namespace nthroots {
namespace {

using testing::CellTerminal;

// Windows 10's console scheme ("Campbell"), beside the classic one.
constexpr ConsolePalette kCampbell = {{
    {0x0C, 0x0C, 0x0C}, {0x00, 0x37, 0xDA}, {0x13, 0xA1, 0x0E}, {0x3A, 0x96, 0xDD},
    {0xC5, 0x0F, 0x1F}, {0x88, 0x17, 0x98}, {0xC1, 0x9C, 0x00}, {0xCC, 0xCC, 0xCC},
    {0x76, 0x76, 0x76}, {0x3B, 0x78, 0xFF}, {0x16, 0xC6, 0x0C}, {0x61, 0xD6, 0xD6},
    {0xE7, 0x48, 0x56}, {0xB4, 0x00, 0x9E}, {0xF9, 0xF1, 0xA5}, {0xF2, 0xF2, 0xF2},
}};

// Every foreground the dialogue can set, on the schemes users have: the
// background stays the console's own, intensity bit and all; on a light one
// every foreground reads by the contrast rule, on a dark one it is as asked.
TEST(ConsoleAttribute, KeepsTheBackgroundAndReadsOnEveryScheme) {
  for (const ConsolePalette& palette : {kClassicConsolePalette, kCampbell}) {
    for (const int found_bits : {0xF0, 0x70, 0x1F, 0x07, 0x8E, 0xE1}) {
      const auto found = static_cast<std::uint8_t>(found_bits);
      for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(std::to_string(found) + " " + std::to_string(colour));
        // What SetTextColor makes of the attribute found.
        const auto model = static_cast<std::uint8_t>((found & 0x70) | colour);
        const std::uint8_t shown = ConsoleAttribute(model, found, palette);
        EXPECT_EQ(shown >> 4, found >> 4);
        const Rgb background = palette[shown >> 4];
        const int foreground = shown & 0x0F;
        if (IsLightBackground(background)) {
          EXPECT_GE(ContrastRatio(palette[static_cast<std::size_t>(foreground)], background), kReadableContrast);
        } else {
          EXPECT_EQ(foreground, colour);
        }
      }
    }
  }
  // The dialogue's yellow and grey on dark consoles, as they always were.
  EXPECT_EQ(ConsoleAttribute(0x0E, 0x07, kClassicConsolePalette), 0x0E);
  EXPECT_EQ(ConsoleAttribute(0x17, 0x1F, kClassicConsolePalette), 0x17);
  // A grey that does not read on white becomes a grey or black that does.
  const int grey_on_white = ConsoleAttribute(0x77, 0xF0, kClassicConsolePalette) & 0x0F;
  EXPECT_TRUE(grey_on_white == 0 || grey_on_white == 8) << grey_on_white;
}

TEST(CellConsoleOutput, CellsAndClearTakeTheShownAttribute) {
  CellTerminal io({10, 3}, 0xF0);
  ScreenWriter w(io);
  w.SetTextColor(14);
  w.ClearScreen();
  w.Put("a");
  w.Flush();
  const std::uint8_t shown = ConsoleAttribute(0x7E, 0xF0, kClassicConsolePalette);
  EXPECT_EQ(io.console.log.substr(0, 8), "clear " + std::string(1, "0123456789abcdef"[shown >> 4]) +
                                             "0123456789abcdef"[shown & 15]);
  EXPECT_EQ(io.console.AttributeAt(1, 1), shown);
  EXPECT_EQ(io.console.AttributeAt(3, 10), shown);
}

// A long listing: every row reaches the console's scroll-back in order, the
// window shows the last rows, and the rows go in a few large blocks.
TEST(CellConsoleOutput, AListingKeepsEveryRowInTheScrollBackInFewCalls) {
  CellTerminal io({20, 5}, 0x07);
  io.console.buffer.insert(io.console.buffer.begin(), std::vector<ConsoleCell>(20, ConsoleCell{u'o', 0x07}));
  ScreenWriter w(io);
  w.ClearScreen();
  w.Put("Header\r\n\r\n");
  constexpr int kRows = 2000;
  for (int i = 1; i <= kRows; ++i) w.PutLines("Root " + std::to_string(i) + ":  1\r\n");
  w.Put("Hit a key");
  w.Flush();
  const std::vector<std::string> text = io.console.Text();
  ASSERT_EQ(text.size(), 1u + 2u + kRows + 1u);
  EXPECT_EQ(text[0], std::string(20, 'o')) << "the row above the window at the start";
  EXPECT_EQ(text[1], "Header");
  EXPECT_EQ(text[2], "");
  for (int i = 1; i <= kRows; ++i) EXPECT_EQ(text[static_cast<std::size_t>(2 + i)], "Root " + std::to_string(i) + ":  1");
  EXPECT_EQ(text.back(), "Hit a key");
  EXPECT_EQ(io.console.Row(5).substr(0, 9), u"Hit a key") << "the window shows the last rows";
  EXPECT_EQ(io.console.cursor_row, 5);
  EXPECT_LT(io.console.puts, kRows / 100) << "rows go in blocks, not one by one";
}

// While a listing runs, what is written reaches the console on the clock,
// without a Flush.
TEST(CellConsoleOutput, PendingRowsAreDrawnOnTheClock) {
  CellTerminal io({20, 5}, 0x07);
  ScreenWriter w(io);
  for (int i = 0; i < 100; ++i) w.PutLines("row\r\n");
  EXPECT_EQ(io.console.puts, 0);
  io.console.now_ms += 1000;
  for (int i = 0; i < 100; ++i) w.PutLines("row\r\n");
  EXPECT_GT(io.console.puts, 0);
}

}  // namespace
}  // namespace nthroots
