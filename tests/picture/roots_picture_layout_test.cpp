// The picture fits its frame at every input, as a real renderer draws it
// (rsvg-convert): every text inside the panel, clear of the axes, the
// circle, the marks and every other text; a scale number on both axes; the
// circle still visible under hundreds of marks. The drawing without its
// texts and each text alone are rendered in tiles of their own, so the ink
// of one text is measured without the others.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "dialogue/picture_text.h"
#include "dialogue/roots_picture.h"
#include "picture/rendered_image.h"
#include "support/program_runner.h"
#include "text/charset.h"

namespace {

using nthroots::kPictureHeight;
using nthroots::kPictureWidth;
using nthroots::kPlaneCentreX;
using nthroots::kPlaneCentreY;
using nthroots::kRootsCircleRadius;
using nthroots::testing::Image;

// Room around the panel in each tile: ink there lies outside the panel.
constexpr int kPad = 16;
constexpr int kTileWidth = static_cast<int>(kPictureWidth) + 2 * kPad;
constexpr int kTileHeight = static_cast<int>(kPictureHeight) + 2 * kPad;
// Text ink keeps this far inside the panel's edge (its frame, its corners).
constexpr int kPanelInset = 4;

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // pixels, inclusive
  bool Empty() const { return right < left; }
  bool Meets(const Box& o) const { return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom; }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "[" << b.left << ".." << b.right << " x " << b.top << ".." << b.bottom << "]";
}

/// The picture's drawing, one element a line as the program writes it.
struct Drawing {
  std::string root;                // the <svg ...> line
  std::vector<std::string> lines;  // all the others, in order
  std::vector<std::size_t> texts;  // indexes of the <text> lines
};

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

Drawing Split(const std::string& svg) {
  Drawing d;
  std::size_t at = 0;
  while (at < svg.size()) {
    const std::size_t end = std::min(svg.find('\n', at), svg.size());
    std::string line = svg.substr(at, end - at);
    at = end + 1;
    if (StartsWith(line, "<?xml")) continue;
    if (StartsWith(line, "<svg")) {
      d.root = line;
      continue;
    }
    if (StartsWith(line, "<text")) d.texts.push_back(d.lines.size());
    d.lines.push_back(line);
  }
  return d;
}

enum class Layer { kDrawing, kText };

bool IsStructure(const std::string& line) {
  return StartsWith(line, "<g") || StartsWith(line, "</g") || StartsWith(line, "</svg");
}
bool IsDrawing(const std::string& line) { return StartsWith(line, "<line") || StartsWith(line, "<circle"); }

/// Where a tile is drawn: its place in the rendered image, its size, and
/// the panel point at its top left corner.
struct TileFrame {
  int at_x = 0, at_y = 0, width = 0, height = 0, origin_x = 0, origin_y = 0;
};

