#include "text/number_format.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "text/digit_words.h"
#include "text/double_parts.h"
#include "text/locale_separators.h"
#include "text/powers_of_ten.h"
#include "text/scaled_decimal.h"

namespace nthroots {
namespace {

using namespace detail;

// Exact powers of five up to the largest that fits 128 bits.
constexpr int kMaxPow5 = 55;
constexpr int kMaxPow5Below63Bits = 27;  // 5^27 < 2^63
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

// 10^p for p <= 38 in 128 bits.
constexpr U128 Pow10Wide(int p) {
  return p <= kMaxPow10 ? U128{kPow10[p]} : static_cast<U128>(kPow10[kMaxPow10]) * kPow10[p - kMaxPow10];
}

// floor(t * log10(2)) as (t * kLog10Of2) >> kLog10Of2Shift, exact for every
// power of two a double reaches.
constexpr int kLog10Of2 = 78913;  // log10(2) * 2^18, rounded down
constexpr int kLog10Of2Shift = 18;

// Digit counts of the working forms.
constexpr int kLeadDigits = 18;     // digits read from the exact expansion
constexpr int kStepADigits = 17;    // D: the exact expansion rounded to 17
constexpr int kGeneralDigits = 15;  // the general text's significant digits

// The working form of a finite value: the digit string D as an integer of
// exactly n digits (d1 nonzero; n = 0 is the empty string) and the decimal
// exponent E, so that |x| is about 0.d1d2...dn times ten to the E.
struct Digits {
  std::uint64_t d = 0;
  int n = 0;
  int e = 1;
};

using detail::LeadingDigits;

// |x| times 10^q, truncated to an integer, with q chosen so that it has 18
// or 19 digits.
struct ScaledInteger {
  std::uint64_t n;
  int e;        // |x| is about 0.n times ten to the e when n has 18 digits; one low for 19
  bool sticky;  // nonzero bits were cut off
};

// The three ways to the scaled integer, all exact. First: 5^q below 2^63,
// so m * 5^q is exact in 128 bits.
[[gnu::always_inline]] inline bool ScaleUpNarrow(std::uint64_t m, int e2, int q, ScaledInteger& out) {
  const U128 prod = static_cast<U128>(m) * static_cast<std::uint64_t>(kPow5.value[q]);
  const int sh = e2 + q;
  if (sh >= 0) {
    out.n = static_cast<std::uint64_t>(prod) << sh;
    out.sticky = false;
    return true;
  }
  const int s = -sh;
  if (s >= 128) return false;
  out.n = static_cast<std::uint64_t>(prod >> s);
  out.sticky = (prod & ((static_cast<U128>(1) << s) - 1)) != 0;
  return true;
}

// 5^q of up to 128 bits: m * 5^q * 2^(e2 + q), the product exact in 192 bits.
[[gnu::always_inline]] inline bool ScaleUpWide(std::uint64_t m, int e2, int q, ScaledInteger& out) {
  const U128 p5 = kPow5.value[q];
  const U128 a = static_cast<U128>(m) * static_cast<std::uint64_t>(p5);
  const U128 b = static_cast<U128>(m) * static_cast<std::uint64_t>(p5 >> 64);
  const std::uint64_t p0 = static_cast<std::uint64_t>(a);
  const U128 mid = (a >> 64) + b;  // bits 64..191 of the product
  const int sh = e2 + q;
  out.sticky = false;
  if (sh >= 0) {
    out.n = p0 << sh;  // the result has at most 19 digits, so mid is zero here
    return true;
  }
  const int s = -sh;
  if (s < 64) {
    out.n = static_cast<std::uint64_t>((mid << (64 - s)) | (p0 >> s));
    out.sticky = (p0 & ((std::uint64_t{1} << s) - 1)) != 0;
    return true;
  }
  if (s >= 192) return false;
  const int s2 = s - 64;
  out.n = static_cast<std::uint64_t>(mid >> s2);
  out.sticky = p0 != 0 || (s2 > 0 && (mid & ((static_cast<U128>(1) << s2) - 1)) != 0);
  return true;
}

// q < 0: |x| is at least 2^60, so an integer, divided by 10^-q.
[[gnu::always_inline]] inline bool ScaleDown(std::uint64_t m, int e2, int t, int q, ScaledInteger& out) {
  if (t >= 128 || -q > 2 * kMaxPow10) return false;
  const U128 v = static_cast<U128>(m) << e2;
  const U128 div = Pow10Wide(-q);
  out.n = static_cast<std::uint64_t>(v / div);
  out.sticky = (v % div) != 0;
  return true;
}

// False when the value lies outside the range the three cover (below about
// 1e-38, or from 2^128 up).
[[gnu::always_inline]] inline bool Scale(DoubleParts x, ScaledInteger& out) {
  const int t = 63 - std::countl_zero(x.significand) + x.exponent;  // floor(log2 |x|)
  const int e_est = ((t * kLog10Of2) >> kLog10Of2Shift) + 1;
  const int q = kLeadDigits - e_est;
  out.e = e_est;
  if (q >= 0 && q <= kMaxPow5Below63Bits) return ScaleUpNarrow(x.significand, x.exponent, q, out);
  if (q >= 0) return q <= kMaxPow5 && ScaleUpWide(x.significand, x.exponent, q, out);
  return ScaleDown(x.significand, x.exponent, t, q, out);
}

// The scaled integer cut to exactly 18 digits: a 19th goes into the sticky
// bit (without a branch: which case it is depends on the value alone).
bool ScaledLeading(DoubleParts x, LeadingDigits& out) {
  ScaledInteger s{};
  if (!Scale(x, s)) return false;
  const bool long_n = s.n >= kPow10[kLeadDigits];
  const std::uint64_t tenth = s.n / 10;
  out = LeadingDigits{long_n ? tenth : s.n, s.e + (long_n ? 1 : 0), s.sticky || (long_n && s.n != tenth * 10)};
  return true;
}

// Exact slow path: the whole decimal expansion (a double has at most 767
// significant digits) and the first 18 digits read from it.
LeadingDigits LeadingDigitsSlow(double ax) {
  constexpr int kAllDigits = 780;
  char buf[800];
  const auto res = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, kAllDigits);
  const char* p = buf;
  const char* end = res.ptr;
  std::uint64_t lead = 0;
  int got = 0;
  bool sticky = false;
  for (; p < end && *p != 'e'; ++p) {
    if (*p < '0' || *p > '9') continue;
    if (got < kLeadDigits) {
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
  return LeadingDigits{lead, (neg ? -exp : exp) + 1, sticky};
}

LeadingDigits Leading(double ax) {
  LeadingDigits l{};
  if (!ScaledLeading(TakeApart(ax), l)) l = LeadingDigitsSlow(ax);
  return l;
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
  const LeadingDigits l = Leading(ax);
  Digits out;
  out.e = l.e;
  std::uint64_t hi = l.lead / 10;
  const unsigned r = static_cast<unsigned>(l.lead - hi * 10);
  out.n = kStepADigits;
  if (r == 0 && !l.sticky) {
    // At most 17 significant digits: D is the expansion itself.
    TrimZeros(hi, out.n);
  } else {
    const bool up = r > 5 || (r == 5 && (l.sticky || (hi & 1) != 0));
    hi += up ? 1 : 0;
    if (hi == kPow10[kStepADigits]) {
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
constexpr int kFourThenNinesMinDrop = 4;
constexpr std::uint64_t kFourThenNinesReach = 20;
struct ThresholdTable {
  std::uint64_t value[32];
};
constexpr ThresholdTable MakeThresholds() {
  ThresholdTable t{};
  for (int drop = 1; drop <= kMaxPow10; ++drop) {
    t.value[drop] = kPow10[drop] / 2 - (drop >= kFourThenNinesMinDrop ? kFourThenNinesReach : 0);
  }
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

inline void FillZeros(char* dst, std::size_t n) { std::memset(dst, '0', n); }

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

inline bool IsNonzeroDigit(char c) { return c >= '1' && c <= '9'; }

// A separator that is itself a nonzero digit (no real locale has one) makes
// the minus rule look at the characters.
inline bool OddSeparators(Separators s) { return IsNonzeroDigit(s.decimal) || IsNonzeroDigit(s.thousands); }

std::size_t WriteSpecial(char* out, double x) {
  if (std::isnan(x)) {
    std::memcpy(out, "Nan", 3);
    return 3;
  }
  std::memcpy(out, std::signbit(x) ? "-Inf" : "+Inf", 4);
  return 4;
}

// A "-" in front of nothing but zeros, separators, "E" and "+" goes.
std::size_t RemoveLoneMinus(char* out, std::size_t len, Separators s) {
  if (len <= 1 || out[0] != '-') return len;
  for (std::size_t i = 1; i < len; ++i) {
    const char c = out[i];
    if (c != '0' && c != s.decimal && c != 'E' && c != '+' && c != s.thousands) return len;
  }
  std::memmove(out, out + 1, len - 1);
  return len - 1;
}

// The length limit's text: D rounded to two digits, "d1<sep>d2E+" and E - 1.
std::size_t WriteLimitText(char* out, Digits v, bool neg, Separators s) {
  std::size_t len = 0;
  if (neg) out[len++] = '-';
  if (v.n > 2) RoundHalfUp(v, 2);
  char dig[2] = {'0', '0'};
  WriteDigits(dig, v.d, v.n == 2 ? 2 : 1);
  out[len++] = dig[0];
  out[len++] = s.decimal;
  out[len++] = dig[1];
  out[len++] = 'E';
  out[len++] = '+';
  len += WriteUnsigned(out + len, static_cast<std::uint64_t>(v.e - 1));
  return RemoveLoneMinus(out, len, s);
}

// Fixed texts of more than 19 digits (k = E + d > 19 > n: no digit of D
// is dropped), and the length limit; kept out of the common path.
[[gnu::noinline]] std::size_t FixedLong(char* out, const Digits& v, int d, bool neg, Separators s) {
  const bool no_integer_digits = v.n == 0 || v.e <= 0;
  const int int_len = no_integer_digits ? 1 : v.e;
  const std::size_t total = (neg ? 1u : 0u) + static_cast<std::size_t>(int_len) +
                            (d > 0 ? 1u + static_cast<std::size_t>(d) : 0u);
  if (total > kMaxNumberText) return WriteLimitText(out, v, neg, s);

  // The digits of D, then zeros: before the separator up to E places, after
  // it up to d; fraction zeros first when E < 0.
  char dig[kStepADigits];
  if (v.n > 0) WriteDigits(dig, v.d, v.n);
  std::size_t len = 0;
  if (neg) out[len++] = '-';
  int used = 0;  // digits of D taken by the integer part
  if (no_integer_digits) {
    out[len++] = '0';
  } else {
    used = v.e < v.n ? v.e : v.n;
    std::memcpy(out + len, dig, static_cast<std::size_t>(used));
    FillZeros(out + len + used, static_cast<std::size_t>(v.e - used));
    len += static_cast<std::size_t>(v.e);
  }
  if (d > 0) {
    out[len++] = s.decimal;
    const int lead_zeros = v.e >= 0 ? 0 : (-v.e < d ? -v.e : d);
    const int rest = v.n - used;
    FillZeros(out + len, static_cast<std::size_t>(lead_zeros));
    std::memcpy(out + len + lead_zeros, dig + used, static_cast<std::size_t>(rest));
    const int written = lead_zeros + rest;
    if (written < d) FillZeros(out + len + written, static_cast<std::size_t>(d - written));
    len += static_cast<std::size_t>(written > d ? written : d);
  }
  // Only a text without a nonzero digit can lose its minus (unless a
  // separator is itself a digit).
  if (neg && (v.n == 0 || OddSeparators(s))) return RemoveLoneMinus(out, len, s);
  return len;
}

// V = |x| rounded to d decimals (R(k) on D, k = E + d <= 19), times 10^d.
inline std::uint64_t ScaledFixed(const Digits& v, int k) {
  if (k < 0 || v.n == 0) return 0;
  if (k >= v.n) return v.d * kPow10[k - v.n];
  const int drop = v.n - k;
  std::uint64_t rest = 0;
  const std::uint64_t kept = DivPow10(v.d, drop, rest);
  return kept + (rest >= HalfUpThreshold(drop) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The shown value as one integer, straight from the double.

// Through D, as FormatFixed goes; false when V would have more than 19 digits.
inline bool ExactScaled(double ax, int d, std::uint64_t& v) {
  Digits digits;
  if (ax != 0) digits = ExactDigits(ax);
  const int k = digits.e + d;
  if (k > kMaxPow10) return false;
  v = ScaledFixed(digits, k);
  return true;
}

// The shown value must keep its digits through the general text and through
// a division by 10^d rounded once: at most 15 digits.
constexpr std::uint64_t kShownLimit = kPow10[kGeneralDigits];

// ---------------------------------------------------------------------------
// The general text.

// D rounded half-up to 15 digits (10^14 <= digits < 10^15) and its E.
struct Significant15 {
  std::uint64_t digits;
  int e;
};

// Straight from the leading digits: with t the three digits after the
// fifteenth, D's 16th and 17th digits reach 50 (ties in the 17th go to
// even, and 49 is odd) exactly when t >= 495, whatever follows; from a
// 19-digit scaled integer the same step reads four digits against 4950.
constexpr std::uint64_t kGeneralUpFrom3 = 495;
constexpr std::uint64_t kGeneralUpFrom4 = 4950;

inline Significant15 GeneralDigits(double ax) {
  ScaledInteger s{};
  Significant15 g{};
  if (Scale(TakeApart(ax), s)) {
    const bool long_n = s.n >= kPow10[kLeadDigits];
    const std::uint64_t q3 = s.n / 1000;
    const std::uint64_t q4 = s.n / 10000;
    g.digits = long_n ? q4 + (s.n - q4 * 10000 >= kGeneralUpFrom4 ? 1 : 0)
                      : q3 + (s.n - q3 * 1000 >= kGeneralUpFrom3 ? 1 : 0);
    g.e = s.e + (long_n ? 1 : 0);
  } else {
    const LeadingDigits l = LeadingDigitsSlow(ax);
    const std::uint64_t q15 = l.lead / 1000;
    g.digits = q15 + (l.lead - q15 * 1000 >= kGeneralUpFrom3 ? 1 : 0);
    g.e = l.e;
  }
  // A carry out of the first digit leaves 10^15: that is 10^14, one place up.
  if (g.digits == kPow10[kGeneralDigits]) {
    g.digits = kPow10[kGeneralDigits - 1];
    ++g.e;
  }
  return g;
}

// The digit characters c0..c14 and a '0' (c0 in the low byte of low), and
// how many of them are shown: up to the last nonzero digit.
struct DigitChars {
  std::uint64_t low;
  std::uint64_t high;
  int shown;
};

inline DigitChars EncodeGeneralDigits(std::uint64_t d15) {
  const std::uint64_t d16 = d15 * 10;
  const std::uint64_t top = d16 / kEightDigits;
  DigitChars c{Encode8(static_cast<std::uint32_t>(top)), Encode8(static_cast<std::uint32_t>(d16 - top * kEightDigits)), 0};
  const std::uint64_t z0 = c.low ^ kZeroBytes;
  const std::uint64_t z1 = c.high ^ kZeroBytes;
  c.shown = z1 != 0 ? 16 - std::countl_zero(z1) / 8 : 8 - std::countl_zero(z0) / 8;
  return c;
}

// Power of the first digit -5..-1: "0", the separator, -X - 1 zeros, the digits.
inline std::size_t WriteSmallPlain(char* o, const DigitChars& c, int e, char sep) {
  Store8(o, kZeroBytes ^ (static_cast<std::uint64_t>(static_cast<unsigned char>(sep) ^ '0') << 8));
  Store8(o + 2 - e, c.low);
  Store8(o + 10 - e, c.high);
  return static_cast<std::size_t>(2 - e + c.shown);
}

// int_len digits, then (when more are shown) the separator and the rest:
// the characters from int_len on move up one place, without a branch.
inline std::size_t WriteMantissa(char* o, const DigitChars& c, int int_len, char sep) {
  const U128 chars = static_cast<U128>(c.low) | (static_cast<U128>(c.high) << 64);
  const U128 head = ~static_cast<U128>(0) >> (128 - 8 * int_len);      // int_len <= 15
  const U128 keep = ~static_cast<U128>(0) >> (128 - 8 * (int_len + 1));  // int_len + 1 <= 16
  const U128 split = (chars & head) | (static_cast<U128>(static_cast<unsigned char>(sep)) << (8 * int_len)) |
                     ((chars << 8) & ~keep);
  const bool fraction = c.shown > int_len;
  const U128 text = fraction ? split : chars;
  Store8(o, static_cast<std::uint64_t>(text));
  Store8(o + 8, static_cast<std::uint64_t>(text >> 64));
  return static_cast<std::size_t>(fraction ? c.shown + 1 : int_len);
}

// "E", "-" when negative, |X| without leading zeros.
inline std::size_t WriteExponent(char* o, int xp) {
  std::size_t len = 0;
  o[len++] = 'E';
  if (xp < 0) o[len++] = '-';
  const unsigned ax = static_cast<unsigned>(xp < 0 ? -xp : xp);
  if (ax >= 100) {
    o[len++] = static_cast<char>('0' + ax / 100);
    WritePair(o + len, ax % 100);
    return len + 2;
  }
  if (ax >= 10) {
    WritePair(o + len, ax);
    return len + 2;
  }
  o[len++] = static_cast<char>('0' + ax);
  return len;
}

// The general text of a nonzero value from its 15 digits. Writes up to 32
// bytes past out.
inline std::size_t WriteGeneral(char* out, Significant15 g, bool neg, char sep) {
  out[0] = '-';
  const std::size_t pos = neg ? 1 : 0;
  char* const o = out + pos;
  const DigitChars c = EncodeGeneralDigits(g.digits);
  const int xp = g.e - 1;  // power of ten of the first digit
  if (xp >= kGeneralPlainMinPower && xp < 0) return pos + WriteSmallPlain(o, c, g.e, sep);
  const bool plain = xp >= 0 && xp <= kGeneralPlainMaxPower;
  const std::size_t len = WriteMantissa(o, c, plain ? g.e : 1, sep);
  if (plain) return pos + len;
  return pos + len + WriteExponent(o + len, xp);
}

}  // namespace

namespace detail {

bool LeadingDigitsFast(double x, LeadingDigits& out) { return ScaledLeading(TakeApart(x), out); }

LeadingDigits LeadingDigitsExact(double x) { return LeadingDigitsSlow(std::fabs(x)); }

bool ScaledFixedFast(double x, int d, std::uint64_t& v) { return FastScaled(TakeApart(x), d, v); }

bool ScaledFixedExact(double x, int d, std::uint64_t& v) { return ExactScaled(std::fabs(x), d, v); }

}  // namespace detail

std::size_t FormatFixedTo(char* out, double x, int d) {
  if (!std::isfinite(x)) return WriteSpecial(out, x);
  d = ClampDecimals(d);
  const Separators s = LocaleSeparators();
  const bool neg = std::signbit(x);
  Digits v;
  if (x != 0) v = ExactDigits(std::fabs(x));
  const int k = v.e + d;
  if (k > kMaxPow10) return FixedLong(out, v, d, neg, s);
  // The text is the integer V with the separator before its last d digits;
  // V has k digits, or k + 1 when rounding carried out of the first one.
  const std::uint64_t value = ScaledFixed(v, k);
  const int digits = value == 0 ? 0 : k + (value >= kPow10[k] ? 1 : 0);
  const int int_len = digits > d ? digits - d : 1;
  const std::size_t len = WriteScaled(out, value, d, int_len, neg && value != 0, s.decimal);
  if (neg && value == 0 && OddSeparators(s)) {
    std::memmove(out + 1, out, len);
    out[0] = '-';
    return RemoveLoneMinus(out, len + 1, s);
  }
  return len;
}

std::size_t FormatGeneralTo(char* out, double x) {
  if (!std::isfinite(x)) return WriteSpecial(out, x);
  if (x == 0) {
    out[0] = '0';
    return 1;
  }
  return WriteGeneral(out, GeneralDigits(std::fabs(x)), std::signbit(x), LocaleSeparators().decimal);
}

namespace detail {

bool ShownFixedThroughDigits(double x, int d, ScaledDecimal& out) {
  std::uint64_t v = 0;
  if (!ExactScaled(std::fabs(x), d, v) || v >= kShownLimit) return false;
  out = ScaledDecimal{v, d, std::signbit(x) && v != 0};
  return true;
}

std::size_t FormatGeneralWide(char* out, const ScaledDecimal& v, char sep) {
  const int n = DigitCount(v.scaled);
  const Significant15 g{v.scaled * kPow10[kGeneralDigits - n], n - v.decimals};
  return WriteGeneral(out, g, v.negative, sep);
}

std::size_t FormatFixedWide(char* out, const ScaledDecimal& v, Separators s) {
  const int digits = DigitCount(v.scaled);
  const int int_len = digits > v.decimals ? digits - v.decimals : 1;
  const bool minus = v.negative && v.scaled != 0;
  const std::size_t len = WriteScaled(out, v.scaled, v.decimals, int_len, minus, s.decimal);
  return minus && OddSeparators(s) ? RemoveLoneMinus(out, len, s) : len;
}

}  // namespace detail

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
