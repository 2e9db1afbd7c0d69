// nthroots: all n-th roots of a complex number, in a terminal, a pipe or as
// a one-shot command.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen/screen_writer.h"
#include "console/platform/standard_output.h"
#include "console/platform/platform_terminal.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/one_shot.h"
#include "dialogue/roots_picture.h"
#include "text/locale_charset.h"
#include "text/locale_separators.h"

namespace {

using namespace nthroots;

/// One line on standard error, after the program's name.
void Complain(std::string_view what) {
  std::string message = "nthroots: ";
  message.append(what);
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
}

/// Memory that cannot be had at all (the listing itself does with less).
constexpr std::string_view kOutOfMemory = "out of memory";

/// A write error is a failure unless the reader has simply gone.
int WriteFailureStatus(int error) {
  if (error == 0 || error == EPIPE) return kExitSuccess;
  Complain(std::string("write error: ") + std::strerror(error));
  return kExitFailure;
}

int PrintText(std::string_view text) {
  StandardOutput out;
  if (out.Write(text.data(), text.size())) return kExitSuccess;
  return WriteFailureStatus(out.WriteError());
}

int WritePicture(const CommandLine& command) {
  const std::string picture = RootsPicture(command);
  std::ofstream file(command.SvgFile, std::ios::binary | std::ios::trunc);
  if (file) file.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  if (file) file.close();
  if (file) return kExitSuccess;
  const int error = errno;
  Complain("cannot write '" + command.SvgFile + "': " + (error != 0 ? std::strerror(error) : "write failed"));
  return kExitFailure;
}

int RunOneShot(const CommandLine& command) {
  StandardOutput out;
  int status = kExitSuccess;
  try {
    Console console(out);
    WriteListing(console, command);
  } catch (const OutputGone&) {
    status = WriteFailureStatus(out.WriteError());
  } catch (const std::bad_alloc&) {
    Complain(kOutOfMemory);
    return kExitFailure;
  }
  // The picture comes after the listing: a closed standard output must not
  // become the picture's file.
  if (status == kExitSuccess && !command.SvgFile.empty()) {
    try {
      status = WritePicture(command);
    } catch (const std::bad_alloc&) {
      Complain(kOutOfMemory);
      status = kExitFailure;
    }
  }
  return status;
}

int RunInteractive() {
  // Start-up order: the terminal, then the dialogue's state.
  PlatformTerminal terminal;
  int status = kExitSuccess;
  bool ended_in_question = false;
  bool out_of_memory = false;
  try {
    Console console(terminal);
    DialogueState state;
    try {
      RunDialogue(console, state);
    } catch (const InputEnded& ended) {
      // At the command prompt the end of the input ends the program as ESC
      // does; during a question the calculation asked for never came.
      ended_in_question = ended.in_line;
      if (ended_in_question && terminal.Output() == OutputKind::kTerminal && !console.AtLineStart()) {
        console.WriteLine();  // the message below starts on a line of its own
      }
    }
    console.Flush();  // a failure of the last write still counts
  } catch (const OutputGone&) {
    // A reader that has gone ends the program quietly, unless the input had
    // already ended at a question; output lost for another reason (a closed
    // output, a full disk) is a failure.
    if (const char* failure = terminal.WriteFailure()) {
      PlatformTerminal::Restore();
      Complain(std::string("write error: ") + failure);
      return kExitFailure;
    }
    if (!ended_in_question) return kExitSuccess;
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
    status = kExitFailure;
  } catch (...) {
    status = kExitFailure;
  }
  PlatformTerminal::Restore();
  if (out_of_memory) {
    Complain(kOutOfMemory);
    return kExitFailure;
  }
  if (ended_in_question) {
    Complain("the input ended at a question, before the roots were listed");
    status = kExitFailure;
  }
  return status;  // the terminal's handlers go with its destructor
}

}  // namespace

int main(int argc, char** argv) {
  // The locale first: the operands are read with its decimal separator.
  LoadLocaleSeparators();
  LoadLocaleCharset();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine command = ParseCommandLine(arguments);
  switch (command.Action) {
    case CommandAction::kHelp: return PrintText(HelpText());
    case CommandAction::kVersion: return PrintText("nthroots " + std::string(kVersion) + "\n");
    case CommandAction::kUsageError:
      Complain(command.Error);
      std::fwrite(kTryHelpLine.data(), 1, kTryHelpLine.size(), stderr);
      return kExitUsage;
    case CommandAction::kListing: return RunOneShot(command);
    case CommandAction::kDialogue: break;
  }
  return RunInteractive();
}
