#include "console/key_decode.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/charset.h"

// What the decoder reads, in a terminal:
//   C0 bytes and UTF-8 text; ESC + key = Alt + key; ESC ESC = Alt+Esc
//   CSI params final    xterm family, tmux, rxvt ($ ^ @ finals), Linux (CSI [ A..E)
//   SS3 [digits] final  cursor keys in application mode, application keypad
//   CSI ... u           keyboard protocol and CSI u (kitty, foot, tmux extended keys)
//   CSI 27;m;code~      xterm modifyOtherKeys
// Replies, paste markers, focus reports and unknown sequences are consumed
// whole and dropped.

namespace nthroots {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// Scan codes (PC set 1) of the keys the decoder names.
enum Scan : std::uint8_t {
  kScanEsc = 1,
  kScanBackspace = 14,
  kScanTab = 15,
  kScanEnter = 28,
  kScanCtrl = 29,
  kScanLeftShift = 42,
  kScanSlash = 53,
  kScanRightShift = 54,
  kScanKeypadStar = 55,
  kScanAlt = 56,
  kScanCapsLock = 58,
  kScanF1 = 59,
  kScanNumLock = 69,
  kScanScrollLock = 70,
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanKeypadMinus = 74,
  kScanLeft = 75,
  kScanKeypad5 = 76,
  kScanRight = 77,
  kScanKeypadPlus = 78,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanInsert = 82,
  kScanDelete = 83,
  kScanF11 = 87,
  kScanF12 = 88,
  kScanMenu = 93,
};

struct UsKey {
  std::uint8_t scan = 0;
  bool shift = false;
  char shifted = 0;  // the character with Shift, for an unshifted one
};

// The key of a US PC keyboard that types each printable ASCII character.
constexpr std::array<UsKey, 128> MakeUsLayout() {
  std::array<UsKey, 128> t{};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  constexpr std::uint8_t kLetterScans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    const auto lower = static_cast<unsigned char>(kLetters[i]);
    t[lower] = {kLetterScans[i], false, static_cast<char>(lower - 32)};
    t[lower - 32] = {kLetterScans[i], true, 0};
  }
  // Unshifted and shifted character of each other key, with its scan code.
  struct Pair {
    char plain;
    char shifted;
    std::uint8_t scan;
  };
  constexpr Pair kPairs[] = {
      {'1', '!', 2},  {'2', '@', 3},  {'3', '#', 4},   {'4', '$', 5},  {'5', '%', 6},
      {'6', '^', 7},  {'7', '&', 8},  {'8', '*', 9},   {'9', '(', 10}, {'0', ')', 11},
      {'-', '_', 12}, {'=', '+', 13}, {'[', '{', 26},  {']', '}', 27}, {';', ':', 39},
      {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43}, {',', '<', 51}, {'.', '>', 52},
      {'/', '?', 53},
  };
  for (const Pair& p : kPairs) {
    t[static_cast<unsigned char>(p.plain)] = {p.scan, false, p.shifted};
    t[static_cast<unsigned char>(p.shifted)] = {p.scan, true, 0};
  }
  t[' '] = {57, false, ' '};
  return t;
}

constexpr std::array<UsKey, 128> kUsLayout = MakeUsLayout();

KeyEvent MakeKey(std::uint8_t scan, std::uint8_t ch, bool enhanced = false) {
  KeyEvent e;
  e.scan = scan;
  e.ch = ch;
  e.enhanced = enhanced;
  return e;
}

// A typed character: its byte, and the US key that types it where one does.
KeyEvent CharKey(char32_t code_point) {
  KeyEvent e = MakeKey(0, ByteOfCodePoint(code_point));
  if (code_point < 128) {
    e.scan = kUsLayout[code_point].scan;
    e.shift = kUsLayout[code_point].shift;
  }
  return e;
}

KeyEvent EnterKey() { return MakeKey(kScanEnter, 13); }
KeyEvent EscKey() { return MakeKey(kScanEsc, kEsc); }
KeyEvent BackspaceKey() { return MakeKey(kScanBackspace, 8); }

KeyEvent CtrlKey(std::uint8_t scan, std::uint8_t ch) {
  KeyEvent e = MakeKey(scan, ch);
  e.ctrl = true;
  return e;
}

