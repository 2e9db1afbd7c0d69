#pragma once
// Terminal bytes to key events. Pure: bytes go in with Feed, events come out
// of Next; whether more input may still come is told explicitly, so an Esc
// that ends the input is decided without any clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/console_values.h"
#include "console/keys/key_event.h"
#include "console/keys/key_sequences.h"

namespace nthroots {

class KeyDecoder {
 public:
  explicit KeyDecoder(InputKind kind = InputKind::kTerminal);

  void Feed(const std::uint8_t* data, std::size_t length);

  /// The next key event. With input_idle false, a sequence that may still be
  /// incomplete (a lone ESC, ESC [ ...) is kept back and nullopt returned;
  /// with input_idle true (no more bytes came within the wait) it is decided
  /// with what is there.
  std::optional<KeyEvent> Next(bool input_idle);

  /// True when bytes are buffered that Next(false) could not decide yet:
  /// the caller then waits briefly (about 50 ms) before calling Next(true).
  bool Undecided() const;

  /// True when no bytes at all are buffered.
  bool Empty() const;

  /// True when the bytes buffered are the start of a colour answer (ESC ] 11 ;
  /// or ESC ] 4 ;): it stays undecided, even when the input is idle, until its
  /// end or a byte that cannot belong to it arrives, so that no part of it is
  /// taken as keys.
  bool AwaitingAnswer() const;

  /// Bytes buffered and not yet decided.
  std::size_t Buffered() const { return bytes_.size(); }

  /// Byte 10 from a terminal counts as Enter instead of Ctrl+Enter (inside
  /// tmux, which sends keypad Enter as byte 10).
  void SetLineFeedIsEnter(bool on) { line_feed_is_enter_ = on; }

  /// Stream input carries UTF-8 characters (a UTF-8 locale) instead of
  /// one key per byte.
  void SetStreamUtf8(bool on) { stream_utf8_ = on; }

  /// The longest escape sequence kept; a longer one is dropped whole.
  static constexpr std::size_t kMaxSequence = kMaxKeySequence;

 private:
  void Consume(std::size_t count);
  void Track(const KeyEvent& event);
  /// Drops the rest of an over-long sequence; false when more of it may come.
  bool SkipOverlongRest();
  KeyContext Context() const;
  Parsed Parse(bool idle) const;

  InputKind kind_;
  std::deque<std::uint8_t> bytes_;
  // An over-long sequence was dropped; its rest is dropped as it arrives.
  bool skipping_ = false;
  bool line_feed_is_enter_ = false;
  bool stream_utf8_ = false;
  // Stream input: the last key was a carriage return, so a line feed that
  // comes next belongs to it ("\r\n" is one Enter, even split across reads).
  bool after_carriage_return_ = false;
  // Alt keys held, from the keyboard protocol's modifier-key events: they
  // tell which Alt a key's Alt bit stands for.
  bool left_alt_held_ = false;
  bool right_alt_held_ = false;
};

}  // namespace nthroots
