#pragma once
// The roots of a contiguous range read in order, fast: the shown values of
// their components without a correctly rounded sine and cosine per root.
// Rectangular roots turn from an exact anchor by a power of the step, the
// angles of polar roots are exact already; a guard decides from a rigorous
// error bound whether the text is certain, and a root it cannot vouch for
// goes the exact way (TComplexRoots::Components and WriteComplexText).

#include <array>
#include <cmath>
#include <cstdint>

#include "complex/roots.h"
#include "text/scaled_decimal.h"

namespace nthroots {

/// Roots from one anchor to the next at most (the table of the step's
/// powers has this many entries).
inline constexpr std::int32_t kMaxAnchorSpacing = 256;
/// A range shorter than this goes the exact way: the tables would cost more
/// than they save.
inline constexpr std::int64_t kMinRotatedRoots = 128;

struct RotationOptions {
  /// Roots from one anchor to the next (1 to kMaxAnchorSpacing).
  std::int32_t spacing = kMaxAnchorSpacing;
  /// For tests only: added to every rotated component, times the modulus,
  /// so a test can show that an error beyond the bound is caught.
  double planted_error = 0.0;
};

/// The shown values of a root's two components: what ShownFixed gives for
/// the exact components, so WriteShownComplexText makes the same bytes as
/// WriteComplexText does from them.
struct ShownRoot {
  ScaledDecimal a;
  ScaledDecimal b;
};

namespace detail {

/// Where the shown value's rounding is decided by the exact scaled value
/// alone (ShownFixed's fast path): V = |x| 10^d, rounded half-up on its
/// 17-digit form, is I + 1 for a fraction F >= 1/2 and I for F < 1/2 -
/// 2^-8, while the whole part I stays below 10^12.
inline constexpr double kGuardWholeLimit = 1e12 - 1.0;
inline constexpr double kGuardHalf = 0.5;
inline constexpr double kRoundingBand = 0x1p-8;
/// The scaled error bound as a power of two: at least this, so that the
/// band's limits are exact doubles; at most that, or the guard would seldom
/// pass.
inline constexpr double kMinScaledError = 0x1p-40;
inline constexpr double kMaxScaledError = 0x1p-10;

/// The band limits for a scaled error bound E (E rounded up to a power of
/// two p first): low = p - 1/2, high = 1/2 - 2^-8 - p. False when E is too
/// wide to vouch for anything.
bool GuardBand(double scaled_error, double& low, double& high);

/// The guard for one component: true with the shown value (as ShownFixed
/// gives it) of every x within the band around value, where the band's E
/// bounds |x - value| 10^digits plus the rounding of |value| 10^digits
/// (scale = 10^digits); false when that value is not certain.
inline bool GuardedShown(double value, double scale, int digits, double low, double high, ScaledDecimal& out) {
  const double y = std::fabs(value) * scale;
  if (!(y < kGuardWholeLimit)) return false;
  // m is the integer nearest y (or one off, which the test below rejects).
  // When f passes, |y - m| < 1/2 and so y >= m / 2: f = y - m is exact.
  const double m = static_cast<double>(static_cast<std::int64_t>(y + kGuardHalf));
  const double f = y - m;
  if (!(f >= low && f < high)) return false;
  // Every x of the band scales into [m - 1/2, m + 1/2 - 2^-8): below m it
  // rounds up to m, from m on down to m. A nonzero m keeps x's sign.
  const auto v = static_cast<std::uint64_t>(m);
  out = ScaledDecimal{v, digits, v != 0 && std::signbit(value)};
  return true;
}

}  // namespace detail

/// The roots of indices first to last (0-based, first <= last) in order.
class TRootRotation {
 public:
  TRootRotation(const TComplexRoots& roots, int digits, std::int32_t first, std::int32_t last,
                RotationOptions options = {});

  /// Whether any root of the range can be vouched for (a short range, an
  /// unknown form, digits outside 0..7, separators a reader could take for
  /// digits, a huge modulus or angle: never).
  bool Active() const { return mode_ != Mode::kExact; }
  /// The roots' form as its index in FormNames (-1 for none of them).
  int Form() const { return form_; }

