// Whole dialogues on random input in pipe mode. The first byte picks the
// decimal separator and how the input is cut into reads; the rest is typed.
// Only the end of the input and the output going away may end a run; the
// output stays plain text. A random root index can be huge, so the output is
// capped: past the cap the output is gone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/support/fake_terminal.h"
#include "console/console.h"
#include "console/locale_separators.h"
#include "console/screen_writer.h"
#include "dialogue/dialogue.h"

namespace {

constexpr std::size_t kOutputCap = 128 * 1024;

// Plain output holds no control byte but the line end and the carriage
// return of a row written again.
void CheckPlain(const std::string& output) {
  for (char c : output) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && byte != '\n' && byte != '\r') || byte == 127) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nthroots;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  SetLocaleSeparators((mode & 1) != 0 ? Separators{',', '.'} : Separators{'.', ','});
  testing::FakeTerminal terminal(OutputKind::kPlain, InputKind::kStream);
  terminal.output_limit = kOutputCap;
  // Reads of 1, 7 or 64 bytes, or everything in one.
  const std::size_t chunk = (mode >> 1 & 3) == 0 ? 1 : (mode >> 1 & 3) == 1 ? 7 : (mode >> 1 & 3) == 2 ? 64 : size;
  for (std::size_t at = 1; at < size; at += chunk) {
    terminal.Type(std::string(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at)));
  }
  DialogueState state;
  {
    Console console(terminal);
    try {
      RunDialogue(console, state);
    } catch (const InputEnded&) {
    } catch (const OutputGone&) {
    }
  }
  CheckPlain(terminal.output);
  // The settings only ever take allowed values.
  if (state.Digits < 0 || state.Digits > 7) std::abort();
  if (state.InputForm != FormNames[1] && state.InputForm != FormNames[2] && state.InputForm != FormNames[3]) {
    std::abort();
  }
  if (!state.RootsForm.empty() && state.RootsForm != FormNames[0] && state.RootsForm != FormNames[1] &&
      state.RootsForm != FormNames[2] && state.RootsForm != FormNames[3]) {
    std::abort();
  }
  return 0;
}
