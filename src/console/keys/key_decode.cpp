/*
 * Bytes wait in one queue, and Next parses a bounded copy of its front, then waits, emits an event
 * or drops bytes as the parse result says. Parsing leaves the queue untouched, so Undecided can
 * run the same parse without side effects. Skipping, a preceding carriage return and held Alt keys
 * are remembered between calls.
 */
#include "console/keys/key_decode.h"

#include <algorithm>
#include <string>

#include "console/keys/key_codes.h"
#include "console/keys/terminal_reply.h"

namespace nthroots {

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
    if (IsCsiInner(b)) {
      bytes_.pop_front();
      continue;
    }
    // The final byte ends the sequence with it; any other byte ends it and is a key.
    if (IsCsiFinal(b)) bytes_.pop_front();
    skipping_ = false;
    return true;
  }
  return false;
}

// Press and repeat both mark the Alt key as held, and only its release clears it; Context passes
// the flags to later terminal parses.
void KeyDecoder::Track(const KeyEvent& e) {
  if (e.scan != scan::kAlt) return;
  const bool held = e.type != KeyEvent::Type::kRelease;
  (e.enhanced ? right_alt_held_ : left_alt_held_) = held;
}

KeyContext KeyDecoder::Context() const { return {line_feed_is_enter_, left_alt_held_, right_alt_held_}; }

Parsed KeyDecoder::Parse(bool idle) const {
  ByteWindow w;
  w.size = std::min(bytes_.size(), w.bytes.size());
  std::copy_n(bytes_.begin(), w.size, w.bytes.begin());
  return kind_ == InputKind::kStream ? ParseStreamKey(w, stream_utf8_, idle) : ParseTerminalKey(w, Context(), idle);
}

std::optional<KeyEvent> KeyDecoder::Next(bool input_idle) {
  for (;;) {
    if (skipping_ && !SkipOverlongRest()) {
      // The rest may still come; an idle input ends the sequence.
      if (input_idle) skipping_ = false;
      return std::nullopt;
    }
    if (bytes_.empty()) return std::nullopt;
    // Cleared before the test, so only the byte directly after the carriage return can be
    // swallowed: of 13 10 10, the second 10 is still parsed.
    if (after_carriage_return_) {
      after_carriage_return_ = false;
      if (bytes_.front() == control::kLineFeed) {
        bytes_.pop_front();
        continue;
      }
    }
    const Parsed parsed = Parse(input_idle);
    switch (parsed.step) {
      case Parsed::Step::kMore: return std::nullopt;
      case Parsed::Step::kEvent:
        // The front byte must be read before Consume removes it.
        after_carriage_return_ = kind_ == InputKind::kStream && bytes_.front() == control::kEnter;
        Consume(parsed.length);
        Track(parsed.event);
        return parsed.event;
      // After the parsed part is dropped, the loop comes round to SkipOverlongRest for what
      // follows.
      case Parsed::Step::kOverlong: skipping_ = true; [[fallthrough]];
      case Parsed::Step::kDrop: Consume(parsed.length); break;
    }
  }
}

bool KeyDecoder::Undecided() const {
  if (skipping_) return true;
  if (bytes_.empty()) return false;
  return Parse(false).step == Parsed::Step::kMore;
}

// While a sequence is being skipped the decoder isn't empty, even with no bytes queued.
bool KeyDecoder::Empty() const { return bytes_.empty() && !skipping_; }

bool KeyDecoder::AwaitingAnswer() const {
  if (kind_ != InputKind::kTerminal || skipping_ || bytes_.size() < 2 || bytes_.front() != control::kEsc) return false;
  const auto size = static_cast<std::ptrdiff_t>(std::min(bytes_.size(), kMaxColourReply));
  const std::string head(bytes_.begin(), bytes_.begin() + size);
  const OscReply reply = MatchOscReply(head);
  return reply.started && reply.match == OscReply::Match::kPartial;
}

}  // namespace nthroots
