#pragma once
// Sine and cosine of one angle, correctly rounded for every double (the
// argument reduced exactly, also for the largest angles), so the roots are the
// same bits on every platform whatever its C library does.

namespace nthroots {

struct SineCosine {
  double sine;
  double cosine;
};

/// sin x and cos x; NaN for an infinite or NaN x.
SineCosine SinCos(double x);

}  // namespace nthroots
