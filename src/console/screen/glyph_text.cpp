/*
 * Turns bytes into the UTF-8 text of their glyphs. AppendGlyphs copies each run of printable ASCII
 * as it stands and hands the byte that ended the run to AppendGlyph. That one takes its text from
 * a table of all 256 bytes, built on first use.
 */
#include "console/screen/glyph_text.h"

#include <array>

#include "text/charset.h"

namespace nthroots {
namespace {

// The UTF-8 text drawn for each byte, made once.
struct GlyphText {
  char bytes[4];
  std::uint8_t length;
};

const std::array<GlyphText, 256>& GlyphTable() {
  static const std::array<GlyphText, 256> table = [] {
    std::array<GlyphText, 256> t{};
    std::string text;
    for (std::size_t b = 0; b < t.size(); ++b) {
      text.clear();
      AppendUtf8(text, GlyphOf(static_cast<std::uint8_t>(b)));
      const std::size_t length = text.size() < sizeof t[b].bytes ? text.size() : sizeof t[b].bytes;
      for (std::size_t i = 0; i < length; ++i) t[b].bytes[i] = text[i];
      t[b].length = static_cast<std::uint8_t>(length);
    }
    return t;
  }();
  return table;
}

}  // namespace

void AppendGlyph(std::string& out, unsigned char byte) {
  const GlyphText& g = GlyphTable()[byte];
  out.append(g.bytes, g.length);
}

void AppendGlyphs(std::string& out, const char* p, const char* end) {
  while (p < end) {
    const char* run_end = PlainRunEnd(p, end);
    out.append(p, static_cast<std::size_t>(run_end - p));
    p = run_end;
    // Taking the byte that stopped the run moves p on even when the run was empty, so the loop
    // ends.
    if (p < end) AppendGlyph(out, static_cast<unsigned char>(*p++));
  }
}

}  // namespace nthroots
