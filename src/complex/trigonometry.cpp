#include "complex/trigonometry.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "complex/double_pair.h"
#include "complex/inverse_factorials.h"
#include "text/double_parts.h"

namespace nthroots {
namespace {

__extension__ typedef unsigned __int128 U128;
using namespace pair;

constexpr double kQuarterPi = 0x1.921fb54442d18p-1;  // below pi/4
constexpr double kSixtyFour = 64.0;                   // the sine table's steps per radian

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

  std::uint64_t Word(int i) const { return i >= 0 && i < kWords ? w[i] : 0; }
  bool Bit(int k) const { return ((Word(k >> 6) >> (k & 63)) & 1) != 0; }
  // 64 bits whose lowest is bit k (bits below 0 read as zeros).
  std::uint64_t Bits64(int k) const {
    const int word = k >= 0 ? k / 64 : -((-k + 63) / 64);
    const int shift = k - 64 * word;
    if (shift == 0) return Word(word);
    return (Word(word) >> shift) | (Word(word + 1) << (64 - shift));
  }
  // Clears bit k and every bit above it.
  void KeepBelow(int k) {
    for (int i = 0; i < kWords; ++i) {
      const int low = 64 * i;
      if (low >= k) {
        w[i] = 0;
      } else if (k - low < 64) {
        w[i] &= (std::uint64_t{1} << (k - low)) - 1;
      }
    }
  }
  // The highest set bit, -1 for zero.
  int Top() const {
    for (int i = kWords - 1; i >= 0; --i) {
      if (w[i] != 0) return 64 * i + 63 - std::countl_zero(w[i]);
    }
    return -1;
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
  const DoubleParts parts = TakeApart(ax);  // ax is normal here
  const std::uint64_t m = parts.significand;
  const int e = parts.exponent;  // ax = m 2^e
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
  p.KeepBelow(fraction_bits);
  const int top = p.Top();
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
  r = Multiply(fraction, kHalfPiPair);
  if (negative) r = Negate(r);
  return q;
}

// sin(j / 64) and cos(j / 64), j = 0 to 51, as pairs (exact arithmetic).
constexpr Pair kSinCosOfSixtyFourths[52][2] = {
    {{0x0.0p+0, 0x0.0p+0}, {0x1.0000000000000p+0, 0x0.0p+0}},
    {{0x1.fffaaaaeeeed5p-7, -0x1.2ab639a9f0776p-63}, {0x1.fff000155549fp-1, 0x1.28a28a03a5ef3p-55}},
    {{0x1.ffeaaaeeee86fp-6, -0x1.cd406fb224ae2p-60}, {0x1.ffc00155527d3p-1, -0x1.3b54492d89b5bp-55}},
    {{0x1.7fdc01032fba9p-5, -0x1.599bdf46e997ap-59}, {0x1.ff7006bfdf99fp-1, -0x1.8b3b560648d5fp-56}},
    {{0x1.ffaaaeeed4edbp-5, -0x1.2d16d32684b69p-59}, {0x1.ff0015549f4d3p-1, 0x1.328387b99426fp-55}},
    {{0x1.3facb12d1755bp-4, -0x1.921915299468bp-58}, {0x1.fe7034129ef6fp-1, -0x1.cbf4337c96f97p-57}},
    {{0x1.7f701032550e4p-4, 0x1.afc2d1800501ap-60}, {0x1.fdc06bf7e6b9bp-1, 0x1.31902b535f8dbp-55}},
    {{0x1.bf1b78568391dp-4, 0x1.e91841dea4cc8p-58}, {0x1.fcf0c800e99b1p-1, 0x1.ea3d786d186acp-57}},
    {{0x1.feaaeee86ee36p-4, -0x1.afcb2bcc6f03bp-59}, {0x1.fc015527d5bd3p-1, 0x1.b68f35094efb8p-55}},
    {{0x1.1f0d3d7afceafp-3, -0x1.6ef95099769a5p-57}, {0x1.faf22263c4bd3p-1, -0x1.52ace133a2769p-58}},
    {{0x1.3eb312c5d66cbp-3, 0x1.47d666b66cb91p-57}, {0x1.f9c340a7cc428p-1, 0x1.c5b6b063b7462p-55}},
    {{0x1.5e44fcfa126f3p-3, -0x1.6f443063f89b6p-57}, {0x1.f874c2e1eecf6p-1, -0x1.c6514e1332b16p-55}},
    {{0x1.7dc102fbaf2b5p-3, 0x1.5ab50e23c97c3p-59}, {0x1.f706bdf9ece1cp-1, -0x1.698c80c36dcb4p-55}},
    {{0x1.9d252d0cec312p-3, 0x1.9c43d80b1137dp-58}, {0x1.f57948cff6797p-1, 0x1.e3a0d3e03b1d4p-57}},
    {{0x1.bc6f84edc6199p-3, 0x1.9c1a56a7b0cabp-57}, {0x1.f3cc7c3b3d16ep-1, -0x1.21a3ad28a3494p-57}},
    {{0x1.db9e15fb5a5d0p-3, -0x1.32e20d6cc6fc2p-57}, {0x1.f20073086649fp-1, 0x1.b940416c1984bp-56}},
    {{0x1.faaeed4f31577p-3, -0x1.15d88508e32b8p-57}, {0x1.f01549f7deea1p-1, 0x1.d3c1e99e5cafdp-55}},
    {{0x1.0cd00cef36436p-2, -0x1.9fb0a0c93e2b4p-56}, {0x1.ee0b1fbc0f11cp-1, -0x1.bfd2380bbc3b1p-59}},
    {{0x1.1c37d64c6b876p-2, 0x1.46076fe0dcff4p-56}, {0x1.ebe214f76efa8p-1, -0x1.02f9f12ba543ep-55}},
    {{0x1.2b8ddc43eb49fp-2, 0x1.1553899f2d807p-57}, {0x1.e99a4c3a7cd83p-1, -0x1.2264b1bc53ce8p-55}},
    {{0x1.3ad129769d3d8p-2, 0x1.03d550487839ap-63}, {0x1.e733ea0193d40p-1, -0x1.6428b3546ce13p-55}},
    {{0x1.4a00c9b0f3d20p-2, 0x1.823ba6bb08eadp-56}, {0x1.e4af14b2a449cp-1, -0x1.68ca02e8a6833p-55}},
    {{0x1.591bc9fa2f597p-2, 0x1.7c74bac3fe0cbp-57}, {0x1.e20bf49acd6c1p-1, -0x1.660aec7ef636bp-58}},
    {{0x1.682138a38d7f7p-2, -0x1.d889202444aadp-56}, {0x1.df4ab3ebd875ep-1, -0x1.e2d8a7e6736c4p-55}},
    {{0x1.7710255764214p-2, -0x1.6ead7314bb6cep-57}, {0x1.dc6b7eb995912p-1, 0x1.4b364776dcd35p-58}},
    {{0x1.85e7a12826949p-2, 0x1.8a40e9b5face0p-56}, {0x1.d96e82f71a9dcp-1, 0x1.ff61bd5d2039dp-55}},
    {{0x1.94a6be9f546c5p-2, -0x1.69ce13e683f58p-56}, {0x1.d653f073e4040p-1, -0x1.76236434bec37p-55}},
    {{0x1.a34c91cc50ccap-2, -0x1.a310e3b50cecdp-58}, {0x1.d31bf8d8d7c06p-1, 0x1.e60dd3089cbddp-56}},
    {{0x1.b1d8305321617p-2, -0x1.ae242cb99f519p-56}, {0x1.cfc6cfa52ad9fp-1, 0x1.8b5b5508f2a0dp-55}},
    {{0x1.c048b17b140a3p-2, 0x1.19fe6757e9fa7p-57}, {0x1.cc54aa2b2972ep-1, 0x1.4ee162ba83a98p-57}},
    {{0x1.ce9d2e3d4a51fp-2, -0x1.2fc8a12dae298p-57}, {0x1.c8c5bf8ce1a84p-1, 0x1.ab3d1a1590123p-56}},
    {{0x1.dcd4c15329c9ap-2, 0x1.0d4c6e171fd9ap-56}, {0x1.c51a48b8b175ep-1, -0x1.1bbb43b9aa880p-57}},
    {{0x1.eaee8744b05f0p-2, -0x1.789b43c9b027dp-58}, {0x1.c1528065b7d50p-1, -0x1.892111312e828p-55}},
    {{0x1.f8e99e76abc97p-2, 0x1.9d950af2d00a3p-58}, {0x1.bd6ea310294f5p-1, 0x1.31bbcc88c109dp-56}},
    {{0x1.0362939c69955p-1, -0x1.2d8cd78397b01p-55}, {0x1.b96eeef58840ep-1, 0x1.45a3cc78fade0p-58}},
    {{0x1.0a4021e9e1001p-1, -0x1.6f643a13914f6p-55}, {0x1.b553a410c104ep-1, 0x1.8ff7947027a15p-58}},
    {{0x1.110d0c4b69c3bp-1, 0x1.d918998809981p-55}, {0x1.b11d04162a4c6p-1, 0x1.1dd561efbc0c2p-56}},
    {{0x1.17c8e5f2eedb0p-1, 0x1.35e57102e2488p-57}, {0x1.accb526f69de5p-1, 0x1.8fb6a8dd6b6ccp-55}},
    {{0x1.1e7343236574cp-1, 0x1.22a3fa4f41d5ap-56}, {0x1.a85ed4373e02dp-1, 0x1.9be06385ec792p-57}},
    {{0x1.250bb93788bbbp-1, 0x1.ea3d02457bccep-56}, {0x1.a3d7d0352bdcfp-1, -0x1.68dbaeca19669p-55}},
    {{0x1.2b91dea88421ep-1, -0x1.fa371db216ab0p-55}, {0x1.9f368ed912f85p-1, -0x1.1d200c5791606p-55}},
    {{0x1.32054b148bc4fp-1, 0x1.f6b42095a135bp-55}, {0x1.9a7b5a36a6514p-1, 0x1.722cfcc9fa7a9p-55}},
    {{0x1.386597456282bp-1, -0x1.10fada93b07a8p-56}, {0x1.95a67e00cb1fdp-1, -0x1.0befda21f862dp-55}},
    {{0x1.3eb25d36cd53ap-1, -0x1.be570e1570fc0p-58}, {0x1.90b84784ddaf7p-1, -0x1.0feb10ab93b87p-56}},
    {{0x1.44eb381cf386bp-1, -0x1.3ed6c1e6a5505p-55}, {0x1.8bb105a5dc900p-1, 0x1.863e03e9474c1p-55}},
    {{0x1.4b0fc46aab761p-1, 0x1.0da05738cc59cp-61}, {0x1.869108d77a6c6p-1, 0x1.338ffe2bfe9ddp-56}},
    {{0x1.511f9fd7b351cp-1, -0x1.5c0e861c48831p-55}, {0x1.8158a31916d5dp-1, -0x1.de8b90b8228dep-57}},
    {{0x1.571a6966d59b3p-1, 0x1.c843b4d0fb197p-58}, {0x1.7c0827f09e54fp-1, -0x1.c73d6d72aee68p-57}},
    {{0x1.5cffc16bf8f0dp-1, 0x1.96cb370eb578ap-55}, {0x1.769fec655211fp-1, -0x1.827d5cf8c68c5p-57}},
    {{0x1.62cf49921ac79p-1, -0x1.edd9855b6241ap-55}, {0x1.712046fa77678p-1, 0x1.425b0a5029c81p-55}},
    {{0x1.6888a4e134b2fp-1, -0x1.6b7d37644d5e6p-55}, {0x1.6b898fa9efb5dp-1, 0x1.15ac786ccf4b2p-56}},
    {{0x1.6e2b77c40bde1p-1, -0x1.0e729857fad53p-56}, {0x1.65dc1fdeb8cbap-1, -0x1.97c1b47337c77p-58}},
};

// sin r and cos r for |r| <= pi/4 to about 104 bits: r = c + t with c = j/64
// from the table and |t| <= 1/128, whose short series are summed in pairs
// for their leading terms and in doubles for the terms below 2^-51.
void Kernel(Pair r, Pair& sine, Pair& cosine) {
  const double j = std::nearbyint(r.hi * kSixtyFour);
  const Pair t = Add(TwoSum(r.hi, -j / kSixtyFour), {r.lo, 0.0});
  const Pair t2 = Multiply(t, t);
  const double u = t2.hi;
  const auto coefficient = [](int n) {  // (-1)^(n/2) / n!
    const Pair c = kInverseFactorial[n];
    return (n / 2) % 2 == 0 ? c : Negate(c);
  };
  // sin t = t (1 - t^2/3! + t^4/5! + [t^6/7! ... t^10/11!]).
  const double sine_tail = u * (coefficient(7).hi + u * (coefficient(9).hi + u * coefficient(11).hi));
  Pair s = Add(coefficient(5), {sine_tail, 0.0});
  s = Add(Multiply(s, t2), coefficient(3));
  s = Add(Multiply(s, t2), coefficient(1));
  const Pair sin_t = Multiply(s, t);
  // cos t = 1 - t^2/2! + t^4/4! + [-t^6/6! ... t^10/10!].
  const double cosine_tail = u * (coefficient(6).hi + u * (coefficient(8).hi + u * coefficient(10).hi));
  Pair c = Add(coefficient(4), {cosine_tail, 0.0});
  c = Add(Multiply(c, t2), coefficient(2));
  const Pair cos_t = Add(Multiply(c, t2), coefficient(0));
  const Pair* at = kSinCosOfSixtyFourths[static_cast<int>(std::fabs(j))];
  const Pair sin_c = j < 0 ? Negate(at[0]) : at[0];
  const Pair cos_c = at[1];
  sine = Add(Multiply(sin_c, cos_t), Multiply(cos_c, sin_t));
  cosine = Add(Multiply(cos_c, cos_t), Negate(Multiply(sin_c, sin_t)));
}

// The quick path, for |x| below 2^20 pi/2 (nearly every angle a root has):
// the reduction by three parts of pi/2 (the first two short enough that their
// multiples are exact), then sin and cos of c + t from the table with the
// small terms in doubles. Its error stays below 2^-61 of the result; when
// that could decide the rounding (about 1 in 100) it declines and the exact
// path gives the answer, so both paths give the same bits.
constexpr double kTwoOverPiDouble = 0x1.45f306dc9c883p-1;
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;   // 33 bits
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;  // the next 33 bits
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;  // the rest
constexpr double kQuickLimit = 0x1p20;               // multiples k below 2^20
constexpr double kQuickSmallest = 0x1p-30;           // |r| below: the exact path
constexpr double kQuickError = 0x1p-61;              // relative error bound

// Rounds y.hi + rest when the error bound cannot change it.
bool RoundedIfClear(Pair y, double rest, double& out) {
  const double margin = kQuickError * std::fabs(y.hi);
  const double low = y.hi + (rest - margin);
  const double high = y.hi + (rest + margin);
  if (low != high) return false;
  out = low;
  return true;
}

bool QuickSinCos(double ax, int& q, double& sine, double& cosine) {
  double k = 0.0;
  Pair r{ax, 0.0};
  if (ax > kQuarterPi) {
    const double turns = ax * kTwoOverPiDouble;
    if (turns >= kQuickLimit) return false;  // also keeps the rounding below in its range
    k = RoundToInteger(turns);
    if (k >= kQuickLimit) return false;
    r = TwoSum(ax - k * kHalfPi1, -k * kHalfPi2);
    r.lo -= k * kHalfPi3;
    if (std::fabs(r.hi) < kQuickSmallest) return false;
  }
  q = static_cast<int>(k) & 3;
  const double j = RoundToInteger(r.hi * kSixtyFour);
  const Pair t = TwoSum(r.hi - j / kSixtyFour, r.lo);
  const double u = t.hi * t.hi;
  // sin t = t.hi + (t.lo + ps), cos t - 1 = cm.
  const double ps = t.hi * u * (-kInverseFactorial[3].hi + u * (kInverseFactorial[5].hi - u * kInverseFactorial[7].hi));
  const double cm = u * (-kInverseFactorial[2].hi + u * (kInverseFactorial[4].hi - u * kInverseFactorial[6].hi)) -
                    t.hi * t.lo;
  const Pair* at = kSinCosOfSixtyFourths[static_cast<int>(std::fabs(j))];
  const Pair sc = j < 0 ? Negate(at[0]) : at[0];
  const Pair cc = at[1];
  const double small_sin = t.lo + ps;
  // Both sums at once, sine in lane 0 and cosine in lane 1, each lane the
  // same operations in the same order as written out for one of them:
  //   sin(c + t) = sin c + cos c sin t + sin c (cos t - 1)
  //   cos(c + t) = cos c - sin c sin t + cos c (cos t - 1)
  const Lanes base{sc.hi, cc.hi};
  const Lanes base_lo{sc.lo, cc.lo};
  const Lanes times_t{cc.hi, -sc.hi};
  const Lanes times_t_lo{cc.lo, -sc.lo};
  const Lanes t_hi{t.hi, t.hi};
  const LanePair p1 = TwoProduct(times_t, t_hi);
  const LanePair y = TwoSum(base, p1.hi);
  const Lanes rest = y.lo + p1.lo + base_lo + times_t * Lanes{small_sin, small_sin} + times_t_lo * t_hi +
                     base * Lanes{cm, cm};
  return RoundedIfClear({y.hi[0], y.lo[0]}, rest[0], sine) && RoundedIfClear({y.hi[1], y.lo[1]}, rest[1], cosine);
}

}  // namespace

SineCosine SinCos(double x) {
  if (!std::isfinite(x)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
  }
  const double ax = std::fabs(x);
  int q = 0;
  double sine = 0.0;
  double cosine = 0.0;
  if (!QuickSinCos(ax, q, sine, cosine)) {
    Pair r{ax, 0.0};
    q = ax <= kQuarterPi ? 0 : Reduce(ax, r);
    Pair s, c;
    Kernel(r, s, c);
    // Rounding a pair commutes with its negation, so the quadrant can be
    // applied after rounding, as for the quick path.
    sine = s.hi + s.lo;
    cosine = c.hi + c.lo;
  }
  double sin_value = sine;
  double cos_value = cosine;
  switch (q) {
    case 1: sin_value = cosine; cos_value = -sine; break;
    case 2: sin_value = -sine; cos_value = -cosine; break;
    case 3: sin_value = -cosine; cos_value = sine; break;
    default: break;
  }
  return {std::signbit(x) ? -sin_value : sin_value, cos_value};
}

}  // namespace nthroots
