// The picture of the roots, drawn by a real SVG renderer (rsvg-convert): the
// marks stand where the roots are, and nowhere else; the picture brings its
// own opaque panel, so it reads the same on a light and a dark page; huge n
// stays a small file that says how many roots it shows.

#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialogue/roots_picture.h"
#include "support/program_runner.h"

namespace {

using nthroots::kPlaneCentreX;
using nthroots::kPlaneCentreY;
using nthroots::kRootsCircleRadius;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

/// Runs a command with its output dropped; its exit code, -1 after a signal
/// or the time limit.
int RunProgram(const std::vector<std::string>& args) {
  const auto run = nthroots::testing::RunProgram({.program = args[0],
                                                  .arguments = {args.begin() + 1, args.end()},
                                                  .input_from = nthroots::testing::ChildStream::Null(),
                                                  .output_to = nthroots::testing::ChildStream::Null()});
  // The renderer may chatter (font caches); the program says nothing.
  if (args[0] == NTHROOTS_EXE) {
    EXPECT_EQ(run.errors, "");
  }
  return run.status && !run.status->signalled ? run.status->code : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// An 8-bit RGBA or RGB PNG, decoded.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // 4 bytes per pixel
  const std::uint8_t* At(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  }
};

std::uint32_t Big32(const std::string& s, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(s[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(s[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(s[at + 2])} << 8) | static_cast<std::uint8_t>(s[at + 3]);
}

bool DecodePng(const std::string& png, Image& image) {
  if (png.size() < 8 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  std::string idat;
  int colour_type = -1;
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::uint32_t length = Big32(png, at);
    const std::string type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return false;
    if (type == "IHDR") {
      image.width = static_cast<int>(Big32(png, at + 8));
      image.height = static_cast<int>(Big32(png, at + 12));
      if (png[at + 16] != 8) return false;
      colour_type = static_cast<std::uint8_t>(png[at + 17]);
    } else if (type == "IDAT") {
      idat.append(png, at + 8, length);
    }
    at += 12 + length;
  }
  const std::size_t channels = colour_type == 6 ? 4 : colour_type == 2 ? 3 : 0;
  if (channels == 0) return false;
  const auto width = static_cast<std::size_t>(image.width);
  const auto height = static_cast<std::size_t>(image.height);
  const std::size_t stride = width * channels;
  std::vector<std::uint8_t> raw((stride + 1) * height);
  uLongf raw_size = raw.size();
  if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK) {
    return false;
  }
  std::vector<std::uint8_t> pixels(stride * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* out = &pixels[y * stride];
    const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      const int a = i >= channels ? out[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = (up && i >= channels) ? up[i - channels] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return false;
      }
      out[i] = static_cast<std::uint8_t>(in[i] + predicted);
    }
  }
  image.rgba.resize(width * height * 4);
  for (std::size_t p = 0; p < width * height; ++p) {
    for (std::size_t ch = 0; ch < 4; ++ch) image.rgba[p * 4 + ch] = ch < channels ? pixels[p * channels + ch] : 255;
  }
  return true;
}

/// A pixel of the marks' colour: strongly red, opaque.
bool IsMark(const std::uint8_t* p) { return p[3] > 200 && p[0] > 150 && p[1] < 110 && p[2] < 110; }

/// How many mark pixels lie within radius r of (x, y).
int MarkPixelsNear(const Image& image, double x, double y, double r) {
  int count = 0;
  for (int py = static_cast<int>(y - r); py <= static_cast<int>(y + r) + 1; ++py) {
    for (int px = static_cast<int>(x - r); px <= static_cast<int>(x + r) + 1; ++px) {
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      if (std::hypot(px + 0.5 - x, py + 0.5 - y) > r) continue;
      if (IsMark(image.At(px, py))) ++count;
    }
  }
  return count;
}

struct Rendered {
  std::string svg;
  Image image;
};

Rendered Render(const std::vector<std::string>& operands) {
  Rendered r;
  const std::string base = ::testing::TempDir() + "nthroots_picture_" + std::to_string(getpid());
  const std::string svg = base + ".svg";
  const std::string png = base + ".png";
  std::vector<std::string> args = {NTHROOTS_EXE, "--svg=" + svg};
  args.insert(args.end(), operands.begin(), operands.end());
  EXPECT_EQ(RunProgram(args), 0);
  EXPECT_EQ(RunProgram({RSVG_CONVERT, svg, "-o", png}), 0) << "rsvg-convert failed on " << svg;
  r.svg = ReadFile(svg);
  EXPECT_TRUE(DecodePng(ReadFile(png), r.image)) << "no PNG from rsvg-convert";
  unlink(svg.c_str());
  unlink(png.c_str());
  return r;
}

/// Where root k (from 0) of a + bi stands in the picture, by the rules alone:
/// angle (T + 2 pi k) / n on the circle of the picture's radius.
void ExpectedPlace(long double a, long double b, int n, int k, double& x, double& y) {
  const long double t = std::atan2(b, a) < 0 ? std::atan2(b, a) + 2 * kPi : std::atan2(b, a);
  const long double theta = (t + 2 * kPi * k) / n;
  x = kPlaneCentreX + kRootsCircleRadius * static_cast<double>(std::cos(theta));
  y = kPlaneCentreY - kRootsCircleRadius * static_cast<double>(std::sin(theta));
}

TEST(RootsPicture, EachMarkStandsWhereItsRootIsAndNothingRedLiesBetween) {
  struct Case {
    int n;
    long double a, b;
  } cases[] = {{3, 8, 0}, {7, 1, 1}, {5, -2, 0.5}, {12, 0, -3}, {40, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " roots of " + std::to_string(static_cast<double>(c.a)) + " + " +
                 std::to_string(static_cast<double>(c.b)) + "i");
    std::ostringstream a, b;
    a.precision(17);
    b.precision(17);
    a << std::fixed << static_cast<double>(c.a);
    b << std::fixed << static_cast<double>(c.b);
    const Rendered r = Render({std::to_string(c.n), a.str(), b.str()});
    ASSERT_EQ(r.image.width, static_cast<int>(nthroots::kPictureWidth));
    ASSERT_EQ(r.image.height, static_cast<int>(nthroots::kPictureHeight));
    for (int k = 0; k < c.n; ++k) {
      double x = 0, y = 0;
      ExpectedPlace(c.a, c.b, c.n, k, x, y);
      EXPECT_GE(MarkPixelsNear(r.image, x, y, 2.0), 9) << "no mark for root " << k + 1 << " at " << x << ", " << y;
      // Halfway to the next root on the circle there is no mark.
      double mx = 0, my = 0;
      ExpectedPlace(c.a, c.b, 2 * c.n, 2 * k + 1, mx, my);
      const long double t = std::atan2(c.b, c.a) < 0 ? std::atan2(c.b, c.a) + 2 * kPi : std::atan2(c.b, c.a);
      const long double half = (t + 2 * kPi * k + kPi) / c.n;
      mx = kPlaneCentreX + kRootsCircleRadius * static_cast<double>(std::cos(half));
      my = kPlaneCentreY - kRootsCircleRadius * static_cast<double>(std::sin(half));
      EXPECT_EQ(MarkPixelsNear(r.image, mx, my, 1.0), 0) << "a mark between roots " << k + 1 << " and " << k + 2;
      // Numbered while that stays readable.
      const std::string label = ">" + std::to_string(k + 1) + "</text>";
      EXPECT_EQ(r.svg.find(label) != std::string::npos, c.n <= nthroots::kMaxNumberedMarks) << label;
    }
    // No red far from the circle (the centre, the corners).
    EXPECT_EQ(MarkPixelsNear(r.image, kPlaneCentreX, kPlaneCentreY, 60.0), 0);
    EXPECT_EQ(MarkPixelsNear(r.image, 40, 80, 20.0), 0);
  }
}

TEST(RootsPicture, HasItsOwnOpaquePanelAxesAndTheCalculationAsTitle) {
  const Rendered r = Render({"3", "8", "0"});
  EXPECT_NE(r.svg.find("<title>Calculation of 3th roots of Z =  8</title>"), std::string::npos);
  // Opaque everywhere inside the frame, light under the plane, dark on the axes.
  int transparent = 0;
  for (int y = 10; y < r.image.height - 10; ++y) {  // inside the rounded corners
    for (int x = 10; x < r.image.width - 10; ++x) transparent += r.image.At(x, y)[3] < 255;
  }
  EXPECT_EQ(transparent, 0);
  const std::uint8_t* background = r.image.At(60, 200);
  EXPECT_GT(background[0] + background[1] + background[2], 3 * 230);
  const int axis_x = static_cast<int>(kPlaneCentreX);
  const std::uint8_t* axis = r.image.At(axis_x, static_cast<int>(kPlaneCentreY) - 100);
  const std::uint8_t* beside = r.image.At(axis_x - 3, static_cast<int>(kPlaneCentreY) - 100);
  EXPECT_LT(std::min(axis[0], r.image.At(axis_x - 1, static_cast<int>(kPlaneCentreY) - 100)[0]), 140);
  EXPECT_GT(beside[0], 230);
}

TEST(RootsPicture, HugeRootIndexDrawsABoundedNumberOfMarksAndSaysSo) {
  for (const char* n : {"1000", "1000000"}) {
    SCOPED_TRACE(n);
    const Rendered r = Render({n, "-8", "0"});
    EXPECT_LT(r.svg.size(), 100u * 1024);
    EXPECT_NE(r.svg.find("720 of the " + std::string(n) + " roots are drawn"), std::string::npos);
    // The first root is drawn where it is.
    double x = 0, y = 0;
    ExpectedPlace(-8, 0, std::stoi(n), 0, x, y);
    EXPECT_GE(MarkPixelsNear(r.image, x, y, 1.5), 3);
  }
}

}  // namespace
