#include "complex/root_rotation.h"

#include <algorithm>
#include <cmath>

#include "complex/angles.h"
#include "complex/trigonometry.h"
#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/powers_of_ten.h"

// The error analysis. u = 2^-53 is the unit roundoff: a product or sum of
// doubles, rounded to nearest, is the exact result times (1 + d), |d| <= u
// (products below 2^-1022 excepted: there the error is absolute and below
// 2^-1074, the last term of the bound). SinCos is correctly rounded: each
// component lies within half an ulp, at most 2^-54, of the exact value, so
// the pair within 0.75 u of e^(i x) (as a complex number).
//
// The exact path computes root i (0-based) from the doubles s = step,
// pi = kPi, o = offset and rho = modulus:
//   theta_i = fl(fl(fl(s * i) * pi) + o),  (c_i, s_i) = SinCos(theta_i),
//   A_i = fl(c_i * rho),  B_i = fl(s_i * rho).
// Let D = s * pi and T_i = i * D + o, both exact reals, so that T_i =
// T_a + (i - a) * D with no error at all. Then:
//
// (1) |theta_i - T_i| <= eta, with X = fl(fl(s * last) * pi):
//     fl(fl(s * i) * pi) is i * D times (1 + d1)(1 + d2), off by at most
//     2.0001 u * i * D; the sum adds u * |x2 + o| <= u * (1.0001 i D + |o|);
//     i D <= X * (1 + 2.0002 u) for i <= last. So
//     eta = u * (3.001 X + |o|).
// (2) The exact components against rho e^(i T_i): the rounding of c_i * rho
//     (u rho), SinCos (u rho / 2) and |cos theta - cos T| <= |theta - T|:
//     |A_i - rho cos T_i| <= rho (2u + eta), the same for B_i.
// (3) The step's powers W_j = e^(i j D), 0 <= j < spacing, are made from two
//     short tables of exact SinCos, fine F_l (l < 16) and coarse C_h (j = 16h +
//     l): the angle fl(fl(s * l) * pi) is off by at most 2.0001 u l D from
//     l D, SinCos adds 0.75 u, so |F_l - e^(i l D)| <= aF = 2.0001 u 15 D +
//     1.5 u, and |C_h - e^(i 16 h D)| <= aC = 2.0001 u (spacing - 1) D + 1.5 u.
//     W_j = fl(C_h * F_l) (complex): exactly, |C F - e^(i j D)| <= aC (1 + aF)
//     + aF; each component of the product, fl(fl(pq) -+ fl(rs)), is off by at
//     most (2 + u) u (|pq| + |rs|) <= (2 + u) u |C| |F| (Cauchy-Schwarz), so
//     the pair by sqrt(2) of that:
//     eW = aC (1 + aF) + aF + 2.9 u (1 + aC)(1 + aF).
// (4) The anchor P = (A_a, B_a) is the exact path's own root a: by (2) and
//     the rounding of both components, |P - rho e^(i T_a)| <= rho eP with
//     eP = 3u + eta.
// (5) The rotated root R = fl(P * W_j): exactly, |P W - rho e^(i T_i)| <=
//     rho (eP (1 + eW) + eW); rounding each component adds at most
//     (2 + u) u |P| |W| <= 2.0001 u rho (1 + eP)(1 + eW).
// (6) By (2) and (5), each rotated component is within
//     epsilon = rho (eP (1 + eW) + eW + 2.0001 u (1 + eP)(1 + eW) + 2u + eta)
//     of the exact one. The bound itself is evaluated in doubles: some twenty
//     roundings of positive terms, each at most a factor (1 + u), all covered
//     by a factor (1 + 2^-40); 2^-1070 covers the absolute errors below
//     2^-1022.
//
// The guard (GuardedShown) then scales a component by 10^d: the product's
// rounding adds u |x| 10^d <= 1.0001 u (rho + epsilon) 10^d, and the sum of
// both, rounded up to a power of two, is the band it needs clear of every
// rounding point.

