#pragma once
// The numbers of keys, in one place: PC scan codes, the control bytes the
// console treats as keys, ReadKey's extended codes and the keyboard
// protocol's key numbers.

#include <array>
#include <cstddef>
#include <cstdint>

namespace nthroots {

/// PC keyboard scan codes, set 1 (make codes, without the E0 prefix that
/// marks the enhanced keys sharing a code).
namespace scan {
inline constexpr std::uint8_t kEsc = 1;
// The top row: 1 to 9, 0, "-", "=".
inline constexpr std::uint8_t kDigit1 = 2;
inline constexpr std::uint8_t kDigit2 = 3;
inline constexpr std::uint8_t kDigit6 = 7;
inline constexpr std::uint8_t kMinus = 12;
inline constexpr std::uint8_t kEquals = 13;
inline constexpr std::uint8_t kBackspace = 14;
inline constexpr std::uint8_t kTab = 15;
inline constexpr std::uint8_t kQ = 16;  // the letter row Q W E R T Y U I O P [ ]
inline constexpr std::uint8_t kRightBracket = 27;
inline constexpr std::uint8_t kEnter = 28;  // keypad Enter: enhanced
inline constexpr std::uint8_t kCtrl = 29;   // right Ctrl: enhanced
inline constexpr std::uint8_t kA = 30;      // the letter row A S D F G H J K L ; ' `
inline constexpr std::uint8_t kLeftShift = 42;
inline constexpr std::uint8_t kBackslash = 43;  // then the row Z X C V B N M , . /
inline constexpr std::uint8_t kSlash = 53;      // keypad "/": enhanced
inline constexpr std::uint8_t kRightShift = 54;
inline constexpr std::uint8_t kKeypadStar = 55;
inline constexpr std::uint8_t kAlt = 56;  // right Alt: enhanced
inline constexpr std::uint8_t kSpace = 57;
inline constexpr std::uint8_t kCapsLock = 58;
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kF3 = 61;
inline constexpr std::uint8_t kF4 = 62;
inline constexpr std::uint8_t kF5 = 63;
inline constexpr std::uint8_t kF6 = 64;
inline constexpr std::uint8_t kF7 = 65;
inline constexpr std::uint8_t kF8 = 66;
inline constexpr std::uint8_t kF9 = 67;
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kNumLock = 69;
inline constexpr std::uint8_t kScrollLock = 70;
inline constexpr std::uint8_t kBreak = 70;  // Ctrl+Pause: enhanced (E0 46), Scroll Lock's code
// The keypad block; the navigation block's keys are the same codes, enhanced.
inline constexpr std::uint8_t kHome = 71;  // keypad 7
inline constexpr std::uint8_t kUp = 72;    // keypad 8
inline constexpr std::uint8_t kPgUp = 73;  // keypad 9
inline constexpr std::uint8_t kKeypadMinus = 74;
inline constexpr std::uint8_t kLeft = 75;     // keypad 4
inline constexpr std::uint8_t kKeypad5 = 76;  // no navigation key of its own
inline constexpr std::uint8_t kRight = 77;    // keypad 6
inline constexpr std::uint8_t kKeypadPlus = 78;
inline constexpr std::uint8_t kEnd = 79;     // keypad 1
inline constexpr std::uint8_t kDown = 80;    // keypad 2
inline constexpr std::uint8_t kPgDn = 81;    // keypad 3
inline constexpr std::uint8_t kInsert = 82;  // keypad 0
inline constexpr std::uint8_t kDelete = 83;  // keypad "."
inline constexpr std::uint8_t kF11 = 87;
inline constexpr std::uint8_t kF12 = 88;
inline constexpr std::uint8_t kMenu = 93;  // enhanced

/// The scan code of each keypad digit, 0 to 9.
inline constexpr std::array<std::uint8_t, 10> kKeypadDigits = {kInsert, kEnd,  kDown,  kPgDn, kLeft,
                                                               kKeypad5, kRight, kHome, kUp,   kPgUp};

/// The keypad digit a scan code stands for (the navigation key sharing the
/// code included); -1 for any other code.
constexpr int KeypadDigitOf(std::uint8_t code) {
  for (std::size_t digit = 0; digit < kKeypadDigits.size(); ++digit) {
    if (kKeypadDigits[digit] == code) return static_cast<int>(digit);
  }
  return -1;
}

/// Whether the code is one of the keypad block's, 71 to 83.
constexpr bool InKeypadBlock(std::uint8_t code) { return code >= kHome && code <= kDelete; }
}  // namespace scan

/// Control bytes: what a terminal sends for these keys, and ReadKey's
/// character codes for them.
namespace control {
inline constexpr std::uint8_t kNul = 0;     // Ctrl+2 from a terminal
inline constexpr std::uint8_t kCtrlA = 1;   // Ctrl+A to Ctrl+Z are 1 to 26
inline constexpr std::uint8_t kBell = 7;    // Ctrl+G
inline constexpr std::uint8_t kBackspace = 8;  // also Ctrl+H
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;  // Ctrl+Enter, Ctrl+J
inline constexpr std::uint8_t kEnter = 13;     // carriage return
inline constexpr std::uint8_t kCtrlS = 19;
inline constexpr std::uint8_t kCtrlY = 25;
inline constexpr std::uint8_t kCtrlZ = 26;
inline constexpr std::uint8_t kEsc = 27;  // also Ctrl+[
inline constexpr std::uint8_t kCtrlBackslash = 28;
inline constexpr std::uint8_t kCtrlRightBracket = 29;
inline constexpr std::uint8_t kCtrl6 = 30;
inline constexpr std::uint8_t kCtrlMinus = 31;
inline constexpr std::uint8_t kDelete = 127;  // Backspace from most terminals
}  // namespace control

/// ReadKey's extended codes, returned after a 0. Only those the program acts
/// on are named here; the full mapping is ReadKey's table (key_reader.cpp).
namespace extended {
inline constexpr std::uint8_t kPrefix = 0;  // announces an extended code
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kKeypadSlash = 53;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
}  // namespace extended

/// The keyboard protocol (kitty's progressive enhancement, CSI u): key
/// numbers, modifier bits and event types. Text keys are their Unicode code
/// point; the functional keys lie in the private use area.
namespace protocol {
inline constexpr std::uint32_t kTab = 9;
inline constexpr std::uint32_t kEnter = 13;
inline constexpr std::uint32_t kEscape = 27;
inline constexpr std::uint32_t kBackspace = 127;
inline constexpr std::uint32_t kFirstText = 32;  // below: control codes, no key
inline constexpr std::uint32_t kFirstFunctional = 57344;  // from here up no number is text
inline constexpr std::uint32_t kCapsLock = 57358;
inline constexpr std::uint32_t kScrollLock = 57359;
inline constexpr std::uint32_t kNumLock = 57360;
inline constexpr std::uint32_t kPause = 57362;
inline constexpr std::uint32_t kMenu = 57363;
inline constexpr std::uint32_t kKeypad0 = 57399;  // keypad 0 to 9 are 57399 to 57408
inline constexpr std::uint32_t kKeypad9 = 57408;
inline constexpr std::uint32_t kKeypadDecimal = 57409;
inline constexpr std::uint32_t kKeypadDivide = 57410;
inline constexpr std::uint32_t kKeypadMultiply = 57411;
inline constexpr std::uint32_t kKeypadSubtract = 57412;
inline constexpr std::uint32_t kKeypadAdd = 57413;
inline constexpr std::uint32_t kKeypadEnter = 57414;
inline constexpr std::uint32_t kKeypadEqual = 57415;
inline constexpr std::uint32_t kKeypadSeparator = 57416;
inline constexpr std::uint32_t kKeypadLeft = 57417;
inline constexpr std::uint32_t kKeypadRight = 57418;
inline constexpr std::uint32_t kKeypadUp = 57419;
inline constexpr std::uint32_t kKeypadDown = 57420;
inline constexpr std::uint32_t kKeypadPageUp = 57421;
inline constexpr std::uint32_t kKeypadPageDown = 57422;
inline constexpr std::uint32_t kKeypadHome = 57423;
inline constexpr std::uint32_t kKeypadEnd = 57424;
inline constexpr std::uint32_t kKeypadInsert = 57425;
inline constexpr std::uint32_t kKeypadDelete = 57426;
inline constexpr std::uint32_t kKeypadBegin = 57427;
inline constexpr std::uint32_t kLeftShift = 57441;
inline constexpr std::uint32_t kLeftControl = 57442;
inline constexpr std::uint32_t kLeftAlt = 57443;
inline constexpr std::uint32_t kRightShift = 57447;
inline constexpr std::uint32_t kRightControl = 57448;
inline constexpr std::uint32_t kRightAlt = 57449;
inline constexpr std::uint32_t kIsoLevel3Shift = 57453;  // AltGr
inline constexpr std::uint32_t kFirstSurrogate = 0xD800;
inline constexpr std::uint32_t kLastSurrogate = 0xDFFF;

// The modifier field is 1 + these bits; xterm's modifier parameter is the same.
inline constexpr std::uint32_t kModShift = 1;
inline constexpr std::uint32_t kModAlt = 2;
inline constexpr std::uint32_t kModCtrl = 4;
inline constexpr std::uint32_t kModSuper = 8;  // xterm's Meta
inline constexpr std::uint32_t kModMeta = 32;
inline constexpr std::uint32_t kModCapsLock = 64;
inline constexpr std::uint32_t kModNumLock = 128;
inline constexpr std::uint32_t kNoModifiers = 1;  // the field's value with no bit set

// Event types, the sub-field after the modifiers.
inline constexpr std::uint32_t kPress = 1;
inline constexpr std::uint32_t kRepeat = 2;
inline constexpr std::uint32_t kRelease = 3;
}  // namespace protocol

}  // namespace nthroots
