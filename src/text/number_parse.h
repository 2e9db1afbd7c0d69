#pragma once
// Text to numbers. A failure is a value the caller must look at, carrying the
// fixed message ("\"12 \" is an invalid integer", "\"+\" is an invalid float").

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace nthroots {

template <typename T>
class [[nodiscard]] ParseResult {
 public:
  static ParseResult Success(T value) {
    ParseResult r;  // built in place: no message to move on the hot path
    r.value_ = value;
    return r;
  }
  static ParseResult Failure(std::string message) { return ParseResult(T{}, std::move(message)); }

  bool ok() const { return message_.empty(); }
  explicit operator bool() const { return ok(); }
  /// The converted value; T{} after a failure.
  T value() const { return value_; }
  /// The failure message; empty on success.
  const std::string& message() const { return message_; }

 private:
  ParseResult() = default;
  ParseResult(T value, std::string message) : value_(value), message_(std::move(message)) {}
  T value_{};
  std::string message_;
};

/// Text to a signed 32-bit integer: leading blanks and tabs, a sign, a base
/// prefix ($, x, X, 0x, 0X hexadecimal; % binary; & octal). Decimal values
/// outside the 32-bit range fail.
ParseResult<std::int32_t> ParseInteger(std::string_view text);

/// Text to the nearest double, with the locale's decimal separator; a text
/// holding the thousands separator fails.
ParseResult<double> ParseReal(std::string_view text);

namespace detail {

/// The double nearest w * 10^q (w > 0), ties to even: the fast path ParseReal
/// takes, and the exact big-integer comparison it falls back on; tests
/// compare the two.
double NearestDouble(std::uint64_t w, int q);
double NearestDoubleExact(std::uint64_t w, int q);

}  // namespace detail
}  // namespace nthroots
