#include "complex/trigonometry.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "complex/double_pair.h"

namespace nthroots {
namespace {

__extension__ typedef unsigned __int128 U128;
using namespace pair;



// 1/n! as pairs, n = 0 to 29, each the nearest double and the nearest double
// to the rest (worked out in exact rational arithmetic).
constexpr Pair kInverseFactorial[30] = {
    {0x1.0000000000000p+0, 0x0.0p+0},          {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0000000000000p-1, 0x0.0p+0},          {0x1.5555555555555p-3, 0x1.5555555555555p-57},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59}, {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {0x1.6c16c16c16c17p-10, -0x1.f49f49f49f49fp-65}, {0x1.a01a01a01a01ap-13, 0x1.a01a01a01a01ap-73},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76}, {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {0x1.27e4fb7789f5cp-22, 0x1.cbbc05b4fa99ap-76}, {0x1.ae64567f544e4p-26, -0x1.c062e06d1f209p-80},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83}, {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {0x1.93974a8c07c9dp-37, 0x1.05d6f8a2efd1fp-92}, {0x1.ae7f3e733b81fp-41, 0x1.1d8656b0ee8cbp-97},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101}, {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {0x1.6827863b97d97p-53, 0x1.eec01221a8b0bp-107}, {0x1.2f49b46814157p-57, 0x1.2650f61dbdcb4p-112},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120}, {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {0x1.0ce396db7f853p-70, -0x1.aebcdbd20331cp-124}, {0x1.761b41316381ap-75, -0x1.3423c7d91404fp-130},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135}, {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {0x1.88e85fc6a4e5ap-89, -0x1.71c37ebd16540p-143}, {0x1.d1ab1c2dccea3p-94, 0x1.054d0c78aea14p-149},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153}, {0x1.259f98b4358adp-103, 0x1.eaf8c39dd9bc5p-157},
};

constexpr Pair kHalfPi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // below pi/4

// The binary digits of 2/pi, most significant first (0.1010 0010 ...),
// 1408 of them: enough for the largest double's exponent plus the window.
constexpr std::uint64_t kTwoOverPi[22] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561, 0xB7246E3A424DD2E0,
    0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484, 0xE99C7026B45F7E41, 0x3991D639835339F4,
    0x9C845F8BBDF9283B, 0x1FF897FFDE05980F, 0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D,
    0x7527BAC7EBE5F17B, 0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
    0xA9E391615EE61B08, 0x6599855F14A06840,
};

// 64 digits of 2/pi from digit `first` on (digit 1 has the weight 1/2).
std::uint64_t TwoOverPiDigits(int first) {
  const int at = first - 1;
  const int word = at / 64;
  const int shift = at % 64;
  if (shift == 0) return kTwoOverPi[word];
  return (kTwoOverPi[word] << shift) | (kTwoOverPi[word + 1] >> (64 - shift));
}

// A 384-bit number, least significant word first.
constexpr int kWords = 6;
struct Wide {
  std::uint64_t w[kWords] = {};

  bool Bit(int k) const { return k >= 0 && k < 64 * kWords && ((w[k / 64] >> (k % 64)) & 1) != 0; }
  // 64 bits whose lowest is bit k (bits below 0 read as zeros).
  std::uint64_t Bits64(int k) const {
    std::uint64_t out = 0;
    for (int i = 63; i >= 0; --i) out = (out << 1) | (Bit(k + i) ? 1 : 0);
    return out;
  }
};

// The digits of 2/pi used: 320 of them, enough that what is left out
// changes the reduced angle by less than 2^-200 of its size.
constexpr int kWindowWords = 5;
constexpr int kWindowBits = 64 * kWindowWords;

