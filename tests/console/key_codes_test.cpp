/*
 * Holds the keypad digit table and its reverse lookup to a second, hand-written table, sweeping
 * the whole byte range so that a code wrongly taken for a digit shows up as well as a digit
 * missed.
 */
#include "console/keys/key_codes.h"

#include <gtest/gtest.h>

namespace nthroots {
namespace {

TEST(KeypadDigits, EachDigitAndItsScanCodeBothWays) {
  // Keypad 7 8 9 / 4 5 6 / 1 2 3 / 0 have the scan codes 71 72 73 / 75 76 77 /
  // 79 80 81 / 82; no other code is a keypad digit (74 "-", 78 "+", 83 ".").
  const int documented[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
  for (int digit = 0; digit < 10; ++digit) {
    EXPECT_EQ(scan::kKeypadDigits[static_cast<std::size_t>(digit)], documented[digit]) << digit;
  }
  for (int code = 0; code <= 255; ++code) {
    // Digit 0 is a real answer (code 82), so a miss is -1.
    int want = -1;
    for (int digit = 0; digit < 10; ++digit) {
      if (documented[digit] == code) want = digit;
    }
    EXPECT_EQ(scan::KeypadDigitOf(static_cast<std::uint8_t>(code)), want) << code;
  }
}

TEST(KeypadDigits, TheKeypadBlockIsSeventyOneToEightyThree) {
  for (int code = 0; code <= 255; ++code) {
    EXPECT_EQ(scan::InKeypadBlock(static_cast<std::uint8_t>(code)), code >= 71 && code <= 83) << code;
  }
}

}  // namespace
}  // namespace nthroots
