#pragma once
// What ReadKey makes of key events: characters, extended codes (in ReadKey's
// two steps, or whole for the line editor), the Alt + keypad composition and
// the pending key.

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

/// One key as ReadKey reports it, in one piece: a character code, or an
/// extended code (which ReadKey returns as 0 and then the code).
struct KeyCode {
  std::uint8_t code = 0;
  bool extended = false;

  friend bool operator==(const KeyCode&, const KeyCode&) = default;
};

class KeyReader {
 public:
  /// Takes one key event; may leave a key pending.
  void Accept(const KeyEvent& event);

  bool HasPending() const { return pending_; }

  /// ReadKey's step: the pending key, an extended one as 0 first (the code
  /// stays pending, no longer extended), then the code. Only call when
  /// HasPending().
  std::uint8_t Take();

  /// The pending key whole. After Take has returned an extended key's 0,
  /// what is left is its code alone, not extended. Only call when
  /// HasPending().
  KeyCode TakeKey();

 private:
  bool pending_ = false;
  KeyCode pending_key_;
  bool composing_ = false;
  std::uint8_t composition_ = 0;
};

}  // namespace nthroots
