#pragma once
// Exact decimal values for number-text tests: the whole decimal expansion of
// m * 2^e written out with plain long arithmetic, independent of the code
// under test. Also how many runs a random test makes in this build.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace nthroots::testing {

// value = 0.digits * 10^exp10; digits has no leading or trailing zeros.
struct ExactDecimal {
  std::string digits;
  int exp10 = 0;
};

namespace exact_detail {

constexpr std::uint64_t kBase = 1000000000;  // limbs in base 10^9, least first

inline void MulSmall(std::vector<std::uint64_t>& n, std::uint64_t f) {
  std::uint64_t carry = 0;
  for (auto& limb : n) {
    const std::uint64_t t = limb * f + carry;
    limb = t % kBase;
    carry = t / kBase;
  }
  while (carry != 0) {
    n.push_back(carry % kBase);
    carry /= kBase;
  }
}

inline std::string ToDigits(const std::vector<std::uint64_t>& n) {
  std::string s;
  for (std::size_t i = n.size(); i-- > 0;) {
    std::string chunk(9, '0');
    std::uint64_t v = n[i];
    for (int j = 8; j >= 0; --j) {
      chunk[static_cast<std::size_t>(j)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    s += chunk;
  }
  const auto first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string() : s.substr(first);
}

}  // namespace exact_detail

/// The exact decimal value of m * 2^e (m > 0).
inline ExactDecimal ExpandBinary(std::uint64_t m, int e) {
  using namespace exact_detail;
  std::vector<std::uint64_t> n;
  for (std::uint64_t v = m; v != 0; v /= kBase) n.push_back(v % kBase);
  int frac = 0;
  if (e >= 0) {
    for (int left = e; left > 0; left -= 29) MulSmall(n, std::uint64_t{1} << (left < 29 ? left : 29));
  } else {
    // m / 2^k = m * 5^k / 10^k
    frac = -e;
    for (int left = -e; left > 0; left -= 13) {
      std::uint64_t f = 1;
      for (int i = 0; i < (left < 13 ? left : 13); ++i) f *= 5;
      MulSmall(n, f);
    }
  }
  ExactDecimal out;
  out.digits = ToDigits(n);
  out.exp10 = static_cast<int>(out.digits.size()) - frac;
  while (!out.digits.empty() && out.digits.back() == '0') out.digits.pop_back();
  return out;
}

/// Mantissa and power of two of a finite nonzero |x|.
inline void Decompose(double x, std::uint64_t& m, int& e) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  const int biased = static_cast<int>(bits >> 52);
  m = bits & ((std::uint64_t{1} << 52) - 1);
  e = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e = biased - 1075;
  }
}

/// The exact decimal value of a finite nonzero |x|.
inline ExactDecimal ExpandDouble(double x) {
  std::uint64_t m = 0;
  int e = 0;
  Decompose(x, m, e);
  return ExpandBinary(m, e);
}

/// Compares two positive exact values.
inline int CompareDecimal(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.exp10 != b.exp10) return a.exp10 < b.exp10 ? -1 : 1;
  const std::size_t n = a.digits.size() > b.digits.size() ? a.digits.size() : b.digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = i < a.digits.size() ? a.digits[i] : '0';
    const char cb = i < b.digits.size() ? b.digits[i] : '0';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

/// How many runs a random test makes: its default in an optimised build, a
/// tenth of that under the sanitizers, the long count on request.
inline long RandomRuns(long normal, long long_run) {
#if defined(NTHROOTS_LONG_TESTS)
  (void)normal;
  return long_run;
#else
  (void)long_run;
#if defined(__SANITIZE_ADDRESS__)
  return normal / 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return normal / 10;
#endif
#endif
#if !defined(__OPTIMIZE__)
  return normal / 10;
#endif
  return normal;
#endif
}

}  // namespace nthroots::testing
