#pragma once
// A finite double taken apart into its integer significand and power of two:
// the one place where number text reads the bits of a double.

#include <bit>
#include <cstdint>

namespace nthroots {

/// |x| = significand * 2^exponent exactly; significand < 2^53 (0 for zero).
struct DoubleParts {
  std::uint64_t significand;
  int exponent;
};

inline constexpr int kSignificandBits = 52;  // stored, without the hidden bit
inline constexpr int kExponentMask = 0x7FF;
inline constexpr int kExponentBias = 1075;   // 1023, plus the 52 fraction bits
inline constexpr int kSubnormalExponent = 1 - kExponentBias;  // -1074

/// For a finite x; the sign is ignored.
constexpr DoubleParts TakeApart(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> kSignificandBits) & kExponentMask);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << kSignificandBits) - 1);
  if (biased == 0) return DoubleParts{fraction, kSubnormalExponent};
  return DoubleParts{fraction | (std::uint64_t{1} << kSignificandBits), biased - kExponentBias};
}

}  // namespace nthroots
