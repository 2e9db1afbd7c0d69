/*
 * Finds the US key behind a character through a 128-entry table, built at compile time from the
 * rows of the keyboard. Key events for typed characters take their scan code and Shift from that
 * table, while Ctrl characters are computed apart from it.
 */
#include "console/keys/us_keyboard.h"

#include <array>
#include <string_view>

#include "console/keys/key_codes.h"
#include "text/charset.h"

namespace nthroots {
namespace {

constexpr std::size_t kAscii = 128;

// One row of the keyboard: the scan code of its first key, and what its keys
// type without and with Shift, from left to right.
struct Row {
  std::uint8_t first_scan;
  std::string_view plain;
  std::string_view shifted;
};

// Scan codes go up by one along a row, so a character's place in its string matters: the backtick
// is kA + 11. Both strings of a row must have the same length.
constexpr Row kRows[] = {
    {scan::kDigit1, "1234567890-=", "!@#$%^&*()_+"},
    {scan::kQ, "qwertyuiop[]", "QWERTYUIOP{}"},
    {scan::kA, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {scan::kBackslash, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

constexpr std::array<UsKey, kAscii> MakeUsLayout() {
  std::array<UsKey, kAscii> t{};
  for (const Row& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      const auto scan = static_cast<std::uint8_t>(row.first_scan + i);
      const auto plain = static_cast<unsigned char>(row.plain[i]);
      const auto shifted = static_cast<unsigned char>(row.shifted[i]);
      // The '1' key fills two entries: '1' gets {kDigit1, false, '!'} and '!' gets {kDigit1, true,
      // 0}.
      t[plain] = {scan, false, row.shifted[i]};
      t[shifted] = {scan, true, 0};
    }
  }
  t[' '] = {scan::kSpace, false, ' '};
  return t;
}

constexpr std::array<UsKey, kAscii> kUsLayout = MakeUsLayout();

}  // namespace

UsKey UsKeyOf(char32_t code_point) { return code_point < kAscii ? kUsLayout[code_point] : UsKey{}; }

KeyEvent MakeKey(std::uint8_t scan, std::uint8_t ch, bool enhanced) {
  KeyEvent e;
  e.scan = scan;
  e.ch = ch;
  e.enhanced = enhanced;
  return e;
}

KeyEvent CtrlKey(std::uint8_t scan, std::uint8_t ch) {
  KeyEvent e = MakeKey(scan, ch);
  e.ctrl = true;
  return e;
}

// A character outside the table keeps its byte but gets scan 0 and no Shift.
KeyEvent CharKey(char32_t code_point) {
  KeyEvent e = MakeKey(0, ByteOfCodePoint(code_point));
  const UsKey key = UsKeyOf(code_point);
  e.scan = key.scan;
  e.shift = key.shift;
  return e;
}

// Both cases of a letter give the same byte: 'c' and 'C' are kCtrlA + 2. A result of 0 means no
// character.
std::uint8_t CtrlCharOf(char32_t base) {
  if (base >= 'a' && base <= 'z') return static_cast<std::uint8_t>(base - 'a' + control::kCtrlA);
  if (base >= 'A' && base <= 'Z') return static_cast<std::uint8_t>(base - 'A' + control::kCtrlA);
  switch (base) {
    case '[': return control::kEsc;
    case '\\': return control::kCtrlBackslash;
    case ']': return control::kCtrlRightBracket;
    case '6': return control::kCtrl6;
    case '-': return control::kCtrlMinus;
    case ' ': return ' ';
    default: return 0;
  }
}

}  // namespace nthroots
