#pragma once
// The program's own messages on standard error, readable wherever they go:
// in a Windows console as UTF-16 (a file name typed in any script shows as
// typed), to a pipe or a file as UTF-8, as on POSIX.

#include <string_view>

namespace nthroots {

/// Writes UTF-8 text to standard error at once; each "\n" is the platform's
/// line end.
void WriteStandardError(std::string_view utf8);

}  // namespace nthroots
