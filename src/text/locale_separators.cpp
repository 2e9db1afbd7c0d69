#include "text/locale_separators.h"

#include <clocale>
#include <cstdint>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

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

#ifdef _WIN32

namespace {

// One item of the user's locale as UTF-8; false when the locale does not give
// it. The user's own changes to the settings count.
bool UserLocaleText(LCTYPE item, std::string& text) {
  wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, buffer, LOCALE_NAME_MAX_LENGTH);
  if (n <= 0) return false;
  text.clear();
  for (int i = 0; i < n && buffer[i] != 0; ++i) {
    char32_t cp = static_cast<char16_t>(buffer[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && buffer[i + 1] >= 0xDC00 && buffer[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(buffer[++i]) - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      return false;  // a lone surrogate is no character
    }
    AppendUtf8(text, cp);
  }
  return true;
}

}  // namespace

void LoadLocaleSeparators() {
  std::string decimal;
  std::string thousands;
  const bool have_decimal = UserLocaleText(LOCALE_SDECIMAL, decimal);
  const bool have_thousands = UserLocaleText(LOCALE_STHOUSAND, thousands);
  g_locale_separators = SeparatorsFromLocaleTexts(have_decimal ? decimal.c_str() : nullptr,
                                                  have_thousands ? thousands.c_str() : nullptr);
}

#else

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

#endif

void SetLocaleSeparators(Separators separators) { g_locale_separators = separators; }

}  // namespace nthroots
