#pragma once
// Number texts: every digit the program shows is made here, by the program's
// own rules, never by printf-style formatting. Each call reads the decimal
// separator afresh (LocaleDecimalSeparator).

#include <cstddef>
#include <cstdint>
#include <string>

namespace nthroots {

/// Longest text any of the formats below can produce (255 characters).
inline constexpr std::size_t kMaxNumberText = 255;

/// More decimals than this act as this many.
inline constexpr int kMaxFixedDecimals = 18;

/// Fixed-point text with exactly d decimals (d above 18 acts as 18), rounded
/// half-up on the value's 17-significant-digit form; a text over 255
/// characters becomes the two-digit exponent text ("1.2E+249").
std::string FormatFixed(double x, int d);

/// General text: at most 15 significant digits, no trailing zeros, plain
/// notation for powers of ten -5..14, otherwise "1E15" / "-2.5E-6".
std::string FormatGeneral(double x);

/// Decimal text of a signed integer: "-" when negative, no leading zeros.
std::string FormatInteger(std::int64_t i);

/// Allocation-free forms for the hot path: write into out (room for
/// kMaxNumberText bytes) and return the length. Bytes of that room past the
/// returned length may be overwritten: they are scratch.
std::size_t FormatFixedTo(char* out, double x, int d);
std::size_t FormatGeneralTo(char* out, double x);

/// A decimal value given by its digits: (negative ? -1 : 1) * scaled /
/// 10^decimals, with scaled < 10^15 and decimals >= 0.
struct ScaledDecimal {
  std::uint64_t scaled = 0;
  int decimals = 0;
  bool negative = false;
};

/// FormatGeneral of the double nearest that value ("0" for zero, whatever
/// the sign): with at most 15 digits, those digits are the text's.
std::size_t FormatGeneralTo(char* out, const ScaledDecimal& v);

/// The value that FormatFixed(x, d) shows, as one exact integer: its text
/// read back by ParseReal is ShownValue(out), and every text of that value
/// comes from out without a text in between. False where there is no such
/// value here: x not finite, more than 15 digits in the text, or a
/// separator that a reader could take for a digit or a sign (then compose
/// the texts literally).
bool ShownFixed(double x, int d, ScaledDecimal& out);

/// The double nearest the value (-0 never: a zero is +0, as ParseReal reads
/// an unsigned zero text).
double ShownValue(const ScaledDecimal& v);

/// FormatFixed(ShownValue(v), v.decimals): the digits with exactly
/// v.decimals of them after the separator.
std::size_t FormatFixedTo(char* out, const ScaledDecimal& v);

namespace detail {

/// The first 18 significant digits of |x| (10^17 <= lead < 10^18), its
/// decimal exponent (|x| is about 0.lead times ten to the e) and whether a
/// nonzero digit follows them. Two ways to the same answer, so tests can
/// compare them: the integer fast path (false outside its range) and the
/// exact slow path. x is finite and nonzero.
struct LeadingDigits {
  std::uint64_t lead;
  int e;
  bool sticky;
};
bool LeadingDigitsFast(double x, LeadingDigits& out);
LeadingDigits LeadingDigitsExact(double x);

/// V = |x| rounded to d decimals by the fixed text's rules, times 10^d, for
/// finite x and 0 <= d <= 18. The fast path works on the exact product
/// |x| * 10^d and answers only where that product decides the rounding
/// (false otherwise); the exact path goes through the digit string D
/// (false when V would not fit 64 bits). Tests compare the two.
bool ScaledFixedFast(double x, int d, std::uint64_t& v);
bool ScaledFixedExact(double x, int d, std::uint64_t& v);

}  // namespace detail
}  // namespace nthroots
