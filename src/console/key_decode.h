#pragma once
// Terminal bytes to key events. Pure: bytes go in with Feed, events come out
// of Next; whether more input may still come is told explicitly, so an Esc
// that ends the input is decided without any clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "console/key_event.h"
#include "console/terminal_io.h"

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

 private:
  InputKind kind_;
  std::deque<std::uint8_t> bytes_;
  // ... decoder state
};

}  // namespace nthroots
