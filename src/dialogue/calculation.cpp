#include "dialogue/calculation.h"

#include <string>

#include "complex/complex_text.h"
#include "complex/exponential.h"
#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/display_complex.h"
#include "dialogue/input_checks.h"
#include "dialogue/root_listing.h"
#include "dialogue/roots_picture.h"
#include "dialogue/settings.h"
#include "text/number_format.h"
#include "text/number_parse.h"

namespace nthroots {
namespace {

/// The root index: asked until the answer names one. A value beyond the
/// 32-bit range fails to convert and is asked again.
std::int32_t AskRootIndex(Console& console) {
  for (;;) {
    console.Write("Root (2 = square root, 3 = cubic root ...) ? ");
    if (const auto root_index = RootIndexOfAnswer(console.ReadLine())) return *root_index;
  }
}

/// Both components, asked together until both pass the check and convert (a
/// lone sign passes the check but does not convert).
void AskComponents(Console& console, const std::string& form, TComplex& z) {
  // Only FormNames[1] brings up the questions for a and b; with another form the same two answers
  // are taken as modulus and angle.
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
    // z is written only once both values have converted, so a refused pair leaves it as it was.
    z.Form = form;
    z.A = a.value();
    z.B = b.value();
    return;
  }
}

// The header line up to the number: "Calculation of 3th roots of Z = ".
std::string HeaderLead(std::int32_t root_index) {
  std::string lead = "Calculation of ";
  lead += FormatInteger(root_index);
  lead += "th roots of Z = ";
  return lead;
}

// The header shows the number in its entry form, a Cartesian one in the
// simplified notation.
TComplex HeaderNumber(TComplex z) {
  if (z.Form == FormNames[1]) z.Form = FormNames[0];
  return z;
}

/// The text alternative of the picture: the header line and how many roots
/// are marked.
std::string PictureDescription(std::int32_t root_index, const TComplex& z, std::int32_t digits) {
  const std::int32_t marks = root_index < kMaxPictureMarks ? root_index : kMaxPictureMarks;
  std::string text = CalculationHeader(root_index, z, digits);
  text += ": the roots on their circle in the complex plane, ";
  text += root_index > marks ? FormatInteger(marks) + " of them marked." : "each marked.";
  return text;
}

/// Beside the listing just made, where the console shows pictures: the same
/// picture as the command line's --svg draws for this calculation (z in its
/// entry form).
void ShowRootsPicture(Console& console, std::int32_t root_index, const TComplex& z, std::int32_t digits) {
  CommandLine command;
  command.Action = CommandAction::kListing;
  command.InputForm = z.Form;
  command.Digits = digits;
  command.RootIndex = root_index;
  command.Z = z;
  console.ShowPicture(RootsPicture(command), PictureDescription(root_index, z, digits));
}

}  // namespace

std::string CalculationHeader(std::int32_t root_index, const TComplex& z, std::int32_t digits) {
  return HeaderLead(root_index) + ComplexText(HeaderNumber(z), digits);
}

void ToComputationForm(TComplex& z) {
  if (z.Form == FormNames[0] || z.Form == FormNames[1]) {
    ToExponential(z);
  } else if (z.Form == FormNames[2]) {
    // Only the name changes here; A and B are kept as they are. A number already in FormNames[3]
    // passes through untouched.
    z.Form = FormNames[3];
  }
}

TComplexRoots ListCalculation(Console& console, std::int32_t root_index, TComplex& z, const std::string& roots_form,
                              std::int32_t digits) {
  DisplayComplex(console, HeaderLead(root_index), HeaderNumber(z), digits, true);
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
  const TComplex entered = state.Z;
  state.Roots = ListCalculation(console, root_index, state.Z, state.RootsForm, state.Digits);
  if (console.ShowsPictures()) ShowRootsPicture(console, root_index, entered, state.Digits);
}

}  // namespace nthroots
