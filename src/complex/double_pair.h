#pragma once
// Double-double arithmetic for the correctly rounded elementary functions:
// a value as an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2, about 106
// bits. The error-free steps are Dekker's and need no fused multiply-add, so
// they give the same bits on every compiler and processor.

namespace nthroots::pair {

struct Pair {
  double hi;
  double lo;
};

/// pi/2 as the nearest double and the nearest double to the rest.
inline constexpr Pair kHalfPiPair = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

/// x rounded to the nearest integer, ties to even, for |x| below 2^51: the
/// same value as std::nearbyint in the default rounding mode, without its
/// library call (adding and taking away 1.5 * 2^52 leaves no fraction bits).
inline double RoundToInteger(double x) {
  constexpr double kShifter = 0x1.8p52;
  return (x + kShifter) - kShifter;
}

inline Pair QuickTwoSum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}

inline Pair TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Dekker's splitting factor: a double times it, minus the product's excess,
// leaves the upper 26 bits.
inline constexpr double kSplitter = 134217729.0;  // 2^27 + 1

inline void Split(double a, double& high, double& low) {
  const double t = kSplitter * a;
  high = t - (t - a);
  low = a - high;
}

inline Pair TwoProduct(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  Split(a, ah, al);
  Split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Pair Add(Pair a, Pair b) {
  Pair s = TwoSum(a.hi, b.hi);
  const Pair t = TwoSum(a.lo, b.lo);
  s.lo += t.hi;
  s = QuickTwoSum(s.hi, s.lo);
  s.lo += t.lo;
  return QuickTwoSum(s.hi, s.lo);
}

inline Pair Multiply(Pair a, Pair b) {
  Pair p = TwoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return QuickTwoSum(p.hi, p.lo);
}

inline Pair Negate(Pair a) { return {-a.hi, -a.lo}; }

inline Pair Divide(Pair n, Pair d) {
  const double q1 = n.hi / d.hi;
  Pair r = Add(n, Negate(Multiply(d, {q1, 0.0})));
  const double q2 = r.hi / d.hi;
  r = Add(r, Negate(Multiply(d, {q2, 0.0})));
  const double q3 = r.hi / d.hi;
  return Add(QuickTwoSum(q1, q2), {q3, 0.0});
}

// Two doubles side by side (one SSE2 register on x86-64, two scalars
// elsewhere): each lane gets exactly the operations written, so a lane's
// bits are those of the same steps on one double.
typedef double Lanes __attribute__((vector_size(16)));

struct LanePair {
  Lanes hi;
  Lanes lo;
};

inline LanePair TwoSum(Lanes a, Lanes b) {
  const Lanes s = a + b;
  const Lanes bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

inline LanePair TwoProduct(Lanes a, Lanes b) {
  const Lanes p = a * b;
  const Lanes ta = kSplitter * a;
  const Lanes ah = ta - (ta - a);
  const Lanes al = a - ah;
  const Lanes tb = kSplitter * b;
  const Lanes bh = tb - (tb - b);
  const Lanes bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

}  // namespace nthroots::pair
