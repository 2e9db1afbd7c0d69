/*
 * Holds one expected transcript as a single compile-time string, with the typed answers standing
 * right after their questions.
 */
#pragma once
// The whole plain-text output of the session
//   printf '1\n0\n3\n3\n8\n0\n' | nthroots
// (Cartesian entry, standard display, 3 digits, the cube roots of 8), up to
// the command prompt.

namespace nthroots::testing {

// The pieces join into one string, so every line needs its own \n; the last has none, because the
// text stops after the blank where the command key is awaited. The cube roots of 8 have modulus 2
// at 0, 120 and 240 degrees: 2 * cos(120) = -1 and 2 * sin(120) = 1.73205..., shown with 3 digits
// as 1.732. Root 1 drops its zero imaginary part, and its extra blank fills the sign column.
inline constexpr const char* kCubeRootsOf8Session =
    "Determination of all nth roots of a complex number.\n"
    "===================================================\n"
    "\n"
    "Version 1.0, May - November 2021\n"
    "\n"
    "Complex numbers may be entered in Cartesian, polar or exponential form:\n"
    "  Cartesian:   z = a + bi\n"
    "  Polar:       z = r * [cos(T) + i*sin(T)]\n"
    "  Exponential: z = r * e^[iT]\n"
    "All numbers are converted to exponential format during calculations.\n"
    "\n"
    "Complex number form:\n"
    "  1 = Cartesian, 2 = polar, 3 = exponential ? 1\n"
    "Roots display:\n"
    "  0 = standard, 1 = Cartesian, 2 = polar, 3 = exponential ? 0\n"
    "\n"
    "Complex roots number of decimal digits     ? 3\n"
    "\n"
    "Root (2 = square root, 3 = cubic root ...) ? 3\n"
    "\n"
    "Complex number (Cartesian form):\n"
    "Real part (a)      ? 8\n"
    "Imaginary part (b) ? 0\n"
    "Determination of all nth roots of a complex number.\n"
    "===================================================\n"
    "\n"
    "Calculation of 3th roots of Z =  8\n"
    "\n"
    "Root 1:  2\n"
    "Root 2: -1 + 1.732i\n"
    "Root 3: -1 - 1.732i\n"
    "\n"
    "Hit S or R to restart with new settings, C or F to change the complex numbers format,\n"
    "ESC to terminate the program, any other key for new calculation with actual settings... ";

}  // namespace nthroots::testing