// The control bytes of a terminal that are not a key of their own.
KeyEvent ControlByteKey(std::uint8_t byte) {
  switch (byte) {
    case 0x00: return CtrlKey(3, 0);  // Ctrl+2: no character
    case 0x1C: return CtrlKey(43, byte);  // Ctrl+backslash
    case 0x1D: return CtrlKey(27, byte);  // Ctrl+]
    case 0x1E: return CtrlKey(7, byte);   // Ctrl+6
    case 0x1F: return CtrlKey(12, byte);  // Ctrl+-
    default: return CtrlKey(kUsLayout['a' + byte - 1].scan, byte);  // Ctrl+letter
  }
}

// Modifier bits of the xterm parameter (value - 1) and of the keyboard protocol.
struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool caps_lock = false;
  bool num_lock = false;
};

Mods ModsOf(std::uint32_t parameter) {
  Mods m;
  if (parameter == 0) return m;
  const std::uint32_t bits = parameter - 1;
  m.shift = (bits & 1) != 0;
  // Meta and Super count as Alt: some terminals send them for the Alt key.
  m.alt = (bits & (2 | 8 | 32)) != 0;
  m.ctrl = (bits & 4) != 0;
  m.caps_lock = (bits & 64) != 0;
  m.num_lock = (bits & 128) != 0;
  return m;
}

KeyEvent::Type TypeOf(std::uint32_t field) {
  switch (field) {
    case 2: return KeyEvent::Type::kRepeat;
    case 3: return KeyEvent::Type::kRelease;
    default: return KeyEvent::Type::kPress;
  }
}

// The numeric fields of a CSI sequence: code[:alt[:base]] ; mods[:type] ; text...
class Params {
 public:
  static constexpr std::size_t kFields = 3;
  static constexpr std::size_t kSubfields = 3;

