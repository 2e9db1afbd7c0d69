#pragma once
// The US PC keyboard that decoded keys are reported on: which key types each
// character, and the character a key gives with Ctrl held.

#include <cstdint>

#include "console/keys/key_event.h"

namespace nthroots {

/// The key of a US PC keyboard that types a printable ASCII character.
struct UsKey {
  std::uint8_t scan = 0;  // 0: no key types it
  bool shift = false;     // the character needs Shift
  char shifted = 0;       // for an unshifted character: the one with Shift
};

/// The key typing the character; scan 0 for a code point that no key types.
UsKey UsKeyOf(char32_t code_point);

/// A key press with its scan code and character, nothing held.
KeyEvent MakeKey(std::uint8_t scan, std::uint8_t ch, bool enhanced = false);

/// A key press with Ctrl held.
KeyEvent CtrlKey(std::uint8_t scan, std::uint8_t ch);

/// A typed character: its byte in the single-byte set, and the US key that
/// types it where one does.
KeyEvent CharKey(char32_t code_point);

/// The character a text key (its unshifted character) gives with Ctrl held:
/// control bytes for the letters and a few punctuation keys, none for the rest.
std::uint8_t CtrlCharOf(char32_t base);

}  // namespace nthroots
