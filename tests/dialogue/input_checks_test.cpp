/*
 * Runs the answer checks IsInteger and IsReal over one table of texts twice, first with "." as
 * decimal separator and then with ",", and expects the same verdicts. Further tests change the
 * separator in mid-test to show that the checks follow the current setting, and feed in bytes
 * outside ASCII and an embedded NUL. The separator object belongs to the fixture, which the test
 * framework builds anew for each test.
 */
#include "dialogue/input_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_separators.h"

namespace nthroots {
namespace {

class InputChecks : public ::testing::Test {
 protected:
  const testing::ScopedSeparators separators_;
};

struct CheckCase {
  const char* text;
  bool integer;
  bool real;
};

// With "." as separator; under "," every "." and "," of the texts swap, so
// the same answers must come out.
constexpr CheckCase kCases[] = {
    {"", false, false},     {"7", true, true},        {"007", true, true},    {"-3", false, true},
    {"+2.5", false, true},  {"2.5.1", false, false},  {"2-1", false, false},  {"1e5", false, false},
    {" 4", false, false},   {"2,5", false, false},    {".", false, true},     {"-", false, true},
    {"5.", false, true},    {".5", false, true},      {"+", false, true},     {"-.", false, true},
    {"+-1", false, false},  {"..", false, false},     {"4 ", false, false},   {"0", true, true},
    {"12345678901234567890", true, true},             {"\t1", false, false},
};

// One pass with else-if exchanges the two characters: "2.5" becomes "2,5" and "2,5" becomes "2.5".
// Two replacements in a row would turn both into the same character.
std::string Swapped(const char* text) {
  std::string s = text;
  for (char& c : s) {
    if (c == '.') {
      c = ',';
    } else if (c == ',') {
      c = '.';
    }
  }
  return s;
}

TEST_F(InputChecks, Table) {
  for (const auto& c : kCases) {
    EXPECT_EQ(IsInteger(c.text), c.integer) << '"' << c.text << '"';
    EXPECT_EQ(IsReal(c.text), c.real) << '"' << c.text << '"';
  }
  separators_.Set({',', '.'});
  for (const auto& c : kCases) {
    EXPECT_EQ(IsInteger(Swapped(c.text)), c.integer) << '"' << Swapped(c.text) << '"';
    EXPECT_EQ(IsReal(Swapped(c.text)), c.real) << '"' << Swapped(c.text) << '"';
  }
}

TEST_F(InputChecks, SeparatorComesFromTheFormatting) {
  EXPECT_EQ(DecimalSeparatorChar(), '.');
  separators_.Set({',', '.'});
  EXPECT_EQ(DecimalSeparatorChar(), ',');
  EXPECT_TRUE(IsReal("2,5"));
  EXPECT_FALSE(IsReal("2.5"));
  // A byte of the upper half (the no-break space) works like any other.
  separators_.Set({'\xA0', '.'});
  EXPECT_EQ(DecimalSeparatorChar(), '\xA0');
  // The literal is split because a hex escape takes all hex digits that follow: "\xA05" would be
  // read as one escape.
  EXPECT_TRUE(IsReal("1\xA0" "5"));
  EXPECT_FALSE(IsReal("1\xA0" "5\xA0"));
}

TEST_F(InputChecks, BytesOutsideAsciiNeverPass) {
  for (const char* text : {"\x80", "1\xFF", "\xB2", "\xB9"}) {  // including superscript digits
    EXPECT_FALSE(IsInteger(text)) << text;
    EXPECT_FALSE(IsReal(text)) << text;
  }
  // The explicit length 3 keeps the NUL and the "2" in the string; built from the bare pointer it
  // would end at the NUL and be the valid answer "1".
  EXPECT_FALSE(IsInteger(std::string("1\0" "2", 3)));
  EXPECT_FALSE(IsReal(std::string("1\0" "2", 3)));
}

}  // namespace
}  // namespace nthroots
