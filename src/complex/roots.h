#pragma once
// The n-th roots of a number in exponential form, as a sequence whose element
// k is computed when it is read: memory stays constant for any n.

#include <cstdint>
#include <string>

#include "complex/complex.h"

namespace nthroots {

/// n roots; element k - 1 is root k, already in the display form. Cheap to
/// copy and to replace. Every element read equals, bit for bit, what an
/// eagerly filled array of the same computation would hold.
class TComplexRoots {
 public:
  TComplexRoots() = default;  // no roots

  std::int32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  /// Element index (0 <= index < size()).
  TComplex operator[](std::int32_t index) const;
  /// The two components of element index, the same values as operator[]
  /// gives, without building a record: a listing keeps one record with the
  /// form set once and fills in only the numbers.
  void Components(std::int32_t index, double& a, double& b) const;
  /// The form of every element.
  const std::string& Form() const { return form_; }

 private:
  friend TComplexRoots ComputeRoots(const TComplex& z, std::int32_t n, const std::string& roots_form);
  // Reads a range in order from the same numbers (root_rotation.h).
  friend class TRootRotation;
  std::int32_t count_ = 0;
  // What every element shares: the common modulus rho, the angle offset
  // t = T / n, the step 2.0 / n, and the form the elements are written in.
  double modulus_ = 0.0;
  double offset_ = 0.0;
  double step_ = 0.0;
  bool rectangular_ = false;  // "standard" or "Cartesian": A, B are cos, sin times rho
  std::string form_;
};

/// All n n-th roots of z (Form "exponential", A = r, B = T) in roots_form;
/// empty unless z is exponential and n >= 2. A modulus below zero is taken as
/// |r| with the angle T + pi.
TComplexRoots ComputeRoots(const TComplex& z, std::int32_t n, const std::string& roots_form);

}  // namespace nthroots
