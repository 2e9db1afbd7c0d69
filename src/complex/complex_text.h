#pragma once
// The text of a complex number in its own form, each component rounded to
// the chosen digits first.

#include <cstddef>
#include <string>

#include "complex/complex.h"
#include "text/number_format.h"
#include "text/scaled_decimal.h"
#include "text/shown_digits.h"

namespace nthroots {

/// Room that WriteComplexText needs: the polar form's three number texts and
/// its fixed characters, with the number writers' scratch bytes.
inline constexpr std::size_t kMaxComplexText = 3 * kMaxNumberText + 32;

/// The text after the prefix, sign column included: " 2", "-1 + 1.732i",
/// " 2[cos(0.524) + sin(0.524)i]", " 8e^0i".
std::string ComplexText(const TComplex& z, int digits);

/// Appends ComplexText(z, digits) to out.
void AppendComplexText(std::string& out, const TComplex& z, int digits);

/// Writes ComplexText(z, digits) at out, which has room for kMaxComplexText
/// bytes, and returns its length: each byte written once, for the listing's
/// hot path. Bytes of the room past the returned length may be overwritten.
std::size_t WriteComplexText(char* out, const TComplex& z, int digits);

/// The forms by their index in FormNames.
inline constexpr int kStandardForm = 0;
inline constexpr int kCartesianForm = 1;
inline constexpr int kPolarForm = 2;
inline constexpr int kExponentialForm = 3;

/// The same bytes as WriteComplexText for a number in FormNames[form] whose
/// components show the values a and b (what ShownFixed gives for each, at
/// the digits asked for): the listing's path once those values are certain.
std::size_t WriteShownComplexText(char* out, int form, const ScaledDecimal& a, const ScaledDecimal& b);

/// The texts of a list's numbers from their shown values, the same bytes
/// as WriteShownComplexText, with what the list shares worked out once: the
/// form, the digits and the separator, and in the polar and exponential
/// forms the text before the angle (the modulus is the same for all). The
/// common values go the direct digit path.
class TShownComplexWriter {
 public:
  /// modulus: the first component of every number (polar and exponential
  /// forms only).
  TShownComplexWriter(int form, int digits, const ScaledDecimal& modulus);

  /// Writes the text at out, which has room for kMaxComplexText bytes, and
  /// returns its length; bytes past it may be overwritten.
  std::size_t Write(char* out, const ScaledDecimal& a, const ScaledDecimal& b) const;

 private:
  std::size_t General(char* out, const ScaledDecimal& v, bool minus) const;
  std::size_t Fixed(char* out, const ScaledDecimal& v) const;

  static constexpr std::size_t kPrefixRoom = 32;
  static constexpr int kLiteralSteps = -2;  // form_ when WriteShownComplexText writes each text
  int form_;
  int literal_form_;
  std::uint64_t unit_;  // the scaled value of 1
  TShownDigits digits_;
  char prefix_[kPrefixRoom] = {};  // polar: " 2[cos(", exponential: " 8e^"
  std::size_t prefix_length_ = 0;
};

}  // namespace nthroots
