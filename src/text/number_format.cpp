#include "text/number_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/locale_separators.h"

namespace nthroots {
namespace {

__extension__ typedef unsigned __int128 U128;

constexpr std::uint64_t kPow10[20] = {1ULL,
                                      10ULL,
                                      100ULL,
                                      1000ULL,
                                      10000ULL,
                                      100000ULL,
                                      1000000ULL,
                                      10000000ULL,
                                      100000000ULL,
                                      1000000000ULL,
                                      10000000000ULL,
                                      100000000000ULL,
                                      1000000000000ULL,
                                      10000000000000ULL,
                                      100000000000000ULL,
                                      1000000000000000ULL,
                                      10000000000000000ULL,
                                      100000000000000000ULL,
                                      1000000000000000000ULL,
                                      10000000000000000000ULL};

// Exact powers of five up to the largest that fits 128 bits.
constexpr int kMaxPow5 = 55;
struct Pow5Table {
  U128 value[kMaxPow5 + 1];
};
constexpr Pow5Table MakePow5() {
  Pow5Table t{};
  U128 v = 1;
  for (int i = 0; i <= kMaxPow5; ++i) {
    t.value[i] = v;
    v *= 5;
  }
  return t;
}
constexpr Pow5Table kPow5 = MakePow5();

constexpr U128 Pow10Wide(int p) {
  U128 v = 1;
  for (int i = 0; i < p; ++i) v *= 10;
  return v;
}

// The working form of a finite value: the digit string D as an integer of
// exactly n digits (d1 nonzero; n = 0 is the empty string) and the decimal
// exponent E, so that |x| is about 0.d1d2...dn times ten to the E.
struct Digits {
  std::uint64_t d = 0;
  int n = 0;
  int e = 1;
};

// The first 18 significant digits of |x| (10^17 <= lead < 10^18), E, and
// whether any nonzero digit follows them in the exact expansion.
using Leading18 = detail::LeadingDigits;

int DigitCount(std::uint64_t v) {
  int n = 1;
  while (n < 20 && v >= kPow10[n]) ++n;
  return n;
}

// Exact integer path: x = m * 2^e2 scaled by 10^q into an 18- or 19-digit
// integer with 128/192-bit products. False when the value lies outside the
// range it handles (below about 1e-38 or from 2^128 up).
// The scaled integer itself: 18 or 19 digits, its decimal exponent guess
// (one low for 19 digits) and whether nonzero bits were shifted out.
[[gnu::always_inline]] inline bool ScaledInteger(std::uint64_t m, int e2, std::uint64_t& n_out, int& e_out,
                                                 bool& sticky_out) {
  const int t = 63 - std::countl_zero(m) + e2;  // floor(log2 |x|)
  // floor(t * log10(2)) for the |t| that doubles reach.
  const int e_est = ((t * 78913) >> 18) + 1;
  const int q = 18 - e_est;
  std::uint64_t n = 0;
  bool sticky = false;
  if (q >= 0 && q <= 27) {
    // 5^q < 2^63: the product m * 5^q is exact in 128 bits.
    const U128 prod = static_cast<U128>(m) * static_cast<std::uint64_t>(kPow5.value[q]);
    const int sh = e2 + q;
    if (sh >= 0) {
      n = static_cast<std::uint64_t>(prod) << sh;
    } else {
      const int s = -sh;
      if (s >= 128) return false;
      n = static_cast<std::uint64_t>(prod >> s);
      sticky = (prod & ((static_cast<U128>(1) << s) - 1)) != 0;
    }
  } else if (q >= 0) {
    if (q > kMaxPow5) return false;
    // x * 10^q = m * 5^q * 2^(e2 + q), the product exact in 192 bits.
    const U128 p5 = kPow5.value[q];
    const U128 a = static_cast<U128>(m) * static_cast<std::uint64_t>(p5);
    const U128 b = static_cast<U128>(m) * static_cast<std::uint64_t>(p5 >> 64);
    const std::uint64_t p0 = static_cast<std::uint64_t>(a);
    const U128 mid = (a >> 64) + b;  // bits 64..191 of the product
    const int sh = e2 + q;
    if (sh >= 0) {
      n = p0 << sh;  // the result has at most 19 digits, so mid is zero here
    } else {
      const int s = -sh;
      if (s < 64) {
        n = static_cast<std::uint64_t>((mid << (64 - s)) | (p0 >> s));
        sticky = (p0 & ((std::uint64_t{1} << s) - 1)) != 0;
      } else if (s < 192) {
        const int s2 = s - 64;
        n = static_cast<std::uint64_t>(mid >> s2);
        sticky = p0 != 0 || (s2 > 0 && (mid & ((static_cast<U128>(1) << s2) - 1)) != 0);
      } else {
        return false;
      }
    }
  } else {
    // At least 2^60, so an integer: m * 2^e2 divided by 10^-q.
    if (t >= 128 || -q > 38) return false;
    const U128 v = static_cast<U128>(m) << e2;
    const U128 div = Pow10Wide(-q);
    n = static_cast<std::uint64_t>(v / div);
    sticky = (v % div) != 0;
  }
  n_out = n;
  e_out = e_est;
  sticky_out = sticky;
  return true;
}

bool ScaledLeading(std::uint64_t m, int e2, Leading18& out) {
  std::uint64_t n = 0;
  int e_est = 0;
  bool sticky = false;
  if (!ScaledInteger(m, e2, n, e_est, sticky)) return false;
  // 19 digits: one more goes into the sticky bit (without a branch: which
  // case it is depends on the value alone).
  const bool long_n = n >= kPow10[18];
  const std::uint64_t tenth = n / 10;
  sticky = sticky || (long_n && n != tenth * 10);
  out = Leading18{long_n ? tenth : n, e_est + (long_n ? 1 : 0), sticky};
  return true;
}

// Exact slow path: the whole decimal expansion (a double has at most 767
// significant digits) and the first 18 digits read from it.
Leading18 LeadingDigitsSlow(double ax) {
  char buf[800];
  const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 780);
  const char* p = buf;
  const char* end = res.ptr;
  std::uint64_t lead = 0;
  int got = 0;
  bool sticky = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (got < 18) {
      lead = lead * 10 + static_cast<unsigned>(*p - '0');
      ++got;
    } else if (*p != '0') {
      sticky = true;
    }
  }
  int exp = 0;
  bool neg = false;
  if (p < end) ++p;  // 'e'
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  for (; p < end; ++p) exp = exp * 10 + (*p - '0');
  return Leading18{lead, (neg ? -exp : exp) + 1, sticky};
}

