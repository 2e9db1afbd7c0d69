#include "console/keys/key_reader.h"

#include "console/keys/key_codes.h"

namespace nthroots {
namespace {

// One entry of the extended-code table: a code, or a code that is returned
// as a plain character (no leading 0).
struct Cell {
  std::uint8_t code;
  bool as_character = false;
  constexpr Cell(int c) : code(static_cast<std::uint8_t>(c)) {}  // NOLINT: the table's plain numbers
  constexpr Cell(int c, bool character) : code(static_cast<std::uint8_t>(c)), as_character(character) {}
};

constexpr Cell Char(int c) { return Cell(c, true); }

// The extended code of a key by the modifier held, the first that applies of
// Alt (either key), Ctrl, Shift, none.
struct Row {
  std::uint8_t scan;
  Cell none, shift, ctrl, alt;
};

// By scan code (PC set 1), in the order of the table it comes from; a scan
// code not listed gives itself whatever is held.
constexpr Row kExtendedCodes[] = {
    // 2-13: top row 1 to 0, "-", "="
    {2, 2, 2, 2, 120},
    {3, 3, 3, 3, 121},
    {4, 4, 4, 4, 122},
    {5, 5, 5, 5, 123},
    {6, 6, 6, 6, 124},
    {7, 7, 7, 7, 125},
    {8, 8, 8, 8, 126},
    {9, 9, 9, 9, 127},
    {10, 10, 10, 10, 128},
    {11, 11, 11, 11, 129},
    {12, 12, 12, 12, 130},
    {13, 13, 13, 13, 131},
    // 15: Tab
    {15, 15, 15, 148, 15},
    // 28: Enter, keypad Enter
    {28, Char(13), Char(13), Char(10), 166},
    // 53: keypad "/"
    {53, 53, 53, 149, 164},
    // 55: keypad "*"
    {55, 55, 55, 150, 55},
    // 59-68: F1 to F10
    {59, 59, 84, 94, 104},
    {60, 60, 85, 95, 105},
    {61, 61, 86, 96, 106},
    {62, 62, 87, 97, 107},
    {63, 63, 88, 98, 108},
    {64, 64, 89, 99, 109},
    {65, 65, 90, 100, 110},
    {66, 66, 91, 101, 111},
    {67, 67, 92, 102, 112},
    {68, 68, 93, 103, 113},
    // 71-83: Home, Up, PgUp, keypad "-", Left, keypad 5, Right, keypad "+",
    // End, Down, PgDn, Insert, Delete
    {71, 71, 71, 119, 151},
    {72, 72, 72, 141, 152},
    {73, 73, 73, 132, 153},
    {74, 74, 74, 142, 74},
    {75, 75, 75, 115, 155},
    {76, 76, 76, 143, 76},
    {77, 77, 77, 116, 157},
    {78, 78, 78, 78, 78},
    {79, 79, 79, 117, 159},
    {80, 80, 80, 145, 160},
    {81, 81, 81, 118, 161},
    {82, 82, 82, 146, 162},
    {83, 83, 83, 147, 163},
    // 87, 88: F11, F12
    {87, 133, 135, 137, 139},
    {88, 134, 136, 138, 140},
};

// The Alt composition's number is kept to one byte.
constexpr int kByteValues = 256;

bool IsModifierOrLock(std::uint8_t code) {
  switch (code) {
    case scan::kCtrl:
    case scan::kLeftShift:
    case scan::kRightShift:
    case scan::kAlt:
    case scan::kCapsLock:
    case scan::kNumLock:
    case scan::kScrollLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

ExtendedCode ExtendedCodeOf(std::uint8_t scan_code, bool shift, bool ctrl, bool alt) {
  for (const Row& row : kExtendedCodes) {
    if (row.scan != scan_code) continue;
    const Cell& cell = alt ? row.alt : ctrl ? row.ctrl : shift ? row.shift : row.none;
    return {cell.code, cell.as_character};
  }
  return {scan_code, false};
}

void KeyReader::Accept(const KeyEvent& event) {
  if (event.type == KeyEvent::Type::kRelease) {
    // Releasing Alt ends a composition; every other release yields nothing.
    if (event.scan == scan::kAlt && composing_ && composition_ != 0) {
      pending_ = true;
      pending_key_ = {composition_, false};
      composing_ = false;
      composition_ = 0;
    }
    return;
  }
  // A repeat acts like a press.
  if (IsModifierOrLock(event.scan)) return;

  // The keypad digits, and the navigation keys sharing their scan codes.
  const int digit = scan::KeypadDigitOf(event.scan);
  if (event.alt() && digit >= 0) {
    composing_ = true;
    composition_ = static_cast<std::uint8_t>((composition_ * 10 + digit) % kByteValues);
    return;
  }

  if (event.ch == 0 || event.left_alt || event.enhanced) {
    const ExtendedCode extended = ExtendedCodeOf(event.scan, event.shift, event.ctrl, event.alt());
    pending_key_ = {extended.code, !extended.as_character};
  } else if (event.scan == scan::kTab && event.shift) {
    pending_key_ = {extended::kShiftTab, true};
  } else {
    pending_key_ = {event.ch, false};
  }
  pending_ = true;
}

std::uint8_t KeyReader::Take() {
  if (pending_key_.extended) {
    pending_key_.extended = false;
    return extended::kPrefix;
  }
  return TakeKey().code;
}

KeyCode KeyReader::TakeKey() {
  pending_ = false;
  return pending_key_;
}

}  // namespace nthroots
