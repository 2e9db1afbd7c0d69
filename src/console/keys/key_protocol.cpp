#include "console/keys/key_protocol.h"

#include "console/keys/key_codes.h"
#include "console/keys/us_keyboard.h"
#include "text/charset.h"

namespace nthroots {
namespace {

// A number past any key's is kept at this value instead of growing on.
constexpr std::uint32_t kSaturationLimit = 0x00FFFFFF;
constexpr std::uint32_t kSaturated = 0x0FFFFFFF;

constexpr char32_t kAscii = 128;

// Shift, Ctrl, Alt and the lock keys. Their events carry no modifiers of
// their own: the decoder follows the Alt keys from them.
std::optional<KeyEvent> ModifierKeyEvent(std::uint32_t code) {
  switch (code) {
    case protocol::kCapsLock: return MakeKey(scan::kCapsLock, 0);
    case protocol::kScrollLock: return MakeKey(scan::kScrollLock, 0);
    case protocol::kNumLock: return MakeKey(scan::kNumLock, 0);
    case protocol::kLeftShift: return MakeKey(scan::kLeftShift, 0);
    case protocol::kLeftControl: return MakeKey(scan::kCtrl, 0);
    case protocol::kLeftAlt: return MakeKey(scan::kAlt, 0);
    case protocol::kRightShift: return MakeKey(scan::kRightShift, 0);
    case protocol::kRightControl: return MakeKey(scan::kCtrl, 0, true);
    case protocol::kRightAlt:
    case protocol::kIsoLevel3Shift:  // AltGr, where the layout has one
      return MakeKey(scan::kAlt, 0, true);
    default: return std::nullopt;
  }
}

// The keys the protocol reports by a number of their own outside the keypad.
std::optional<KeyEvent> NamedKeyEvent(std::uint32_t code, const Mods& mods) {
  switch (code) {
    case protocol::kEscape: return MakeKey(scan::kEsc, control::kEsc);
    case protocol::kEnter: return MakeKey(scan::kEnter, mods.ctrl ? control::kLineFeed : control::kEnter);
    case protocol::kTab: return MakeKey(scan::kTab, mods.ctrl ? 0 : control::kTab);
    case protocol::kBackspace: return MakeKey(scan::kBackspace, mods.ctrl ? control::kDelete : control::kBackspace);
    case protocol::kMenu: return MakeKey(scan::kMenu, 0, true);
    // Pause alone is none of our keys; with Ctrl it is Break.
    case protocol::kPause: return mods.ctrl ? std::optional(MakeKey(scan::kBreak, 0, true)) : std::nullopt;
    default: return std::nullopt;
  }
}

// The keypad's keys that type the same character whatever is held (Ctrl aside).
struct KeypadKey {
  std::uint32_t number;
  std::uint8_t scan;
  std::uint8_t ch;
  bool enhanced = false;
};

constexpr KeypadKey kKeypadKeys[] = {
    {protocol::kKeypadDivide, scan::kSlash, '/', true},
    {protocol::kKeypadMultiply, scan::kKeypadStar, '*'},
    {protocol::kKeypadSubtract, scan::kKeypadMinus, '-'},
    {protocol::kKeypadAdd, scan::kKeypadPlus, '+'},
    {protocol::kKeypadEqual, 0, '='},
    {protocol::kKeypadSeparator, 0, ','},
    {protocol::kKeypadLeft, scan::kLeft, 0},
    {protocol::kKeypadRight, scan::kRight, 0},
    {protocol::kKeypadUp, scan::kUp, 0},
    {protocol::kKeypadDown, scan::kDown, 0},
    {protocol::kKeypadPageUp, scan::kPgUp, 0},
    {protocol::kKeypadPageDown, scan::kPgDn, 0},
    {protocol::kKeypadHome, scan::kHome, 0},
    {protocol::kKeypadEnd, scan::kEnd, 0},
    {protocol::kKeypadInsert, scan::kInsert, 0},
    {protocol::kKeypadDelete, scan::kDelete, 0},
    {protocol::kKeypadBegin, scan::kKeypad5, 0},
};

// The keypad as keys of their own: digits and "." type only with Num Lock
// on, Enter gives a line feed with Ctrl, and with Ctrl held the keypad block
// and "*" give no character.
std::optional<KeyEvent> KeypadKeyEvent(std::uint32_t code, const Mods& mods) {
  KeyEvent e;
  if (code >= protocol::kKeypad0 && code <= protocol::kKeypad9) {
    const std::uint32_t digit = code - protocol::kKeypad0;
    e = MakeKey(scan::kKeypadDigits[digit], mods.num_lock ? static_cast<std::uint8_t>('0' + digit) : 0);
  } else if (code == protocol::kKeypadDecimal) {
    e = MakeKey(scan::kDelete, mods.num_lock ? '.' : 0);
  } else if (code == protocol::kKeypadEnter) {
    e = MakeKey(scan::kEnter, mods.ctrl ? control::kLineFeed : control::kEnter, true);
  } else {
    const KeypadKey* found = nullptr;
    for (const KeypadKey& key : kKeypadKeys) {
      if (key.number == code) found = &key;
    }
    if (found == nullptr) return std::nullopt;
    e = MakeKey(found->scan, found->ch, found->enhanced);
  }
  if (mods.ctrl && (scan::InKeypadBlock(e.scan) || e.scan == scan::kKeypadStar)) e.ch = 0;
  return e;
}

// Whether a report's code can be a text key: not a control code, no
// surrogate, below the functional keys.
bool IsTextCode(std::uint32_t code) {
  return code >= protocol::kFirstText && code < protocol::kFirstFunctional &&
         !(code >= protocol::kFirstSurrogate && code <= protocol::kLastSurrogate);
}

// The character a text key types without Ctrl when the report sends no text:
// the shifted character from the report or the US layout, Caps Lock applied.
char32_t TypedCharacter(const ProtocolKey& k, const Mods& mods) {
  char32_t typed = k.code;
  if (mods.shift) {
    if (k.shifted) {
      typed = *k.shifted;
    } else if (UsKeyOf(typed).shifted != 0) {
      typed = static_cast<unsigned char>(UsKeyOf(typed).shifted);
    }
  }
  if (mods.caps_lock && typed < kAscii) {
    if (typed >= 'a' && typed <= 'z') {
      typed -= 'a' - 'A';
    } else if (typed >= 'A' && typed <= 'Z') {
      typed += 'a' - 'A';
    }
  }
  return typed;
}

std::optional<KeyEvent> TextKeyEvent(const ProtocolKey& k, const Mods& mods) {
  if (!IsTextCode(k.code)) return std::nullopt;
  // The key's place on a US keyboard: the base-layout field when sent.
  const char32_t base = k.base && *k.base < kAscii ? *k.base : k.code;
  KeyEvent e = CharKey(base);
  e.shift = false;
  if (mods.ctrl) {
    e.ch = CtrlCharOf(base);
  } else if (k.text) {
    e.ch = ByteOfCodePoint(*k.text);
  } else {
    e.ch = ByteOfCodePoint(TypedCharacter(k, mods));
  }
  return e;
}

}  // namespace

bool CsiParams::Parse(const std::uint8_t* p, std::size_t n) {
  std::size_t field = 0;
  std::size_t sub = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = p[i];
    if (b >= '0' && b <= '9') {
      if (field < kFields && sub < kSubfields) {
        std::uint32_t& v = values_[field][sub];
        if (!present_[field][sub]) v = 0;
        present_[field][sub] = true;
        v = v > kSaturationLimit ? kSaturated : v * 10 + (b - '0');
      }
    } else if (b == ';') {
      ++field;
      sub = 0;
    } else if (b == ':') {
      ++sub;
    } else {
      return false;
    }
  }
  return true;
}

ProtocolKey ProtocolKeyOf(const CsiParams& p) {
  ProtocolKey k;
  k.code = p.Get(0, 0, 0);
  if (p.Has(0, 1)) k.shifted = p.Get(0, 1, 0);
  if (p.Has(0, 2)) k.base = p.Get(0, 2, 0);
  k.mods = p.Get(1, 0, protocol::kNoModifiers);
  k.type = p.Get(1, 1, protocol::kPress);
  if (p.Has(2)) k.text = p.Get(2, 0, 0);
  return k;
}

std::optional<KeyEvent> ProtocolEvent(const ProtocolKey& key, const KeyContext& context) {
  const Mods mods = ModsOf(key.mods);
  std::optional<KeyEvent> e = ModifierKeyEvent(key.code);
  if (!e) {
    e = NamedKeyEvent(key.code, mods);
    if (!e) e = KeypadKeyEvent(key.code, mods);
    if (!e) e = TextKeyEvent(key, mods);
    if (!e) return std::nullopt;
    ApplyMods(*e, mods, context);
  }
  e->type = EventTypeOf(key.type);
  return e;
}

}  // namespace nthroots