  /// False when the bytes are not a plain list of numbers.
  bool Parse(const std::uint8_t* p, std::size_t n) {
    std::size_t field = 0;
    std::size_t sub = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = p[i];
      if (b >= '0' && b <= '9') {
        if (field < kFields && sub < kSubfields) {
          std::uint32_t& v = values_[field][sub];
          if (!present_[field][sub]) v = 0;
          present_[field][sub] = true;
          v = v > 0x00FFFFFF ? 0x0FFFFFFF : v * 10 + (b - '0');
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

  bool Has(std::size_t field, std::size_t sub = 0) const {
    return field < kFields && sub < kSubfields && present_[field][sub];
  }
  std::uint32_t Get(std::size_t field, std::size_t sub, std::uint32_t fallback) const {
    return Has(field, sub) ? values_[field][sub] : fallback;
  }

 private:
  std::uint32_t values_[kFields][kSubfields] = {};
  bool present_[kFields][kSubfields] = {};
};

// The keys of the CSI n ~ form.
bool TildeKey(std::uint32_t number, KeyEvent& e) {
  switch (number) {
    case 1: case 7: e = MakeKey(kScanHome, 0, true); return true;
    case 2: e = MakeKey(kScanInsert, 0, true); return true;
    case 3: e = MakeKey(kScanDelete, 0, true); return true;
    case 4: case 8: e = MakeKey(kScanEnd, 0, true); return true;
    case 5: e = MakeKey(kScanPgUp, 0, true); return true;
    case 6: e = MakeKey(kScanPgDn, 0, true); return true;
    case 23: e = MakeKey(kScanF11, 0); return true;
    case 24: e = MakeKey(kScanF12, 0); return true;
    default: break;
  }
  if (number >= 11 && number <= 15) {  // F1..F5
    e = MakeKey(static_cast<std::uint8_t>(kScanF1 + number - 11), 0);
    return true;
  }
  if (number >= 17 && number <= 21) {  // F6..F10
    e = MakeKey(static_cast<std::uint8_t>(kScanF1 + 5 + number - 17), 0);
    return true;
  }
  // rxvt and the Linux console: Shift+F3..F10 (Shift+F1, F2 equal F11, F12).
  constexpr std::uint32_t kShiftedF[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < 8; ++i) {
    if (kShiftedF[i] == number) {
      e = MakeKey(static_cast<std::uint8_t>(kScanF1 + 2 + i), 0);
      e.shift = true;
      return true;
    }
  }
  return false;
}

// Cursor keys and keys named by a letter final (CSI or SS3).
bool LetterKey(std::uint8_t final_byte, KeyEvent& e) {
  switch (final_byte) {
    case 'A': e = MakeKey(kScanUp, 0, true); return true;
    case 'B': e = MakeKey(kScanDown, 0, true); return true;
    case 'C': e = MakeKey(kScanRight, 0, true); return true;
    case 'D': e = MakeKey(kScanLeft, 0, true); return true;
    case 'E': e = MakeKey(kScanKeypad5, 0); return true;
    case 'F': e = MakeKey(kScanEnd, 0, true); return true;
    case 'H': e = MakeKey(kScanHome, 0, true); return true;
    case 'P': case 'Q': case 'R': case 'S':
      e = MakeKey(static_cast<std::uint8_t>(kScanF1 + final_byte - 'P'), 0);
      return true;
    default: return false;
  }
}

// rxvt's Shift+arrows (CSI a..d) and Ctrl+arrows (SS3 a..d).
bool RxvtArrow(std::uint8_t final_byte, KeyEvent& e) {
  if (final_byte < 'a' || final_byte > 'd') return false;
  LetterKey(static_cast<std::uint8_t>(final_byte - 'a' + 'A'), e);
  return true;
}

// The application keypad: SS3 p..y and the operator keys.
bool KeypadKey(std::uint8_t final_byte, KeyEvent& e) {
  constexpr std::uint8_t kDigitScans[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  if (final_byte >= 'p' && final_byte <= 'y') {
    const int digit = final_byte - 'p';
    e = MakeKey(kDigitScans[digit], static_cast<std::uint8_t>('0' + digit));
    return true;
  }
  switch (final_byte) {
    case 'j': e = MakeKey(kScanKeypadStar, '*'); return true;
    case 'k': case 'l': e = MakeKey(kScanKeypadPlus, '+'); return true;
    case 'm': e = MakeKey(kScanKeypadMinus, '-'); return true;
    case 'n': e = MakeKey(kScanDelete, '.'); return true;
    case 'o': e = MakeKey(kScanSlash, '/', true); return true;
    case 'M': e = MakeKey(kScanEnter, 13, true); return true;
    case 'X': e = MakeKey(13, '='); return true;
    default: return false;
  }
}

// The character a text key gives with Ctrl held: control bytes for the
// letters and a few punctuation keys, none for the rest.
std::uint8_t CtrlCharOf(char32_t base) {
  if (base >= 'a' && base <= 'z') return static_cast<std::uint8_t>(base - 'a' + 1);
  if (base >= 'A' && base <= 'Z') return static_cast<std::uint8_t>(base - 'A' + 1);
  switch (base) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case '6': return 0x1E;
    case '-': return 0x1F;
    case ' ': return ' ';
    default: return 0;
  }
}

struct Window {
  std::array<std::uint8_t, KeyDecoder::kMaxSequence + 16> bytes{};
  std::size_t size = 0;
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
};

enum class Step : std::uint8_t { kMore, kEvent, kDrop, kOverlong };

struct Parsed {
  Step step = Step::kMore;
  std::size_t length = 0;
  KeyEvent event{};
};

Parsed Event(std::size_t length, const KeyEvent& e) { return {Step::kEvent, length, e}; }
Parsed Drop(std::size_t length) { return {Step::kDrop, length, {}}; }
Parsed More() { return {Step::kMore, 0, {}}; }

// The state a parse reads (never writes).
struct Context {
  bool line_feed_is_enter = false;
  bool left_alt_held = false;
  bool right_alt_held = false;
};

void ApplyMods(KeyEvent& e, const Mods& m, const Context& c) {
  e.shift = e.shift || m.shift;
  e.ctrl = e.ctrl || m.ctrl;
  if (m.alt) {
    // Only the keyboard protocol tells the sides apart; without it Alt is the left one.
    e.right_alt = c.right_alt_held;
    e.left_alt = c.left_alt_held || !c.right_alt_held;
  }
}

// ---- UTF-8 ----

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether a byte may follow at position i of a sequence with this lead; the
// second byte's narrower ranges rule out overlong forms, surrogates and
// code points past U+10FFFF.
bool Utf8Continues(std::uint8_t lead, std::size_t i, std::uint8_t b) {
  if (i == 1) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  }
  return b >= 0x80 && b <= 0xBF;
}

// ---- terminal sequences ----

// One key of the keyboard protocol: CSI code[:shifted[:base]] ; mods[:type] ; text u.
struct ProtocolKey {
  std::uint32_t code = 0;
  std::optional<std::uint32_t> shifted;
  std::optional<std::uint32_t> base;
  std::uint32_t mods = 1;
  std::uint32_t type = 1;
  std::optional<std::uint32_t> text;
};

ProtocolKey ProtocolKeyOf(const Params& p) {
  ProtocolKey k;
  k.code = p.Get(0, 0, 0);
  if (p.Has(0, 1)) k.shifted = p.Get(0, 1, 0);
  if (p.Has(0, 2)) k.base = p.Get(0, 2, 0);
  k.mods = p.Get(1, 0, 1);
  k.type = p.Get(1, 1, 1);
  if (p.Has(2)) k.text = p.Get(2, 0, 0);
  return k;
}

KeyEvent TextKey(const ProtocolKey& k, const Mods& mods) {
  // The key's place on a US keyboard: the base-layout field when sent.
  const char32_t base = k.base && *k.base < 128 ? *k.base : k.code;
  KeyEvent e = CharKey(base);
  e.shift = false;
  if (mods.ctrl) {
    e.ch = CtrlCharOf(base);
  } else if (k.text) {
    e.ch = ByteOfCodePoint(*k.text);
  } else {
    char32_t typed = k.code;
    if (mods.shift) {
      if (k.shifted) {
        typed = *k.shifted;
      } else if (typed < 128 && kUsLayout[typed].shifted != 0) {
        typed = static_cast<unsigned char>(kUsLayout[typed].shifted);
      }
    }
    if (mods.caps_lock && typed < 128) {
      if (typed >= 'a' && typed <= 'z') {
        typed -= 32;
      } else if (typed >= 'A' && typed <= 'Z') {
        typed += 32;
      }
    }
    e.ch = ByteOfCodePoint(typed);
  }
  return e;
}

std::optional<KeyEvent> ProtocolEvent(const ProtocolKey& k, const Context& c) {
  const Mods mods = ModsOf(k.mods);
  KeyEvent e;
  bool modifier_key = false;
  constexpr std::uint8_t kKeypadDigitScans[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  switch (k.code) {
    case 27: e = EscKey(); break;
    case 13: e = MakeKey(kScanEnter, mods.ctrl ? 10 : 13); break;
    case 9: e = MakeKey(kScanTab, mods.ctrl ? 0 : 9); break;
    case 127: e = MakeKey(kScanBackspace, mods.ctrl ? 127 : 8); break;
    case 57358: e = MakeKey(kScanCapsLock, 0); modifier_key = true; break;
    case 57359: e = MakeKey(kScanScrollLock, 0); modifier_key = true; break;
    case 57360: e = MakeKey(kScanNumLock, 0); modifier_key = true; break;
    case 57363: e = MakeKey(kScanMenu, 0, true); break;
    case 57409: e = MakeKey(kScanDelete, mods.num_lock ? '.' : 0); break;
    case 57410: e = MakeKey(kScanSlash, '/', true); break;
    case 57411: e = MakeKey(kScanKeypadStar, '*'); break;
    case 57412: e = MakeKey(kScanKeypadMinus, '-'); break;
    case 57413: e = MakeKey(kScanKeypadPlus, '+'); break;
    case 57414: e = MakeKey(kScanEnter, mods.ctrl ? 10 : 13, true); break;
    case 57415: e = MakeKey(0, '='); break;
    case 57416: e = MakeKey(0, ','); break;
    case 57417: e = MakeKey(kScanLeft, 0); break;
    case 57418: e = MakeKey(kScanRight, 0); break;
    case 57419: e = MakeKey(kScanUp, 0); break;
    case 57420: e = MakeKey(kScanDown, 0); break;
    case 57421: e = MakeKey(kScanPgUp, 0); break;
    case 57422: e = MakeKey(kScanPgDn, 0); break;
    case 57423: e = MakeKey(kScanHome, 0); break;
    case 57424: e = MakeKey(kScanEnd, 0); break;
    case 57425: e = MakeKey(kScanInsert, 0); break;
    case 57426: e = MakeKey(kScanDelete, 0); break;
    case 57427: e = MakeKey(kScanKeypad5, 0); break;
    case 57441: e = MakeKey(kScanLeftShift, 0); modifier_key = true; break;
    case 57442: e = MakeKey(kScanCtrl, 0); modifier_key = true; break;
    case 57443: e = MakeKey(kScanAlt, 0); modifier_key = true; break;
    case 57447: e = MakeKey(kScanRightShift, 0); modifier_key = true; break;
    case 57448: e = MakeKey(kScanCtrl, 0, true); modifier_key = true; break;
    case 57449: case 57453:  // Right Alt, and AltGr where the layout has one
      e = MakeKey(kScanAlt, 0, true);
      modifier_key = true;
      break;
    default:
      if (k.code >= 57399 && k.code <= 57408) {
        const std::uint32_t digit = k.code - 57399;
        e = MakeKey(kKeypadDigitScans[digit], mods.num_lock ? static_cast<std::uint8_t>('0' + digit) : 0);
        break;
      }
      // Other functional keys (F13 and up, media, Super, Hyper, Meta) are
      // none of the program's keys; neither are other control codes.
      if (k.code >= 57344 || k.code < 32 || k.code > 0x10FFFF || (k.code >= 0xD800 && k.code <= 0xDFFF)) {
        return std::nullopt;
      }
      e = TextKey(k, mods);
  }
  // The keypad gives no character with Ctrl held.
  if (mods.ctrl && ((e.scan >= kScanHome && e.scan <= kScanDelete) || e.scan == kScanKeypadStar)) e.ch = 0;
  if (!modifier_key) ApplyMods(e, mods, c);
  e.type = TypeOf(k.type);
  return e;
}

}  // namespace

// ---- the decoder proper, in a file-local class so the parse stays const ----

namespace {

class Parser {
 public:
  Parser(const Window& w, const Context& c) : w_(w), c_(c) {}

  Parsed Stream() const {
    const std::uint8_t b = w_[0];
    switch (b) {
      case '\n': return Event(1, EnterKey());
      // Enter at once; a line feed right behind it is dropped by the decoder,
      // however much later it arrives.
      case '\r': return Event(1, EnterKey());
      case kEsc: return Event(1, EscKey());
      case 8: case 127: return Event(1, BackspaceKey());
      case 9: return Event(1, MakeKey(kScanTab, 9));
      default: break;
    }
    if (b < 32) return Event(1, ControlByteKey(b));
    if (b < 128) return Event(1, CharKey(b));
    return Event(1, MakeKey(0, b));
  }

  Parsed Terminal(bool idle) const {
    if (w_[0] == kEsc) return Escape(idle);
    return Char(0, idle);
  }

 private:
  // One key from the byte or UTF-8 character at `at`.
  Parsed Char(std::size_t at, bool idle) const {
    const std::uint8_t b = w_[at];
    if (b < 0x80) return Event(at + 1, ByteKey(b));
    const std::size_t need = Utf8Length(b);
    if (need == 0) return Event(at + 1, CharKey(U'?'));
    char32_t cp = need == 2 ? (b & 0x1F) : need == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t i = 1; i < need; ++i) {
      if (at + i >= w_.size) return idle ? Event(w_.size, CharKey(U'?')) : More();
      const std::uint8_t next = w_[at + i];
      // A broken sequence is one '?'; the byte that broke it starts the next key.
      if (!Utf8Continues(b, i, next)) return Event(at + i, CharKey(U'?'));
      cp = (cp << 6) | (next & 0x3F);
    }
    return Event(at + need, CharKey(cp));
  }

  KeyEvent ByteKey(std::uint8_t b) const {
    switch (b) {
      case 8: return CtrlKey(kUsLayout['h'].scan, 8);
      case 9: return MakeKey(kScanTab, 9);
      case 10: return c_.line_feed_is_enter ? EnterKey() : CtrlKey(kScanEnter, 10);
      case 13: return EnterKey();
      case kEsc: return EscKey();
      case 127: return BackspaceKey();
      default: break;
    }
    if (b < 32) return ControlByteKey(b);
    return CharKey(b);
  }

  Parsed Escape(bool idle) const {
    if (w_.size == 1) return idle ? Event(1, EscKey()) : More();
    const std::uint8_t second = w_[1];
    if (second == '[') return Csi(2, idle);
    if (second == 'O') return Ss3(2, idle);
    if (second == kEsc) {
      // ESC ESC: Alt+Esc, or Alt + a sequence (rxvt's Alt+F1 is ESC CSI 11~).
      if (w_.size == 2) return idle ? Event(2, WithAlt(EscKey())) : More();
      Parsed inner;
      if (w_[2] == '[') {
        inner = Csi(3, idle);
      } else if (w_[2] == 'O') {
        inner = Ss3(3, idle);
      } else {
        return Event(2, WithAlt(EscKey()));
      }
      if (inner.step == Step::kEvent) inner.event = WithAlt(inner.event);
      return inner;
    }
    Parsed key = Char(1, idle);
    if (key.step == Step::kEvent) key.event = WithAlt(key.event);
    return key;
  }

  KeyEvent WithAlt(KeyEvent e) const {
    Mods m;
    m.alt = true;
    ApplyMods(e, m, c_);
    return e;
  }

  // ESC [ ... from index `at` (just after the '[').
  Parsed Csi(std::size_t at, bool idle) const {
    // ESC [ with nothing of a sequence behind it is Alt+[.
    const auto alt_bracket = [&] { return Event(at, WithAlt(CharKey(U'['))); };
    if (at == w_.size) return idle ? alt_bracket() : More();
    if (w_[at] == '[') {  // Linux console F1..F5: CSI [ A..E
      if (at + 1 == w_.size) return idle ? Drop(w_.size) : More();
      const std::uint8_t f = w_[at + 1];
      if (f >= 'A' && f <= 'E') return Event(at + 2, MakeKey(static_cast<std::uint8_t>(kScanF1 + f - 'A'), 0));
      return Drop(f >= 0x40 && f <= 0x7E ? at + 2 : at + 1);
    }
    for (std::size_t i = at; i < w_.size; ++i) {
      const std::uint8_t b = w_[i];
      if (b == '$' || (b >= 0x40 && b <= 0x7E)) return Decode(at, i);
      if (b < 0x20 || b > 0x3F) return i == at ? alt_bracket() : Drop(i);  // cut short
      if (i + 1 >= KeyDecoder::kMaxSequence) return {Step::kOverlong, i + 1, {}};
    }
    if (!idle) return More();
    return w_.size == at ? alt_bracket() : Drop(w_.size);
  }

  // The complete CSI sequence with parameters [from, final_at) and its final byte.
  Parsed Decode(std::size_t from, std::size_t final_at) const {
    const std::size_t length = final_at + 1;
    const std::uint8_t final_byte = w_[final_at];
    Params params;
    // Private prefixes (< = > ?) mark replies and mouse reports: never keys.
    if (!params.Parse(&w_.bytes[from], final_at - from)) return Drop(length);
    KeyEvent e;
    if (final_byte == 'u') {
      if (!params.Has(0)) return Drop(length);
      const auto key = ProtocolEvent(ProtocolKeyOf(params), c_);
      return key ? Event(length, *key) : Drop(length);
    }
    const Mods mods = ModsOf(params.Get(1, 0, 1));
    if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
      const std::uint32_t number = params.Get(0, 0, 0);
      if (number == 27 && final_byte == '~' && params.Has(2)) {  // modifyOtherKeys
        ProtocolKey k;
        k.code = params.Get(2, 0, 0);
        k.mods = params.Get(1, 0, 1);
        const auto key = ProtocolEvent(k, c_);
        return key ? Event(length, *key) : Drop(length);
      }
      if (!TildeKey(number, e)) return Drop(length);  // paste markers and the unknown
      if (final_byte == '$' || final_byte == '@') e.shift = true;
      if (final_byte == '^' || final_byte == '@') e.ctrl = true;
    } else if (final_byte == 'Z') {
      e = MakeKey(kScanTab, 9);
      e.shift = true;
    } else if (final_byte == 'G') {  // Linux console keypad 5
      e = MakeKey(kScanKeypad5, 0);
    } else if (RxvtArrow(final_byte, e)) {
      e.shift = true;
    } else if (final_byte == 'I' || final_byte == 'O' || !LetterKey(final_byte, e)) {
      return Drop(length);  // focus reports and the unknown
    }
    ApplyMods(e, mods, c_);
    e.type = TypeOf(params.Get(1, 1, 1));
    return Event(length, e);
  }

  // ESC O [modifier digits] final, from index `at` (just after the 'O').
  Parsed Ss3(std::size_t at, bool idle) const {
    const auto alt_o = [&] { return Event(at, WithAlt(CharKey(U'O'))); };
    if (at == w_.size) return idle ? alt_o() : More();
    std::size_t i = at;
    std::uint32_t modifier = 1;
    bool has_modifier = false;
    while (i < w_.size && i < at + 3 && w_[i] >= '0' && w_[i] <= '9') {
      modifier = (has_modifier ? modifier * 10 : 0) + static_cast<std::uint32_t>(w_[i] - '0');
      has_modifier = true;
      ++i;
    }
    if (i == w_.size) return idle ? Drop(i) : More();
    const std::uint8_t f = w_[i];
    if (f < 0x40 || f > 0x7E) return i == at ? alt_o() : Drop(i);
    KeyEvent e;
    if (RxvtArrow(f, e)) {
      e.ctrl = true;
    } else if (!LetterKey(f, e) && !KeypadKey(f, e)) {
      return Drop(i + 1);
    }
    ApplyMods(e, ModsOf(modifier), c_);
    return Event(i + 1, e);
  }

  const Window& w_;
  const Context& c_;
};

}  // namespace

