#pragma once
// A terminal's key sequences, one key at a time: control bytes and UTF-8
// text; ESC + key = Alt + key; CSI and SS3 sequences of the xterm family,
// tmux, rxvt and the Linux console; xterm's modifyOtherKeys. A CSI ... u
// report goes on to the keyboard protocol; a colour answer (OSC 11, OSC 4)
// is dropped whole. And the bytes of a pipe or a file, where every byte is a
// key. The grammar of both is written out above the parser, in
// key_sequences.cpp.

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/keys/key_event.h"
#include "console/keys/key_modifiers.h"

namespace nthroots {

/// The longest escape sequence kept; a longer one is dropped whole.
inline constexpr std::size_t kMaxKeySequence = 64;

/// A byte that may stand inside a CSI sequence (parameters, intermediates).
constexpr bool IsCsiInner(std::uint8_t b) { return b >= 0x20 && b <= 0x3F && b != '$'; }

/// A byte that ends a CSI sequence ('$' is rxvt's Shift final).
constexpr bool IsCsiFinal(std::uint8_t b) { return b == '$' || (b >= 0x40 && b <= 0x7E); }

/// The first bytes buffered, as much as one key can take.
struct ByteWindow {
  std::array<std::uint8_t, kMaxKeySequence + 16> bytes{};
  std::size_t size = 0;
  std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
};

/// What the bytes at the window's start come to.
struct Parsed {
  enum class Step : std::uint8_t {
    kMore,      // may still be incomplete: wait for more bytes
    kEvent,     // a key of `length` bytes
    kDrop,      // `length` bytes that are no key (replies, unknown sequences)
    kOverlong,  // a sequence past the limit: drop `length` bytes and the rest of it
  };
  Step step = Step::kMore;
  std::size_t length = 0;
  KeyEvent event{};
};

/// The next key of a terminal's bytes. With `idle` false, bytes that may
/// start a longer sequence give kMore; with `idle` true (no more came within
/// the wait) they are decided as they are.
Parsed ParseTerminalKey(const ByteWindow& window, const KeyContext& context, bool idle);

/// The next key of a pipe's bytes: one byte, or with `utf8` (a UTF-8
/// locale) one UTF-8 character, read as a terminal's are; `idle` as above.
Parsed ParseStreamKey(const ByteWindow& window, bool utf8, bool idle);

}  // namespace nthroots