  /// The next root's shown values, and how many roots in a row from it on
  /// (at least one) show them, all certain; 0 when the next root must go the
  /// exact way. Peek does not move on: Skip does.
  std::int32_t Peek(ShownRoot& shown) {
    if (mode_ == Mode::kExact) return 0;
    // The guard runs a batch at a time (from one anchor to the next), where
    // the roots' arithmetic overlaps; the texts then read its answers.
    if (run_left_ == 0) NextRun();
    const Guarded& g = runs_[static_cast<std::size_t>(run_at_)].g;
    shown.a = mode_ == Mode::kAngle ? modulus_ : ScaledDecimal{g.a, digits_, g.a_negative};
    shown.b = ScaledDecimal{g.b, digits_, g.b_negative};
    return g.certain ? run_left_ : 0;
  }
  /// Moves on by `roots`: at most what Peek gave, or 1 when it gave 0.
  void Skip(std::int32_t roots) {
    next_ += roots;
    if (mode_ != Mode::kExact) run_left_ -= roots;
  }

  /// Goes on from root first to root last (first <= last, both within the
  /// range it was made for) as a rotation made for them would: the tables
  /// and the bound, made for the whole range, hold for every part of it.
  void Seek(std::int32_t first, std::int32_t last) {
    next_ = first;
    last_ = last;
    run_at_ = 0;
    run_count_ = 0;
    run_left_ = 0;
  }

  /// The next root's shown values: true when they are certain; false when
  /// the root must go the exact way. Reads every root once, in order.
  bool Next(ShownRoot& shown) {
    const bool certain = Peek(shown) > 0;
    Skip(1);
    return certain;
  }

  /// The polar forms' first component, shown (the same for every root).
  const ScaledDecimal& Modulus() const { return modulus_; }

  /// For tests: the next root's two components as the guard sees them
  /// (rotated, or in the polar forms the modulus and the angle), and the
  /// bound on the rotated ones' error against the exact components. Not
  /// mixed with Next on one object.
  void NextRotated(double& a, double& b);
  double ComponentBound() const { return epsilon_; }

 private:
  enum class Mode { kExact, kRectangular, kAngle };
  struct Turn {
    double re;
    double im;
  };

  // One root's guarded values.
  struct Guarded {
    std::uint64_t a;
    std::uint64_t b;
    bool a_negative;
    bool b_negative;
    bool certain;
  };
  // Roots in a row with the same guarded values (one when not certain).
  struct Run {
    Guarded g;
    std::int32_t count;
  };

  void Anchor(std::int32_t index);
  // The next run of the batch, or the guard's answers for the roots from
  // next_ to the next anchor.
  void NextRun();
  void Fill();
  // Root first + j's guarded values (j from the anchor at first).
  Guarded Guard(std::int32_t first, std::int32_t j) const;
  bool SameThroughout(std::int32_t first, const Guarded& lo, const Guarded& hi, std::int32_t j_lo,
                      std::int32_t j_hi) const;
  // The runs of roots j_lo to j_hi - 1, whose ends' guarded values are known.
  void FillBetween(std::int32_t first, std::int32_t j_lo, const Guarded& lo, std::int32_t j_hi, const Guarded& hi);
  // Appends count roots of g, to the last run when that is alike.
  void Emit(const Guarded& g, std::int32_t count);
  // Root anchor + j, rotated.
  void Rotated(std::int32_t j, double& a, double& b) const;
  // Root index's angle, as Components computes it.
  double Angle(std::int32_t index) const;

  const TComplexRoots& roots_;
  Mode mode_ = Mode::kExact;
  int digits_ = 0;
  int form_ = -1;
  std::int32_t next_ = 0;
  std::int32_t last_ = 0;
  std::int32_t spacing_ = kMaxAnchorSpacing;
  std::int32_t since_anchor_ = 0;  // NextRotated's place
  std::int32_t run_at_ = 0;
  std::int32_t run_count_ = 0;
  std::int32_t run_left_ = 0;  // of the run at run_at_
  double planted_ = 0.0;  // times the modulus
  Turn anchor_{};
  // Guard: the error bound in units of the last shown digit, a power of two.
  double scale_ = 1.0;       // 10^digits
  double low_ = 0.0;         // the scaled value's distance to its nearest integer:
  double high_ = 0.0;        // low_ <= f < high_ decides it
  double epsilon_ = 0.0;     // bound on |rotated - exact| of one component
  ScaledDecimal modulus_{};  // the polar forms' first component, shown
  std::array<Turn, kMaxAnchorSpacing> powers_{};
  std::array<Run, kMaxAnchorSpacing> runs_{};
};

}  // namespace nthroots
