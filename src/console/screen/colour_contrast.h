#pragma once
// Which colour to draw a palette colour in, so that it stays readable on the
// terminal's own background. Pure: sRGB values in, SGR parameters out.
//
// The rule: on a light background (relative luminance above one half) a
// palette colour whose contrast against it falls below 4.5:1 (the usual
// target for text of this size: thin glyphs look pale at 3:1) is drawn in
// the lightest darker shade of the same hue that reaches it, as exactly as the
// terminal's colours allow. On a dark background, or an unknown one, every
// colour stays as it is. Luminance and contrast ratio as in WCAG 2.

#include <cstdint>
#include <span>

#include "console/console_values.h"

namespace nthroots {

/// The minimum contrast of a drawn colour against a light background.
inline constexpr double kReadableContrast = 4.5;

/// xterm's default RGB of palette entry 0 to 255 (16 to 231: the 6x6x6 cube,
/// 232 to 255: the grey ramp).
Rgb XtermPaletteColour(int index);

/// Relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);

/// (lighter + 0.05) / (darker + 0.05): 1 to 21.
double ContrastRatio(Rgb a, Rgb b);

/// Relative luminance above one half.
bool IsLightBackground(Rgb background);

/// The colour scaled towards black, as little as needed for the contrast
/// against the background to reach `contrast` (the colour itself when it
/// does already). Black when no shade reaches it.
Rgb DarkerShade(Rgb colour, Rgb background, double contrast = kReadableContrast);

/// How to draw a palette colour as a foreground.
struct Foreground {
  enum class Kind {
    kAsIs,     // the palette colour itself
    kBasic,    // another of the 16 palette colours: `index`
    kIndexed,  // entry `index` of the 256-colour palette
    kRgb,      // `rgb`
  };
  Kind kind = Kind::kAsIs;
  int index = 0;
  Rgb rgb;
  bool operator==(const Foreground&) const = default;
};

/// How to draw palette colour `ansi_index` (0-15, ANSI order) as a
/// foreground on the terminal's default background.
Foreground ReadableForeground(int ansi_index, const TerminalTheme& theme);

/// The same rule within a palette of 16 colours that is all there is (a
/// console's): which entry to draw entry `index` in on `background`. On a
/// light background an entry below the readable contrast gives way to the
/// readable entry nearest in hue to its darker shade (a grey for a grey),
/// then nearest in value; otherwise `index` itself.
int ReadableBasicColour(int index, std::span<const Rgb, 16> palette, Rgb background);

}  // namespace nthroots
