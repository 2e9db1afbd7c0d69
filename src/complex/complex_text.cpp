#include "complex/complex_text.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/powers_of_ten.h"

namespace nthroots {

namespace {

// The whole text is composed on the stack and appended once: the listing
// builds one of these per root.
class LineBuffer {
 public:
  // Widest text: the polar form, three number texts and 20 fixed bytes.
  static constexpr std::size_t kCapacity = 3 * kMaxNumberText + 32;

  void Put(char c) { data_[length_++] = c; }
  void Put(std::string_view text) {
    std::memcpy(data_ + length_, text.data(), text.size());
    length_ += text.size();
  }
  void PutGeneral(double x) { length_ += FormatGeneralTo(data_ + length_, x); }
  void PutGeneral(const ScaledDecimal& v) { length_ += FormatGeneralTo(data_ + length_, v); }
  std::string_view Text() const { return {data_, length_}; }

 private:
  char data_[kCapacity];
  std::size_t length_ = 0;
};

constexpr std::uint64_t kFifteenDigits = kPow10[15];

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A component as the reader will see it: written with `digits` decimals and
// read back, so every test below is on the shown value. When the fixed text
// is plain and has at most 15 significant digits (nearly always), its digits
// are kept as the integer m = value * 10^digits: reading the text back is
// then the one correctly rounded division m / 10^digits, the general text of
// the value is m's digits (15 digits give back exactly what they came
// from), and the fixed text of the value is the text itself. Anything else
// takes the literal way through ParseReal and FormatGeneral.
struct Component {
  Component(double x, int digits) : digits(digits) {
    fixed_length = FormatFixedTo(fixed, x, digits);
    simple = ReadDigits();
    if (simple) {
      value = static_cast<double>(m) / kPow10.as_double[digits];
      if (negative) value = -value;
    } else {
      value = ParseReal(std::string_view(fixed, fixed_length)).value();
    }
  }

  std::string_view Fixed() const { return {fixed, fixed_length}; }

  double value = 0.0;
  bool simple = false;
  bool negative = false;
  std::uint64_t m = 0;
  int digits;
  char fixed[kMaxNumberText + 1];
  std::size_t fixed_length = 0;

 private:
  bool ReadDigits() {
    if (digits < 0 || digits > kMaxFixedDecimals) return false;
    const Separators separators = LocaleSeparators();
    const char separator = separators.decimal;
    const char thousands = separators.thousands;
    // Separators that could be mistaken for the text's own characters make
    // the reading back depend on the separator rules: leave it to them.
    if (IsDigit(separator) || separator == '-' ||
        (thousands != separator && (IsDigit(thousands) || thousands == '-'))) {
      return false;
    }
    const char* p = fixed;
    const char* end = fixed + fixed_length;
    if (p < end && *p == '-') {
      negative = true;
      ++p;
    }
    const char* fraction = digits > 0 ? end - digits : end;
    if (fraction - p < 1 + (digits > 0 ? 1 : 0)) return false;
    const char* whole_end = digits > 0 ? fraction - 1 : end;
    if (digits > 0 && *whole_end != separator) return false;
    std::uint64_t value_digits = 0;
    for (const char* q = p; q < end; ++q) {
      if (q == whole_end && digits > 0) continue;
      if (!IsDigit(*q)) return false;
      value_digits = value_digits * 10 + static_cast<std::uint64_t>(*q - '0');
      if (value_digits >= kFifteenDigits) return false;
    }
    m = value_digits;
    return true;
  }
};

enum class Sign { kAsShown, kNegated, kMagnitude };

void PutGeneral(LineBuffer& line, const Component& c, Sign sign = Sign::kAsShown) {
  if (!c.simple) {
    const double v = sign == Sign::kAsShown ? c.value : sign == Sign::kNegated ? -c.value : (c.value < 0.0 ? -c.value : c.value);
    line.PutGeneral(v);
    return;
  }
  const bool negative = sign == Sign::kAsShown ? c.negative : sign == Sign::kNegated ? !c.negative : false;
  line.PutGeneral(ScaledDecimal{c.m, c.digits, negative});
}

// The simplified algebraic notation: zero parts and unit imaginary parts
// left out ("0", "8", "i", "-2.5i", "1 + i").
void PutStandard(LineBuffer& line, const Component& ca, const Component& cb) {
  const double a = ca.value;
  const double b = cb.value;
  if (a == 0.0 && b == 0.0) {
    line.Put('0');
    return;
  }
  if (a != 0.0) {
    PutGeneral(line, ca);
  }
  if (b != 0.0) {
    if (b > 0.0) {
      if (a != 0.0) line.Put(" + ");
      if (b != 1.0) PutGeneral(line, cb);
    } else if (b < 0.0) {
      line.Put(a != 0.0 ? " - " : "-");
      if (b != -1.0) PutGeneral(line, cb, Sign::kNegated);
    }
    line.Put('i');
  }
}

}  // namespace

void AppendComplexText(std::string& out, const TComplex& z, int digits) {
  const Component ca(z.A, digits);
  const Component cb(z.B, digits);
  const double a = ca.value;
  const double b = cb.value;
  LineBuffer line;
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a >= 0.0) {
    line.Put(' ');
  }
  if (z.Form == FormNames[0]) {
    PutStandard(line, ca, cb);
  } else if (z.Form == FormNames[1]) {
    PutGeneral(line, ca);
    line.Put(b < 0.0 ? " - " : " + ");
    PutGeneral(line, cb, Sign::kMagnitude);
    line.Put('i');
  } else if (z.Form == FormNames[2]) {
    // The angle keeps exactly `digits` decimals, trailing zeros included.
    char angle[kMaxNumberText + 1];
    const std::string_view fixed = cb.simple ? cb.Fixed() : std::string_view(angle, FormatFixedTo(angle, b, digits));
    PutGeneral(line, ca);
    line.Put("[cos(");
    line.Put(fixed);
    line.Put(") + sin(");
    line.Put(fixed);
    line.Put(")i]");
  } else if (z.Form == FormNames[3]) {
    PutGeneral(line, ca);
    line.Put("e^");
    PutGeneral(line, cb);
    line.Put('i');
  }
  out += line.Text();
}

std::string ComplexText(const TComplex& z, int digits) {
  std::string text;
  AppendComplexText(text, z, digits);
  return text;
}

}  // namespace nthroots
