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
  // A writer that returns the length it wrote at the current place.
  template <typename Write>
  void PutFrom(Write write) {
    at_ += write(at_);
  }
  std::size_t Length() const { return static_cast<std::size_t>(at_ - start_); }

 private:
  char* start_;
  char* at_;
};

enum class Sign { kAsShown, kNegated, kMagnitude };

// A component as the reader will see it: the value of its fixed text with
// `digits` decimals, so every test below is on the shown value. Nearly
// always that value is one exact integer (ShownFixed), from which every
// text and test comes; otherwise (a text of more than 15 digits, Inf, NaN,
// a separator that looks like a digit) the rules are followed literally:
// the fixed text, read back by ParseReal, written again by FormatGeneral.
class Component {
 public:
  Component(double x, int digits) : digits_(digits), exact_(ShownFixed(x, digits, shown_)) {
    if (!exact_) {
      fixed_length_ = FormatFixedTo(fixed_, x, digits);
      value_ = ParseReal(std::string_view(fixed_, fixed_length_)).value();
    }
  }

  // A NaN is none of zero, positive and negative.
  bool IsZero() const { return exact_ ? shown_.scaled == 0 : value_ == 0.0; }
  bool IsPositive() const { return exact_ ? shown_.scaled != 0 && !shown_.negative : value_ > 0.0; }
  bool IsNegative() const { return exact_ ? shown_.negative : value_ < 0.0; }
  bool IsNotNegative() const { return exact_ ? !shown_.negative : value_ >= 0.0; }
  // |value| = 1, for a value already known to be positive or negative.
  bool IsUnit() const {
    return exact_ ? shown_.scaled == kPow10[shown_.decimals] : (value_ == 1.0 || value_ == -1.0);
  }

  [[gnu::always_inline]] void PutGeneral(TextWriter& text, Sign sign = Sign::kAsShown) const {
    if (exact_) {
      ScaledDecimal v = shown_;
      if (sign != Sign::kAsShown) v.negative = sign == Sign::kNegated && v.scaled != 0 && !v.negative;
      text.PutFrom([&v](char* out) { return FormatGeneralTo(out, v); });
      return;
    }
    const double magnitude = value_ < 0.0 ? -value_ : value_;  // a NaN stays one
    const double v = sign == Sign::kAsShown ? value_ : (sign == Sign::kNegated ? -value_ : magnitude);
    text.PutFrom([v](char* out) { return FormatGeneralTo(out, v); });
  }

  // The fixed text of the shown value: exactly `digits` decimals.
  void PutFixed(TextWriter& text) const {
    if (exact_) {
      text.PutFrom([this](char* out) { return FormatFixedTo(out, shown_); });
      return;
    }
    const double v = value_;
    const int digits = digits_;
    text.PutFrom([v, digits](char* out) { return FormatFixedTo(out, v, digits); });
  }

 private:
  int digits_;
  ScaledDecimal shown_;
  bool exact_;
  double value_ = 0.0;
  char fixed_[kMaxNumberText];
  std::size_t fixed_length_ = 0;
};

// The simplified algebraic notation: zero parts and unit imaginary parts
// left out ("0", "8", "i", "-2.5i", "1 + i").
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

}  // namespace

std::size_t WriteComplexText(char* out, const TComplex& z, int digits) {
  const Component a(z.A, digits);
  const Component b(z.B, digits);
  TextWriter text(out);
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a.IsNotNegative()) text.Put(' ');
  if (z.Form == FormNames[0]) {
    PutStandard(text, a, b);
  } else if (z.Form == FormNames[1]) {
    a.PutGeneral(text);
    text.Put(b.IsNegative() ? " - " : " + ");
    b.PutGeneral(text, Sign::kMagnitude);
    text.Put('i');
  } else if (z.Form == FormNames[2]) {
    // The angle keeps exactly `digits` decimals, trailing zeros included.
    a.PutGeneral(text);
    text.Put("[cos(");
    b.PutFixed(text);
    text.Put(") + sin(");
    b.PutFixed(text);
    text.Put(")i]");
  } else if (z.Form == FormNames[3]) {
    a.PutGeneral(text);
    text.Put("e^");
    b.PutGeneral(text);
    text.Put('i');
  }
  return text.Length();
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
