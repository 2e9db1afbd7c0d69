#pragma once
// A number as its fixed text shows it, kept as one exact integer: the value
// ParseReal(FormatFixed(x, d)) as scaled / 10^d, made straight from the
// double, and its fixed and general texts written from that integer with
// no text read back. The common case is inline: it is the per-root path of
// the listing; the rest is in number_format.cpp.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "text/digit_words.h"
#include "text/double_parts.h"
#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/powers_of_ten.h"

namespace nthroots {

/// A decimal value given by its digits: (negative ? -1 : 1) * scaled /
/// 10^decimals, with scaled < 10^15 and 0 <= decimals <= 18.
struct ScaledDecimal {
  std::uint64_t scaled = 0;
  int decimals = 0;
  bool negative = false;
};

/// The value that FormatFixed(x, d) shows, as one exact integer: its text
/// read back by ParseReal is ShownValue(out), and every text of that value
/// comes from out without a text in between. False where there is no such
/// value here: x not finite, more than 15 digits in the text, or a
/// separator that a reader could take for a digit or a sign (then compose
/// the texts literally).
inline bool ShownFixed(double x, int d, ScaledDecimal& out);

/// The double nearest the value. (ShownFixed never marks a zero negative:
/// ParseReal reads the unsigned zero text as +0.)
inline double ShownValue(const ScaledDecimal& v);

/// FormatGeneral(ShownValue(v)): with at most 15 digits, the value's digits
/// are the text's ("0" for zero). Like the double forms, both writers need
/// room for kMaxNumberText bytes at out, the bytes past the returned length
/// being scratch.
inline std::size_t FormatGeneralTo(char* out, const ScaledDecimal& v);

/// FormatFixed(ShownValue(v), v.decimals): the digits with exactly
/// v.decimals of them after the separator.
inline std::size_t FormatFixedTo(char* out, const ScaledDecimal& v);

namespace detail {

/// V = |x| rounded to d decimals by the fixed text's rules, times 10^d, for
/// finite x and 0 <= d <= 18. The fast path works on the exact product
/// |x| * 10^d and answers only where that product decides the rounding
/// (false otherwise); the exact path goes through the digit string D
/// (false when V would not fit 64 bits). Tests compare the two.
bool ScaledFixedFast(double x, int d, std::uint64_t& v);
bool ScaledFixedExact(double x, int d, std::uint64_t& v);

/// The parts of the above that are not inline.
bool ShownFixedThroughDigits(double x, int d, ScaledDecimal& out);
std::size_t FormatGeneralWide(char* out, const ScaledDecimal& v, char sep);
std::size_t FormatFixedWide(char* out, const ScaledDecimal& v, Separators s);

inline int ClampDecimals(int d) { return d < 0 ? 0 : (d > kMaxFixedDecimals ? kMaxFixedDecimals : d); }

// |x| * 10^d = I + F exactly (F < 1), in 128 bits. While I < 10^12, D (the
// 17-digit form) has at least five digits beyond V's last one, so it moves F
// by less than 10^-5 of V's unit, and the half-up rule's 4-then-nines
// reading rounds up from F = 0.498 on at the lowest (p/2 - 20 with
// p = 10^4). So F >= 1/2 rounds up and F < 1/2 - 1/256 rounds down; the band
// between goes to the exact path.
inline constexpr std::uint64_t kFastWholeLimit = kPow10[12];
inline constexpr int kGuardBandBits = 8;  // the band is 2^-8 of V's unit wide

// V from I and F as words of s bits of fraction: F >= 1/2 rounds up, the
// band below 1/2 declines. In the band: fraction < half and half - fraction
// <= half / 2^7, tested in one comparison (the difference wraps round when
// fraction >= half).
template <typename Word>
inline bool RoundedWhole(Word whole, Word fraction, Word half, std::uint64_t& v) {
  if (whole >= kFastWholeLimit || half - fraction - 1 < (half >> (kGuardBandBits - 1))) return false;
  v = static_cast<std::uint64_t>(whole) + (fraction >= half ? 1 : 0);
  return true;
}

// A component below 2^-11 (s of 64 or more): the same in 128 bits.
[[gnu::noinline]] inline bool FastScaledTiny(U128 product, int s, std::uint64_t& v) {
  if (s >= 128) {  // |x| * 10^d < 2^-15
    v = 0;
    return true;
  }
  const U128 one = static_cast<U128>(1) << s;
  return RoundedWhole(product >> s, product & (one - 1), one >> 1, v);
}

inline bool FastScaled(DoubleParts p, int d, std::uint64_t& v) {
  // (p is |x| taken apart; the sign plays no part.)
  const int s = -p.exponent;  // |x| = m / 2^s
  if (s <= 0) return false;   // |x| >= 2^52: more digits than the fast path keeps
  const U128 product = static_cast<U128>(p.significand) * kPow10[d];  // below 2^113
  if (s >= 64) [[unlikely]] return FastScaledTiny(product, s, v);
  // I and F from the product's two words; I < 2^64 needs high < 2^s.
  const auto high = static_cast<std::uint64_t>(product >> 64);
  const auto low = static_cast<std::uint64_t>(product);
  if ((high >> s) != 0) return false;
  const std::uint64_t half = std::uint64_t{1} << (s - 1);
  return RoundedWhole((high << (64 - s)) | (low >> s), low & ((half << 1) - 1), half, v);
}

// A fixed text reads back as its digits unless a separator could pass for
// one of its own characters (a digit or the minus).
inline bool SeparatorsReadBackPlainly(Separators s) {
  const auto plain = [](char c) { return !(c >= '0' && c <= '9') && c != '-'; };
  return plain(s.decimal) && (s.thousands == s.decimal || plain(s.thousands));
}

// A scaled decimal below 10^8 with 1 to 7 decimals, as its fixed text in
// two words (the first character in the low byte): its eight digits
// encoded at once, the leading zeros before the whole part's first digit
// (or before its lone "0") shifted out, the separator put in before the
// last d. The general text of the same value is that text cut after its
// last nonzero decimal, or before the separator when all are zero.
inline constexpr std::uint64_t kSmallLimit = kEightDigits;
inline constexpr int kSmallMaxDecimals = 7;

struct SmallFixed {
  std::uint64_t chars;
  std::uint64_t ninth;
  int fixed_length;
  int general_length;
};

inline SmallFixed SmallFixedText(std::uint64_t v, int digits, int d, char sep) {
  const int shown = digits > d ? digits : d + 1;  // digit characters in the text
  const int int_len = shown - d;
  const std::uint64_t all = Encode8(static_cast<std::uint32_t>(v));
  const int skip = 8 * (8 - shown);                 // at most 48 bits: shown >= 2
  const std::uint64_t kept = all >> skip;
  const std::uint64_t head = (std::uint64_t{1} << (8 * int_len)) - 1;  // int_len <= 7
  // Nine characters at most: the last of eight digits moves to a second word.
  const std::uint64_t chars = (kept & head) | (std::uint64_t{static_cast<unsigned char>(sep)} << (8 * int_len)) |
                              ((kept & ~head) << 8);
  const std::uint64_t ninth = kept >> 56;
  // The decimals' digit values in the low d bytes: the last nonzero one ends
  // the general text.
  const std::uint64_t decimals = (all ^ kZeroBytes) >> (skip + 8 * int_len);
  const int general = decimals == 0 ? int_len : int_len + 1 + (8 - std::countl_zero(decimals) / 8);
  return SmallFixed{chars, ninth, shown + 1, general};
}

}  // namespace detail

inline bool ShownFixed(double x, int d, ScaledDecimal& out) {
  if (!std::isfinite(x) || !detail::SeparatorsReadBackPlainly(LocaleSeparators())) return false;
  d = detail::ClampDecimals(d);
  std::uint64_t v = 0;
  if (!detail::FastScaled(TakeApart(x), d, v)) return detail::ShownFixedThroughDigits(x, d, out);
  out = ScaledDecimal{v, d, std::signbit(x) && v != 0};
  return true;
}

inline double ShownValue(const ScaledDecimal& v) {
  const double magnitude = static_cast<double>(v.scaled) / kPow10.as_double[v.decimals];
  return v.negative ? -magnitude : magnitude;
}

inline std::size_t FormatGeneralTo(char* out, const ScaledDecimal& v) {
  using namespace detail;
  if (v.scaled == 0) {
    out[0] = '0';
    return 1;
  }
  const char sep = LocaleSeparators().decimal;
  const int n = DigitCount(v.scaled);
  // Plain notation from one word: at most 7 decimals, and the first digit's
  // power of ten -5 or more.
  if (v.decimals > kSmallMaxDecimals || v.scaled >= kSmallLimit || n - 1 - v.decimals < kGeneralPlainMinPower) {
    return FormatGeneralWide(out, v, sep);
  }
  out[0] = '-';
  const std::size_t pos = v.negative ? 1 : 0;
  if (v.decimals == 0) {
    WriteExact(out + pos, v.scaled, n);
    return pos + static_cast<std::size_t>(n);
  }
  // The fixed text up to the last nonzero decimal (without the separator
  // when there is none).
  const SmallFixed text = SmallFixedText(v.scaled, n, v.decimals, sep);
  Store8(out + pos, text.chars);
  Store8(out + pos + 8, text.ninth);
  return pos + static_cast<std::size_t>(text.general_length);
}

inline std::size_t FormatFixedTo(char* out, const ScaledDecimal& v) {
  using namespace detail;
  const Separators s = LocaleSeparators();
  if (v.decimals == 0 || v.decimals > kSmallMaxDecimals || v.scaled >= kSmallLimit || !SeparatorsReadBackPlainly(s)) {
    return FormatFixedWide(out, v, s);
  }
  const bool minus = v.negative && v.scaled != 0;
  out[0] = '-';
  const std::size_t pos = minus ? 1 : 0;
  const SmallFixed text = SmallFixedText(v.scaled, DigitCount(v.scaled), v.decimals, s.decimal);
  Store8(out + pos, text.chars);
  Store8(out + pos + 8, text.ninth);
  return pos + static_cast<std::size_t>(text.fixed_length);
}

}  // namespace nthroots
