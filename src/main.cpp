// nthroots: all n-th roots of a complex number, in a terminal or a pipe.

#include "console/console.h"
#include "console/locale_separators.h"
#include "console/screen_writer.h"
#include "console/terminal.h"
#include "dialogue/dialogue.h"

int main() {
  using namespace nthroots;
  // Start-up order: locale separators, the terminal, the dialogue's state.
  LoadLocaleSeparators();
  PosixTerminal terminal;
  int status = 0;
  try {
    Console console(terminal);
    DialogueState state;
    try {
      RunDialogue(console, state);
    } catch (const InputEnded&) {
      // The end of the input ends the program as ESC does.
    }
  } catch (const OutputGone&) {
    // Nothing can be shown any more: end quietly.
  } catch (...) {
    status = 1;
  }
  return status;  // the terminal is given back by its destructor
}
