#pragma once
// The text the outputs send for glyphs: runs of printable ASCII found fast
// (each byte its own glyph) and the UTF-8 form of every other byte's glyph.

#include <cstdint>
#include <cstring>
#include <string>

namespace nthroots {

/// Bytes that are their own one-byte glyph and need no handling.
inline bool IsPlainAscii(unsigned char byte) { return byte >= 32 && byte < 127; }

/// The end of the run of printable ASCII that starts at p. Eight bytes at a
/// time: a word is skipped whole when none of its bytes is below 32, 127 or
/// above.
inline const char* PlainRunEnd(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t low7 = word & ~kHigh;
    const std::uint64_t is127 = (low7 + kOnes) & kHigh;
    const std::uint64_t below32 = ~(low7 + 0x60 * kOnes) & kHigh;
    if (((word & kHigh) | is127 | below32) != 0) break;
    p += 8;
  }
  while (p < end && IsPlainAscii(static_cast<unsigned char>(*p))) ++p;
  return p;
}

/// Appends the UTF-8 text of the byte's glyph (control bytes as their
/// glyphs, see text/charset.h).
void AppendGlyph(std::string& out, unsigned char byte);

/// Appends bytes as their glyphs: runs of printable ASCII as they stand.
void AppendGlyphs(std::string& out, const char* p, const char* end);

}  // namespace nthroots
