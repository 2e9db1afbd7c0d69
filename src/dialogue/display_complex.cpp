/*
 * Writes a prefix and a number as one piece of console output; ComplexText makes the number's
 * text.
 */
#include "dialogue/display_complex.h"

#include "complex/complex_text.h"
#include "console/console.h"

namespace nthroots {

void DisplayComplex(Console& console, std::string_view prefix, const TComplex& z, int digits, bool new_line) {
  console.Write(prefix);
  console.Write(ComplexText(z, digits));
  if (new_line) {
    console.WriteLine();
  }
}

}  // namespace nthroots
