#pragma once
// The rules of the dialogue's settings: how many digits may be shown and
// which root indexes are taken, and how an answer is read against them. The
// dialogue's questions, the command line and its help text all use these.

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace nthroots {

/// Decimal digits shown: one digit from kMinDigits to kMaxDigits.
inline constexpr std::int32_t kMinDigits = 0;
inline constexpr std::int32_t kMaxDigits = 7;
inline constexpr std::int32_t kDefaultDigits = 3;

/// The root index n: at least kMinRootIndex; the largest is what the 32-bit
/// root index holds, since a larger value fails to convert.
inline constexpr std::int32_t kMinRootIndex = 2;
inline constexpr std::int32_t kMaxRootIndex = std::numeric_limits<std::int32_t>::max();

/// The digits an answer sets: exactly one character from kMinDigits to
/// kMaxDigits; any other answer, the empty one included, sets none.
std::optional<std::int32_t> DigitsOfAnswer(std::string_view answer);

/// The root index an answer names: digits only, converting to a value of at
/// least kMinRootIndex; any other answer names none.
std::optional<std::int32_t> RootIndexOfAnswer(std::string_view answer);

}  // namespace nthroots