KeyDecoder::KeyDecoder(InputKind kind) : kind_(kind) {}

void KeyDecoder::Feed(const std::uint8_t* data, std::size_t length) {
  bytes_.insert(bytes_.end(), data, data + length);
}

void KeyDecoder::Consume(std::size_t count) {
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size())));
}

bool KeyDecoder::SkipOverlongRest() {
  while (!bytes_.empty()) {
    const std::uint8_t b = bytes_.front();
    if (b >= 0x20 && b <= 0x3F && b != '$') {
      bytes_.pop_front();
      continue;
    }
    // The final byte ends the sequence with it; any other byte ends it and is a key.
    if (b == '$' || (b >= 0x40 && b <= 0x7E)) bytes_.pop_front();
    skipping_ = false;
    return true;
  }
  return false;
}

void KeyDecoder::Track(const KeyEvent& e) {
  if (e.scan != kScanAlt) return;
  const bool held = e.type != KeyEvent::Type::kRelease;
  (e.enhanced ? right_alt_held_ : left_alt_held_) = held;
}

namespace {

Parsed ParseWindow(InputKind kind, const std::deque<std::uint8_t>& bytes, const Context& c, bool idle) {
  Window w;
  w.size = std::min(bytes.size(), w.bytes.size());
  std::copy_n(bytes.begin(), w.size, w.bytes.begin());
  const Parser parser(w, c);
  return kind == InputKind::kStream ? parser.Stream() : parser.Terminal(idle);
}

}  // namespace

