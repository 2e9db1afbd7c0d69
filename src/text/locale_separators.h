#pragma once
// The decimal and thousands separators of the user's numeric locale, read once
// at start-up and only read afterwards.

namespace nthroots {

/// Both separators as single bytes of the program's character set.
struct Separators {
  char decimal = '.';
  char thousands = ',';
};

/// Reads the user's numeric locale (LC_NUMERIC from the environment; on
/// Windows the user's locale settings through GetLocaleInfoEx), maps its
/// separators to single bytes and stores them; puts the C library's numeric
/// locale back to "C". Call once, before anything else.
void LoadLocaleSeparators();

/// The pure mapping used by LoadLocaleSeparators: locale texts (UTF-8 or
/// ASCII, as localeconv() gives them; nullptr = locale not loaded) to bytes.
Separators SeparatorsFromLocaleTexts(const char* decimal_point, const char* thousands_sep);

namespace detail {
// Set by LoadLocaleSeparators (or SetLocaleSeparators), read by the accessors
// below only; inline for the number texts' per-call reading.
extern Separators g_locale_separators;
}  // namespace detail

/// Both separators at once: what the number texts read at every call.
inline Separators LocaleSeparators() { return detail::g_locale_separators; }

inline char LocaleDecimalSeparator() { return detail::g_locale_separators.decimal; }
inline char LocaleThousandsSeparator() { return detail::g_locale_separators.thousands; }

/// For tests and tools: sets both separators directly.
void SetLocaleSeparators(Separators separators);

}  // namespace nthroots
