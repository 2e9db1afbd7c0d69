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

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "console/console.h"
#include "console/screen/screen_writer.h"
#include "console/platform/output_file.h"
#include "console/platform/platform_terminal.h"
#include "console/platform/standard_error.h"
#include "console/platform/standard_output.h"
#include "dialogue/command_line.h"
#include "dialogue/dialogue.h"
#include "dialogue/one_shot.h"
#include "dialogue/roots_picture.h"
#include "text/charset.h"
#include "text/escaped_text.h"
#include "text/locale_charset.h"
#include "text/locale_separators.h"

namespace {

using namespace nthroots;

/// One line on standard error, after the program's name. A message may quote
/// the user's text (a file name): no control byte of it reaches the terminal.
void Complain(std::string_view what) {
  std::string message = "nthroots: ";
  message.append(EscapeControls(what, MessagesAreUtf8()));
  message += '\n';
  WriteStandardError(message);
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

// ---- the picture's file ----

/// Says why the picture's file cannot be written, from errno.
int PictureFailure(const CommandLine& command) {
  const int error = errno;
  Complain("cannot write '" + command.SvgFile + "': " + (error != 0 ? std::strerror(error) : "write failed"));
  return kExitFailure;
}

bool OpenPicture(const CommandLine& command, std::ofstream& file) {
  errno = 0;
  file = OpenOutputFile(command.SvgFile);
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
  } catch (const std::bad_alloc&) {
    Complain(kOutOfMemory);
    return kExitFailure;
  }
  // A file opened is written whatever became of the listing, so it is never
  // left empty.
  if (picture_wanted && (picture_first || status == kExitSuccess)) {
    if (!picture_first && !OpenPicture(command, picture)) return PictureFailure(command);
    int written = kExitFailure;
    try {
      written = WritePicture(command, picture);
    } catch (const std::bad_alloc&) {
      Complain(kOutOfMemory);
    }
    if (status == kExitSuccess) status = written;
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
#if defined(__EMSCRIPTEN__)
  } catch (const PageBreak&) {
    // Ctrl+Break in the page: the end a terminal's break signal makes.
    PlatformTerminal::Restore();
    return kPageBreakStatus;
#endif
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

#ifdef _WIN32
// The command line as the system has it, in UTF-16, kept as UTF-8: a name in
// any script arrives whole, not cut to the ANSI code page.
std::string Utf8OfWide(const wchar_t* wide) {
  std::string text;
  for (const wchar_t* p = wide; *p != 0; ++p) {
    char32_t unit = static_cast<char16_t>(*p);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const auto next = static_cast<char16_t>(p[1]);
    if (high && next >= 0xDC00 && next <= 0xDFFF) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
      ++p;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      unit = 0xFFFD;  // half a pair
    }
    AppendUtf8(text, unit);
  }
  return text;
}
#endif

int Main(const std::vector<std::string>& arguments) {
  // The locale first: the operands are read with its decimal separator.
  LoadLocaleSeparators();
#if defined(__EMSCRIPTEN__)
  LoadPageSeparators();  // the page's language, or the separator its reader chose
#endif
  LoadLocaleCharset();
  const CommandLine command = ParseCommandLine(arguments);
  switch (command.Action) {
    case CommandAction::kHelp: return PrintText(HelpText());
    case CommandAction::kVersion: return PrintText("nthroots " + std::string(kVersion) + "\n");
    case CommandAction::kUsageError:
      Complain(command.Error);
      WriteStandardError(kTryHelpLine);
      return kExitUsage;
    case CommandAction::kListing: return RunOneShot(command);
    case CommandAction::kDialogue: break;
  }
  return RunInteractive();
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8OfWide(argv[i]));
  return Main(arguments);
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
#endif
