#pragma once
// The command line: GNU-style options and the operands N A B, parsed into
// what the program is to do. Pure, apart from the locale's decimal separator
// that the operands are read with.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "complex/complex.h"
#include "dialogue/settings.h"

namespace nthroots {

/// What the command line asks for.
enum class CommandAction {
  kDialogue,    // no operands: the dialogue, as typed at the console
  kListing,     // N A B: the roots listed once
  kHelp,        // -h, --help
  kVersion,     // -V, --version
  kUsageError,  // anything the dialogue would ask again, or a wrong option
};

struct CommandLine {
  CommandAction Action = CommandAction::kDialogue;
  std::string InputForm = FormNames[1];  // -e, --entry
  std::string RootsForm = FormNames[0];  // -r, --roots
  std::int32_t Digits = kDefaultDigits;  // -d, --digits
  bool Csv = false;                      // --csv
  std::string SvgFile;                   // --svg=FILE; empty: no picture
  std::int32_t RootIndex = 0;            // N
  TComplex Z;                            // A and B in the entry form
  /// For a usage error: what was wrong and why, without the program's name.
  std::string Error;
};

/// The arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The text of --help, with the locale's decimal separator in its example.
std::string HelpText();

inline constexpr std::string_view kTryHelpLine = "Try 'nthroots --help' for more information.\n";

/// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace nthroots
