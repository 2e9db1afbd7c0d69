// FormatFixed and FormatGeneral on arbitrary doubles and digit counts: no
// crash, no undefined behaviour, the texts' shapes, and ParseReal of the
// general text is the double nearest x's 15-digit text, checked through an
// independent path (17 correctly rounded digits from std::to_chars, rounded
// half-up to 15, read by std::from_chars).

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/scaled_decimal.h"

namespace {

using namespace nthroots;

void Check(bool ok, const char* what, double x) {
  if (!ok) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    std::fprintf(stderr, "check failed: %s (bits %llx)\n", what, static_cast<unsigned long long>(bits));
    std::abort();
  }
}

// x's 15 significant digits: its 17-digit form (ties to even on the exact
// value), rounded half-up to 15 digits; as "d.dddE±x" for from_chars.
std::string FifteenDigitText(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 16);
  std::string s(buf, r.ptr);
  const auto e_pos = s.find('e');
  std::string digits = s.substr(0, 1) + s.substr(2, e_pos - 2);  // 17 digits
  int exp = std::atoi(s.c_str() + e_pos + 1);
  const bool up = digits[15] >= '5';
  digits.resize(15);
  if (up) {
    std::size_t k = 15;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k == 0) {
      digits.insert(0, "1");
      digits.pop_back();
      ++exp;
    } else {
      ++digits[k - 1];
    }
  }
  return digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  const int d = data[8] % 21;
  const bool comma = size > 9 && (data[9] & 1) != 0;
  SetLocaleSeparators(comma ? Separators{',', '.'} : Separators{'.', ','});
  const char sep = comma ? ',' : '.';

  const std::string fixed = FormatFixed(x, d);
  const std::string general = FormatGeneral(x);
  Check(fixed.size() <= kMaxNumberText && general.size() <= kMaxNumberText, "length", x);
  // The buffer forms stay inside their room of kMaxNumberText bytes.
  constexpr char kUntouched = '#';
  char room[kMaxNumberText + 32];
  std::memset(room, kUntouched, sizeof room);
  const std::size_t fixed_length = FormatFixedTo(room, x, d);
  Check(fixed_length <= kMaxNumberText, "fixed buffer length", x);
  std::memset(room, kUntouched, fixed_length);
  FormatGeneralTo(room, x);
  for (std::size_t i = kMaxNumberText; i < sizeof room; ++i) Check(room[i] == kUntouched, "buffer room", x);
  if (!std::isfinite(x)) return 0;

  // Exactly min(d, 18) decimals, unless it is the exponent text.
  const int decimals = d > 18 ? 18 : d;
  if (fixed.find('E') == std::string::npos) {
    const auto point = fixed.find(sep);
    Check(decimals == 0 ? point == std::string::npos : fixed.size() - point - 1 == static_cast<std::size_t>(decimals),
          "decimals", x);
  }
  // No "-" before a text of nothing but zeros.
  if (fixed[0] == '-') Check(fixed.find_first_not_of(std::string("0E+") + sep + (comma ? '.' : ','), 1) != std::string::npos, "lone minus", x);
  // The shown value, where there is one, is the fixed text read back, and
  // its texts are the literal ones.
  ScaledDecimal shown;
  if (ShownFixed(x, d, shown)) {
    const double back_fixed = ParseReal(fixed).value();
    Check(ShownValue(shown) == back_fixed &&
              std::signbit(ShownValue(shown)) == std::signbit(back_fixed),
          "shown value", x);
    Check(std::string(room, FormatFixedTo(room, shown)) == fixed, "shown fixed text", x);
    Check(std::string(room, FormatGeneralTo(room, shown)) == FormatGeneral(back_fixed), "shown general text", x);
  }
  // Both texts read back.
  Check(ParseReal(fixed).ok(), "fixed reads back", x);
  const auto back = ParseReal(general);
  Check(back.ok(), "general reads back", x);

  if (x != 0) {
    const std::string want_text = FifteenDigitText(x);
    double want = 0;
    const auto r = std::from_chars(want_text.data(), want_text.data() + want_text.size(), want);
    Check(r.ec == std::errc() || r.ec == std::errc::result_out_of_range, "reference", x);
    if (r.ec == std::errc()) {
      if (std::signbit(x)) want = -want;
      Check(back.value() == want, "general round trip", x);
    }
  }
  return 0;
}
