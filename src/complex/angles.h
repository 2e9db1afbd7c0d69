#pragma once
// The angles the complex-number code turns by, as the nearest doubles.

namespace nthroots {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kThreeHalfPi = 4.71238898038469;
inline constexpr double kTwoPi = 6.283185307179586;

}  // namespace nthroots
