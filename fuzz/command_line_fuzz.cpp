// Random command lines: the bytes split at each zero byte into arguments
// (the first byte picks the decimal separator). Parsing never throws, a
// usage error always says something, the settings only take allowed values,
// and a listing (capped: past the cap the output is gone), its CSV and its
// picture are made without a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/fake_terminal.h"
#include "complex/complex.h"
#include "console/console.h"
#include "console/screen/screen_writer.h"
#include "dialogue/command_line.h"
#include "dialogue/one_shot.h"
#include "dialogue/roots_picture.h"
#include "dialogue/settings.h"
#include "text/locale_separators.h"

namespace {

constexpr std::size_t kOutputCap = 64 * 1024;

bool IsForm(const std::string& form) {
  for (const std::string& name : nthroots::FormNames) {
    if (form == name) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nthroots;
  if (size == 0) return 0;
  SetLocaleSeparators((data[0] & 1) != 0 ? Separators{',', '.'} : Separators{'.', ','});
  std::vector<std::string> args(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (size == 1) args.clear();

  const CommandLine command = ParseCommandLine(args);
  if (!IsForm(command.InputForm) || command.InputForm == FormNames[0] || !IsForm(command.RootsForm)) std::abort();
  if (command.Digits < kMinDigits || command.Digits > kMaxDigits) std::abort();
  if ((command.Action == CommandAction::kUsageError) == command.Error.empty()) std::abort();
  if (command.Action != CommandAction::kListing) return 0;
  if (command.RootIndex < kMinRootIndex) std::abort();

  testing::FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  terminal.output_limit = kOutputCap;
  try {
    Console console(terminal);
    WriteListing(console, command);
  } catch (const OutputGone&) {
    // the cap
  }
  // What came out before the cap begins as it should.
  if (!terminal.output.empty()) {
    if (command.Csv && terminal.output.rfind(kCsvHeader, 0) != 0) std::abort();
    if (!command.Csv && terminal.output.rfind("Calculation of ", 0) != 0) std::abort();
  } else if (!terminal.output_gone) {
    std::abort();
  }
  const std::string picture = RootsPicture(command);
  if (picture.rfind("<?xml", 0) != 0 || picture.size() > 256 * 1024) std::abort();
  return 0;
}
