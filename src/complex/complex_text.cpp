#include "complex/complex_text.h"

#include <cstring>
#include <string_view>

#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/powers_of_ten.h"
#include "text/scaled_decimal.h"

namespace nthroots {

namespace {

// The text is written straight into the caller's room, piece by piece.
class TextWriter {
 public:
  explicit TextWriter(char* out) : start_(out), at_(out) {}

  void Put(char c) { *at_++ = c; }
  template <std::size_t N>
  void Put(const char (&literal)[N]) {  // a literal's characters, without its zero
    std::memcpy(at_, literal, N - 1);
    at_ += N - 1;
  }
  // Text that a number writer puts at the current place, returning its length.
  template <typename Write>
  void PutFrom(Write write) {
    at_ += write(at_);
  }
  // A piece written before, once more.
  void PutAgain(const char* begin, const char* end) {
    std::memcpy(at_, begin, static_cast<std::size_t>(end - begin));
    at_ += end - begin;
  }
  const char* At() const { return at_; }
  std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

 private:
  char* start_;
  char* at_;
};

enum class Sign { kAsShown, kNegated, kMagnitude };

// A component as the reader will see it: the value of its fixed text with
// `digits` decimals, so every test below is on the shown value. Two kinds
// with the same questions: nearly always the shown value is one exact
// integer (ShownFixed), and every text and test comes from it; otherwise (a
// text of more than 15 digits, Inf, NaN, a separator that looks like a
// digit) the rules are followed literally: the fixed text, read back by
// ParseReal, written again by FormatGeneral.
class ShownComponent {
 public:
  explicit ShownComponent(const ScaledDecimal& shown) : shown_(shown) {}

  bool IsZero() const { return shown_.scaled == 0; }
  bool IsPositive() const { return shown_.scaled != 0 && !shown_.negative; }
  bool IsNegative() const { return shown_.negative; }
  bool IsNotNegative() const { return !shown_.negative; }
  bool IsUnit() const { return shown_.scaled == kPow10[shown_.decimals]; }  // |value| = 1

  void PutGeneral(TextWriter& text, Sign sign = Sign::kAsShown) const {
    ScaledDecimal v = shown_;
    if (sign != Sign::kAsShown) v.negative = sign == Sign::kNegated && v.scaled != 0 && !v.negative;
    text.PutFrom([&v](char* out) { return FormatGeneralTo(out, v); });
  }
  // Exactly `digits` decimals, trailing zeros included.
  void PutFixed(TextWriter& text) const {
    text.PutFrom([this](char* out) { return FormatFixedTo(out, shown_); });
  }

 private:
  ScaledDecimal shown_;
};

class LiteralComponent {
 public:
  LiteralComponent(double x, int digits) : digits_(digits) {
    char fixed[kMaxNumberText];
    value_ = ParseReal(std::string_view(fixed, FormatFixedTo(fixed, x, digits))).value();
  }

  // A NaN is none of zero, positive and negative.
  bool IsZero() const { return value_ == 0.0; }
  bool IsPositive() const { return value_ > 0.0; }
  bool IsNegative() const { return value_ < 0.0; }
  bool IsNotNegative() const { return value_ >= 0.0; }
  bool IsUnit() const { return value_ == 1.0 || value_ == -1.0; }

  void PutGeneral(TextWriter& text, Sign sign = Sign::kAsShown) const {
    const double magnitude = value_ < 0.0 ? -value_ : value_;  // a NaN stays one
    const double v = sign == Sign::kAsShown ? value_ : (sign == Sign::kNegated ? -value_ : magnitude);
    text.PutFrom([v](char* out) { return FormatGeneralTo(out, v); });
  }
  void PutFixed(TextWriter& text) const {
    text.PutFrom([this](char* out) { return FormatFixedTo(out, value_, digits_); });
  }

 private:
  int digits_;
  double value_;
};

// The simplified algebraic notation: zero parts and unit imaginary parts
// left out ("0", "8", "i", "-2.5i", "1 + i").
template <typename Component>
void PutStandard(TextWriter& text, const Component& a, const Component& b) {
  if (a.IsZero() && b.IsZero()) {
    text.Put('0');
    return;
  }
  if (!a.IsZero()) a.PutGeneral(text);
  if (b.IsZero()) return;
  if (b.IsPositive()) {
    if (!a.IsZero()) text.Put(" + ");
    if (!b.IsUnit()) b.PutGeneral(text);
  } else if (b.IsNegative()) {
    if (a.IsZero()) {
      text.Put('-');
    } else {
      text.Put(" - ");
    }
    if (!b.IsUnit()) b.PutGeneral(text, Sign::kNegated);
  }
  text.Put('i');
}

template <typename Component>
std::size_t WriteForm(char* out, const std::string& form, const Component& a, const Component& b) {
  TextWriter text(out);
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a.IsNotNegative()) text.Put(' ');
  if (form == FormNames[0]) {
    PutStandard(text, a, b);
  } else if (form == FormNames[1]) {
    a.PutGeneral(text);
    text.Put(b.IsNegative() ? " - " : " + ");
    b.PutGeneral(text, Sign::kMagnitude);
    text.Put('i');
  } else if (form == FormNames[2]) {
    a.PutGeneral(text);
    text.Put("[cos(");
    const char* angle = text.At();
    b.PutFixed(text);
    const char* angle_end = text.At();
    text.Put(") + sin(");
    text.PutAgain(angle, angle_end);
    text.Put(")i]");
  } else if (form == FormNames[3]) {
    a.PutGeneral(text);
    text.Put("e^");
    b.PutGeneral(text);
    text.Put('i');
  }
  return text.Length();
}

}  // namespace

std::size_t WriteComplexText(char* out, const TComplex& z, int digits) {
  ScaledDecimal a;
  ScaledDecimal b;
  if (ShownFixed(z.A, digits, a) && ShownFixed(z.B, digits, b)) {
    return WriteForm(out, z.Form, ShownComponent(a), ShownComponent(b));
  }
  return WriteForm(out, z.Form, LiteralComponent(z.A, digits), LiteralComponent(z.B, digits));
}

void AppendComplexText(std::string& out, const TComplex& z, int digits) {
  char text[kMaxComplexText];
  out.append(text, WriteComplexText(text, z, digits));
}

std::string ComplexText(const TComplex& z, int digits) {
  std::string text;
  AppendComplexText(text, z, digits);
  return text;
}

}  // namespace nthroots
