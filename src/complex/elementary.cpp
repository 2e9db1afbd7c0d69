#include "complex/elementary.h"

#include <cmath>
#include <limits>

#include "complex/double_pair.h"
#include "complex/inverse_factorials.h"
#include "text/double_parts.h"

namespace nthroots {
namespace {

using namespace pair;

// Tables and constants worked out in exact rational arithmetic (400-bit
// fixed point), each as the nearest double and the nearest double to the rest.

// arctan(k / 64), k = 0 to 64.
constexpr Pair kAtanOfSixtyFourths[65] = {
    {0x0.0p+0, 0x0.0p+0},
    {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
    {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
    {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
    {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
    {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
    {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
    {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
    {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
    {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
    {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
    {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},
    {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
    {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
    {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},
    {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
    {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
    {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
    {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
    {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
    {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
    {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
    {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
    {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},
    {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
    {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
    {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
    {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
    {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
    {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
    {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
    {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
    {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
    {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
    {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
    {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
    {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},
    {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
    {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
    {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
    {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
    {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
    {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
    {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
    {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
    {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},
    {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
    {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
    {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
    {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
};

// ln(k / 64), k = 45 to 91: the points for mantissas from sqrt(2)/2 to sqrt(2).
constexpr int kLogFirst = 45;
constexpr Pair kLogOfSixtyFourths[47] = {
    {-0x1.68ac83e9c6a14p-2, -0x1.a64eadd740178p-58},  // log(45/64)
    {-0x1.522ae0738a3d8p-2, 0x1.8f7e9b38a6979p-57},  // log(46/64)
    {-0x1.3c25277333184p-2, 0x1.2ad27e50a8ec6p-56},  // log(47/64)
    {-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},  // log(48/64)
    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},  // log(49/64)
    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},  // log(50/64)
    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},  // log(51/64)
    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},  // log(52/64)
    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},  // log(53/64)
    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},  // log(54/64)
    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},  // log(55/64)
    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},  // log(56/64)
    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},  // log(57/64)
    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},  // log(58/64)
    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},  // log(59/64)
    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},  // log(60/64)
    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},  // log(61/64)
    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},  // log(62/64)
    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},  // log(63/64)
    {0x0.0p+0, 0x0.0p+0},  // log(64/64)
    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},  // log(65/64)
    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},  // log(66/64)
    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},  // log(67/64)
    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},  // log(68/64)
    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},  // log(69/64)
    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},  // log(70/64)
    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},  // log(71/64)
    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},  // log(72/64)
    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},  // log(73/64)
    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},  // log(74/64)
    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},  // log(75/64)
    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},  // log(76/64)
    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},  // log(77/64)
    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},  // log(78/64)
    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},  // log(79/64)
    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},  // log(80/64)
    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},  // log(81/64)
    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},  // log(82/64)
    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},  // log(83/64)
    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},  // log(84/64)
    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},  // log(85/64)
    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},  // log(86/64)
    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},  // log(87/64)
    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},  // log(88/64)
    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},  // log(89/64)
    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},  // log(90/64)
    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},  // log(91/64)
};

// ln 2 in three parts, 1 / ln 2.
constexpr double kLn2[3] = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, 0x1.7b57a079a1934p-111};
constexpr double kInverseLn2 = 0x1.71547652b82fep+0;
constexpr double kSixtyFour = 64.0;

// (value) 2^k rounded once, also when the result is subnormal.
double ScaleRounded(Pair v, int k) {
  constexpr int kNormalLimit = -1021;        // below this a result may be subnormal
  if (k >= kNormalLimit) return std::ldexp(v.hi, k);
  // Count the result in units of the smallest subnormal, round that count
  // to a whole number once, and scale it back exactly.
  const double units_hi = std::ldexp(v.hi, k - kSubnormalExponent);
  const double units_lo = std::ldexp(v.lo, k - kSubnormalExponent);
  double n = std::nearbyint(units_hi);
  const double rest = (units_hi - n) + units_lo;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(n, 2.0) != 0.0)) n += 1.0;
  if (rest < -0.5 || (rest == -0.5 && std::fmod(n, 2.0) != 0.0)) n -= 1.0;
  return std::ldexp(n, kSubnormalExponent);
}

// arctan y for 0 <= y <= 1 (a pair), to about 104 bits.
Pair AtanOfUnit(Pair y) {
  const double k = std::nearbyint(y.hi * kSixtyFour);
  const double c = k / kSixtyFour;
  // arctan y = arctan c + arctan t, t = (y - c) / (1 + y c), |t| <= 1/128.
  const Pair t = Divide(Add(y, {-c, 0.0}), Add({1.0, 0.0}, Multiply(y, {c, 0.0})));
  const Pair t2 = Multiply(t, t);
  constexpr int kTerms = 9;  // t to t^17
  Pair sum = Divide({(kTerms - 1) % 2 == 0 ? 1.0 : -1.0, 0.0}, {2.0 * kTerms - 1.0, 0.0});
  for (int i = kTerms - 2; i >= 0; --i) {
    const Pair coefficient = Divide({i % 2 == 0 ? 1.0 : -1.0, 0.0}, {2.0 * i + 1.0, 0.0});
    sum = Add(Multiply(sum, t2), coefficient);
  }
  return Add(kAtanOfSixtyFourths[static_cast<int>(k)], Multiply(sum, t));
}

}  // namespace

