// nthroots: all n-th roots of a complex number, in a terminal or a pipe.

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/screen_writer.h"
#include "console/terminal.h"
#include "dialogue/dialogue.h"
#include "text/locale_separators.h"

namespace {

void ReportWriteFailure(const char* reason) {
  std::string message = "nthroots: write error: ";
  message += reason;
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
}

}  // namespace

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
    console.Flush();  // a failure of the last write still counts
  } catch (const OutputGone&) {
    // A reader that has gone ends the program quietly; output lost for
    // another reason (a full disk) is a failure and says so.
    if (const char* failure = terminal.WriteFailure()) {
      ReportWriteFailure(failure);
      status = 1;
    }
  } catch (...) {
    status = 1;
  }
  return status;  // the terminal is given back by its destructor
}
