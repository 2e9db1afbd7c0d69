/*
 * Turns a typed answer into a setting's value, or nullopt when it breaks the limits.
 */
#include "dialogue/settings.h"

#include "dialogue/input_checks.h"
#include "text/number_parse.h"

namespace nthroots {

// The digits are typed as one character, so their range stays within 0..9.
static_assert(kMinDigits >= 0 && kMaxDigits <= 9 && kMinDigits <= kDefaultDigits && kDefaultDigits <= kMaxDigits);

std::optional<std::int32_t> DigitsOfAnswer(std::string_view answer) {
  // The size test comes first, so an empty answer never reaches answer[0]; "8" fails against '7'.
  if (answer.size() != 1 || answer[0] < '0' + kMinDigits || answer[0] > '0' + kMaxDigits) return std::nullopt;
  return answer[0] - '0';
}

std::optional<std::int32_t> RootIndexOfAnswer(std::string_view answer) {
  if (!IsInteger(answer)) return std::nullopt;
  const auto value = ParseInteger(answer);
  // ok() guards value(); "1" converts but is below 2, so it is refused.
  if (!value.ok() || value.value() < kMinRootIndex) return std::nullopt;
  return value.value();
}

}  // namespace nthroots
