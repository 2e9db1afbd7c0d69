#include "text/locale_charset.h"

#include <clocale>
#include <cstring>

#if !defined(_WIN32)
#include <langinfo.h>
#endif

namespace nthroots {
namespace {

bool g_utf8 = false;

#if !defined(_WIN32)
bool NamesUtf8(const char* codeset) {
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}
#endif

}  // namespace

void LoadLocaleCharset() {
#if defined(_WIN32)
  g_utf8 = false;  // the console delivers characters, not bytes
#else
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    g_utf8 = false;
    return;
  }
  g_utf8 = NamesUtf8(nl_langinfo(CODESET));
  // Nothing else in the process may depend on the user's character set.
  std::setlocale(LC_CTYPE, "C");
#endif
}

bool LocaleCharsetIsUtf8() { return g_utf8; }

void SetLocaleCharsetIsUtf8(bool utf8) { g_utf8 = utf8; }

}  // namespace nthroots