double Exp(double x) {
  constexpr double kOverflow = 0x1.62e42fefa39efp+9;     // ln of the largest double, rounded down
  constexpr double kUnderflow = -0x1.74910d52d3052p+9;   // below: less than half the smallest subnormal
  constexpr double kNegligible = 0x1p-54;               // e^x rounds to 1
  if (std::isnan(x)) return x;
  if (x > kOverflow) return std::numeric_limits<double>::infinity();
  if (x < kUnderflow) return 0.0;
  if (std::fabs(x) < kNegligible) return 1.0 + x;
  // x = k ln 2 + r with |r| <= ln 2 / 2, r to about 106 bits.
  const double k = std::nearbyint(x * kInverseLn2);
  const Pair p0 = TwoProduct(k, kLn2[0]);
  Pair r = Add(TwoSum(x, -p0.hi), {-p0.lo, 0.0});
  r = Add(r, Negate(TwoProduct(k, kLn2[1])));
  r = Add(r, {-k * kLn2[2], 0.0});
  constexpr int kTerms = 24;  // r^23 / 23! is below 2^-110 of the sum
  Pair sum = kInverseFactorial[kTerms - 1];
  for (int n = kTerms - 2; n >= 0; --n) sum = Add(Multiply(sum, r), kInverseFactorial[n]);
  return ScaleRounded(sum, static_cast<int>(k));
}

double Log(double x) {
  constexpr double kSubnormalScale = 0x1p54;
  if (std::isnan(x)) return x;
  if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return x;
  int e = 0;
  if (x < std::numeric_limits<double>::min()) {
    x *= kSubnormalScale;
    e -= 54;
  }
  int exponent = 0;
  double m = std::frexp(x, &exponent);  // x = m 2^exponent, 1/2 <= m < 1
  m *= 2.0;
  e += exponent - 1;
  constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
  if (m > kSqrt2) {
    m /= 2.0;
    e += 1;
  }
  // ln m = ln c + 2 artanh u, c = k / 64 next to m, u = (m - c) / (m + c).
  const double k = std::nearbyint(m * kSixtyFour);
  const double c = k / kSixtyFour;
  const Pair u = Divide({m - c, 0.0}, TwoSum(m, c));  // m - c is exact: m and c lie within a factor 2
  const Pair u2 = Multiply(u, u);
  constexpr int kTerms = 8;  // u to u^15, |u| <= 2^-7
  Pair sum = Divide({1.0, 0.0}, {2.0 * kTerms - 1.0, 0.0});
  for (int i = kTerms - 2; i >= 0; --i) sum = Add(Multiply(sum, u2), Divide({1.0, 0.0}, {2.0 * i + 1.0, 0.0}));
  Pair result = Multiply(sum, {2.0 * u.hi, 2.0 * u.lo});
  result = Add(result, kLogOfSixtyFourths[static_cast<int>(k) - kLogFirst]);
  if (e != 0) {
    const double ed = static_cast<double>(e);
    Pair scaled = TwoProduct(ed, kLn2[0]);
    scaled = Add(scaled, TwoProduct(ed, kLn2[1]));
    scaled = Add(scaled, {ed * kLn2[2], 0.0});
    result = Add(scaled, result);
  }
  return result.hi + result.lo;
}

double Atan(double x) {
  constexpr double kTiny = 0x1p-27;  // arctan x rounds to x
  if (std::isnan(x)) return x;
  const double ax = std::fabs(x);
  if (ax < kTiny) return x;
  Pair value;
  if (ax <= 1.0) {
    value = AtanOfUnit({ax, 0.0});
  } else {
    // arctan x = pi/2 - arctan(1/x).
    const Pair inverse = std::isinf(ax) ? Pair{0.0, 0.0} : Divide({1.0, 0.0}, {ax, 0.0});
    value = Add(kHalfPiPair, Negate(AtanOfUnit(inverse)));
  }
  const double result = value.hi + value.lo;
  return std::signbit(x) ? -result : result;
}

}  // namespace nthroots