// floor(2^64 / 10^j) for j >= 1: with a fix-up step, quotients by powers
// of ten without a division instruction.
struct InversePow10Table {
  std::uint64_t value[20];
};
constexpr InversePow10Table MakeInversePow10() {
  InversePow10Table t{};
  t.value[0] = 0;
  for (int j = 1; j < 20; ++j) t.value[j] = static_cast<std::uint64_t>((static_cast<U128>(1) << 64) / kPow10[j]);
  return t;
}
constexpr InversePow10Table kInvPow10 = MakeInversePow10();

// v / 10^j and v % 10^j for 1 <= j <= 19.
inline std::uint64_t DivPow10(std::uint64_t v, int j, std::uint64_t& rem) {
  std::uint64_t q = static_cast<std::uint64_t>((static_cast<U128>(v) * kInvPow10.value[j]) >> 64);
  std::uint64_t r = v - q * kPow10[j];
  if (r >= kPow10[j]) {  // the estimate is low by at most one
    ++q;
    r -= kPow10[j];
  }
  rem = r;
  return q;
}

// Removes trailing zeros from v (nonzero), lowering n with each.
inline void TrimZeros(std::uint64_t& v, int& n) {
  std::uint64_t r = 0;
  for (int step : {8, 4, 2, 1}) {
    const std::uint64_t q = DivPow10(v, step, r);
    if (r == 0) {
      v = q;
      n -= step;
      if (step == 8) {  // at most 16 zeros can follow a nonzero digit here
        const std::uint64_t q2 = DivPow10(v, 8, r);
        if (r == 0) {
          v = q2;
          n -= 8;
        }
      }
    }
  }
}

