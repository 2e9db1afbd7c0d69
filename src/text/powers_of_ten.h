#pragma once
// The powers of ten that number text works with, in one table: exact as
// 64-bit integers up to 10^19, and as doubles up to 10^22 (the largest that a
// double holds exactly, so a product or quotient with one is rounded once).

#include <cstdint>

namespace nthroots {

inline constexpr int kMaxPow10 = 19;             // 10^19 < 2^64 < 10^20
inline constexpr int kMaxExactPow10Double = 22;  // 5^22 < 2^53 < 5^23

struct Pow10Table {
  std::uint64_t value[kMaxPow10 + 1];
  double as_double[kMaxExactPow10Double + 1];

  constexpr std::uint64_t operator[](int p) const { return value[p]; }
};

constexpr Pow10Table MakePow10Table() {
  Pow10Table t{};
  t.value[0] = 1;
  for (int p = 1; p <= kMaxPow10; ++p) t.value[p] = t.value[p - 1] * 10;
  for (int p = 0; p <= kMaxPow10; ++p) t.as_double[p] = static_cast<double>(t.value[p]);
  // Each step multiplies two exact doubles whose product is exact again.
  for (int p = kMaxPow10 + 1; p <= kMaxExactPow10Double; ++p) t.as_double[p] = t.as_double[p - 1] * 10.0;
  return t;
}

/// kPow10[p] = 10^p for 0 <= p <= 19; kPow10.as_double[p] = 10^p for p <= 22.
inline constexpr Pow10Table kPow10 = MakePow10Table();

}  // namespace nthroots
