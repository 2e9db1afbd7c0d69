// A fuzz target without libFuzzer: every file given, and every file in the
// directories given (in name order), goes to LLVMFuzzerTestOneInput once,
// after LLVMFuzzerInitialize where the target has one. So the seeds run in
// every build, with any compiler. A fault aborts the run as under libFuzzer;
// the input it was on has been named on stderr just before.
//
//   <target>_replay <file or directory>...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
#ifdef NTHROOTS_FUZZ_INITIALIZE
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
#endif

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

// The inputs named on the command line, or an empty list when one is
// missing or unreadable (said on stderr).
std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path given = argv[i];
    std::error_code error;
    if (std::filesystem::is_directory(given, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(given, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      inputs.insert(inputs.end(), files.begin(), files.end());
    } else if (std::filesystem::is_regular_file(given, error)) {
      inputs.push_back(given);
    } else {
      std::fprintf(stderr, "%s: no such file or directory\n", argv[i]);
      return {};
    }
    if (error) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
      return {};
    }
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file or directory>...\n", argc > 0 ? argv[0] : "replay");
    return kUsage;
  }
#ifdef NTHROOTS_FUZZ_INITIALIZE
  LLVMFuzzerInitialize(&argc, &argv);
#endif
  const std::vector<std::filesystem::path> inputs = Inputs(argc, argv);
  if (inputs.empty()) {
    // A seed folder that is missing or empty would pass while testing nothing.
    std::fprintf(stderr, "no inputs to replay\n");
    return kFailure;
  }
  for (const std::filesystem::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.is_open() || file.bad()) {
      std::fprintf(stderr, "%s: unreadable\n", path.string().c_str());
      return kFailure;
    }
    const std::string note = "replaying " + path.string() + " (" + std::to_string(bytes.size()) + " bytes)\n";
    std::fputs(note.c_str(), stderr);
    // A buffer of exactly the input's size, as libFuzzer gives it: a read
    // past its end is caught by AddressSanitizer.
    const auto data = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
  }
  std::fputs((std::to_string(inputs.size()) + " inputs replayed\n").c_str(), stdout);
  return 0;
}
