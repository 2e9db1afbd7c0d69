// ParseInteger and ParseReal on arbitrary bytes: no crash, no undefined
// behaviour, a failure always carries its exact message, and ParseReal
// agrees with a plain reading of simple decimal texts.

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/locale_separators.h"
#include "text/number_parse.h"

namespace {

using namespace nthroots;

constexpr Separators kSeparators[] = {{'.', ','}, {',', '.'}, {',', ' '}, {'.', '\0'}, {',', ','}, {'\xA0', '.'}};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// A text of digits with at most one "." and an optional sign, short enough
// that std::from_chars reads it the same way (19 digits or fewer).
bool IsPlainDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  int digits = 0;
  int points = 0;
  for (; i < s.size(); ++i) {
    if (s[i] >= '0' && s[i] <= '9') {
      ++digits;
    } else if (s[i] == '.') {
      ++points;
    } else {
      return false;
    }
  }
  return digits > 0 && digits <= 19 && points <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  SetLocaleSeparators(kSeparators[data[0] % (sizeof kSeparators / sizeof kSeparators[0])]);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto integer = ParseInteger(text);
  if (!integer.ok()) Check(integer.message() == "\"" + std::string(text) + "\" is an invalid integer", "int message");

  const auto real = ParseReal(text);
  if (!real.ok()) {
    Check(real.message() == "\"" + std::string(text) + "\" is an invalid float", "float message");
  } else if (std::isnan(real.value())) {
    std::uint64_t bits = 0;
    const double v = real.value();
    std::memcpy(&bits, &v, sizeof bits);
    Check(bits == 0xFFF8000000000000ULL, "the NaN");
  }

  // Plain decimal texts under "." are read exactly as from_chars reads them
  // (up to 19 digits no significand rounding takes place).
  if (LocaleDecimalSeparator() == '.' && LocaleThousandsSeparator() == ',' && IsPlainDecimal(text)) {
    std::string_view body = text;
    bool neg = false;
    if (body[0] == '-' || body[0] == '+') {
      neg = body[0] == '-';
      body.remove_prefix(1);
    }
    if (body != ".") {
      double want = 0;
      const auto r = std::from_chars(body.data(), body.data() + body.size(), want);
      if (r.ec == std::errc() && r.ptr == body.data() + body.size()) {
        Check(real.ok(), "plain text converts");
        Check(real.value() == (neg ? -want : want) && std::signbit(real.value()) == neg, "plain value");
      }
    }
  }
  return 0;
}