/// One tile: the picture with only the chosen part drawn, and no panel, so
/// the background stays transparent.
std::string Tile(const Drawing& d, const TileFrame& f, Layer layer, std::size_t text_line) {
  static const std::regex kSize(R"( width="[^"]*" height="[^"]*" viewBox="[^"]*")");
  std::string out = std::regex_replace(
      d.root, kSize,
      " x=\"" + std::to_string(f.at_x) + "\" y=\"" + std::to_string(f.at_y) + "\" width=\"" + std::to_string(f.width) +
          "\" height=\"" + std::to_string(f.height) + "\" viewBox=\"" + std::to_string(f.origin_x) + " " +
          std::to_string(f.origin_y) + " " + std::to_string(f.width) + " " + std::to_string(f.height) + "\"");
  out += '\n';
  for (std::size_t i = 0; i < d.lines.size(); ++i) {
    const std::string& line = d.lines[i];
    if (IsStructure(line) || (layer == Layer::kDrawing && IsDrawing(line)) || (layer == Layer::kText && i == text_line)) {
      out += line;
      out += '\n';
    }
  }
  return out;
}

/// The rendered tiles: the drawing without its texts (axes, ticks, the
/// circle, the marks), with room around the panel; then each text alone, in
/// the room its font figures give it and a wide margin more, so ink that
/// runs past that room reaches the tile's edge.
struct Tiles {
  static constexpr int kDrawing = 0, kFirstText = 1;
  Image image;
  std::vector<TileFrame> frames;

  int Alpha(int tile, int x, int y) const {  // x, y in the panel's pixels
    const TileFrame& f = frames[static_cast<std::size_t>(tile)];
    return image.At(f.at_x + x - f.origin_x, f.at_y + y - f.origin_y)[3];
  }
  const std::uint8_t* Pixel(int tile, int x, int y) const {
    const TileFrame& f = frames[static_cast<std::size_t>(tile)];
    return image.At(f.at_x + x - f.origin_x, f.at_y + y - f.origin_y);
  }
  /// Every pixel of the tile with any ink, in the panel's pixels.
  Box Ink(int tile) const {
    const TileFrame& f = frames[static_cast<std::size_t>(tile)];
    Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (int y = f.origin_y; y < f.origin_y + f.height; ++y) {
      for (int x = f.origin_x; x < f.origin_x + f.width; ++x) {
        if (Alpha(tile, x, y) == 0) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
    return b;
  }
  /// Whether ink reaches the tile's outermost pixels.
  bool InkAtEdge(int tile) const {
    const TileFrame& f = frames[static_cast<std::size_t>(tile)];
    const Box ink = Ink(tile);
    return !ink.Empty() && (ink.left == f.origin_x || ink.top == f.origin_y || ink.right == f.origin_x + f.width - 1 ||
                            ink.bottom == f.origin_y + f.height - 1);
  }
  /// Pixels of a full-size tile with any ink inside a box.
  int InkWithin(int tile, const Box& b) const {
    const TileFrame& f = frames[static_cast<std::size_t>(tile)];
    int count = 0;
    for (int y = std::max(b.top, f.origin_y); y <= std::min(b.bottom, f.origin_y + f.height - 1); ++y) {
      for (int x = std::max(b.left, f.origin_x); x <= std::min(b.right, f.origin_x + f.width - 1); ++x) {
        count += Alpha(tile, x, y) > 0;
      }
    }
    return count;
  }
};

/// A text element's attributes and its characters, as bytes of the
/// program's set.
struct TextElement {
  double x = 0, y = 0, size = 0;
  std::string anchor;
  bool upwards = false;
  std::string bytes;
};

std::string Attribute(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t start = at + name.size() + 3;
  return line.substr(start, line.find('"', start) - start);
}

TextElement ParseText(const std::string& line) {
  TextElement t;
  t.x = std::strtod(Attribute(line, "x").c_str(), nullptr);
  t.y = std::strtod(Attribute(line, "y").c_str(), nullptr);
  t.size = std::strtod(Attribute(line, "font-size").c_str(), nullptr);
  t.anchor = Attribute(line, "text-anchor");
  t.upwards = Attribute(line, "transform").find("rotate(-90") == 0;
  const std::size_t open = line.find('>') + 1;
  const std::string xml = line.substr(open, line.rfind("</text>") - open);
  // Entities back to characters, UTF-8 back to the program's bytes.
  std::string utf8;
  for (std::size_t i = 0; i < xml.size();) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    bool entity = false;
    for (const auto& [name, c] : kEntities) {
      if (xml.compare(i, name.size(), name) == 0) {
        utf8 += c;
        i += name.size();
        entity = true;
        break;
      }
    }
    if (!entity) utf8 += xml[i++];
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<std::uint8_t>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? lead : (lead & (0x3F >> (length - 1)));
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
    t.bytes += static_cast<char>(nthroots::ByteOfCodePoint(cp));
    i += static_cast<std::size_t>(length);
  }
  return t;
}

/// The room the picture's font figures give a text, grown by a pixel for
/// the renderer's smoothing.
Box FiguredBox(const TextElement& t) {
  const nthroots::TextExtent e = nthroots::MeasureText(t.bytes, t.size);
  const double start = t.anchor == "middle" ? -e.width / 2 : (t.anchor == "end" ? -e.width : 0.0);
  // Along the baseline from start to start + width; across it from -ascent
  // to +descent. Upwards text turns that a quarter about (x, y).
  double left = t.x + start - e.overhang, right = t.x + start + e.width + e.overhang;
  double top = t.y - e.ascent, bottom = t.y + e.descent;
  if (t.upwards) {
    left = t.x - e.ascent;
    right = t.x + e.descent;
    top = t.y - (start + e.width + e.overhang);
    bottom = t.y - start + e.overhang;
  }
  return {static_cast<int>(std::floor(left)) - 1, static_cast<int>(std::floor(top)) - 1,
          static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))};
}