std::optional<KeyEvent> KeyDecoder::Next(bool input_idle) {
  const Context context{line_feed_is_enter_, left_alt_held_, right_alt_held_};
  for (;;) {
    if (skipping_ && !SkipOverlongRest()) {
      // The rest may still come; an idle input ends the sequence.
      if (input_idle) skipping_ = false;
      return std::nullopt;
    }
    if (bytes_.empty()) return std::nullopt;
    if (after_carriage_return_) {
      after_carriage_return_ = false;
      if (bytes_.front() == '\n') {
        bytes_.pop_front();
        continue;
      }
    }
    const Parsed parsed = ParseWindow(kind_, bytes_, context, input_idle);
    switch (parsed.step) {
      case Step::kMore: return std::nullopt;
      case Step::kEvent:
        after_carriage_return_ = kind_ == InputKind::kStream && bytes_.front() == '\r';
        Consume(parsed.length);
        Track(parsed.event);
        return parsed.event;
      case Step::kOverlong: skipping_ = true; [[fallthrough]];
      case Step::kDrop: Consume(parsed.length); break;
    }
  }
}

bool KeyDecoder::Undecided() const {
  if (skipping_) return true;
  if (bytes_.empty()) return false;
  const Context context{line_feed_is_enter_, left_alt_held_, right_alt_held_};
  return ParseWindow(kind_, bytes_, context, false).step == Step::kMore;
}

bool KeyDecoder::Empty() const { return bytes_.empty() && !skipping_; }

}  // namespace nthroots
