#include "complex/complex_text.h"

#include <cstring>
#include <string_view>

#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/powers_of_ten.h"
#include "text/scaled_decimal.h"
#include "text/locale_separators.h"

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

// The form as its index in FormNames; -1 for none of them (then only the
// sign column is written).
int FormIndexOf(const std::string& form) {
  for (std::size_t i = 0; i < FormNames.size(); ++i) {
    if (form == FormNames[i]) return static_cast<int>(i);
  }
  return -1;
}

template <typename Component>
std::size_t WriteForm(char* out, int form, const Component& a, const Component& b) {
  TextWriter text(out);
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a.IsNotNegative()) text.Put(' ');
  if (form == kStandardForm) {
    PutStandard(text, a, b);
  } else if (form == kCartesianForm) {
    a.PutGeneral(text);
    text.Put(b.IsNegative() ? " - " : " + ");
    b.PutGeneral(text, Sign::kMagnitude);
    text.Put('i');
  } else if (form == kPolarForm) {
    a.PutGeneral(text);
    text.Put("[cos(");
    const char* angle = text.At();
    b.PutFixed(text);
    const char* angle_end = text.At();
    text.Put(") + sin(");
    text.PutAgain(angle, angle_end);
    text.Put(")i]");
  } else if (form == kExponentialForm) {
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
  const int form = FormIndexOf(z.Form);
  if (ShownFixed(z.A, digits, a) && ShownFixed(z.B, digits, b)) {
    return WriteForm(out, form, ShownComponent(a), ShownComponent(b));
  }
  return WriteForm(out, form, LiteralComponent(z.A, digits), LiteralComponent(z.B, digits));
}

std::size_t WriteShownComplexText(char* out, int form, const ScaledDecimal& a, const ScaledDecimal& b) {
  return WriteForm(out, form, ShownComponent(a), ShownComponent(b));
}

// The same steps as WriteForm with ShownComponent, each test on the shown
// integer, each number through the direct digit path where it takes it.
TShownComplexWriter::TShownComplexWriter(int form, int digits, const ScaledDecimal& modulus)
    : form_(form),
      literal_form_(form),
      unit_(kPow10[detail::ClampDecimals(digits)]),
      digits_(detail::ClampDecimals(digits), LocaleSeparators().decimal) {
  if (form != kPolarForm && form != kExponentialForm) return;
  char text[kMaxComplexText];
  TextWriter prefix(text);
  const ShownComponent a(modulus);
  if (a.IsNotNegative()) prefix.Put(' ');
  a.PutGeneral(prefix);
  if (form == kPolarForm) {
    prefix.Put("[cos(");
  } else {
    prefix.Put("e^");
  }
  prefix_length_ = prefix.Length();
  if (prefix_length_ > kPrefixRoom) {
    form_ = kLiteralSteps;  // never: a general text has at most 22 characters
    return;
  }
  std::memcpy(prefix_, text, prefix_length_);
}

[[gnu::always_inline]] inline std::size_t TShownComplexWriter::General(char* out, const ScaledDecimal& v,
                                                                      bool minus) const {
  if (digits_.TakesGeneral(v)) return digits_.WriteGeneral(out, v.scaled, minus);
  return FormatGeneralTo(out, ScaledDecimal{v.scaled, v.decimals, minus && v.scaled != 0});
}

[[gnu::always_inline]] inline std::size_t TShownComplexWriter::Fixed(char* out, const ScaledDecimal& v) const {
  if (digits_.TakesFixed(v)) return digits_.WriteFixed(out, v.scaled, v.negative);
  return FormatFixedTo(out, v);
}

std::size_t TShownComplexWriter::Write(char* out, const ScaledDecimal& a, const ScaledDecimal& b) const {
  char* o = out;
  switch (form_) {
    case kStandardForm: {
      // Sign column, then the simplified algebraic notation.
      *o = ' ';
      o += a.negative ? 0 : 1;
      if (a.scaled == 0 && b.scaled == 0) {
        *o++ = '0';
        break;
      }
      if (a.scaled != 0) o += General(o, a, a.negative);
      if (b.scaled == 0) break;
      if (!b.negative) {
        if (a.scaled != 0) {
          std::memcpy(o, " + ", 3);
          o += 3;
        }
      } else if (a.scaled == 0) {
        *o++ = '-';
      } else {
        std::memcpy(o, " - ", 3);
        o += 3;
      }
      if (b.scaled != unit_) o += General(o, b, false);
      *o++ = 'i';
      break;
    }
    case kCartesianForm:
      *o = ' ';
      o += a.negative ? 0 : 1;
      o += General(o, a, a.negative);
      std::memcpy(o, b.negative ? " - " : " + ", 3);
      o += 3;
      o += General(o, b, false);
      *o++ = 'i';
      break;
    case kPolarForm: {
      std::memcpy(o, prefix_, kPrefixRoom);
      o += prefix_length_;
      if (digits_.TakesFixed(b)) {
        // The angle's two words stored twice: no copy reads back what was
        // just stored.
        const TShownDigits::Words angle = digits_.FixedWords(b.scaled, b.negative);
        detail::Store8(o, angle.low);
        detail::Store8(o + 8, angle.high);
        std::memcpy(o + angle.length, ") + sin(", 8);
        detail::Store8(o + angle.length + 8, angle.low);
        detail::Store8(o + angle.length + 16, angle.high);
        o += 2 * angle.length + 8;
      } else {
        const std::size_t angle = Fixed(o, b);
        std::memcpy(o + angle, ") + sin(", 8);
        std::memmove(o + angle + 8, o, angle);
        o += 2 * angle + 8;
      }
      std::memcpy(o, ")i]", 3);
      o += 3;
      break;
    }
    case kExponentialForm:
      std::memcpy(o, prefix_, kPrefixRoom);
      o += prefix_length_;
      o += General(o, b, b.negative);
      *o++ = 'i';
      break;
    default:
      return WriteShownComplexText(out, form_ == kLiteralSteps ? literal_form_ : form_, a, b);
  }
  return static_cast<std::size_t>(o - out);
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
