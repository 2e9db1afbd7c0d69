// Quoting the user's text in a message: control characters and broken bytes
// are escaped, readable text stays as it is, and the result is safe to quote
// again.

#include "text/escaped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace nthroots {
namespace {

struct EscapeCase {
  std::string text;
  bool utf8;
  std::string shown;
};

TEST(EscapeControls, EscapesControlsAndBrokenBytesAndKeepsReadableText) {
  const EscapeCase cases[] = {
      {"", true, ""},
      {"1,5e3 roots.svg", true, "1,5e3 roots.svg"},
      // An OSC title sequence, CSI, a bare ESC, BEL, NUL, DEL, tab, line ends.
      {"\x1b]0;X\x07", true, "\\x1B]0;X\\x07"},
      {"\x1b[2J", true, "\\x1B[2J"},
      {std::string("a\0b", 3), true, "a\\x00b"},
      {"\x7f\t\r\n", true, "\\x7F\\x09\\x0D\\x0A"},
      // UTF-8: letters and symbols stay; C1 controls (U+009B is CSI) do not.
      {"Größe π € 😀", true, "Größe π € 😀"},
      {"\xc2\x9b" "31m", true, "\\xC2\\x9B31m"},
      {"\xc2\xa0", true, "\xc2\xa0"},  // no-break space: printable
      // Not UTF-8: a lone 8-bit CSI, a lone lead byte, overlong ESC, a
      // surrogate, beyond U+10FFFF, a cut-off character at the end.
      {"\x9b" "2J", true, "\\x9B2J"},
      {"\xc3(", true, "\\xC3("},
      {"\xc0\x9b", true, "\\xC0\\x9B"},
      {"\xed\xa0\x80", true, "\\xED\\xA0\\x80"},
      {"\xf4\x90\x80\x80", true, "\\xF4\\x90\\x80\\x80"},
      {"ok\xe2\x82", true, "ok\\xE2\\x82"},
      // A single-byte locale: 0x80 to 0x9F are its C1 controls; the rest of
      // the upper half are its letters.
      {"\x9b" "2J caf\xe9", false, "\\x9B2J caf\xe9"},
      {"\x1b\x85\xa0", false, "\\x1B\\x85\xa0"},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text) + (c.utf8 ? " utf8" : " single-byte"));
    const std::string shown = EscapeControls(c.text, c.utf8);
    EXPECT_EQ(shown, c.shown);
    // Escaped once is escaped for good: quoting a message again changes nothing.
    EXPECT_EQ(EscapeControls(shown, c.utf8), shown);
  }
}

TEST(EscapeControls, NoByteValueComesOutAsAControl) {
  // Every byte alone and after every lead byte: the output holds no C0
  // control, no DEL and no C1 control in either encoding.
  for (const bool utf8 : {true, false}) {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        const std::string text{static_cast<char>(first), static_cast<char>(second)};
        const std::string shown = EscapeControls(text, utf8);
        for (std::size_t i = 0; i < shown.size(); ++i) {
          const auto byte = static_cast<unsigned char>(shown[i]);
          ASSERT_TRUE(byte >= 0x20 && byte != 0x7f) << first << " " << second;
          if (!utf8) {
            ASSERT_FALSE(byte >= 0x80 && byte <= 0x9f) << first << " " << second;
          }
          if (utf8 && byte == 0xc2 && i + 1 < shown.size()) {
            const auto next = static_cast<unsigned char>(shown[i + 1]);
            ASSERT_FALSE(next >= 0x80 && next <= 0x9f) << first << " " << second;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace nthroots
