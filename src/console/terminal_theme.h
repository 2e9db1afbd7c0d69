#pragma once
// What a platform tells the console of the terminal's colours: its
// background, as far as it answered, and the foregrounds it can show.

#include <cstdint>
#include <optional>

namespace nthroots {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

/// The colours a terminal can show for a foreground.
enum class ColourDepth {
  kBasic,     // the 16 palette colours (SGR 30-37, 90-97)
  kIndexed,   // the 256-colour palette as well (SGR 38;5;n)
  kTrueColour // any RGB value (SGR 38;2;r;g;b)
};

/// What the program knows of the terminal's colours.
struct TerminalTheme {
  std::optional<Rgb> background;  // nullopt: the terminal did not say
  ColourDepth depth = ColourDepth::kBasic;
};

}  // namespace nthroots
