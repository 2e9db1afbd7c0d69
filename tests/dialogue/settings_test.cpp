// The settings' answers as the dialogue and the command line both read
// them: their edges, and what is refused rather than clamped.

#include "dialogue/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace nthroots {
namespace {

struct Answer {
  std::string_view text;
  std::optional<std::int32_t> value;
};

TEST(Settings, DigitsAreOneCharacterFromZeroToSeven) {
  const Answer answers[] = {
      {"0", 0},  {"3", 3},  {"7", 7},  {"8", {}},  {"9", {}},   {"", {}},    {"07", {}},
      {" 3", {}}, {"3 ", {}}, {"-1", {}}, {"+3", {}}, {"/", {}}, {":", {}}, {"a", {}},
  };
  for (const Answer& a : answers) EXPECT_EQ(DigitsOfAnswer(a.text), a.value) << '"' << a.text << '"';
}

TEST(Settings, RootIndexIsDigitsOnlyFromTwoToTheLargest32BitValue) {
  const Answer answers[] = {
      {"2", 2},        {"02", 2},     {"0000000000000000000003", 3},  {"2147483647", kMaxRootIndex},
      {"1", {}},       {"0", {}},     {"", {}},                       {"2147483648", {}},
      {"4294967298", {}},  // its low 32 bits would be 2
      {"99999999999", {}}, {"+3", {}}, {"-3", {}}, {" 3", {}}, {"3 ", {}}, {"3.0", {}}, {"3,0", {}},
  };
  for (const Answer& a : answers) EXPECT_EQ(RootIndexOfAnswer(a.text), a.value) << '"' << a.text << '"';
}

}  // namespace
}  // namespace nthroots
