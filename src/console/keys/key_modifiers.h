#pragma once
// The modifier field that xterm's sequences and the keyboard protocol share
// (1 + bits), and how held modifiers go into a key event.

#include <cstdint>

#include "console/keys/key_event.h"

namespace nthroots {

/// The modifiers of one field.
struct Mods {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool caps_lock = false;
  bool num_lock = false;
};

/// The modifiers of a field value; 0 (no field) counts as none.
Mods ModsOf(std::uint32_t field);

/// The event type of the keyboard protocol's type sub-field; anything
/// unknown counts as a press.
KeyEvent::Type EventTypeOf(std::uint32_t field);

/// What the decoder knows beyond the bytes: which Alt keys are held (only
/// the keyboard protocol reports them), and whether a line feed is Enter.
struct KeyContext {
  bool line_feed_is_enter = false;
  bool left_alt_held = false;
  bool right_alt_held = false;
};

/// Adds the modifiers to the event. Alt is the right one only while the
/// right Alt key is reported held; otherwise it is the left one.
void ApplyMods(KeyEvent& e, const Mods& m, const KeyContext& c);

/// The event with Alt added, as the ESC prefix of a legacy terminal gives it.
KeyEvent WithAlt(KeyEvent e, const KeyContext& c);

}  // namespace nthroots
