#pragma once
// The shortest decimal text that reads back to the same double, for data
// meant for other programs (CSV, picture coordinates): always "." as the
// decimal point, whatever the locale.

#include <string>

namespace nthroots {

/// The fewest significant digits whose nearest double is x again (of two
/// such texts with that many digits, the one nearer to x; an exact tie, the
/// even one), laid out as ECMAScript writes numbers: plain for 1e-7 < |x| <
/// 1e21 ("0.1", "123", "1.5e-7" below, "1e+21" above). "-0" keeps its sign;
/// "inf", "-inf" and "nan" for the special values.
std::string FormatShortest(double x);

/// The same digits in the shorter of the two notations, plain ("1500",
/// "0.00125") or exponent ("1.5e-7", "1e21": "e", "-" before a negative
/// exponent, no "+", no leading zeros); of two texts of one length, the
/// plain one. The special values as above.
std::string FormatShortestCompact(double x);

}  // namespace nthroots
