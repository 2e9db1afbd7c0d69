#include "complex/roots.h"

#include <cmath>

#include "complex/angles.h"
#include "complex/elementary.h"
#include "complex/trigonometry.h"

namespace nthroots {

namespace {

// x to the power y: 1 for y = 0, 0 for x = 0 and y > 0, otherwise
// e^(y ln x). The only exponent used here is 1.0 / n with n >= 2, so no
// whole-exponent shortcut is needed.
double Power(double x, double y) {
  if (y == 0.0) return 1.0;
  if (x == 0.0 && y > 0.0) return 0.0;
  // Correctly rounded, so every platform gives the same modulus.
  const double product = Log(x) * y;
  return Exp(product);
}

}  // namespace

void TComplexRoots::Components(std::int32_t index, double& a, double& b) const {
  // theta = ((2.0 / n) * (k - 1)) * pi + t, one rounding per step; separate
  // statements keep the compiler from fusing a product into the sum.
  const double turns = step_ * static_cast<double>(index);
  const double angle = turns * kPi;
  const double theta = angle + offset_;
  if (rectangular_) {
    // Correctly rounded, so every platform shows the same roots.
    const SineCosine sc = SinCos(theta);
    a = sc.cosine * modulus_;
    b = sc.sine * modulus_;
  } else {
    a = modulus_;
    b = theta;
  }
}

TComplex TComplexRoots::operator[](std::int32_t index) const {
  TComplex root;
  root.Form = form_;
  Components(index, root.A, root.B);
  return root;
}

TComplexRoots ComputeRoots(const TComplex& z, std::int32_t n, const std::string& roots_form) {
  TComplexRoots roots;
  if (z.Form != FormNames[3] || n < 2) {
    return roots;
  }
  double r = z.A;
  double t = z.B;
  if (r < 0.0) {
    // r e^(iT) with r < 0 is |r| e^(i(T + pi)): list the true roots of the
    // number shown rather than the NaN that log(r) would give.
    r = -r;
    t = t + kPi;
  }
  const double n_real = static_cast<double>(n);
  const double inverse = 1.0 / n_real;
  roots.count_ = n;
  roots.modulus_ = Power(r, inverse);
  roots.offset_ = t / n_real;
  roots.step_ = 2.0 / n_real;
  roots.rectangular_ = roots_form == FormNames[0] || roots_form == FormNames[1];
  roots.form_ = roots_form;
  return roots;
}

}  // namespace nthroots