// ax (> pi/4, finite) = q pi/2 + r with |r| <= pi/4; returns q mod 4. The
// product of ax with the digits of 2/pi is exact where it matters: the whole
// multiples of 4 are left out and the rest is kept to 320 bits.
int Reduce(double ax, Pair& r) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(ax);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = biased - 1075;  // ax = m 2^e
  // Digit i of 2/pi adds m 2^(e - i): below i = e - 1 only multiples of 4.
  const int first = e - 1 > 1 ? e - 1 : 1;
  const int fraction_bits = first + kWindowBits - 1 - e;
  std::uint64_t window[kWindowWords];  // most significant first
  for (int i = 0; i < kWindowWords; ++i) window[i] = TwoOverPiDigits(first + 64 * i);
  Wide p;
  std::uint64_t carry = 0;
  for (int i = kWindowWords - 1, out = 0; i >= 0; --i, ++out) {
    const U128 t = static_cast<U128>(window[i]) * m + carry;
    p.w[out] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64);
  }
  p.w[kWindowWords] = carry;

  int q = (p.Bit(fraction_bits) ? 1 : 0) + (p.Bit(fraction_bits + 1) ? 2 : 0);
  bool negative = false;
  if (p.Bit(fraction_bits - 1)) {
    // Past half way: the angle is counted back from the next multiple.
    negative = true;
    q = (q + 1) & 3;
    // fraction := 2^F - fraction, on the low F bits (two's complement).
    std::uint64_t borrow = 0;
    for (int i = 0; i < kWords; ++i) {
      const std::uint64_t v = p.w[i];
      p.w[i] = 0 - v - borrow;
      borrow = (v != 0 || borrow != 0) ? 1 : 0;
    }
  }
  // Clear the whole part: only the fraction's bits below F remain.
  for (int k = fraction_bits; k < 64 * kWords; ++k) p.w[k / 64] &= ~(std::uint64_t{1} << (k % 64));
  int top = fraction_bits - 1;
  while (top >= 0 && !p.Bit(top)) --top;
  if (top < 0) {
    r = {0.0, 0.0};
    return q;
  }
  // The fraction's leading 128 bits as a pair, then times pi/2.
  const std::uint64_t a = p.Bits64(top - 63);
  const std::uint64_t b = p.Bits64(top - 127);
  constexpr std::uint64_t kLow11 = 0x7FF;
  const double a_high = static_cast<double>(a & ~kLow11);
  const double rest = static_cast<double>((static_cast<U128>(a & kLow11) << 64) | b);
  Pair fraction = QuickTwoSum(std::ldexp(a_high, top - 63 - fraction_bits), std::ldexp(rest, top - 127 - fraction_bits));
  r = Multiply(fraction, kHalfPi);
  if (negative) r = Negate(r);
  return q;
}

// sin r and cos r for |r| <= pi/4 by their series, to about 104 bits.
void Kernel(Pair r, Pair& sine, Pair& cosine) {
  const Pair r2 = Multiply(r, r);
  constexpr int kSineTerms = 14;   // up to r^27 / 27!
  constexpr int kCosineTerms = 15;  // up to r^28 / 28!
  const auto signed_coefficient = [](int n) {
    const Pair c = kInverseFactorial[n];
    return (n / 2) % 2 == 0 ? c : Negate(c);
  };
  Pair s = signed_coefficient(2 * kSineTerms - 1);
  for (int k = kSineTerms - 2; k >= 0; --k) s = Add(Multiply(s, r2), signed_coefficient(2 * k + 1));
  sine = Multiply(s, r);
  Pair c = signed_coefficient(2 * kCosineTerms - 2);
  for (int k = kCosineTerms - 2; k >= 0; --k) c = Add(Multiply(c, r2), signed_coefficient(2 * k));
  cosine = c;
}

}  // namespace

SineCosine SinCos(double x) {
  if (!std::isfinite(x)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const double ax = std::fabs(x);
  Pair r{ax, 0.0};
  const int q = ax <= kQuarterPi ? 0 : Reduce(ax, r);
  Pair s, c;
  Kernel(r, s, c);
  Pair sine = s, cosine = c;
  switch (q) {
    case 1: sine = c; cosine = Negate(s); break;
    case 2: sine = Negate(s); cosine = Negate(c); break;
    case 3: sine = Negate(c); cosine = s; break;
    default: break;
  }
  const double sin_value = sine.hi + sine.lo;
  return {std::signbit(x) ? -sin_value : sin_value, cosine.hi + cosine.lo};
}

}  // namespace nthroots
