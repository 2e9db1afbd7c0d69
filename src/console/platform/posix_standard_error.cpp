/*
 * Writes text to stderr, flushed before returning.
 */
#include <cstdio>

#include "console/platform/standard_error.h"

namespace nthroots {

void WriteStandardError(std::string_view utf8) {
  // A view may lack a terminating NUL.
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace nthroots
