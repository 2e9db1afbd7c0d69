#pragma once
// The few values that the console's rooms share: the window's size, how
// input arrives and output leaves, and what the terminal tells of its
// colours. Nothing but values, so every room may include it.

#include <cstdint>
#include <optional>

namespace nthroots {

struct WindowSize {
  int columns = 80;
  int rows = 24;
};

/// How input arrives: a terminal's key sequences, or a stream in which every
/// byte is a key (a pipe or a file).
enum class InputKind { kTerminal, kStream };

/// How output reaches the user: a terminal that understands escape
/// sequences, or plain text (a pipe, a file, TERM=dumb).
enum class OutputKind { kTerminal, kPlain };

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
  /// The background's palette entry named by the environment (COLORFGBG),
  /// taken where the terminal did not say its colour.
  std::optional<int> background_entry = std::nullopt;
};

}  // namespace nthroots
