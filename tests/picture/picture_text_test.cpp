// Text in the picture: the font figures the layout trusts hold for a real
// renderer (rsvg-convert), and long texts break into lines that fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialogue/picture_text.h"
#include "picture/rendered_image.h"

namespace {

using nthroots::MeasureText;
using nthroots::TextExtent;
using nthroots::WrapText;

// Drops the spaces, so a text and its joined lines compare equal whatever blanks were lost at the
// breaks: "a  b   c" becomes "abc".
std::string WithoutBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// Draws all the texts in one image, a row each, then scans the pixels of every row for the box its
// ink fills and holds that box against what MeasureText gives for the same size.
TEST(PictureText, EveryTextTakesNoMoreRoomThanItsFiguresSay) {
  // Each printable character repeated, and the texts of the picture with
  // their neighbouring pairs, each on a row of its own.
  std::vector<std::string> texts;
  // The space is left out because it leaves no ink, and a row without ink fails below.
  for (char c = ' ' + 1; c <= '~'; ++c) texts.push_back(std::string(6, c));
  texts.push_back("Calculation of 2147483647th roots of Z = -9.87654321E-250[cos(0.1234567)");
  texts.push_back("+ sin(-3,1415927)i] 1.5e^-7.25i - 0.0000001i Re Im");
  texts.push_back("720 of the 1000000 roots are drawn, evenly spread.");
  texts.push_back("36 roots; too many to number. The roots lie beyond every finite scale.");
  constexpr double kSize = 40.0;
  constexpr int kRow = 100;       // rows this far apart never share ink
  constexpr int kBaseline = 60;   // within its row
  constexpr int kStart = 20;
  double widest = 0;
  for (const std::string& t : texts) widest = std::max(widest, MeasureText(t, kSize).width);
  // The margin at the right equals the one at the left, so ink running up to 20 pixels past its
  // measured width is still in the image to be caught.
  const int width = kStart * 2 + static_cast<int>(widest);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(kRow * static_cast<int>(texts.size())) + "\" font-family=\"" +
                    std::string(nthroots::kPictureFontFamily) + "\" font-size=\"40\">\n";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::string xml;
    // The loop above puts &, < and > among the texts; unescaped, they would break the XML.
    for (const char c : texts[i]) xml += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    // The baseline of row 2 is at 2 * 100 + 60 = 260.
    svg += "<text x=\"" + std::to_string(kStart) + "\" y=\"" + std::to_string(kRow * static_cast<int>(i) + kBaseline) +
           "\">" + xml + "</text>\n";
  }
  svg += "</svg>\n";
  nthroots::testing::Image image;
  ASSERT_TRUE(nthroots::testing::RenderSvg(svg, image));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE("\"" + texts[i] + "\"");
    // The box starts inside out, so the first inked pixel sets all four sides; a row with no ink
    // leaves right at -1, below left.
    int left = width, right = -1, top = kRow, bottom = -1;
    for (int y = 0; y < kRow; ++y) {
      for (int x = 0; x < image.width; ++x) {
        // No background is drawn, so a pixel with any alpha at all belongs to a glyph.
        if (image.At(x, kRow * static_cast<int>(i) + y)[3] == 0) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    ASSERT_GE(right, left) << "no ink";
    const TextExtent e = MeasureText(texts[i], kSize);
    // A pixel of smoothing at each side.
    EXPECT_GE(left, kStart - e.overhang - 1);
    // The last inked pixel is inclusive, so its outer edge is one further. With a width of 100 and
    // an overhang of 2, right may be at most 122.
    EXPECT_LE(right + 1, kStart + e.width + e.overhang + 1);
    EXPECT_GE(top, kBaseline - e.ascent - 1);
    EXPECT_LE(bottom + 1, kBaseline + e.descent + 1);
  }
}

// The line counts pin how full the lines are: 255 digits in 17 lines make 15 to a line on average,
// so breaking earlier than needed fails as well as breaking too late.
TEST(PictureText, LongTextsBreakIntoLinesThatFit) {
  const std::string digits(255, '7');
  struct Case {
    std::string text;
    double size, width;
    std::size_t lines;
  } cases[] = {
      {"Calculation of 3th roots of Z =  8", 15, 492, 1},
      {"Calculation of 3th roots of Z = -12345678901234.1 - 12345678901234.1i", 15, 492, 2},
      {"Calculation of 5th roots of Z = 123.4567891[cos(2.5000000) + sin(2.5000000)i]", 15, 492, 2},
      {"Z = 1[cos(" + digits + ") + sin(" + digits + ")i]", 7, 492, 5},  // long words fill their lines
      {digits, 10, 100, 17},
      {"a  b   c", 10, 1000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> lines = WrapText(c.text, c.size, c.width);
    EXPECT_EQ(lines.size(), c.lines);
    std::string joined;
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      const TextExtent e = MeasureText(line, c.size);
      // The overhang counts at both ends, since a glyph's ink may pass its advance on either side.
      EXPECT_LE(e.width + 2 * e.overhang, c.width);
      // The test for an empty line comes first, because front() and back() need at least one
      // character.
      EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ');
      // A sign standing alone stays with the number after it.
      EXPECT_FALSE(line.size() >= 2 && line[line.size() - 2] == ' ' && (line.back() == '+' || line.back() == '-'));
      joined += line;
    }
    // Joined in order, the lines must give back every character but the blanks: none lost,
    // repeated or moved.
    EXPECT_EQ(WithoutBlanks(joined), WithoutBlanks(c.text));
  }
}

}  // namespace
