#pragma once
// The dialogue's fixed texts as the tests expect them, in one place: the
// questions (each waits for its answer right after it), the headings and the
// title lines.

#include <string>
#include <string_view>
#include <vector>

namespace nthroots::testing {

namespace prompt {
inline constexpr std::string_view kForm = "  1 = Cartesian, 2 = polar, 3 = exponential ? ";
inline constexpr std::string_view kDisplay = "  0 = standard, 1 = Cartesian, 2 = polar, 3 = exponential ? ";
inline constexpr std::string_view kDigits = "Complex roots number of decimal digits     ? ";
inline constexpr std::string_view kRoot = "Root (2 = square root, 3 = cubic root ...) ? ";
inline constexpr std::string_view kReal = "Real part (a)      ? ";
inline constexpr std::string_view kImaginary = "Imaginary part (b) ? ";
inline constexpr std::string_view kModulus = "Modulus (r) ? ";
inline constexpr std::string_view kAngle = "Angle (T)   ? ";
inline constexpr std::string_view kCommand =
    "ESC to terminate the program, any other key for new calculation with actual settings... ";
/// Every question that takes a typed answer.
inline constexpr std::string_view kAnswered[] = {kForm, kDisplay, kDigits, kRoot, kReal, kImaginary, kModulus, kAngle};
}  // namespace prompt

namespace text {
inline const std::string kTitle = "Determination of all nth roots of a complex number.";
inline const std::string kRule = "===================================================";
inline const std::string kFormHeading = "Complex number form:";
inline const std::string kDisplayHeading = "Roots display:";
inline const std::string kHitLine =
    "Hit S or R to restart with new settings, C or F to change the complex numbers format,";
/// Rows 1 to 11 of the first cycle: title, version line and help.
inline const std::vector<std::string> kTitleWithHelp = {
    kTitle,
    kRule,
    "",
    "Version 1.0, May - November 2021",
    "",
    "Complex numbers may be entered in Cartesian, polar or exponential form:",
    "  Cartesian:   z = a + bi",
    "  Polar:       z = r * [cos(T) + i*sin(T)]",
    "  Exponential: z = r * e^[iT]",
    "All numbers are converted to exponential format during calculations.",
    "",
};
}  // namespace text

}  // namespace nthroots::testing