// Room around a text's figured room in its tile.
constexpr int kTextMargin = 24;

bool RenderTiles(const Drawing& d, Tiles& tiles) {
  std::vector<std::pair<Layer, std::size_t>> parts = {{Layer::kDrawing, 0}};
  tiles.frames.push_back({0, 0, kTileWidth, kTileHeight, -kPad, -kPad});
  int width = kTileWidth;
  int height = kTileHeight;
  for (const std::size_t t : d.texts) {
    const Box room = FiguredBox(ParseText(d.lines[t]));
    const TileFrame f{0, height, room.right - room.left + 1 + 2 * kTextMargin, room.bottom - room.top + 1 + 2 * kTextMargin,
                      room.left - kTextMargin, room.top - kTextMargin};
    tiles.frames.push_back(f);
    parts.emplace_back(Layer::kText, t);
    height += f.height;
    width = std::max(width, f.width);
  }
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\">\n";
  for (std::size_t i = 0; i < parts.size(); ++i) svg += Tile(d, tiles.frames[i], parts[i].first, parts[i].second);
  svg += "</svg>\n";
  return nthroots::testing::RenderSvg(svg, tiles.image);
}

struct Case {
  std::vector<std::string> args;
  std::string locale = "C";
};

std::string Repeat(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

/// The roots' modulus by exact rules from the operands: |Z| to the 1/n.
long double ExpectedModulus(const Case& c) {
  std::vector<std::string> operands;
  bool polar = false;
  for (std::size_t i = 0; i < c.args.size(); ++i) {
    if (c.args[i] == "-e") {
      polar = c.args[i + 1] != "cartesian";
      ++i;
    } else if (c.args[i] == "-d" || c.args[i] == "-r") {
      ++i;
    } else {
      std::string number = c.args[i];
      std::replace(number.begin(), number.end(), ',', '.');
      operands.push_back(number);
    }
  }
  const long double n = std::strtold(operands[0].c_str(), nullptr);
  const long double a = std::strtold(operands[1].c_str(), nullptr);
  const long double b = std::strtold(operands[2].c_str(), nullptr);
  const long double z = polar ? std::fabs(a) : std::hypot(a, b);
  return z == 0 ? 0.0L : std::exp(std::log(z) / n);
}

int DigitsOf(const Case& c) {
  for (std::size_t i = 0; i + 1 < c.args.size(); ++i) {
    if (c.args[i] == "-d") return std::stoi(c.args[i + 1]);
  }
  return 3;
}

std::string CaseName(const Case& c) {
  std::string name = c.locale == "C" ? "" : c.locale + " ";
  for (const std::string& a : c.args) name += (a.size() > 24 ? a.substr(0, 12) + "..." : a) + " ";
  return name;
}

std::string Picture(const Case& c) {
  const std::string path = ::testing::TempDir() + "nthroots_layout_" + std::to_string(getpid()) + ".svg";
  std::vector<std::string> args = {"--svg=" + path};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const auto run = nthroots::testing::RunProgram(
      {.arguments = args, .locale = c.locale, .output_to = nthroots::testing::ChildStream::Null()});
  EXPECT_EQ(run.status, nthroots::testing::ExitStatus::Code(0)) << run.errors;
  const std::string svg = nthroots::testing::ReadFile(path);
  unlink(path.c_str());
  return svg;
}

bool IsCircleBlue(const std::uint8_t* p) { return p[3] > 200 && p[2] > p[0] + 50 && p[2] > 100; }

// Near the longest operands the program takes (255 characters, sign included).
const std::string kHuge = "98765432109876543" + Repeat('0', 237);
const std::string kTiny = "0." + Repeat('0', 250) + "12";
const std::string kLongAngle = "1" + Repeat('7', 246) + ".5";  // its text at 7 digits: 255 characters

std::vector<Case> Cases() {
  return {
      // Long headers at 7 digits, every entry and display form.
      {{"-e", "polar", "-d", "7", "5", "123.4567891", "2.5"}},
      {{"-d", "7", "3", "-12345678901234.1234567", "-12345678901234.1234567"}},
      {{"-d", "7", "-r", "cartesian", "7", "-0.1234567", "9876543.2109876"}},
      {{"-d", "7", "-r", "polar", "4", "1234567.7654321", "-7654321.1234567"}},
      {{"-d", "7", "-r", "exponential", "11", "-1.2345678", "0.0000001"}},
      {{"-e", "polar", "-d", "7", "-r", "cartesian", "12", "-98765432.1234567", "-31415.9265358"}},
      {{"-e", "polar", "-d", "7", "-r", "polar", "36", "12345678901234.5678901", "-1234567.7654321"}},
      {{"-e", "polar", "-d", "7", "-r", "exponential", "9", "0.0000001", "123456789.123456789"}},
      {{"-e", "exponential", "-d", "7", "6", "-123456789.1234567", "-98765.4321"}},
      {{"-e", "exponential", "-d", "7", "-r", "cartesian", "17", "99999999999999.9999999", "-99999999999999.9"}},
      {{"-e", "exponential", "-d", "7", "-r", "polar", "20", "1.5", "-1234567890.1234567"}},
      {{"-e", "exponential", "-d", "7", "-r", "exponential", "35", "-0.0000123", "7.7777777"}},
      {{"-e", "polar", "-d", "7", "5", "123,4567891", "2,5"}, "de_DE.UTF-8"},
      // The longest titles: angles of 255 characters, a modulus of 309 digits.
      {{"-e", "polar", "-d", "7", "3", kHuge, kLongAngle}},
      {{"-e", "polar", "-d", "7", "-r", "polar", "2", "-" + kTiny, "-" + kLongAngle}},
      // Roots on the axes.
      {{"2", "-4", "0"}},
      {{"3", "8", "0"}},
      {{"4", "1", "0"}},
      {{"8", "0", "-1"}},
      {{"-d", "7", "2", "4", "0"}},
      {{"-d", "7", "12", "0", "-3"}},
      {{"36", "1", "0"}},
      // The root index from 2 to a million.
      {{"35", "-1", "1"}},
      {{"37", "1", "0"}},
      {{"100", "-1", "0"}},
      {{"180", "0", "1"}},
      {{"181", "0", "-1"}},
      {{"720", "1", "0"}},
      {{"721", "-2", "-2"}},
      {{"1000000", "-8", "0"}},
      // Z = 0.
      {{"3", "0", "0"}},
      {{"36", "0", "0"}},
      {{"1000", "0", "0"}},
      {{"-e", "polar", "2", "0", "1.5"}},
      // Huge and tiny moduli, and one that rounds to 0 at its digits.
      {{"2", kHuge, "0"}},
      {{"-d", "7", "3", "-" + kHuge, kHuge}},
      {{"2", kTiny, "0"}},
      {{"-d", "0", "5", "0.0000000001", "0"}},
      {{"-e", "exponential", "7", kTiny, "-1"}},
  };
}

void CheckLayout(const Case& c) {
    const Drawing d = Split(Picture(c));
    Tiles tiles;
    ASSERT_TRUE(RenderTiles(d, tiles));
    std::vector<Box> boxes;
    std::vector<TextElement> texts;
    for (std::size_t i = 0; i < d.texts.size(); ++i) {
      const int tile = Tiles::kFirstText + static_cast<int>(i);
      const TextElement text = ParseText(d.lines[d.texts[i]]);
      SCOPED_TRACE("text \"" + d.lines[d.texts[i]] + "\"");
      const Box ink = tiles.Ink(tile);
      ASSERT_FALSE(ink.Empty()) << "drawn nowhere near where its attributes place it";
      ASSERT_FALSE(tiles.InkAtEdge(tile)) << "runs far past the room its font figures give it";
      EXPECT_GE(ink.left, kPanelInset) << ink;
      EXPECT_GE(ink.top, kPanelInset) << ink;
      EXPECT_LT(ink.right, static_cast<int>(kPictureWidth) - kPanelInset) << ink;
      EXPECT_LT(ink.bottom, static_cast<int>(kPictureHeight) - kPanelInset) << ink;
      EXPECT_EQ(tiles.InkWithin(Tiles::kDrawing, ink), 0) << "an axis, a tick, the circle or a mark meets " << ink;
      // The font's figures, which the layout trusts, hold for this renderer.
      const Box figured = FiguredBox(text);
      EXPECT_TRUE(ink.left >= figured.left && ink.right <= figured.right && ink.top >= figured.top &&
                  ink.bottom <= figured.bottom)
          << "ink " << ink << " outside its figured room " << figured;
      for (std::size_t j = 0; j < boxes.size(); ++j) {
        EXPECT_FALSE(ink.Meets(boxes[j])) << ink << " meets " << boxes[j] << " of \"" << texts[j].bytes << "\"";
      }
      boxes.push_back(ink);
      texts.push_back(text);
    }

    // A scale number on each positive axis, inside the circle: the roots'
    // modulus, to the digits asked for (or its own digits where those
    // would show 0).
    const long double rho = ExpectedModulus(c);
    std::vector<std::string> on_re, on_im;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      const double far = std::max(std::hypot(b.left - kPlaneCentreX, b.top - kPlaneCentreY),
                                  std::hypot(b.right - kPlaneCentreX, b.bottom - kPlaneCentreY));
      if (far > kRootsCircleRadius) continue;
      if (b.left > kPlaneCentreX && b.top > kPlaneCentreY) on_re.push_back(texts[i].bytes);
      if (b.right < kPlaneCentreX && b.bottom < kPlaneCentreY) on_im.push_back(texts[i].bytes);
    }
    if (rho == 0) {
      EXPECT_TRUE(on_re.empty() && on_im.empty()) << "a scale for roots that are all 0";
      return;
    }
    ASSERT_EQ(on_re.size(), 1u);
    ASSERT_EQ(on_im.size(), 1u);
    EXPECT_EQ(on_re[0], on_im[0]);
    std::string number = on_re[0];
    std::replace(number.begin(), number.end(), ',', '.');
    const long double shown = std::strtold(number.c_str(), nullptr);
    // Rounding to the digits, and the program's own arithmetic (an
    // exponential of a logarithm, a few units in the last place of double).
    const long double allowed = 0.5L * std::pow(10.0L, -DigitsOf(c)) + 1e-13L * rho;
    EXPECT_GT(shown, 0.0L) << number;
    EXPECT_LE(std::fabs(shown - rho), allowed) << number << " for " << static_cast<double>(rho);

    // The circle shows along its length, between and under the marks.
    constexpr int kSamples = 3600;
    int blue = 0;
    for (int s = 0; s < kSamples; ++s) {
      const double angle = 2 * 3.14159265358979323846 * s / kSamples;
      const int x = static_cast<int>(kPlaneCentreX + kRootsCircleRadius * std::cos(angle));
      const int y = static_cast<int>(kPlaneCentreY - kRootsCircleRadius * std::sin(angle));
      blue += IsCircleBlue(tiles.Pixel(Tiles::kDrawing, x, y));
    }
    EXPECT_GE(blue, kSamples / 4) << "the circle is hidden";
}

TEST(RootsPictureLayout, EveryTextStaysInThePanelClearOfTheAxesTheCircleTheMarksAndTheOtherTexts) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(CaseName(c));
    CheckLayout(c);
  }
}

}  // namespace
