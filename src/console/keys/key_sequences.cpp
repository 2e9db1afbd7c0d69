#include "console/keys/key_sequences.h"

#include <optional>
#include <string_view>

#include "console/keys/key_codes.h"
#include "console/keys/key_protocol.h"
#include "console/keys/terminal_reply.h"
#include "console/keys/us_keyboard.h"

// The bytes that make one key, as the parser below takes them from the start
// of what is buffered; the first form that fits is taken. Bytes are written
// in hex or as quoted characters: ESC = 1B, CSI = ESC "[", SS3 = ESC "O",
// BEL = 07, ST = ESC "\". "mods" is the modifier field of xterm and of the
// keyboard protocol: 1 + bits 1 Shift, 2 Alt, 4 Ctrl, 8 and 32 (Super, Meta)
// also Alt, 64 Caps Lock, 128 Num Lock; "type" is 1 press, 2 repeat,
// 3 release. Bytes that only begin a form wait for more (kMore); when no
// more came within the wait (idle), the last table decides them.
//
// A terminal's bytes:
//
//   key      = control | text | utf8 | esc-form | alt-key
//
//   control  = 0D                    Enter
//            | 0A                    Ctrl+Enter; Enter inside tmux (its keypad Enter)
//            | 09                    Tab
//            | 08                    Ctrl+H
//            | 7F                    Backspace
//            | 00                    Ctrl+2, no character
//            | 01..1A                the rest of Ctrl+A .. Ctrl+Z
//            | 1C | 1D | 1E | 1F     Ctrl+\, Ctrl+], Ctrl+6, Ctrl+-
//   text     = 20..7E                the character, on its US key
//   utf8     = C2..DF t | E0 A0..BF t | E1..EC t t | ED 80..9F t | EE..EF t t
//            | F0 90..BF t t | F1..F3 t t t | F4 80..8F t t     (t = 80..BF)
//                                    the character's byte in the single-byte
//                                    set, "?" where it has none
//            | 80..C1 | F5..FF       "?": a byte that starts no character
//            | a lead byte and the tails before a byte that cannot go on:
//                                    "?"; that byte starts the next key
//
//   esc-form = csi | ss3 | linux-f | colour-answer
//            | ESC ESC (csi | ss3 | linux-f)   Alt + that key (rxvt's Alt+F1 = ESC CSI 11~)
//            | ESC ESC               Alt+Esc; a third byte starts the next key
//            | ESC                   Esc, once idle
//   alt-key  = ESC (control | text | utf8)      Alt + that key: the Alt keys that the
//                                    keyboard protocol reports held, else the left one;
//                                    ESC "[", ESC "O", ESC "]" are Alt+[, Alt+O, Alt+]
//                                    only where no esc-form begins
//
//   csi      = CSI {param} final     64 bytes at most
//   param    = 20..3F but "$"
//   final    = 40..7E | "$"          ("$" is rxvt's Shift final, never a param)
//   The params must be number fields: field {";" field}, field = [digits]
//   {":" [digits]}, of which three fields of three sub-fields are read. Any
//   other param (a private prefix < = > ?, an intermediate such as " ")
//   marks a reply, a mouse report or the unknown: the csi is dropped.
//
//   CSI [n] [";" mods [":" type]] final   (n and any later field ignored), by final:
//     "A" "B" "C" "D"        Up, Down, Right, Left
//     "H" "F"                Home, End
//     "P" "Q" "R" "S"        F1 .. F4
//     "E"                    keypad 5, Num Lock off; "G": the same from the Linux console
//     "Z"                    Shift+Tab
//     "a" "b" "c" "d"        rxvt: Shift + Up, Down, Right, Left
//   CSI n [";" mods [":" type]] "~", by n:
//     1 Home, 2 Insert, 3 Delete, 4 End      (1 and 4: tmux, the Linux console)
//     5 PgUp, 6 PgDn, 7 Home, 8 End           (7 and 8: rxvt)
//     11..15 F1 .. F5, 17..21 F6 .. F10, 23 F11, 24 F12
//     25 26 28 29 31 32 33 34  Shift+F3 .. Shift+F10 (rxvt, the Linux console)
//     any other n (200 and 201 mark a paste): dropped
//   CSI n [";" mods [":" type]] ("$" | "^" | "@")
//                          rxvt: the key of that n "~" with Shift, Ctrl, both
//   CSI 27 ";" mods ";" code "~"
//                          xterm's modifyOtherKeys: code and mods read as the
//                          keyboard protocol reads them
//   CSI code [":" shifted [":" base]] [";" [mods [":" type]] [";" text]] "u"
//                          the keyboard protocol (key_protocol.h); without a
//                          code, or for a key that is none of ours: dropped
//   CSI with any other final ("I" and "O" report focus): dropped
//
//   ss3      = SS3 [digit [digit [digit]]] final   final = 40..7E; the digits are mods
//     "A" .. "F" "H" "P" .. "S"   as after CSI
//     "a" "b" "c" "d"        rxvt: Ctrl + Up, Down, Right, Left
//     "p" .. "y"             keypad 0 .. 9, typing their digits
//     "j" "k" "l" "m" "n" "o"   keypad * + + - . /   ("l": the Linux console's +)
//     "M" "X"                keypad Enter, keypad =
//     any other final: dropped
//
//   linux-f  = CSI "[" "A" .. "E"    the Linux console's F1 .. F5; CSI "[" and
//                                    another final (40..7E): dropped
//
//   colour-answer = ESC "]" n ";" {20..7E} (BEL | ST)   n = 11 or 4, in four digits at most
//                          a late answer to the start-up query: dropped; from
//                          ESC "]" n ";" on, the bytes are an answer however
//                          they arrive. Another command after ESC "]" (a pasted
//                          window title) is Alt+] and keys.
//
// Cut short: a byte that the form cannot take next ends it there, and that
// byte starts the next key.
//   ESC "[" and such a byte           Alt+[
//   ESC "O" and such a byte           Alt+O (Alt+Shift+O)
//   CSI {param}, SS3 digits (a fourth digit is such a byte), CSI "["
//                                     dropped
//   ESC ESC "[" or ESC ESC "O" cut    Alt + what ESC "[" or ESC "O" cut gives;
//                                     the first ESC goes with it
//   a colour answer, by a byte outside 20..7E, an ESC that no "\" follows, or
//     no BEL or ST within its first 64 bytes
//                                     dropped
// Over-long: a csi of 64 bytes with no final yet is dropped, and so is its
// rest as it arrives, params and the final that ends it; any other byte, or
// an idle wait, ends it.
//
// Idle: what the bytes that begin a form come to when no more arrive.
//   ESC                               Esc
//   ESC ESC                           Alt+Esc
//   ESC "[", ESC ESC "["              Alt+[
//   ESC "O", ESC ESC "O"              Alt+O
//   ESC "]" and up to four digits     Alt+]; the digits are keys
//   CSI {param}, SS3 digits, CSI "["  dropped
//   a utf8 character begun            "?" (after ESC: Alt + "?")
//   the rest of an over-long csi      ends
//   a colour answer begun             nothing yet: it waits for its end or
//                                     a byte that breaks it
//
// A pipe's or a file's bytes: every byte is a key, no escape sequences.
//   0D                Enter; a 0A right behind it, even in a later read, is dropped
//   0A                Enter
//   1B                Esc
//   08 | 7F           Backspace
//   09                Tab
//   other 00..1F      as control above
//   20..7E            text
//   80..FF            in a UTF-8 locale utf8 as above (a character begun
//                     waits; idle: "?"); otherwise the byte itself, on no key

