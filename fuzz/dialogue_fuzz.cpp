// Whole dialogues on random piped input. The first byte picks the decimal
// separator, how the input is cut into reads, and whether the output is
// plain text or a terminal of one of a few sizes; the rest is typed. Only the
// end of the input and the output going away may end a run; plain output
// stays plain text, and a terminal gets no escape sequence but the writer's
// own. A random root index can be huge, so the output is capped: past the
// cap the output is gone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/support/dialogue_session.h"
#include "dialogue/settings.h"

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

// On a terminal: ESC only in the writer's own CSI sequences (finals m, H,
// J, G), and of the other control bytes only CR, LF and BS.
void CheckTerminal(const std::string& output) {
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b) {
      if (i + 1 >= output.size() || output[i + 1] != '[') std::abort();
      std::size_t j = i + 2;
      while (j < output.size() && ((output[j] >= '0' && output[j] <= '9') || output[j] == ';')) ++j;
      if (j >= output.size() || (output[j] != 'm' && output[j] != 'H' && output[j] != 'J' && output[j] != 'G')) {
        std::abort();
      }
      i = j;
    } else if ((byte < 32 && byte != '\r' && byte != '\n' && byte != '\b') || byte == 127) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nthroots;
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const Separators separators = (mode & 1) != 0 ? Separators{',', '.'} : Separators{'.', ','};
  const bool on_terminal = (mode & 8) != 0;
  testing::FakeTerminal terminal(on_terminal ? OutputKind::kTerminal : OutputKind::kPlain, InputKind::kStream);
  terminal.output_limit = kOutputCap;
  constexpr WindowSize kSizes[] = {{80, 25}, {20, 4}, {1, 1}, {300, 2}};
  terminal.size = kSizes[mode >> 4 & 3];
  // Reads of 1, 7 or 64 bytes, or everything in one.
  const std::size_t chunk = (mode >> 1 & 3) == 0 ? 1 : (mode >> 1 & 3) == 1 ? 7 : (mode >> 1 & 3) == 2 ? 64 : size;
  for (std::size_t at = 1; at < size; at += chunk) {
    terminal.Type(std::string(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at)));
  }
  const testing::DialogueOutcome run = testing::RunDialogueOn(terminal, separators);
  const DialogueState& state = run.state;
  if (on_terminal) {
    CheckTerminal(run.output);
  } else {
    CheckPlain(run.output);
  }
  // The settings only ever take allowed values.
  if (state.Digits < kMinDigits || state.Digits > kMaxDigits) std::abort();
  if (state.InputForm != FormNames[1] && state.InputForm != FormNames[2] && state.InputForm != FormNames[3]) {
    std::abort();
  }
  if (!state.RootsForm.empty() && state.RootsForm != FormNames[0] && state.RootsForm != FormNames[1] &&
      state.RootsForm != FormNames[2] && state.RootsForm != FormNames[3]) {
    std::abort();
  }
  return 0;
}
