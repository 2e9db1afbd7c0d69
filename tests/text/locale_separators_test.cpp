#include "text/locale_separators.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "support/scoped_separators.h"

namespace nthroots {
namespace {

std::string Bytes(Separators s) { return std::string{s.decimal, s.thousands}; }

TEST(LocaleSeparators, TextsToBytes) {
  const struct {
    const char* decimal;
    const char* thousands;
    std::string want;
  } cases[] = {
      {".", ",", ".,"},
      {",", ".", ",."},
      {".", "", std::string(".\0", 2)},          // C and POSIX: no thousands separator
      {"", "", std::string(2, '\0')},
      {",", "\u202F", ",,"},                     // narrow no-break space: no byte, default kept
      {",", "\u00A0", ",\xA0"},                  // no-break space is 0xA0
      {"\u066B", "\u066C", ".,"},                // Arabic separators: no byte, defaults
      {",", "'", ",'"},
      {",", "\u2019", ",\x92"},                  // right single quotation mark is 0x92
      {nullptr, nullptr, ".,"},                  // nothing known: defaults
      {",", nullptr, ",,"},
      {"\xC3", "\xFF", ".,"},                    // malformed UTF-8: defaults
      {"\xC0\xAE", ",", ".,"},                   // overlong form of ".": not a character
      {"ab", "xyz", "ax"},                       // longer texts: the first character
      {"abcd", "wxyz", ".,"},                    // more than three characters: defaults
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bytes(SeparatorsFromLocaleTexts(c.decimal, c.thousands)), c.want)
        << (c.decimal ? c.decimal : "null") << " / " << (c.thousands ? c.thousands : "null");
  }
}

#ifndef _WIN32
// The C library's locales. (On Windows the separators come from the user's
// locale settings; the German pipe session of the Windows tests checks them.)

// Loads the separators with LC_ALL set to the named locale, and says whether
// that locale exists on this machine.
bool LoadWith(const char* name, Separators& out) {
  if (std::setlocale(LC_NUMERIC, name) == nullptr) return false;
  std::setlocale(LC_NUMERIC, "C");
  setenv("LC_ALL", name, 1);
  LoadLocaleSeparators();
  unsetenv("LC_ALL");
  out = Separators{LocaleDecimalSeparator(), LocaleThousandsSeparator()};
  return true;
}

TEST(LocaleSeparators, RealLocales) {
  const testing::ScopedSeparators restore;
  const struct {
    const char* name;
    std::string want;
  } cases[] = {
      {"C", std::string(".\0", 2)},
      {"POSIX", std::string(".\0", 2)},
      {"en_US.UTF-8", ".,"},
      {"de_DE.UTF-8", ",."},
      {"fr_FR.UTF-8", ",,"},  // its thousands separator U+202F has no byte
  };
  std::string missing;
  for (const auto& c : cases) {
    Separators got;
    if (!LoadWith(c.name, got)) {
      missing += std::string(" ") + c.name;
      continue;
    }
    EXPECT_EQ(Bytes(got), c.want) << c.name;
    // The C library's numeric locale is "C" again afterwards.
    EXPECT_STREQ(std::localeconv()->decimal_point, ".") << c.name;
  }
  if (!missing.empty()) GTEST_SKIP() << "locales not installed here (localedef -i NAME -f UTF-8):" << missing;
}

TEST(LocaleSeparators, UnknownLocaleKeepsTheDefaults) {
  SetLocaleSeparators({'x', 'y'});
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  LoadLocaleSeparators();
  unsetenv("LC_ALL");
  EXPECT_EQ(LocaleDecimalSeparator(), '.');
  EXPECT_EQ(LocaleThousandsSeparator(), ',');
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
#endif

}  // namespace
}  // namespace nthroots
