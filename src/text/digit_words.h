#pragma once
// Digits as machine words: the bit tricks that number text writes with,
// shared by the formatting code and the inline hot path of the shown value.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/powers_of_ten.h"

namespace nthroots::detail {

__extension__ typedef unsigned __int128 U128;

// Eight '0' characters, one per byte.
inline constexpr std::uint64_t kZeroBytes = 0x3030303030303030ULL;

// Decimal digits of v (1 for zero): from its bit length, t = floor(bits *
// log10(2)) with 1233 / 4096 for log10(2), then one comparison.
// (v | 1 has the digits of v, and 1 for zero.)
inline int DigitCount(std::uint64_t v) {
  const std::uint64_t u = v | 1;
  const int t = static_cast<int>((std::bit_width(u) * 1233) >> 12);
  return t + 1 - (u < kPow10[t] ? 1 : 0);
}

// floor(2^64 / 10^j) for j >= 1: with a fix-up step, quotients by powers
// of ten without a division instruction.
struct InversePow10Table {
  std::uint64_t value[kMaxPow10 + 1];
};
constexpr InversePow10Table MakeInversePow10() {
  InversePow10Table t{};
  t.value[0] = 0;
  for (int j = 1; j <= kMaxPow10; ++j) t.value[j] = static_cast<std::uint64_t>((static_cast<U128>(1) << 64) / kPow10[j]);
  return t;
}
inline constexpr InversePow10Table kInvPow10 = MakeInversePow10();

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

// Eight digits of x < 10^8 as eight characters, the first in the low byte:
// two 4-digit halves in 32-bit lanes, then 2-digit 16-bit lanes, then
// bytes; the reciprocal multiplies (x * 10486 >> 20 = x / 100 for x < 10^4,
// x * 103 >> 10 = x / 10 for x < 100) are exact for these ranges.
inline std::uint64_t Encode8(std::uint32_t x) {
  const std::uint64_t halves = (x / 10000) | (static_cast<std::uint64_t>(x % 10000) << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;
  const std::uint64_t digits = tens | ((pairs - tens * 10) << 8);
  return digits | kZeroBytes;
}

inline void Store8(char* p, std::uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}

inline constexpr std::uint64_t kEightDigits = 100000000;  // 10^8

// Exactly `count` digits of v (1 <= count <= 20, v < 10^count), leading
// zeros included, at p; up to 8 bytes past them may be overwritten.
inline void WriteExact(char* p, std::uint64_t v, int count) {
  if (count <= 8) {
    const std::uint64_t w = Encode8(static_cast<std::uint32_t>(v));
    Store8(p, w >> (8 * (8 - count)));
    return;
  }
  std::uint64_t hi = v / kEightDigits;
  const std::uint64_t low = Encode8(static_cast<std::uint32_t>(v - hi * kEightDigits));
  if (count <= 16) {
    const std::uint64_t w = Encode8(static_cast<std::uint32_t>(hi));
    Store8(p, w >> (8 * (16 - count)));
  } else {
    const std::uint64_t top = hi / kEightDigits;
    const std::uint64_t mid = Encode8(static_cast<std::uint32_t>(hi - top * kEightDigits));
    Store8(p, Encode8(static_cast<std::uint32_t>(top)) >> (8 * (24 - count)));
    Store8(p + count - 16, mid);
  }
  Store8(p + count - 8, low);
}

}  // namespace nthroots::detail
