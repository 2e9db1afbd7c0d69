// nthroots: all n-th roots of a complex number, in a terminal, a pipe or as
// a one-shot command.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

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

// ---- the picture's file ----

/// Says why the picture's file cannot be written, from errno.
int PictureFailure(const CommandLine& command) {
  const int error = errno;
  Complain("cannot write '" + command.SvgFile + "': " + (error != 0 ? std::strerror(error) : "write failed"));
  return kExitFailure;
}

bool OpenPicture(const CommandLine& command, std::ofstream& file) {
  errno = 0;
  file.open(command.SvgFile, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

int WritePicture(const CommandLine& command, std::ofstream& file) {
  const std::string picture = RootsPicture(command);
  errno = 0;
  file.write(picture.data(), static_cast<std::streamsize>(picture.size()));
  if (file) file.close();
  if (file) return kExitSuccess;
  return PictureFailure(command);
}

/// Whether standard output and standard error are open: a file opened while
/// one is closed takes its number, and the listing or a complaint with it.
bool StandardStreamsOpen() {
#ifdef _WIN32
  return true;  // the C runtime keeps their numbers for them
#else
  return fcntl(STDOUT_FILENO, F_GETFD) != -1 && fcntl(STDERR_FILENO, F_GETFD) != -1;
#endif
}

// ---- end of the picture's file ----

int RunOneShot(const CommandLine& command) {
  // The picture's file is opened before anything is listed, so a path that
  // cannot be written fails at once; with a standard stream closed it is
  // opened after the listing, which then fails first.
  const bool picture_wanted = !command.SvgFile.empty();
  const bool picture_first = picture_wanted && StandardStreamsOpen();
  std::ofstream picture;
  if (picture_first && !OpenPicture(command, picture)) return PictureFailure(command);

  StandardOutput out;
  int status = kExitSuccess;
  try {
    Console console(out);
    WriteListing(console, command);
  } catch (const OutputGone&) {
    status = WriteFailureStatus(out.WriteError());
  }
  // A file opened is written whatever became of the listing, so it is never
  // left empty.
  if (picture_wanted && (picture_first || status == kExitSuccess)) {
    if (!picture_first && !OpenPicture(command, picture)) return PictureFailure(command);
    const int written = WritePicture(command, picture);
    if (status == kExitSuccess) status = written;
  }
  return status;
}

int RunInteractive() {
  // Start-up order: the terminal, then the dialogue's state.
  PlatformTerminal terminal;
  int status = kExitSuccess;
  bool ended_in_question = false;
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
  } catch (...) {
    status = kExitFailure;
  }
  PlatformTerminal::Restore();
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