// The digit string: the exact expansion when it has at most 17 significant
// digits, otherwise the expansion rounded to 17 digits ties-to-even; a carry
// leaves no zeros behind (D ends with the digit that took it).
inline Digits ExactDigits(double ax) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(ax);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e2 = -1074;
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    e2 = biased - 1075;
  }
  Leading18 l{};
  if (!ScaledLeading(m, e2, l)) l = LeadingDigitsSlow(ax);

  Digits out;
  out.e = l.e;
  std::uint64_t hi = l.lead / 10;
  const unsigned r = static_cast<unsigned>(l.lead - hi * 10);
  out.n = 17;
  if (r == 0 && !l.sticky) {
    // At most 17 significant digits: D is the expansion itself.
    TrimZeros(hi, out.n);
  } else {
    const bool up = r > 5 || (r == 5 && (l.sticky || (hi & 1) != 0));
    hi += up ? 1 : 0;
    if (hi == kPow10[17]) {
      hi = 1;
      out.n = 1;
      ++out.e;
    } else if (up && hi % 10 == 0) {
      TrimZeros(hi, out.n);
    }
  }
  out.d = hi;
  return out;
}

// R(k) in half-up mode on D (0 <= k < n). A dropped 4 counts as 9 when at
// least three digits follow it, all 9 up to the last-but-one, which is 8 or
// 9: D of the double nearest 1.005 is 10049999999999999, and two decimals
// must give "1.01". With p = 10^(n-k), the dropped part rounds up from p/2
// on, and with that rule from p/2 - 20 on (4 then 9...98 or 9...99).
struct ThresholdTable {
  std::uint64_t value[32];
};
constexpr ThresholdTable MakeThresholds() {
  ThresholdTable t{};
  for (int drop = 1; drop < 20; ++drop) t.value[drop] = kPow10[drop] / 2 - (drop >= 4 ? 20 : 0);
  return t;
}
constexpr ThresholdTable kThresholds = MakeThresholds();

inline std::uint64_t HalfUpThreshold(int drop) { return kThresholds.value[drop & 31]; }

