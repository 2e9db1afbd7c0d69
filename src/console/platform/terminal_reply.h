#pragma once
// The terminal's answers to colour queries: OSC 11 (the background) and
// OSC 4 (a palette entry), framed as console/keys/osc_reply.h reads them;
// the colour in one is rgb:R/G/B with 1 to 4 hex digits per channel. Pure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys/osc_reply.h"
#include "console/terminal_theme.h"

namespace nthroots {

/// Sent at start-up, ahead of the device attributes query that bounds the
/// wait for all answers: the background colour, and palette entry 255 (an
/// answer tells that the 256-colour palette is there).
inline constexpr std::string_view kColourQueries = "\x1b]11;?\x1b\\\x1b]4;255;?\x1b\\";

/// "rgb:R/G/B" (or "rgba:R/G/B/A", alpha ignored), each channel 1 to 4 hex
/// digits, scaled to 8 bits; nullopt for anything else.
std::optional<Rgb> ParseColourText(std::string_view text);

/// What one complete answer says.
struct ColourAnswer {
  std::optional<Rgb> background;  // OSC 11
  bool palette256 = false;        // OSC 4 for an entry of 16 or more, with a colour
};
ColourAnswer ReadColourAnswer(const OscReply& reply);

/// The foreground colours a terminal takes, from its environment (TERM,
/// COLORTERM, inside tmux) and whether it answered a 256-colour palette
/// query. tmux takes 256 colours from its panes whatever it runs in.
ColourDepth ColourDepthOf(std::string_view term, std::string_view colorterm, bool inside_tmux, bool palette256);

/// What came in while the start-up queries were out: the key bytes with the
/// terminal's replies taken out (but a colour answer cut off at the end, which
/// the key decoder drops whole), and which replies were seen.
struct TerminalReplies {
  std::string keys;
  bool protocol = false;    // a keyboard protocol reply before the attributes
  bool attributes = false;  // the device attributes reply (the last answer)
  bool cut = false;         // the bytes end inside a reply
  std::optional<Rgb> background;  // the background colour answer
  bool palette256 = false;        // a 256-colour palette entry was answered
};

/// Splits bytes read after the queries into replies and typed keys. Pure.
TerminalReplies SplitTerminalReplies(std::string_view bytes);

}  // namespace nthroots
