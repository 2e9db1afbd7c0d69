/*
 * Tests typed numbers character by character before they are converted, using the separator that
 * the program's own formatting writes, so input and output follow the same locale.
 */
#include "dialogue/input_checks.h"

#include "text/number_format.h"

namespace nthroots {

char DecimalSeparatorChar() {
  char buf[kMaxNumberText];
  FormatFixedTo(buf, 1.2, 1);  // "1.2" with the locale's separator
  // The digit 1 fills buf[0], so the separator stands at index 1.
  return buf[1];
}

bool IsInteger(std::string_view s) {
  bool ok = !s.empty();
  for (const char c : s) {
    if (c < '0' || c > '9') ok = false;
  }
  return ok;
}

bool IsReal(std::string_view s) {
  if (s.empty()) return false;
  const char sep = DecimalSeparatorChar();
  bool ok = true;
  int separators = 0;
  for (std::size_t p = 0; p < s.size(); ++p) {
    const char c = s[p];
    const bool sign = c == '+' || c == '-';
    if (!sign && !(c >= '0' && c <= '9') && c != sep) {
      ok = false;
    } else if (sign && p > 0) {
      ok = false;
    } else if (c == sep) {
      ++separators;
    }
  }
  return ok && separators <= 1;
}

}  // namespace nthroots
