#include "dialogue/calculation.h"

#include <string>

#include "complex/complex_text.h"
#include "complex/exponential.h"
#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/display_complex.h"
#include "dialogue/input_checks.h"
#include "dialogue/root_listing.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace nthroots {
namespace {

/// The root index: asked until the answer is digits only and its value is at
/// least 2. A value beyond the 32-bit range fails to convert and is asked again.
std::int32_t AskRootIndex(Console& console) {
  for (;;) {
    console.Write("Root (2 = square root, 3 = cubic root ...) ? ");
    const std::string answer = console.ReadLine();
    if (!IsInteger(answer)) continue;
    const auto value = ParseInteger(answer);
    if (value.ok() && value.value() >= 2) return value.value();
  }
}

/// Both components, asked together until both pass the check and convert (a
/// lone sign passes the check but does not convert).
void AskComponents(Console& console, const std::string& form, TComplex& z) {
  const bool cartesian = form == FormNames[1];
  for (;;) {
    console.Write(cartesian ? "Real part (a)      ? " : "Modulus (r) ? ");
    const std::string first = console.ReadLine();
    console.Write(cartesian ? "Imaginary part (b) ? " : "Angle (T)   ? ");
    const std::string second = console.ReadLine();
    if (!IsReal(first) || !IsReal(second)) continue;
    const auto a = ParseReal(first);
    const auto b = ParseReal(second);
    if (!a.ok() || !b.ok()) continue;
    z.Form = form;
    z.A = a.value();
    z.B = b.value();
    return;
  }
}

}  // namespace

std::string CalculationHeader(std::int32_t root_index, const TComplex& z, std::int32_t digits) {
  TComplex shown = z;
  if (shown.Form == FormNames[1]) shown.Form = FormNames[0];
  std::string header = "Calculation of ";
  header += FormatInteger(root_index);
  header += "th roots of Z = ";
  header += ComplexText(shown, digits);
  return header;
}

void ToComputationForm(TComplex& z) {
  if (z.Form == FormNames[0] || z.Form == FormNames[1]) {
    ToExponential(z);
  } else if (z.Form == FormNames[2]) {
    z.Form = FormNames[3];
  }
}

TComplexRoots ListCalculation(Console& console, std::int32_t root_index, TComplex& z, const std::string& roots_form,
                              std::int32_t digits) {
  if (z.Form == FormNames[1]) z.Form = FormNames[0];

  console.Write("Calculation of ");
  console.Write(root_index);
  console.Write("th roots of ");
  DisplayComplex(console, "Z = ", z, digits, true);
  console.WriteLine();

  ToComputationForm(z);
  const TComplexRoots roots = ComputeRoots(z, root_index, roots_form);

  ListRoots(console, roots, digits);
  return roots;
}

void RunCalculation(Console& console, DialogueState& state) {
  const std::int32_t root_index = AskRootIndex(console);
  console.WriteLine();

  console.Write("Complex number (");
  console.Write(std::string_view(state.InputForm));
  console.WriteLine(" form):");
  AskComponents(console, state.InputForm, state.Z);

  DisplayTitle(console, kVersion, kDate, false);
  state.Roots = ListCalculation(console, root_index, state.Z, state.RootsForm, state.Digits);
}

}  // namespace nthroots
