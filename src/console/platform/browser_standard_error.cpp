#include <cstdio>

#include "console/platform/standard_error.h"

namespace nthroots {

// Under Node this is the process's standard error; in the page, the
// browser's console (the page shows the program's end itself).
void WriteStandardError(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

}  // namespace nthroots
