#pragma once

#include <cstdint>

namespace nthroots {

/// One key event as a PC keyboard reports it.
struct KeyEvent {
  enum class Type : std::uint8_t { kPress, kRepeat, kRelease };
  Type type = Type::kPress;
  /// PC set-1 scan code (make code, without the E0 prefix).
  std::uint8_t scan = 0;
  /// E0-prefixed key: navigation block, keypad Enter, keypad "/", right Ctrl/Alt.
  bool enhanced = false;
  /// The character in the program's single-byte set; 0 = the key gives none.
  std::uint8_t ch = 0;
  bool shift = false;
  bool ctrl = false;
  bool left_alt = false;
  bool right_alt = false;

  bool alt() const { return left_alt || right_alt; }
};

}  // namespace nthroots
