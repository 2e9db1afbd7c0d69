/*
 * Decides which colour stands in for a palette colour that is hard to read on a light background.
 * ReadableForeground and ReadableBasicColour leave a colour alone when the background is dark or
 * the contrast suffices. Otherwise DarkerShade finds the shade to aim for, and NearestIndexed or
 * NearestBasic picks the closest entry that is itself readable. Every test of readability goes
 * through ContrastRatio, and no state is kept between calls.
 */
#include "console/screen/colour_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace nthroots {
namespace {

constexpr int kBasicColours = 16;
constexpr int kPaletteSize = 256;
constexpr int kCubeStart = 16;
constexpr int kGreyStart = 232;
constexpr int kCubeSide = 6;
// The levels of xterm's colour cube, and its grey ramp: 8, 18, ..., 238.
constexpr std::uint8_t kCubeLevels[kCubeSide] = {0, 95, 135, 175, 215, 255};
constexpr int kGreyFirst = 8;
constexpr int kGreyStep = 10;

constexpr Rgb kXtermBasic[kBasicColours] = {
    {0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
    {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};

// Undoes the sRGB curve: luminance is a weighted sum of linear light, not of the stored channel
// values.
double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

bool Readable(Rgb colour, Rgb background, double contrast) { return ContrastRatio(colour, background) >= contrast; }

// No square root is taken, since the result is only compared; its largest value, 3 * 255 * 255 =
// 195075, fits an int.
int SquaredDistance(Rgb a, Rgb b) {
  const int dr = a.r - b.r;
  const int dg = a.g - b.g;
  const int db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// HSV hue in degrees, or -1 for a grey.
double Hue(Rgb c) {
  const int max = std::max({c.r, c.g, c.b});
  const int min = std::min({c.r, c.g, c.b});
  // Leaving here for a grey also keeps the span from being zero in the divisions below.
  if (max == min) return -1;
  const double span = max - min;
  double hue;
  if (max == c.r) {
    hue = 60.0 * ((c.g - c.b) / span);
  } else if (max == c.g) {
    hue = 60.0 * ((c.b - c.r) / span + 2.0);
  } else {
    hue = 60.0 * ((c.r - c.g) / span + 4.0);
  }
  // Only the red branch can go negative: {255, 0, 255} gives 60 * -1 = -60, which becomes 300.
  return hue < 0 ? hue + 360.0 : hue;
}

// Hues lie on a circle, so the shorter way round counts: 350 and 10 differ by 340, which becomes
// 20.
double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  return d > 180.0 ? 360.0 - d : d;
}

// The nearest readable entry of the 256-colour cube and grey ramp (their
// values are the same in nearly every terminal, unlike entries 0 to 15).
int NearestIndexed(Rgb shade, Rgb background, double contrast) {
  int best = -1;
  int best_distance = 0;
  for (int i = kCubeStart; i < kPaletteSize; ++i) {
    const Rgb candidate = XtermPaletteColour(i);
    if (!Readable(candidate, background, contrast)) continue;
    const int distance = SquaredDistance(candidate, shade);
    // The strict comparison keeps the lowest index among equally near entries.
    if (best < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The readable basic colour nearest in hue (a grey for a grey), then nearest
// in value.
int NearestBasic(Rgb colour, Rgb shade, Rgb background, double contrast, std::span<const Rgb, kBasicColours> palette) {
  const double hue = Hue(colour);
  int best = -1;
  double best_hue = 0;
  int best_distance = 0;
  for (int i = 0; i < kBasicColours; ++i) {
    const Rgb candidate = palette[static_cast<std::size_t>(i)];
    if (!Readable(candidate, background, contrast)) continue;
    const double candidate_hue = Hue(candidate);
    // A grey is matched only with greys and a colour only with colours, since -1 is no hue to
    // measure from.
    if ((hue < 0) != (candidate_hue < 0)) continue;
    const double hue_distance = hue < 0 ? 0 : HueDistance(hue, candidate_hue);
    const int distance = SquaredDistance(candidate, shade);
    if (best < 0 || hue_distance < best_hue || (hue_distance == best_hue && distance < best_distance)) {
      best = i;
      best_hue = hue_distance;
      best_distance = distance;
    }
  }
  return best < 0 ? 0 : best;  // black reads on every light background
}

}  // namespace

Rgb XtermPaletteColour(int index) {
  if (index < 0 || index >= kPaletteSize) return {};
  if (index < kBasicColours) return kXtermBasic[index];
  if (index >= kGreyStart) {
    // Entry 232 gives 8 and entry 255 gives 8 + 10 * 23 = 238, so the level always fits a byte.
    const auto level = static_cast<std::uint8_t>(kGreyFirst + kGreyStep * (index - kGreyStart));
    return {level, level, level};
  }
  // The cube index is a base-6 number with red as its highest digit: entry 208 gives 192, digits
  // 5, 2, 0, hence {255, 135, 0}.
  const int cube = index - kCubeStart;
  return {kCubeLevels[cube / (kCubeSide * kCubeSide)], kCubeLevels[(cube / kCubeSide) % kCubeSide],
          kCubeLevels[cube % kCubeSide]};
}

double RelativeLuminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

// Above one half, black has a contrast of more than 0.55 / 0.05 = 11, so a readable shade exists
// at the default contrast.
bool IsLightBackground(Rgb background) { return RelativeLuminance(background) > 0.5; }

Rgb DarkerShade(Rgb colour, Rgb background, double contrast) {
  if (Readable(colour, background, contrast)) return colour;
  const int max = std::max({colour.r, colour.g, colour.b});
  // Every step of the brightest channel, from the colour itself down.
  for (int level = max - 1; level > 0; --level) {
    // This is c * level / max rounded to the nearest integer: 92 at level 128 of 255 gives 23807 /
    // 510 = 46. All channels shrink by the same factor, which keeps the hue up to rounding. For
    // black the loop does not run, so max is never zero here.
    const auto scale = [&](std::uint8_t c) { return static_cast<std::uint8_t>((2 * c * level + max) / (2 * max)); };
    const Rgb shade{scale(colour.r), scale(colour.g), scale(colour.b)};
    if (Readable(shade, background, contrast)) return shade;
  }
  return {};
}

Foreground ReadableForeground(int ansi_index, const TerminalTheme& theme) {
  if (!theme.background || ansi_index < 0 || ansi_index >= kBasicColours) return {};
  const Rgb background = *theme.background;
  if (!IsLightBackground(background)) return {};
  const Rgb colour = kXtermBasic[ansi_index];
  if (Readable(colour, background, kReadableContrast)) return {};
  const Rgb shade = DarkerShade(colour, background);
  switch (theme.depth) {
    case ColourDepth::kTrueColour:
      return {Foreground::Kind::kRgb, 0, shade};
    case ColourDepth::kIndexed: {
      const int index = NearestIndexed(shade, background, kReadableContrast);
      if (index >= 0) return {Foreground::Kind::kIndexed, index, XtermPaletteColour(index)};
      break;
    }
    case ColourDepth::kBasic:
      break;
  }
  // Reached for a terminal with basic colours only, or when no indexed entry was readable.
  const int basic = NearestBasic(colour, shade, background, kReadableContrast, kXtermBasic);
  return {Foreground::Kind::kBasic, basic, kXtermBasic[basic]};
}

// The index counts in the order of the palette passed in, which need not be the ANSI order that
// ReadableForeground uses.
int ReadableBasicColour(int index, std::span<const Rgb, 16> palette, Rgb background) {
  if (index < 0 || index >= kBasicColours || !IsLightBackground(background)) return index;
  const Rgb colour = palette[static_cast<std::size_t>(index)];
  if (Readable(colour, background, kReadableContrast)) return index;
  return NearestBasic(colour, DarkerShade(colour, background), background, kReadableContrast, palette);
}

}  // namespace nthroots
