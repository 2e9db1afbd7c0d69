#pragma once
// Files the program writes, named as the user typed them: the name is
// UTF-8 on every platform (on Windows the command line arrives as UTF-16
// and is kept as UTF-8), and the file is opened through the platform's own
// kind of path, so any name works, not only those of one code page.

#include <fstream>
#include <string>

namespace nthroots {

/// The file for writing, emptied first, in binary mode.
std::ofstream OpenOutputFile(const std::string& utf8_name);

}  // namespace nthroots
