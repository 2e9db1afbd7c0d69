// The picture of the roots, drawn by a real SVG renderer (rsvg-convert): the
// marks stand where the roots are, and nowhere else; the picture brings its
// own opaque panel, so it reads the same on a light and a dark page; huge n
// stays a small file that says how many roots it shows.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "dialogue/roots_picture.h"
#include "picture/rendered_image.h"
#include "support/program_runner.h"

namespace {

using nthroots::kPlaneCentreX;
using nthroots::kPlaneCentreY;
using nthroots::kRootsCircleRadius;
using nthroots::testing::DecodePng;
using nthroots::testing::Image;
using nthroots::testing::ReadFile;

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

/// A pixel with the marks' hue, however light.
bool IsMarkTint(const std::uint8_t* p) { return p[3] > 200 && p[0] > p[1] + 40 && p[0] > p[2] + 40; }

int TintedPixelsNear(const Image& image, double x, double y, double r) {
  int count = 0;
  for (int py = static_cast<int>(y - r); py <= static_cast<int>(y + r) + 1; ++py) {
    for (int px = static_cast<int>(x - r); px <= static_cast<int>(x + r) + 1; ++px) {
      if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
      if (std::hypot(px + 0.5 - x, py + 0.5 - y) > r) continue;
      if (IsMarkTint(image.At(px, py))) ++count;
    }
  }
  return count;
}

/// Whether a text with exactly this content stands outside the circle.
bool HasNumberOutsideTheCircle(const std::string& svg, const std::string& number) {
  static const std::regex kText(R"re(<text x="([^"]*)" y="([^"]*)"[^>]*>([^<]*)</text>)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kText); it != std::sregex_iterator(); ++it) {
    const double x = std::stod((*it)[1]);
    const double y = std::stod((*it)[2]);
    if ((*it)[3] == number && std::hypot(x - kPlaneCentreX, y - kPlaneCentreY) > kRootsCircleRadius) return true;
  }
  return false;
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
      // Numbered while that stays readable (outside the circle, where the
      // scale's number is not).
      const std::string label = std::to_string(k + 1);
      EXPECT_EQ(HasNumberOutsideTheCircle(r.svg, label), c.n <= nthroots::kMaxNumberedMarks) << label;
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
    // Drawn marks stand where their roots are (mark i is root i * n / 720),
    // small and light now that they crowd; away from the axes, where the
    // marks' tint is their own. Nothing red far from the circle.
    const int roots = std::stoi(n);
    for (const int i : {90, 200, 450, 630}) {
      const int k = static_cast<int>(static_cast<long long>(i) * roots / nthroots::kMaxPictureMarks);
      double x = 0, y = 0;
      ExpectedPlace(-8, 0, roots, k, x, y);
      EXPECT_GE(TintedPixelsNear(r.image, x, y, 2.5), 3) << "no mark for root " << k + 1;
    }
    EXPECT_EQ(TintedPixelsNear(r.image, kPlaneCentreX + 100, kPlaneCentreY - 60, 40.0), 0);
  }
}

}  // namespace
