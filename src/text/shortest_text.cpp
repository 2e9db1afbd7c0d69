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

}  // namespace

std::string FormatShortest(double x) {
  if (std::isnan(x)) return "nan";
  std::string out;
  if (std::signbit(x)) out.push_back('-');
  const double ax = std::fabs(x);
  if (std::isinf(ax)) return out + "inf";
  if (ax == 0.0) return out + "0";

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
  const std::string digits = FormatInteger(static_cast<std::int64_t>(best.w));
  const int k = static_cast<int>(digits.size());
  const int n = k + best.q;  // the value is 0.digits * 10^n
  if (k <= n && n <= kPlainBelow) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= kPlainBelow) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(n));
  } else if (kPlainAbove < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    const int exponent = n - 1;
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    out += FormatInteger(exponent < 0 ? -exponent : exponent);
  }
  return out;
}

}  // namespace nthroots
