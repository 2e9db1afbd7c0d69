#pragma once
// The frame of a terminal's colour answer, as it arrives among the keys:
// ESC ] number ; text, ended by BEL or ST (ESC \). No key sends ESC ] 11 ;
// or ESC ] 4 ; so once those bytes are seen the rest belongs to an answer,
// however late or split it arrives, and the key decoder drops it whole.
// Pure.

#include <cstddef>
#include <string_view>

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

}  // namespace nthroots
