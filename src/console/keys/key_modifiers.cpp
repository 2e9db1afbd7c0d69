/*
 * Turns a numeric modifier field into flags and merges them into a key event, picking left or
 * right Alt from the held keys passed in.
 */
#include "console/keys/key_modifiers.h"

#include "console/keys/key_codes.h"

namespace nthroots {

Mods ModsOf(std::uint32_t field) {
  Mods m;
  if (field == 0) return m;
  // Field 6 leaves bits 5, Shift and Ctrl; the zero check above keeps this unsigned subtraction
  // from wrapping round to all bits set.
  const std::uint32_t bits = field - protocol::kNoModifiers;
  m.shift = (bits & protocol::kModShift) != 0;
  // Meta and Super count as Alt: some terminals send them for the Alt key.
  m.alt = (bits & (protocol::kModAlt | protocol::kModSuper | protocol::kModMeta)) != 0;
  m.ctrl = (bits & protocol::kModCtrl) != 0;
  m.caps_lock = (bits & protocol::kModCapsLock) != 0;
  m.num_lock = (bits & protocol::kModNumLock) != 0;
  return m;
}

KeyEvent::Type EventTypeOf(std::uint32_t field) {
  switch (field) {
    case protocol::kRepeat: return KeyEvent::Type::kRepeat;
    case protocol::kRelease: return KeyEvent::Type::kRelease;
    default: return KeyEvent::Type::kPress;
  }
}

void ApplyMods(KeyEvent& e, const Mods& m, const KeyContext& c) {
  e.shift = e.shift || m.shift;
  e.ctrl = e.ctrl || m.ctrl;
  if (m.alt) {
    e.right_alt = c.right_alt_held;
    // Both flags end up set when both Alt keys are held.
    e.left_alt = c.left_alt_held || !c.right_alt_held;
  }
}

KeyEvent WithAlt(KeyEvent e, const KeyContext& c) {
  Mods m;
  m.alt = true;
  ApplyMods(e, m, c);
  return e;
}

}  // namespace nthroots
