#pragma once
// Number texts: every digit the program shows is made here, by the program's
// own rules, never by printf-style formatting. Each call reads the decimal
// separator afresh (LocaleSeparators()).

#include <cstddef>
#include <cstdint>
#include <string>

namespace nthroots {

/// Longest text any of the formats below can produce (255 characters).
inline constexpr std::size_t kMaxNumberText = 255;

/// More decimals than this act as this many.
inline constexpr int kMaxFixedDecimals = 18;

/// The general text is plain for these powers of ten of its first digit.
inline constexpr int kGeneralPlainMinPower = -5;
inline constexpr int kGeneralPlainMaxPower = 14;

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

}  // namespace detail
}  // namespace nthroots
