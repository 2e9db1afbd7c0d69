#include "text/shortest_text.h"

#include <cmath>
#include <cstdint>

#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/powers_of_ten.h"

namespace nthroots {
namespace {

constexpr int kLeadDigits = 18;    // what detail::LeadingDigits holds
constexpr int kMaxNeeded = 17;     // every double reads back from 17 digits
constexpr int kPlainBelow = 21;    // decimal exponents of the plain layout
constexpr int kPlainAbove = -6;

/// A decimal w * 10^q, w > 0.
struct Decimal {
  std::uint64_t w = 0;
  int q = 0;
};

/// The p-digit decimal nearest |x| among those that read back to |x|, if
/// there is one. lead and e are |x|'s first 18 digits (|x| = lead * 10^(e-18)
/// plus a rest, present when sticky).
bool ShortestWith(int p, const detail::LeadingDigits& l, double ax, Decimal& out) {
  const std::uint64_t unit = kPow10[kLeadDigits - p];
  const std::uint64_t below = l.lead / unit;
  const std::uint64_t rest = l.lead % unit;
  const int q = l.e - p;
  if (rest == 0 && !l.sticky) {  // |x| has at most p digits: itself
    out = {below, q};
    return true;
  }
  const bool below_ok = detail::NearestDouble(below, q) == ax;
  const bool above_ok = detail::NearestDouble(below + 1, q) == ax;
  if (!below_ok && !above_ok) return false;
  bool take_above = above_ok;
  if (below_ok && above_ok) {
    // The nearer of the two; the rest against half a unit, the digits past
    // the 18th breaking a tie upwards, an exact tie to the even one.
    const std::uint64_t twice = 2 * rest;
    take_above = twice > unit || (twice == unit && (l.sticky || (below & 1) != 0));
  }
  out = take_above ? Decimal{below + 1, q} : Decimal{below, q};
  return true;
}

/// The shortest digits of x (finite, nonzero): the value is 0.digits * 10^n.
struct ShortestDigits {
  std::string digits;
  int n = 0;
};

ShortestDigits ShortestOf(double ax) {
  detail::LeadingDigits l{};
  if (!detail::LeadingDigitsFast(ax, l)) l = detail::LeadingDigitsExact(ax);
  // Reading back succeeds from some digit count on and for every count
  // above it: search for the first.
  Decimal best;
  ShortestWith(kMaxNeeded, l, ax, best);
  int low = 1;
  int high = kMaxNeeded;
  while (low < high) {
    const int mid = (low + high) / 2;
    Decimal d;
    if (ShortestWith(mid, l, ax, d)) {
      best = d;
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  while (best.w % 10 == 0) {
    best.w /= 10;
    ++best.q;
  }
  // best.w has at most 17 digits, so it fits the signed integer text.
  ShortestDigits out;
  out.digits = FormatInteger(static_cast<std::int64_t>(best.w));
  out.n = static_cast<int>(out.digits.size()) + best.q;
  return out;
}

/// How many digits the decimal text of v (not negative) has.
int DecimalDigits(int v) {
  int digits = 1;
  for (; v >= 10; v /= 10) ++digits;
  return digits;
}

/// Plain notation: "1500", "12.5", "0.00125".
void AppendPlain(std::string& out, const ShortestDigits& s) {
  const int k = static_cast<int>(s.digits.size());
  if (k <= s.n) {
    out += s.digits;
    out.append(static_cast<std::size_t>(s.n - k), '0');
  } else if (0 < s.n) {
    out.append(s.digits, 0, static_cast<std::size_t>(s.n));
    out.push_back('.');
    out.append(s.digits, static_cast<std::size_t>(s.n));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-s.n), '0');
    out += s.digits;
  }
}

/// Exponent notation: one digit before the point, then "e" and the exponent,
/// with "+" before a positive one when plus_sign is set.
void AppendExponent(std::string& out, const ShortestDigits& s, bool plus_sign) {
  out.push_back(s.digits[0]);
  if (s.digits.size() > 1) {
    out.push_back('.');
    out.append(s.digits, 1);
  }
  const int exponent = s.n - 1;
  out.push_back('e');
  if (exponent < 0) {
    out.push_back('-');
  } else if (plus_sign) {
    out.push_back('+');
  }
  out += FormatInteger(exponent < 0 ? -exponent : exponent);
}

/// "-" for a negative x, and the text of the special values; true when
/// that is the whole text.
bool StartText(double x, std::string& out) {
  if (std::isnan(x)) {
    out = "nan";
    return true;
  }
  if (std::signbit(x)) out.push_back('-');
  if (std::isinf(x)) {
    out += "inf";
    return true;
  }
  if (x == 0.0) {
    out += "0";
    return true;
  }
  return false;
}

}  // namespace

std::string FormatShortest(double x) {
  std::string out;
  if (StartText(x, out)) return out;
  const ShortestDigits s = ShortestOf(std::fabs(x));
  if (kPlainAbove < s.n && s.n <= kPlainBelow) {
    AppendPlain(out, s);
  } else {
    AppendExponent(out, s, true);
  }
  return out;
}

std::string FormatShortestCompact(double x) {
  std::string out;
  if (StartText(x, out)) return out;
  const ShortestDigits s = ShortestOf(std::fabs(x));
  // Both texts carry the same digits: compare their lengths without making
  // the plain one when it is plainly the longer (1e300 would be 301 bytes).
  const int k = static_cast<int>(s.digits.size());
  const int exponent = s.n - 1;
  const int exponent_length =
      k + (k > 1 ? 1 : 0) + 1 + (exponent < 0 ? 1 : 0) + DecimalDigits(exponent < 0 ? -exponent : exponent);
  const int plain_length = k <= s.n ? s.n : (0 < s.n ? k + 1 : 2 - s.n + k);
  if (plain_length <= exponent_length) {
    AppendPlain(out, s);
  } else {
    AppendExponent(out, s, false);
  }
  return out;
}

}  // namespace nthroots
