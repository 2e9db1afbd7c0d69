#include "dialogue/calculation.h"

#include <string>

#include "complex/exponential.h"
#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "dialogue/display_complex.h"
#include "dialogue/input_checks.h"
#include "dialogue/root_listing.h"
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

void RunCalculation(Console& console, DialogueState& state) {
  const std::int32_t root_index = AskRootIndex(console);
  console.WriteLine();

  console.Write("Complex number (");
  console.Write(std::string_view(state.InputForm));
  console.WriteLine(" form):");
  AskComponents(console, state.InputForm, state.Z);

  DisplayTitle(console, kVersion, kDate, false);
  if (state.Z.Form == FormNames[1]) state.Z.Form = FormNames[0];

  console.Write("Calculation of ");
  console.Write(root_index);
  console.Write("th roots of ");
  DisplayComplex(console, "Z = ", state.Z, state.Digits, true);
  console.WriteLine();

  if (state.Z.Form == FormNames[0]) {
    ToExponential(state.Z);
  } else if (state.Z.Form == FormNames[2]) {
    state.Z.Form = FormNames[3];
  }
  state.Roots = ComputeRoots(state.Z, root_index, state.RootsForm);

  ListRoots(console.Screen(), state.Roots, state.Digits);
}

}  // namespace nthroots
