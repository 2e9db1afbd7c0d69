#pragma once
// The terminal's answers to the start-up queries, as they arrive among the
// keys. A colour answer, to OSC 11 (the background) or OSC 4 (a palette
// entry), is ESC ] number ; text, ended by BEL, ST (ESC \) or a bare ESC
// (rxvt-unicode); the colour in
// it is rgb:R/G/B with 1 to 4 hex digits per channel. No key sends ESC ] 11 ;
// or ESC ] 4 ; so once those bytes are seen the rest belongs to an answer,
// however late or split it arrives, and the key decoder drops it whole. The
// keyboard protocol and device attributes replies are CSI ? ... u and
// CSI ? ... c. Pure.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/console_values.h"

namespace nthroots {

/// The answers taken: the background (OSC 11) and a palette entry (OSC 4).
inline constexpr int kOscBackground = 11;
inline constexpr int kOscPalette = 4;

/// The longest answer taken; a longer one is dropped as broken.
inline constexpr std::size_t kMaxColourReply = 64;

struct OscReply {
  enum class Match {
    kNone,      // not an answer, or a broken one
    kPartial,   // may become an answer with more bytes
    kComplete,  // an answer of `length` bytes
  };
  Match match = Match::kNone;
  /// kComplete: the answer's bytes; kNone after `started`: the bytes of the
  /// broken answer, up to the byte that broke it.
  std::size_t length = 0;
  /// ESC ] 11 ; or ESC ] 4 ; has been seen: these bytes are an answer, not keys.
  bool started = false;
  int command = -1;       // the number after ESC ]
  std::string_view text;  // kComplete: between the ';' and the terminator
};

/// How far the bytes, which start with ESC ], are an answer.
OscReply MatchOscReply(std::string_view bytes);


/// The terminal's name and version (XTVERSION, CSI > 0 q) is answered as
/// DCS > | name ST (xterm: "XTerm(379)"); ended by ST, BEL or a bare ESC.
inline constexpr std::string_view kVersionQuery = "\x1b[>0q";
inline constexpr std::string_view kVersionReplyStart = "\x1bP>|";
/// The longest version answer taken; a longer one is dropped as broken.
inline constexpr std::size_t kMaxVersionReply = 128;

struct VersionReply {
  OscReply::Match match = OscReply::Match::kNone;
  /// kComplete: the answer's bytes; kNone: the bytes of a broken answer (0
  /// when the bytes are no version answer at all).
  std::size_t length = 0;
  std::string_view name;  // kComplete: the name and version
};

/// How far the bytes, which start with ESC, are a version answer.
VersionReply MatchVersionReply(std::string_view bytes);

/// Whether a terminal's name says it is xterm or compatible with it (the
/// name holds "xterm" in any case).
bool NamesXterm(std::string_view name);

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

/// The background's palette entry as COLORFGBG gives it ("fg;bg" or
/// "fg;xpm;bg", as rxvt sets it): the last field, 0 to 255; nullopt for
/// "default" or anything else.
std::optional<int> BackgroundEntryOfColorFgBg(std::string_view value);

/// What came in while the start-up queries were out: the key bytes with the
/// terminal's replies taken out (but a colour answer cut off at the end, which
/// the key decoder drops whole), and which replies were seen.
struct TerminalReplies {
  std::string keys;
  bool protocol = false;    // a keyboard protocol reply before the attributes
  bool attributes = false;  // the device attributes reply (the last answer)
  bool cut = false;         // the bytes end inside a reply
  std::size_t cut_keys = 0; // of it, the bytes at the end of `keys`
  bool answered = false;    // a complete reply of any kind was seen
  bool xterm = false;       // the version answer names xterm
  std::optional<Rgb> background;  // the background colour answer
  bool palette256 = false;        // a 256-colour palette entry was answered
};

/// Splits bytes read after the queries into replies and typed keys. Pure.
TerminalReplies SplitTerminalReplies(std::string_view bytes);

}  // namespace nthroots
