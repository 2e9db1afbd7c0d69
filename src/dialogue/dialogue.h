#pragma once
// The dialogue loop: title screen, settings questions, one calculation per
// cycle and the command key that decides the next cycle.

#include <cstdint>
#include <string>
#include <string_view>

#include "complex/complex.h"
#include "complex/roots.h"
#include "dialogue/settings.h"

namespace nthroots {

class Console;

/// The two fixed texts of the title screen.
inline constexpr std::string_view kVersion = "1.0";
inline constexpr std::string_view kDate = "May - November 2021";

/// Everything the dialogue keeps for the whole run.
struct DialogueState {
  bool FirstCycle = true;
  bool AskForms = true;
  bool AskDigits = true;
  std::string InputForm = FormNames[1];
  std::string RootsForm;
  std::int32_t Digits = kDefaultDigits;
  std::uint8_t Key = ' ';
  TComplex Z;
  TComplexRoots Roots;
};

/// Clears the console and writes the title; with show_help also the version
/// line and the help block.
void DisplayTitle(Console& console, std::string_view version, std::string_view date, bool show_help);

/// What a command key (after the extended-code step) asks of the next cycle.
enum class Command { kNewCalculation, kNewForms, kNewSettings, kEnd };
Command CommandOfKey(std::uint8_t key);

/// Runs cycles until ESC at the command prompt. End of input and a vanished
/// output leave through the console's exceptions (InputEnded, OutputGone).
void RunDialogue(Console& console, DialogueState& state);

}  // namespace nthroots
