#include "text/locale_separators.h"

#include <clocale>
#include <cstdint>

#include "text/charset.h"

namespace nthroots {

namespace detail {
Separators g_locale_separators;
}  // namespace detail

namespace {

using detail::g_locale_separators;

// Decodes one UTF-8 character at p; false for a malformed sequence.
bool DecodeUtf8(const unsigned char*& p, char32_t& cp) {
  const unsigned char lead = *p;
  int extra = 0;
  if (lead < 0x80) {
    cp = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    cp = lead & 0x1F;
    extra = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    cp = lead & 0x0F;
    extra = 2;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    cp = lead & 0x07;
    extra = 3;
  } else {
    return false;
  }
  ++p;
  for (int i = 0; i < extra; ++i, ++p) {
    if ((*p & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (*p & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  return cp >= kMin[extra] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// One separator: its first character as a byte of the program's character
// set. Empty gives the zero byte; no text, a malformed text, more characters
// than the three a separator may have, or a character without a byte of its
// own keep the default.
char SeparatorByte(const char* text, char fallback) {
  if (text == nullptr) return fallback;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (*p == 0) return '\0';
  char32_t first = 0;
  int count = 0;
  while (*p != 0) {
    char32_t cp = 0;
    if (!DecodeUtf8(p, cp)) return fallback;
    if (count == 0) first = cp;
    if (++count > 3) return fallback;
  }
  const std::uint8_t byte = ByteOfCodePoint(first);
  if (byte == '?' && first != U'?') return fallback;
  return static_cast<char>(byte);
}

}  // namespace

Separators SeparatorsFromLocaleTexts(const char* decimal_point, const char* thousands_sep) {
  const Separators defaults;
  return Separators{SeparatorByte(decimal_point, defaults.decimal),
                    SeparatorByte(thousands_sep, defaults.thousands)};
}

void LoadLocaleSeparators() {
  if (std::setlocale(LC_NUMERIC, "") == nullptr) {
    g_locale_separators = Separators{};
    return;
  }
  const std::lconv* conv = std::localeconv();
  g_locale_separators = conv == nullptr ? Separators{}
                                 : SeparatorsFromLocaleTexts(conv->decimal_point, conv->thousands_sep);
  // Nothing else in the process may depend on the user's numeric locale.
  std::setlocale(LC_NUMERIC, "C");
}


void SetLocaleSeparators(Separators separators) { g_locale_separators = separators; }

}  // namespace nthroots
