#include "complex/complex_text.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "console/number_format.h"
#include "console/number_parse.h"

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
  std::string_view Text() const { return {data_, length_}; }

 private:
  char data_[kCapacity];
  std::size_t length_ = 0;
};

// The component as the reader will see it: written with `digits` decimals
// and read back, so every test below is on the shown value.
double Rounded(double x, int digits) {
  char text[kMaxNumberText + 1];
  const std::size_t length = FormatFixedTo(text, x, digits);
  return ParseReal(std::string_view(text, length)).value();
}

// The simplified algebraic notation: zero parts and unit imaginary parts
// left out ("0", "8", "i", "-2.5i", "1 + i").
void PutStandard(LineBuffer& line, double a, double b) {
  if (a == 0.0 && b == 0.0) {
    line.Put('0');
    return;
  }
  if (a != 0.0) {
    line.PutGeneral(a);
  }
  if (b != 0.0) {
    if (b > 0.0) {
      if (a != 0.0) line.Put(" + ");
      if (b != 1.0) line.PutGeneral(b);
    } else if (b < 0.0) {
      line.Put(a != 0.0 ? " - " : "-");
      if (b != -1.0) line.PutGeneral(-b);
    }
    line.Put('i');
  }
}

}  // namespace

void AppendComplexText(std::string& out, const TComplex& z, int digits) {
  const double a = Rounded(z.A, digits);
  const double b = Rounded(z.B, digits);
  LineBuffer line;
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a >= 0.0) {
    line.Put(' ');
  }
  if (z.Form == FormNames[0]) {
    PutStandard(line, a, b);
  } else if (z.Form == FormNames[1]) {
    line.PutGeneral(a);
    line.Put(b < 0.0 ? " - " : " + ");
    line.PutGeneral(b < 0.0 ? -b : b);
    line.Put('i');
  } else if (z.Form == FormNames[2]) {
    // The angle keeps exactly `digits` decimals, trailing zeros included.
    char angle[kMaxNumberText + 1];
    const std::string_view fixed(angle, FormatFixedTo(angle, b, digits));
    line.PutGeneral(a);
    line.Put("[cos(");
    line.Put(fixed);
    line.Put(") + sin(");
    line.Put(fixed);
    line.Put(")i]");
  } else if (z.Form == FormNames[3]) {
    line.PutGeneral(a);
    line.Put("e^");
    line.PutGeneral(b);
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
