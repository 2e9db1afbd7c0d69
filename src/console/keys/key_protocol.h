#pragma once
// The keyboard protocol (kitty's progressive enhancement): one key report,
// CSI code[:shifted[:base]] ; mods[:type] ; text u, to a key event.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/keys/key_codes.h"
#include "console/keys/key_event.h"
#include "console/keys/key_modifiers.h"

namespace nthroots {

/// The numeric fields of a CSI sequence, each with sub-fields after ':'.
class CsiParams {
 public:
  static constexpr std::size_t kFields = 3;
  static constexpr std::size_t kSubfields = 3;

  /// False when the bytes are not a plain list of numbers (a private prefix
  /// such as "?" or "<" marks a reply or a mouse report).
  bool Parse(const std::uint8_t* p, std::size_t n);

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

/// One key report of the keyboard protocol.
struct ProtocolKey {
  std::uint32_t code = 0;                 // Unicode code point or functional-key number
  std::optional<std::uint32_t> shifted;   // the key's character with Shift
  std::optional<std::uint32_t> base;      // the key's place on a US layout
  std::uint32_t mods = protocol::kNoModifiers;
  std::uint32_t type = protocol::kPress;
  std::optional<std::uint32_t> text;      // the character typed
};

/// The report in the fields of a CSI ... u sequence.
ProtocolKey ProtocolKeyOf(const CsiParams& params);

/// The key event of a report; nullopt for a key that is none of the
/// program's (F13 and up, media keys, Super, control codes ...).
std::optional<KeyEvent> ProtocolEvent(const ProtocolKey& key, const KeyContext& context);

}  // namespace nthroots
