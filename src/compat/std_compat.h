#pragma once
// The three C++20 library pieces the project uses that emscripten's C++
// library (libc++ 13) does not have yet: std::bit_cast, std::to_chars for
// doubles in scientific form, std::make_unique_for_overwrite. The browser
// build includes this header in every file (a compiler option); everywhere
// else it adds nothing, and with a newer libc++ it steps aside. Below every
// layer, and includes nothing of the project.

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
  requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
template <class T>
  requires(is_unbounded_array_v<T>)
unique_ptr<T> make_unique_for_overwrite(size_t count) {
  return unique_ptr<T>(new remove_extent_t<T>[count]);
}
template <class T>
  requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
  return unique_ptr<T>(new T);
}
#endif

// Only the scientific form with a precision, the one the number texts ask
// for. The C library here (musl) prints a double's exact decimal expansion,
// correctly rounded, as to_chars does.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
  if (format != chars_format::scientific || precision < 0 || last <= first) return {last, errc::value_too_large};
  const auto room = static_cast<size_t>(last - first);
  const int written = snprintf(first, room, "%.*e", precision, value);
  // snprintf ends its text with a 0 byte, which to_chars does not write.
  if (written < 0 || static_cast<size_t>(written) >= room) return {last, errc::value_too_large};
  return {first + written, errc{}};
}

}  // namespace std

#endif