namespace nthroots {
namespace {

using Step = Parsed::Step;

Parsed Event(std::size_t length, const KeyEvent& e) { return {Step::kEvent, length, e}; }
Parsed Drop(std::size_t length) { return {Step::kDrop, length, {}}; }
Parsed More() { return {Step::kMore, 0, {}}; }

// A byte that ends an SS3 sequence or the Linux console's CSI [ x.
constexpr bool IsFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// xterm's modifyOtherKeys reports a key as CSI 27 ; mods ; code ~.
constexpr std::uint32_t kModifyOtherKeys = 27;

// At most this many modifier digits stand between SS3 and its final byte.
constexpr std::size_t kMaxSs3Digits = 3;

KeyEvent EnterKey() { return MakeKey(scan::kEnter, control::kEnter); }
KeyEvent EscKey() { return MakeKey(scan::kEsc, control::kEsc); }
KeyEvent BackspaceKey() { return MakeKey(scan::kBackspace, control::kBackspace); }
KeyEvent TabKey() { return MakeKey(scan::kTab, control::kTab); }

// The control bytes of a terminal that are not a key of their own.
KeyEvent ControlByteKey(std::uint8_t byte) {
  switch (byte) {
    case control::kNul: return CtrlKey(scan::kDigit2, 0);  // Ctrl+2: no character
    case control::kCtrlBackslash: return CtrlKey(scan::kBackslash, byte);
    case control::kCtrlRightBracket: return CtrlKey(scan::kRightBracket, byte);
    case control::kCtrl6: return CtrlKey(scan::kDigit6, byte);
    case control::kCtrlMinus: return CtrlKey(scan::kMinus, byte);
    default: return CtrlKey(UsKeyOf(U'a' + byte - control::kCtrlA).scan, byte);  // Ctrl+letter
  }
}

// The keys of the CSI n ~ form, by their number.
struct TildeKey {
  std::uint32_t number;
  std::uint8_t scan;
  bool enhanced = false;
  bool shift = false;
};

constexpr TildeKey kTildeKeys[] = {
    {1, scan::kHome, true},  {2, scan::kInsert, true}, {3, scan::kDelete, true}, {4, scan::kEnd, true},
    {5, scan::kPgUp, true},  {6, scan::kPgDn, true},
    {7, scan::kHome, true},  {8, scan::kEnd, true},  // rxvt
    {11, scan::kF1},         {12, scan::kF2},          {13, scan::kF3},          {14, scan::kF4},
    {15, scan::kF5},         {17, scan::kF6},          {18, scan::kF7},          {19, scan::kF8},
    {20, scan::kF9},         {21, scan::kF10},         {23, scan::kF11},         {24, scan::kF12},
    // rxvt and the Linux console: Shift+F3 to F10 (Shift+F1, F2 equal F11, F12).
    {25, scan::kF3, false, true}, {26, scan::kF4, false, true}, {28, scan::kF5, false, true},
    {29, scan::kF6, false, true}, {31, scan::kF7, false, true}, {32, scan::kF8, false, true},
    {33, scan::kF9, false, true}, {34, scan::kF10, false, true},
};

std::optional<KeyEvent> TildeKeyOf(std::uint32_t number) {
  for (const TildeKey& key : kTildeKeys) {
    if (key.number != number) continue;
    KeyEvent e = MakeKey(key.scan, 0, key.enhanced);
    e.shift = key.shift;
    return e;
  }
  return std::nullopt;
}

// Cursor keys and keys named by a letter final (CSI or SS3).
bool LetterKey(std::uint8_t final_byte, KeyEvent& e) {
  switch (final_byte) {
    case 'A': e = MakeKey(scan::kUp, 0, true); return true;
    case 'B': e = MakeKey(scan::kDown, 0, true); return true;
    case 'C': e = MakeKey(scan::kRight, 0, true); return true;
    case 'D': e = MakeKey(scan::kLeft, 0, true); return true;
    case 'E': e = MakeKey(scan::kKeypad5, 0); return true;
    case 'F': e = MakeKey(scan::kEnd, 0, true); return true;
    case 'H': e = MakeKey(scan::kHome, 0, true); return true;
    case 'P': e = MakeKey(scan::kF1, 0); return true;
    case 'Q': e = MakeKey(scan::kF2, 0); return true;
    case 'R': e = MakeKey(scan::kF3, 0); return true;
    case 'S': e = MakeKey(scan::kF4, 0); return true;
    default: return false;
  }
}

// rxvt's Shift+arrows (CSI a..d) and Ctrl+arrows (SS3 a..d).
bool RxvtArrow(std::uint8_t final_byte, KeyEvent& e) {
  if (final_byte < 'a' || final_byte > 'd') return false;
  LetterKey(static_cast<std::uint8_t>(final_byte - 'a' + 'A'), e);
  return true;
}

// The Linux console's F1 to F5: CSI [ A..E.
bool LinuxFunctionKey(std::uint8_t final_byte, KeyEvent& e) {
  constexpr std::uint8_t kKeys[] = {scan::kF1, scan::kF2, scan::kF3, scan::kF4, scan::kF5};
  if (final_byte < 'A' || final_byte > 'E') return false;
  e = MakeKey(kKeys[final_byte - 'A'], 0);
  return true;
}

// The application keypad: SS3 p..y for the digits, and the operator keys.
bool KeypadKey(std::uint8_t final_byte, KeyEvent& e) {
  if (final_byte >= 'p' && final_byte <= 'y') {
    const auto digit = static_cast<std::size_t>(final_byte - 'p');
    e = MakeKey(scan::kKeypadDigits[digit], static_cast<std::uint8_t>('0' + digit));
    return true;
  }
  switch (final_byte) {
    case 'j': e = MakeKey(scan::kKeypadStar, '*'); return true;
    case 'k': case 'l': e = MakeKey(scan::kKeypadPlus, '+'); return true;
    case 'm': e = MakeKey(scan::kKeypadMinus, '-'); return true;
    case 'n': e = MakeKey(scan::kDelete, '.'); return true;
    case 'o': e = MakeKey(scan::kSlash, '/', true); return true;
    case 'M': e = MakeKey(scan::kEnter, control::kEnter, true); return true;
    case 'X': e = MakeKey(scan::kEquals, '='); return true;
    default: return false;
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

// ---- the terminal's grammar, over one window of bytes ----

class TerminalParser {
 public:
  TerminalParser(const ByteWindow& w, const KeyContext& c) : w_(w), c_(c) {}

  Parsed Key(bool idle) const {
    if (w_[0] == control::kEsc) return Escape(idle);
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
      case control::kBackspace: return CtrlKey(UsKeyOf(U'h').scan, control::kBackspace);  // Ctrl+H
      case control::kTab: return TabKey();
      case control::kLineFeed:
        return c_.line_feed_is_enter ? EnterKey() : CtrlKey(scan::kEnter, control::kLineFeed);
      case control::kEnter: return EnterKey();
      case control::kEsc: return EscKey();
      case control::kDelete: return BackspaceKey();
      default: break;
    }
    if (b < ' ') return ControlByteKey(b);
    return CharKey(b);
  }

  Parsed Escape(bool idle) const {
    if (w_.size == 1) return idle ? Event(1, EscKey()) : More();
    const std::uint8_t second = w_[1];
    if (second == '[') return Csi(2, idle);
    if (second == 'O') return Ss3(2, idle);
    if (second == ']') {
      // A colour answer that came late: dropped whole, and waited for (even
      // when the input is idle) once it has begun. ESC ] alone is Alt+].
      const OscReply reply =
          MatchOscReply(std::string_view(reinterpret_cast<const char*>(w_.bytes.data()), w_.size));
      if (reply.match == OscReply::Match::kComplete) return Drop(reply.length);
      if (reply.started) return reply.match == OscReply::Match::kPartial ? More() : Drop(reply.length);
      if (reply.match == OscReply::Match::kPartial && !idle) return More();
    }
    if (second == control::kEsc) {
      // ESC ESC: Alt+Esc, or Alt + a sequence (rxvt's Alt+F1 is ESC CSI 11~).
      if (w_.size == 2) return idle ? Event(2, WithAlt(EscKey(), c_)) : More();
      Parsed inner;
      if (w_[2] == '[') {
        inner = Csi(3, idle);
      } else if (w_[2] == 'O') {
        inner = Ss3(3, idle);
      } else {
        return Event(2, WithAlt(EscKey(), c_));
      }
      if (inner.step == Step::kEvent) inner.event = WithAlt(inner.event, c_);
      return inner;
    }
    Parsed key = Char(1, idle);
    if (key.step == Step::kEvent) key.event = WithAlt(key.event, c_);
    return key;
  }

  // ESC [ ... from index `at` (just after the '[').
  Parsed Csi(std::size_t at, bool idle) const {
    // ESC [ with nothing of a sequence behind it is Alt+[.
    const auto alt_bracket = [&] { return Event(at, WithAlt(CharKey(U'['), c_)); };
    if (at == w_.size) return idle ? alt_bracket() : More();
    if (w_[at] == '[') {  // the Linux console's F1..F5
      if (at + 1 == w_.size) return idle ? Drop(w_.size) : More();
      KeyEvent e;
      const std::uint8_t f = w_[at + 1];
      if (LinuxFunctionKey(f, e)) return Event(at + 2, e);
      return Drop(IsFinalByte(f) ? at + 2 : at + 1);
    }
    for (std::size_t i = at; i < w_.size; ++i) {
      const std::uint8_t b = w_[i];
      if (IsCsiFinal(b)) return Decode(at, i);
      if (!IsCsiInner(b)) return i == at ? alt_bracket() : Drop(i);  // cut short
      if (i + 1 >= kMaxKeySequence) return {Step::kOverlong, i + 1, {}};
    }
    if (!idle) return More();
    return w_.size == at ? alt_bracket() : Drop(w_.size);
  }

  // The complete CSI sequence with parameters [from, final_at) and its final byte.
  Parsed Decode(std::size_t from, std::size_t final_at) const {
    const std::size_t length = final_at + 1;
    const std::uint8_t final_byte = w_[final_at];
    CsiParams params;
    // Private prefixes (< = > ?) mark replies and mouse reports: never keys.
    if (!params.Parse(&w_.bytes[from], final_at - from)) return Drop(length);
    if (final_byte == 'u') {
      if (!params.Has(0)) return Drop(length);
      return Reported(length, ProtocolKeyOf(params));
    }
    KeyEvent e;
    if (final_byte == '~' || final_byte == '$' || final_byte == '^' || final_byte == '@') {
      const std::uint32_t number = params.Get(0, 0, 0);
      if (number == kModifyOtherKeys && final_byte == '~' && params.Has(2)) {
        ProtocolKey k;
        k.code = params.Get(2, 0, 0);
        k.mods = params.Get(1, 0, protocol::kNoModifiers);
        return Reported(length, k);
      }
      const auto key = TildeKeyOf(number);
      if (!key) return Drop(length);  // paste markers and the unknown
      e = *key;
      // rxvt's finals: $ Shift, ^ Ctrl, @ both.
      if (final_byte == '$' || final_byte == '@') e.shift = true;
      if (final_byte == '^' || final_byte == '@') e.ctrl = true;
    } else if (final_byte == 'Z') {
      e = TabKey();
      e.shift = true;
    } else if (final_byte == 'G') {  // the Linux console's keypad 5
      e = MakeKey(scan::kKeypad5, 0);
    } else if (RxvtArrow(final_byte, e)) {
      e.shift = true;
    } else if (final_byte == 'I' || final_byte == 'O' || !LetterKey(final_byte, e)) {
      return Drop(length);  // focus reports and the unknown
    }
    ApplyMods(e, ModsOf(params.Get(1, 0, protocol::kNoModifiers)), c_);
    e.type = EventTypeOf(params.Get(1, 1, protocol::kPress));
    return Event(length, e);
  }

  // A key in the keyboard protocol's terms; one that is none of ours is dropped.
  Parsed Reported(std::size_t length, const ProtocolKey& key) const {
    const auto e = ProtocolEvent(key, c_);
    return e ? Event(length, *e) : Drop(length);
  }

  // ESC O [modifier digits] final, from index `at` (just after the 'O').
  Parsed Ss3(std::size_t at, bool idle) const {
    const auto alt_o = [&] { return Event(at, WithAlt(CharKey(U'O'), c_)); };
    if (at == w_.size) return idle ? alt_o() : More();
    std::size_t i = at;
    std::uint32_t modifier = protocol::kNoModifiers;
    bool has_modifier = false;
    while (i < w_.size && i < at + kMaxSs3Digits && w_[i] >= '0' && w_[i] <= '9') {
      modifier = (has_modifier ? modifier * 10 : 0) + static_cast<std::uint32_t>(w_[i] - '0');
      has_modifier = true;
      ++i;
    }
    if (i == w_.size) return idle ? Drop(i) : More();
    const std::uint8_t f = w_[i];
    if (!IsFinalByte(f)) return i == at ? alt_o() : Drop(i);
    KeyEvent e;
    if (RxvtArrow(f, e)) {
      e.ctrl = true;
    } else if (!LetterKey(f, e) && !KeypadKey(f, e)) {
      return Drop(i + 1);
    }
    ApplyMods(e, ModsOf(modifier), c_);
    return Event(i + 1, e);
  }

  const ByteWindow& w_;
  const KeyContext& c_;
};

}  // namespace

Parsed ParseTerminalKey(const ByteWindow& window, const KeyContext& context, bool idle) {
  return TerminalParser(window, context).Key(idle);
}

Parsed ParseStreamKey(const ByteWindow& window, bool utf8, bool idle) {
  const std::uint8_t b = window[0];
  switch (b) {
    case control::kLineFeed: return Event(1, EnterKey());
    // Enter at once; a line feed right behind it is dropped by the decoder,
    // however much later it arrives.
    case control::kEnter: return Event(1, EnterKey());
    case control::kEsc: return Event(1, EscKey());
    case control::kBackspace: case control::kDelete: return Event(1, BackspaceKey());
    case control::kTab: return Event(1, TabKey());
    default: break;
  }
  if (b < ' ') return Event(1, ControlByteKey(b));
  if (b < 0x80) return Event(1, CharKey(b));
  // In a UTF-8 locale a stream carries characters, as a terminal does.
  if (utf8) return ParseTerminalKey(window, KeyContext{}, idle);
  return Event(1, MakeKey(0, b));
}

}  // namespace nthroots
