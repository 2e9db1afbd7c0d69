#include "complex/complex_text.h"

#include <cstddef>
#include <string_view>

#include "console/number_format.h"
#include "console/number_parse.h"

namespace nthroots {

namespace {

// Room for any one number text.
using NumberBuffer = char[kMaxNumberText + 1];

// The component as the reader will see it: written with `digits` decimals
// and read back, so every test below is on the shown value.
double Rounded(double x, int digits) {
  NumberBuffer text;
  const std::size_t length = FormatFixedTo(text, x, digits);
  return ParseReal(std::string_view(text, length)).value();
}

void AppendGeneral(std::string& out, double x) {
  NumberBuffer text;
  const std::size_t length = FormatGeneralTo(text, x);
  out.append(text, length);
}

// The simplified algebraic notation: zero parts and unit imaginary parts
// left out ("0", "8", "i", "-2.5i", "1 + i").
void AppendStandard(std::string& out, double a, double b) {
  if (a == 0.0 && b == 0.0) {
    out += '0';
    return;
  }
  if (a != 0.0) {
    AppendGeneral(out, a);
  }
  if (b != 0.0) {
    if (b > 0.0) {
      if (a != 0.0) out += " + ";
      if (b != 1.0) AppendGeneral(out, b);
    } else if (b < 0.0) {
      out += a != 0.0 ? " - " : "-";
      if (b != -1.0) AppendGeneral(out, -b);
    }
    out += 'i';
  }
}

}  // namespace

void AppendComplexText(std::string& out, const TComplex& z, int digits) {
  const double a = Rounded(z.A, digits);
  const double b = Rounded(z.B, digits);
  // Sign column: a first component that is not negative gets a blank where
  // a minus would stand.
  if (a >= 0.0) {
    out += ' ';
  }
  if (z.Form == FormNames[0]) {
    AppendStandard(out, a, b);
  } else if (z.Form == FormNames[1]) {
    AppendGeneral(out, a);
    out += b < 0.0 ? " - " : " + ";
    AppendGeneral(out, b < 0.0 ? -b : b);
    out += 'i';
  } else if (z.Form == FormNames[2]) {
    // The angle keeps exactly `digits` decimals, trailing zeros included.
    NumberBuffer angle;
    const std::string_view fixed(angle, FormatFixedTo(angle, b, digits));
    AppendGeneral(out, a);
    out += "[cos(";
    out += fixed;
    out += ") + sin(";
    out += fixed;
    out += ")i]";
  } else if (z.Form == FormNames[3]) {
    AppendGeneral(out, a);
    out += "e^";
    AppendGeneral(out, b);
    out += 'i';
  }
}

std::string ComplexText(const TComplex& z, int digits) {
  std::string text;
  AppendComplexText(text, z, digits);
  return text;
}

}  // namespace nthroots
