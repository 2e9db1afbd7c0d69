#pragma once
// What ReadKey makes of key events: characters, two-step extended codes,
// the Alt + keypad composition and the pending key.

#include <cstdint>

#include "console/keys/key_event.h"

namespace nthroots {

/// An extended key's code, and whether it is returned as a plain character
/// (Enter gives 13 and Ctrl+Enter 10 without the leading 0).
struct ExtendedCode {
  std::uint8_t code;
  bool as_character;
};

/// The extended-code table, by scan code and the modifiers held (the first
/// that applies of Alt, Ctrl, Shift, none).
ExtendedCode ExtendedCodeOf(std::uint8_t scan_code, bool shift, bool ctrl, bool alt);

class KeyReader {
 public:
  /// Takes one key event; may leave a key pending.
  void Accept(const KeyEvent& event);

  bool HasPending() const { return pending_; }

  /// Returns the pending key: for an extended key 0 first (the code stays
  /// pending), then the code. Only call when HasPending().
  std::uint8_t Take();

 private:
  bool pending_ = false;
  bool pending_extended_ = false;
  std::uint8_t pending_code_ = 0;
  bool composing_ = false;
  std::uint8_t composition_ = 0;
};

}  // namespace nthroots
