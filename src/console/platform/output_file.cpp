#include "console/platform/output_file.h"

#include <filesystem>

namespace nthroots {

std::ofstream OpenOutputFile(const std::string& utf8_name) {
  // A path made from UTF-8 is wide on Windows and the same bytes on POSIX.
  const std::u8string name(utf8_name.begin(), utf8_name.end());
  return std::ofstream(std::filesystem::path(name), std::ios::binary | std::ios::trunc);
}

}  // namespace nthroots
