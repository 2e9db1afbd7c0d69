#include "console/key_reader.h"

namespace nthroots {
namespace {

// Codes with Ctrl held for Home, Up, PgUp, keypad -, Left, keypad 5, Right,
// keypad +, End, Down, PgDn, Insert, Delete (scan codes 71 to 83).
constexpr std::uint8_t kCtrlNavigation[13] = {119, 141, 132, 142, 115, 143, 116, 78, 117, 145, 118, 146, 147};

bool IsModifierOrLock(std::uint8_t scan) {
  switch (scan) {
    case 29:  // Ctrl
    case 42:  // left Shift
    case 54:  // right Shift
    case 56:  // Alt
    case 58:  // Caps Lock
    case 69:  // Num Lock
    case 70:  // Scroll Lock
      return true;
    default:
      return false;
  }
}

// The digit of a keypad key (or of the navigation key that shares its scan
// code) for the Alt composition; -1 for any other key.
int CompositionDigit(std::uint8_t scan) {
  switch (scan) {
    case 71: return 7;
    case 72: return 8;
    case 73: return 9;
    case 75: return 4;
    case 76: return 5;
    case 77: return 6;
    case 79: return 1;
    case 80: return 2;
    case 81: return 3;
    case 82: return 0;
    default: return -1;
  }
}

}  // namespace

ExtendedCode ExtendedCodeOf(std::uint8_t scan, bool shift, bool ctrl, bool alt) {
  const auto code = [](int value) { return ExtendedCode{static_cast<std::uint8_t>(value), false}; };
  if (scan >= 2 && scan <= 13) return code(alt ? scan + 118 : scan);
  if (scan >= 59 && scan <= 68) return code(alt ? scan + 45 : ctrl ? scan + 35 : shift ? scan + 25 : scan);
  if (scan >= 71 && scan <= 83) {
    if (alt) return code(scan == 74 || scan == 76 || scan == 78 ? scan : scan + 80);
    return code(ctrl ? kCtrlNavigation[scan - 71] : scan);
  }
  switch (scan) {
    case 15: return code(!alt && ctrl ? 148 : 15);
    case 28:
      if (alt) return code(166);
      return ExtendedCode{static_cast<std::uint8_t>(ctrl ? 10 : 13), true};
    case 53: return code(alt ? 164 : ctrl ? 149 : 53);
    case 55: return code(!alt && ctrl ? 150 : 55);
    case 87: return code(alt ? 139 : ctrl ? 137 : shift ? 135 : 133);
    case 88: return code(alt ? 140 : ctrl ? 138 : shift ? 136 : 134);
    default: return code(scan);
  }
}

void KeyReader::Accept(const KeyEvent& event) {
  if (event.type == KeyEvent::Type::kRelease) {
    // Releasing Alt ends a composition; every other release yields nothing.
    if (event.scan == 56 && composing_ && composition_ != 0) {
      pending_ = true;
      pending_extended_ = false;
      pending_code_ = composition_;
      composing_ = false;
      composition_ = 0;
    }
    return;
  }
  // A repeat acts like a press.
  if (IsModifierOrLock(event.scan)) return;

  const int digit = CompositionDigit(event.scan);
  if (event.alt() && digit >= 0) {
    composing_ = true;
    composition_ = static_cast<std::uint8_t>((composition_ * 10 + digit) % 256);
    return;
  }

  if (event.ch == 0 || event.left_alt || event.enhanced) {
    const ExtendedCode extended = ExtendedCodeOf(event.scan, event.shift, event.ctrl, event.alt());
    pending_extended_ = !extended.as_character;
    pending_code_ = extended.code;
  } else if (event.scan == 15 && event.shift) {
    pending_extended_ = true;
    pending_code_ = 15;
  } else {
    pending_extended_ = false;
    pending_code_ = event.ch;
  }
  pending_ = true;
}

std::uint8_t KeyReader::Take() {
  if (pending_extended_) {
    pending_extended_ = false;
    return 0;
  }
  pending_ = false;
  return pending_code_;
}

}  // namespace nthroots