inline void RoundHalfUp(Digits& v, int k) {
  const int drop = v.n - k;
  std::uint64_t rest = 0;
  const std::uint64_t kept = DivPow10(v.d, drop, rest);
  if (rest < HalfUpThreshold(drop)) {
    v.d = kept;  // zeros among the kept digits stay
    v.n = k;
    return;
  }
  if (k == 0 || kept + 1 == kPow10[k]) {
    v.d = 1;
    v.n = 1;
    ++v.e;
    return;
  }
  v.d = kept + 1;
  v.n = k;
  if (v.d % 10 == 0) TrimZeros(v.d, v.n);
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void WritePair(char* p, unsigned pair) { std::memcpy(p, kDigitPairs + 2 * pair, 2); }

// Exactly eight digits of x < 10^8.
inline void Write8(char* p, std::uint32_t x) {
  const std::uint32_t hi = x / 10000;
  const std::uint32_t lo = x % 10000;
  WritePair(p, hi / 100);
  WritePair(p + 2, hi % 100);
  WritePair(p + 4, lo / 100);
  WritePair(p + 6, lo % 100);
}

// Exactly 17 digits of v < 10^17, leading zeros included.
inline void Write17(char* p, std::uint64_t v) {
  const std::uint64_t top = v / 100000000;
  const auto low = static_cast<std::uint32_t>(v - top * 100000000);
  const auto first = static_cast<std::uint32_t>(top / 100000000);
  p[0] = static_cast<char>('0' + first);
  Write8(p + 1, static_cast<std::uint32_t>(top - std::uint64_t{first} * 100000000));
  Write8(p + 9, low);
}

// Writes exactly n digits of v (n >= 1, v < 10^n) at p.
void WriteDigits(char* p, std::uint64_t v, int n) {
  char* q = p + n;
  while (n >= 2) {
    const unsigned pair = static_cast<unsigned>(v % 100);
    v /= 100;
    q -= 2;
    WritePair(q, pair);
    n -= 2;
  }
  if (n == 1) *--q = static_cast<char>('0' + v);
}

// Unsigned decimal without leading zeros; returns the length.
std::size_t WriteUnsigned(char* p, std::uint64_t v) {
  const int n = DigitCount(v);
  WriteDigits(p, v, n);
  return static_cast<std::size_t>(n);
}

// Copies n <= 17 digits without a library call: overlapping blocks, never
// past dst + n.
inline void CopyDigits(char* dst, const char* src, std::size_t n) {
  if (n > 16) {
    std::memcpy(dst, src, 16);
    dst[16] = src[16];
  } else if (n >= 8) {
    std::memcpy(dst, src, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(dst, src, 4);
    std::memcpy(dst + n - 4, src + n - 4, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}

constexpr char kZeros[16] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};

inline void FillZeros(char* dst, std::size_t n) {
  if (n >= 16) {
    const std::size_t last = n - 16;
    for (std::size_t i = 0; i < last; i += 16) std::memcpy(dst + i, kZeros, 16);
    std::memcpy(dst + last, kZeros, 16);
  } else if (n >= 8) {
    std::memcpy(dst, kZeros, 8);
    std::memcpy(dst + n - 8, kZeros, 8);
  } else {
    for (std::size_t i = 0; i < n; ++i) dst[i] = '0';
  }
}

// Eight digits of x < 10^8 as eight characters, the first in the low byte:
// two 4-digit halves in 32-bit lanes, then 2-digit 16-bit lanes, then
// bytes; the reciprocal multiplies are exact for these ranges.
inline std::uint64_t Encode8(std::uint32_t x) {
  const std::uint64_t halves = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits | 0x3030303030303030ULL;
}

inline void Store8(char* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

// Exactly `count` digits of v (1 <= count <= 20, v < 10^count), leading
// zeros included, at p; up to 8 bytes past them may be overwritten.
inline void WriteExact(char* p, std::uint64_t v, int count) {
  if (count <= 8) {
    const std::uint64_t w = Encode8(static_cast<std::uint32_t>(v));
    Store8(p, w >> (8 * (8 - count)));
    return;
  }
  std::uint64_t hi = v / 100000000;
  const std::uint64_t low = Encode8(static_cast<std::uint32_t>(v - hi * 100000000));
  if (count <= 16) {
    const std::uint64_t w = Encode8(static_cast<std::uint32_t>(hi));
    Store8(p, w >> (8 * (16 - count)));
  } else {
    const std::uint64_t top = hi / 100000000;
    const std::uint64_t mid = Encode8(static_cast<std::uint32_t>(hi - top * 100000000));
    Store8(p, Encode8(static_cast<std::uint32_t>(top)) >> (8 * (24 - count)));
    Store8(p + count - 16, mid);
  }
  Store8(p + count - 8, low);
}

// The text of the integer v < 2^64 with its last `decimals` digits (at most
// 19) after the separator and `int_len` digits before it (enough for v, at
// least 1), "-" in front when `minus`. Writes up to 48 bytes at out (the
// buffer holds kMaxNumberText); returns the text length.
inline std::size_t WriteScaled(char* out, std::uint64_t v, int decimals, int int_len, bool minus, char sep) {
  out[0] = '-';
  std::size_t pos = minus ? 1 : 0;
  std::uint64_t frac = 0;
  const std::uint64_t whole = decimals > 0 ? DivPow10(v, decimals, frac) : v;
  WriteExact(out + pos, whole, int_len);
  pos += static_cast<std::size_t>(int_len);
  if (decimals == 0) return pos;
  out[pos] = sep;
  WriteExact(out + pos + 1, frac, decimals);
  return pos + 1 + static_cast<std::size_t>(decimals);
}

// A separator that is itself a nonzero digit (no real locale has one) makes
// the minus rule look at the characters.
inline bool OddSeparators(char sep, char thousands) {
  return (sep >= '1' && sep <= '9') || (thousands >= '1' && thousands <= '9');
}

std::size_t WriteSpecial(char* out, double x) {
  if (std::isnan(x)) {
    std::memcpy(out, "Nan", 3);
  } else {
    std::memcpy(out, std::signbit(x) ? "-Inf" : "+Inf", 4);
    return 4;
  }
  return 3;
}

// A "-" in front of nothing but zeros, separators, "E" and "+" goes.
std::size_t RemoveLoneMinus(char* out, std::size_t len, char sep) {
  if (len <= 1 || out[0] != '-') return len;
  const char thousands = LocaleThousandsSeparator();
  for (std::size_t i = 1; i < len; ++i) {
    const char c = out[i];
    if (c != '0' && c != sep && c != 'E' && c != '+' && c != thousands) return len;
  }
  std::memmove(out, out + 1, len - 1);
  return len - 1;
}

// Fixed texts of more than 19 digits (k = E + d > 19 > n: no digit of D
// is dropped), and the length limit; kept out of the common path.
[[gnu::noinline]] std::size_t FixedLong(char* out, Digits v, int d, bool neg, char sep) {

  const int int_len = (v.n == 0 || v.e <= 0) ? 1 : v.e;
  const std::size_t total = (neg ? 1u : 0u) + static_cast<std::size_t>(int_len) +
                            (d > 0 ? 1u + static_cast<std::size_t>(d) : 0u);
  std::size_t len = 0;
  if (neg) out[len++] = '-';
  if (total > kMaxNumberText) {
    // Length limit: a two-digit exponent text instead.
    if (v.n > 2) RoundHalfUp(v, 2);
    char dig[2] = {'0', '0'};
    if (v.n == 2) {
      WriteDigits(dig, v.d, 2);
    } else {
      WriteDigits(dig, v.d, 1);
    }
    out[len++] = dig[0];
    out[len++] = sep;
    out[len++] = dig[1];
    out[len++] = 'E';
    out[len++] = '+';
    len += WriteUnsigned(out + len, static_cast<std::uint64_t>(v.e - 1));
    return RemoveLoneMinus(out, len, sep);
  }

  // D's digits, left-aligned in 17 places.
  char dig[32];  // room for the block copies
  if (v.n > 0) Write17(dig, v.d * kPow10[17 - v.n]);
  int used = 0;  // digits of D taken by the integer part
  if (v.n == 0 || v.e <= 0) {
    out[len++] = '0';
  } else if (v.e >= v.n) {
    CopyDigits(out + len, dig, static_cast<std::size_t>(v.n));
    len += static_cast<std::size_t>(v.n);
    FillZeros(out + len, static_cast<std::size_t>(v.e - v.n));
    len += static_cast<std::size_t>(v.e - v.n);
    used = v.n;
  } else {
    CopyDigits(out + len, dig, static_cast<std::size_t>(v.e));
    len += static_cast<std::size_t>(v.e);
    used = v.e;
  }
  if (d > 0) {
    out[len++] = sep;
    int written = 0;
    if (v.e < 0) {
      const int z = -v.e < d ? -v.e : d;
      FillZeros(out + len, static_cast<std::size_t>(z));
      len += static_cast<std::size_t>(z);
      written = z;
    }
    const int rest = v.n - used;
    if (rest > 0) {
      CopyDigits(out + len, dig + used, static_cast<std::size_t>(rest));
      len += static_cast<std::size_t>(rest);
      written += rest;
    }
    if (written < d) {
      FillZeros(out + len, static_cast<std::size_t>(d - written));
      len += static_cast<std::size_t>(d - written);
    }
  }
  // Only a text without a nonzero digit can lose its minus (unless a
  // separator is itself a digit).
  if (neg && (v.n == 0 || (sep >= '1' && sep <= '9') ||
              (LocaleThousandsSeparator() >= '1' && LocaleThousandsSeparator() <= '9'))) {
    return RemoveLoneMinus(out, len, sep);
  }
  return len;
}

}  // namespace

namespace detail {

bool LeadingDigitsFast(double x, LeadingDigits& out) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return ScaledLeading(m, -1074, out);
  return ScaledLeading(m | (std::uint64_t{1} << 52), biased - 1075, out);
}

LeadingDigits LeadingDigitsExact(double x) { return LeadingDigitsSlow(std::fabs(x)); }

}  // namespace detail

std::size_t FormatFixedTo(char* out, double x, int d) {
  if (!std::isfinite(x)) return WriteSpecial(out, x);
  if (d < 0) d = 0;
  if (d > 18) d = 18;
  const char sep = LocaleDecimalSeparator();
  const bool neg = std::signbit(x);
  Digits v;
  if (x != 0) v = ExactDigits(std::fabs(x));
  const int k = v.e + d;
  if (k <= 19) {
    // The text is the integer V (|x| rounded to d decimals, times 10^d) with
    // the separator before its last d digits.
    std::uint64_t value = 0;
    if (k >= 0 && v.n > 0) {
      if (k < v.n) {
        const int drop = v.n - k;
        std::uint64_t rest = 0;
        const std::uint64_t kept = DivPow10(v.d, drop, rest);
        value = kept + (rest >= HalfUpThreshold(drop) ? 1 : 0);
      } else {
        value = v.d * kPow10[k - v.n];
      }
    }
    // V has k digits, or k + 1 when rounding carried out of the first one.
    const int digits = value == 0 ? 0 : k + (value >= kPow10[k] ? 1 : 0);
    const int int_len = digits > d ? digits - d : 1;
    const char thousands = LocaleThousandsSeparator();
    const std::size_t len = WriteScaled(out, value, d, int_len, neg && value != 0, sep);
    if (neg && value == 0 && OddSeparators(sep, thousands)) {
      out[len] = '\0';
      std::memmove(out + 1, out, len);
      out[0] = '-';
      return RemoveLoneMinus(out, len + 1, sep);
    }
    return len;
  }
  return FixedLong(out, v, d, neg, sep);
}

std::size_t FormatGeneralTo(char* out, double x) {
  if (!std::isfinite(x)) return WriteSpecial(out, x);
  if (x == 0) {
    out[0] = '0';
    return 1;
  }
  const char sep = LocaleDecimalSeparator();
  const bool neg = std::signbit(x);
  // D rounded half-up to 15 digits straight from the first 18 digits: with
  // t their last three, D's 16th and 17th digits reach 50 (ties in the 17th
  // go to even, and 49 is odd) exactly when t >= 495, whatever follows.
  // A carry out of the first digit leaves 10^15: that is 10^14, one place up.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(std::fabs(x));
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  // From a 19-digit integer the same step reads its last four digits
  // against 4950.
  std::uint64_t n = 0;
  int e = 0;
  bool sticky = false;
  const bool fast = biased == 0 ? ScaledInteger(m, -1074, n, e, sticky)
                                : ScaledInteger(m | (std::uint64_t{1} << 52), biased - 1075, n, e, sticky);
  std::uint64_t d15 = 0;
  if (fast) {
    const bool long_n = n >= kPow10[18];
    const std::uint64_t q3 = n / 1000;
    const std::uint64_t q4 = n / 10000;
    d15 = long_n ? q4 + (n - q4 * 10000 >= 4950 ? 1 : 0) : q3 + (n - q3 * 1000 >= 495 ? 1 : 0);
    e += long_n ? 1 : 0;
  } else {
    const Leading18 l = LeadingDigitsSlow(std::fabs(x));
    const std::uint64_t q15 = l.lead / 1000;
    d15 = q15 + (l.lead - q15 * 1000 >= 495 ? 1 : 0);
    e = l.e;
  }
  if (d15 == kPow10[15]) {
    d15 = kPow10[14];
    ++e;
  }
  out[0] = '-';
  const std::size_t pos = neg ? 1 : 0;
  char* const o = out + pos;
  // The digit characters c0..c14 and a '0', c0 in the low byte of w0; the
  // shown digits end with the last nonzero one.
  const std::uint64_t d16 = d15 * 10;
  const std::uint64_t top = d16 / 100000000;
  const std::uint64_t w0 = Encode8(static_cast<std::uint32_t>(top));
  const std::uint64_t w1 = Encode8(static_cast<std::uint32_t>(d16 - top * 100000000));
  const std::uint64_t z0 = w0 ^ 0x3030303030303030ULL;
  const std::uint64_t z1 = w1 ^ 0x3030303030303030ULL;
  const int sd = z1 != 0 ? 16 - std::countl_zero(z1) / 8 : 8 - std::countl_zero(z0) / 8;
  const int xp = e - 1;  // power of ten of the first digit
  if (xp >= -5 && xp < 0) {
    // "0", the separator, 1 - e zeros before c0 (e is -4..0).
    Store8(o, 0x3030303030303030ULL ^ (static_cast<std::uint64_t>(static_cast<unsigned char>(sep) ^ 0x30) << 8));
    Store8(o + 2 - e, w0);
    Store8(o + 10 - e, w1);
    return pos + static_cast<std::size_t>(2 - e + sd);
  }
  // int_len digits, then (when more are significant) the separator and the
  // rest: the characters from int_len on move up one place, without a branch.
  const bool plain = xp >= 0 && xp <= 14;
  const int int_len = plain ? e : 1;
  const U128 chars = static_cast<U128>(w0) | (static_cast<U128>(w1) << 64);
  const U128 head = ~static_cast<U128>(0) >> (128 - 8 * int_len);      // int_len <= 15
  const U128 keep = ~static_cast<U128>(0) >> (128 - 8 * (int_len + 1));  // int_len + 1 <= 16
  const U128 split = (chars & head) | (static_cast<U128>(static_cast<unsigned char>(sep)) << (8 * int_len)) |
                     ((chars << 8) & ~keep);
  const bool fraction = sd > int_len;
  const U128 text = fraction ? split : chars;
  Store8(o, static_cast<std::uint64_t>(text));
  Store8(o + 8, static_cast<std::uint64_t>(text >> 64));
  std::size_t len = pos + static_cast<std::size_t>(fraction ? sd + 1 : int_len);
  if (plain) return len;
  // Exponent notation: "E", "-" when negative, |X|.
  out[len++] = 'E';
  if (xp < 0) out[len++] = '-';
  const unsigned ax = static_cast<unsigned>(xp < 0 ? -xp : xp);
  if (ax >= 100) {
    out[len++] = static_cast<char>('0' + ax / 100);
    WritePair(out + len, ax % 100);
    len += 2;
  } else if (ax >= 10) {
    WritePair(out + len, ax);
    len += 2;
  } else {
    out[len++] = static_cast<char>('0' + ax);
  }
  return len;
}

std::string FormatFixed(double x, int d) {
  char buf[kMaxNumberText];
  return std::string(buf, FormatFixedTo(buf, x, d));
}

std::string FormatGeneral(double x) {
  char buf[kMaxNumberText];
  return std::string(buf, FormatGeneralTo(buf, x));
}

std::string FormatInteger(std::int64_t i) {
  char buf[24];
  std::size_t len = 0;
  std::uint64_t mag = static_cast<std::uint64_t>(i);
  if (i < 0) {
    buf[len++] = '-';
    mag = 0 - mag;
  }
  len += WriteUnsigned(buf + len, mag);
  return std::string(buf, len);
}

}  // namespace nthroots