namespace nthroots {
namespace {

constexpr double kUnitRoundoff = 0x1p-53;
constexpr double kBoundSlack = 1.0 + 0x1p-40;  // the bound's own roundings
constexpr double kTinyError = 0x1p-1070;       // absolute errors below 2^-1022
constexpr std::int32_t kFineTurns = 16;        // W_j = C_(j / 16) * F_(j % 16)
constexpr int kMaxGuardedDigits = 7;
// Quarter turns: fl(2 / pi), and the margin on theta times it (see
// SameThroughout).
constexpr double kQuarterTurnsPerRadian = 2.0 / kPi;
constexpr double kQuarterMargin = 4.0 * kUnitRoundoff;
constexpr double kTinyQuarter = 0x1p-1000;
// A span this short whose ends differ has every root guarded.
constexpr std::int32_t kShortestSplit = 8;

struct Pair {
  double re;
  double im;
};

Pair Multiply(Pair p, Pair q) { return Pair{p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }

// e^(i l D) as the exact path would turn: the angle fl(fl(s * l) * pi).
Pair StepPower(double step, std::int32_t l) {
  const double turns = step * static_cast<double>(l);
  const double angle = turns * kPi;
  const SineCosine sc = SinCos(angle);
  return Pair{sc.cosine, sc.sine};
}

int FormIndex(const std::string& form) {
  for (std::size_t i = 0; i < FormNames.size(); ++i) {
    if (form == FormNames[i]) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

namespace detail {

bool GuardBand(double scaled_error, double& low, double& high) {
  if (!(scaled_error <= kMaxScaledError)) return false;  // a NaN too
  const double power = scaled_error < kMinScaledError ? kMinScaledError : std::ldexp(1.0, std::ilogb(scaled_error) + 1);
  if (power > kMaxScaledError) return false;
  low = power - kGuardHalf;
  high = kGuardHalf - kRoundingBand - power;
  return true;
}

}  // namespace detail

TRootRotation::TRootRotation(const TComplexRoots& roots, int digits, std::int32_t first, std::int32_t last,
                             RotationOptions options)
    : roots_(roots), digits_(digits), next_(first), last_(last), planted_(options.planted_error) {
  spacing_ = std::clamp(options.spacing, 1, kMaxAnchorSpacing);
  since_anchor_ = spacing_;
  form_ = FormIndex(roots.Form());
  if (last - first + 1 < kMinRotatedRoots || form_ < 0 || digits < 0 || digits > kMaxGuardedDigits ||
      !detail::SeparatorsReadBackPlainly(LocaleSeparators())) {
    return;
  }
  const double rho = roots.modulus_;
  const double offset = roots.offset_;
  const double step = roots.step_;
  if (!std::isfinite(rho) || !std::isfinite(offset) || !(rho > 0.0)) return;
  scale_ = kPow10.as_double[digits];
  const double u = kUnitRoundoff;
  const double last_angle = step * static_cast<double>(last) * kPi;  // X
  const double abs_offset = std::fabs(offset);

  if (!roots.rectangular_) {
    // The angle is the exact path's own double; only its scaling rounds.
    if (!ShownFixed(rho, digits, modulus_)) return;
    const double angle_bound = (last_angle + abs_offset) * kBoundSlack;
    if (!detail::GuardBand(1.0001 * u * angle_bound * scale_ * kBoundSlack, low_, high_)) return;
    mode_ = Mode::kAngle;
    return;
  }

  // The bound, step by step as in the analysis above.
  const double d_step = step * kPi * (1.0 + 2.0 * u);
  const double a_fine = 2.0001 * u * static_cast<double>(std::min(spacing_, kFineTurns) - 1) * d_step + 1.5 * u;
  const double a_coarse = 2.0001 * u * static_cast<double>(spacing_ - 1) * d_step + 1.5 * u;
  const double e_w = a_coarse * (1.0 + a_fine) + a_fine + 2.9 * u * (1.0 + a_coarse) * (1.0 + a_fine);
  const double eta = u * (3.001 * last_angle + abs_offset);
  const double e_p = 3.0 * u + eta;
  const double relative = e_p * (1.0 + e_w) + e_w + 2.0001 * u * (1.0 + e_p) * (1.0 + e_w) + 2.0 * u + eta;
  epsilon_ = rho * relative * kBoundSlack + kTinyError;
  const double scaled_error = (epsilon_ + 1.0001 * u * (rho + epsilon_)) * scale_ * kBoundSlack;
  if (!detail::GuardBand(scaled_error, low_, high_)) return;

  // The powers of the step, from the two short tables of exact turns.
  Pair fine[kFineTurns];
  for (std::int32_t l = 0; l < kFineTurns; ++l) fine[l] = StepPower(step, l);
  for (std::int32_t h = 0; h * kFineTurns < spacing_; ++h) {
    const Pair coarse = StepPower(step, h * kFineTurns);
    for (std::int32_t l = 0; l < kFineTurns && h * kFineTurns + l < spacing_; ++l) {
      const Pair w = Multiply(coarse, fine[l]);
      powers_[static_cast<std::size_t>(h * kFineTurns + l)] = Turn{w.re, w.im};
    }
  }
  mode_ = Mode::kRectangular;
}

void TRootRotation::Anchor(std::int32_t index) { roots_.Components(index, anchor_.re, anchor_.im); }

void TRootRotation::Rotated(std::int32_t j, double& a, double& b) const {
  const Turn w = powers_[static_cast<std::size_t>(j)];
  a = anchor_.re * w.re - anchor_.im * w.im;
  b = anchor_.re * w.im + anchor_.im * w.re;
  if (planted_ != 0.0) {
    a += planted_ * roots_.modulus_;
    b -= planted_ * roots_.modulus_;
  }
}

double TRootRotation::Angle(std::int32_t index) const {
  // The same three roundings as Components, in its order (no fused
  // multiply-add in this library), so each angle is the exact path's bit
  // for bit.
  const double turns = roots_.step_ * static_cast<double>(index);
  const double angle = turns * kPi;
  return angle + roots_.offset_;
}

TRootRotation::Guarded TRootRotation::Guard(std::int32_t first, std::int32_t j) const {
  Guarded g{};
  ScaledDecimal a{};
  ScaledDecimal b{};
  if (mode_ == Mode::kRectangular) {
    double x = 0.0;
    double y = 0.0;
    Rotated(j, x, y);
    // Both guards always run: no branch between them.
    const bool a_certain = detail::GuardedShown(x, scale_, digits_, low_, high_, a);
    const bool b_certain = detail::GuardedShown(y, scale_, digits_, low_, high_, b);
    g.certain = a_certain && b_certain;
  } else {
    g.certain = detail::GuardedShown(Angle(first + j), scale_, digits_, low_, high_, b);
  }
  g.a = a.scaled;
  g.a_negative = a.negative;
  g.b = b.scaled;
  g.b_negative = b.negative;
  return g;
}

// Whether roots lo and hi (lo < hi) and so every root between them have the
// shown values of root lo: both certain and alike, and the exact path's
// values monotonic from lo to hi. Its angles theta_i are (each rounding
// being monotonic, and step > 0); in the polar forms the angle is the shown
// component. In the rectangular ones, while the real angles stay within one
// quarter turn [m pi / 2, (m + 1) pi / 2], cos and sin are monotonic there,
// so are the correctly rounded SinCos, the products with rho and the shown
// values (ShownFixed rounds |x| monotonically; a zero has no sign), and a
// value between two that show alike shows alike too.
bool TRootRotation::SameThroughout(std::int32_t first, const Guarded& lo, const Guarded& hi, std::int32_t j_lo,
                                   std::int32_t j_hi) const {
  if (!lo.certain || !hi.certain || lo.a != hi.a || lo.b != hi.b || lo.a_negative != hi.a_negative ||
      lo.b_negative != hi.b_negative) {
    return false;
  }
  if (mode_ != Mode::kRectangular) return true;
  // q = theta * fl(2 / pi) is within 2.0001 u |q| of theta / (pi / 2); the
  // margin covers that and a tiny q's absolute error.
  const double q_lo = Angle(first + j_lo) * kQuarterTurnsPerRadian;
  const double q_hi = Angle(first + j_hi) * kQuarterTurnsPerRadian;
  const double below = q_lo - (std::fabs(q_lo) * kQuarterMargin + kTinyQuarter);
  const double above = q_hi + (std::fabs(q_hi) * kQuarterMargin + kTinyQuarter);
  return std::floor(below) == std::floor(above);
}

void TRootRotation::Emit(const Guarded& g, std::int32_t count) {
  if (run_count_ > 0 && g.certain) {
    Run& last = runs_[static_cast<std::size_t>(run_count_ - 1)];
    if (last.g.certain && last.g.a == g.a && last.g.b == g.b && last.g.a_negative == g.a_negative &&
        last.g.b_negative == g.b_negative) {
      last.count += count;
      return;
    }
  }
  runs_[static_cast<std::size_t>(run_count_++)] = Run{g, count};
}

void TRootRotation::FillBetween(std::int32_t first, std::int32_t j_lo, const Guarded& lo, std::int32_t j_hi,
                                const Guarded& hi) {
  if (SameThroughout(first, lo, hi, j_lo, j_hi)) {
    Emit(lo, j_hi - j_lo);
    return;
  }
  if (j_hi - j_lo <= kShortestSplit) {
    Emit(lo, 1);
    for (std::int32_t j = j_lo + 1; j < j_hi; ++j) Emit(Guard(first, j), 1);
    return;
  }
  const std::int32_t mid = j_lo + (j_hi - j_lo) / 2;
  const Guarded middle = Guard(first, mid);
  FillBetween(first, j_lo, lo, mid, middle);
  FillBetween(first, mid, middle, j_hi, hi);
}

void TRootRotation::NextRun() {
  if (run_at_ + 1 < run_count_) {
    ++run_at_;
  } else {
    Fill();
  }
  run_left_ = runs_[static_cast<std::size_t>(run_at_)].count;
}

void TRootRotation::Fill() {
  const std::int32_t first = next_;
  const std::int32_t count = std::max(1, std::min(spacing_, last_ - first + 1));
  if (mode_ == Mode::kRectangular) Anchor(first);
  // A long list with few digits shows each value for many roots in a row:
  // the guard runs at the ends of a span, and within it only where those
  // differ.
  run_count_ = 0;
  run_at_ = 0;
  const Guarded head = Guard(first, 0);
  if (count > 1) {
    const Guarded tail = Guard(first, count - 1);
    FillBetween(first, 0, head, count - 1, tail);
    Emit(tail, 1);
  } else {
    Emit(head, 1);
  }
}

void TRootRotation::NextRotated(double& a, double& b) {
  if (since_anchor_ == spacing_) {
    if (mode_ == Mode::kRectangular) Anchor(next_);
    since_anchor_ = 0;
  }
  if (mode_ == Mode::kAngle) {
    a = roots_.modulus_;
    b = Angle(next_);
  } else {
    Rotated(since_anchor_, a, b);
  }
  ++since_anchor_;
  ++next_;
}

}  // namespace nthroots
