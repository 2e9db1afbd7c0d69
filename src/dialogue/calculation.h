#pragma once
// One calculation: root index, the number in its entry form, the header and
// the list of roots.

#include <cstdint>
#include <string>

#include "complex/complex.h"
#include "complex/roots.h"

namespace nthroots {

class Console;
struct DialogueState;

void RunCalculation(Console& console, DialogueState& state);

/// The header line of a calculation as text, without its line end (the
/// listing writes the same through DisplayComplex): "Calculation of
/// 3th roots of Z =  8", z shown in its entry form (a Cartesian one as
/// "standard"), rounded to digits.
std::string CalculationHeader(std::int32_t root_index, const TComplex& z, std::int32_t digits);

/// A number in its entry form ("standard", "Cartesian", "polar" or
/// "exponential") brought into exponential form, as the roots need it.
void ToComputationForm(TComplex& z);

/// The result lines of a calculation, as the dialogue shows them and the
/// command line prints them: the header with z in its entry form (a
/// Cartesian one shown as "standard"), an empty line, one line per root.
/// z is left in exponential form; the roots are returned.
TComplexRoots ListCalculation(Console& console, std::int32_t root_index, TComplex& z, const std::string& roots_form,
                              std::int32_t digits);

}  // namespace nthroots
