#pragma once
// The whole dialogue on a scripted terminal, as main() runs it: a console
// over the terminal, RunDialogue until ESC, the end of the input or the
// output going away, and everything the terminal received. Any other
// exception is a fault and escapes to the caller.

#include <string>
#include <string_view>

#include "console/console.h"
#include "dialogue/dialogue.h"
// Beside this header: the fuzz targets reach it by its path, without the
// tests' include root.
#include "fake_terminal.h"
#include "scoped_separators.h"

namespace nthroots::testing {

enum class DialogueEnd { kEsc, kInputEnded, kOutputGone };

struct DialogueOutcome {
  DialogueEnd end = DialogueEnd::kEsc;
  std::string output;   // every byte the terminal received
  DialogueState state;  // the settings as the dialogue left them

  /// How often the text stands in the output (overlaps counted).
  int Count(std::string_view text) const {
    int n = 0;
    for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  }
};

/// Runs the dialogue on what is queued in the terminal, under the given
/// separators (put back afterwards).
inline DialogueOutcome RunDialogueOn(FakeTerminal& terminal, Separators separators = {}) {
  const ScopedSeparators scoped(separators);
  DialogueOutcome outcome;
  {
    Console console(terminal);
    try {
      RunDialogue(console, outcome.state);
      outcome.end = DialogueEnd::kEsc;
    } catch (const InputEnded&) {
      outcome.end = DialogueEnd::kInputEnded;
    } catch (const OutputGone&) {
      outcome.end = DialogueEnd::kOutputGone;
    }
  }  // the console writes out what it holds
  outcome.output = terminal.output;
  return outcome;
}

/// The same on typed input (every byte a key) arriving in one read, with
/// the output plain text unless a terminal is asked for.
inline DialogueOutcome RunDialogueOnInput(std::string_view input, OutputKind output = OutputKind::kPlain,
                                          Separators separators = {}) {
  FakeTerminal terminal(output, InputKind::kStream);
  if (!input.empty()) terminal.Type(std::string(input));
  return RunDialogueOn(terminal, separators);
}

}  // namespace nthroots::testing
