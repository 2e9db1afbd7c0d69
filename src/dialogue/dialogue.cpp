/*
 * Runs the interactive session as a loop: show the title, ask the settings that are due, run one
 * calculation, then read a key that decides how the next cycle starts. DialogueState carries the
 * answers from cycle to cycle; its AskForms and AskDigits flags are set by the key and cleared
 * once the questions are answered. The loop returns only on ESC; otherwise an exception has to end
 * it.
 */
#include "dialogue/dialogue.h"

#include <cstddef>
#include <string>

#include "console/console.h"
#include "console/keys/key_codes.h"
#include "dialogue/calculation.h"

namespace nthroots {
namespace {

constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kLightGrey = 7;

/// Asks a form question until the answer is one digit from first to last
/// (an empty answer counts as the first): the chosen form's place in FormNames.
std::size_t AskDigit(Console& console, std::string_view heading, std::string_view question, char first, char last) {
  // A refused answer brings back the heading as well as the question. Both limits must be digits
  // whose values are places in FormNames, since the result is the digit's value: '2' gives 2.
  for (;;) {
    console.WriteLine(heading);
    console.Write(question);
    std::string answer = console.ReadLine();
    if (answer.empty()) answer.assign(1, first);
    if (answer.size() == 1 && answer[0] >= first && answer[0] <= last) return static_cast<std::size_t>(answer[0] - '0');
  }
}

// Enter alone picks 1, Cartesian, for the entry and 0, standard, for the roots. RootsForm gets its
// first value here, so the first cycle has to ask.
void AskForms(Console& console, DialogueState& state) {
  state.InputForm = FormNames[AskDigit(console, "Complex number form:",
                                       "  1 = Cartesian, 2 = polar, 3 = exponential ? ", '1', '3')];
  state.RootsForm = FormNames[AskDigit(console, "Roots display:",
                                       "  0 = standard, 1 = Cartesian, 2 = polar, 3 = exponential ? ", '0', '3')];
  console.WriteLine();
}

void AskDigits(Console& console, DialogueState& state) {
  console.Write("Complex roots number of decimal digits     ? ");
  // Anything but one allowed digit keeps the setting; the question is not repeated.
  if (const auto digits = DigitsOfAnswer(console.ReadLine())) state.Digits = *digits;
  console.WriteLine();
}

}  // namespace

// RunCalculation calls this again after its questions, without the help, so the result starts on a
// cleared screen.
void DisplayTitle(Console& console, std::string_view version, std::string_view date, bool show_help) {
  console.ClearScreen();
  console.SetTextColor(kYellow);
  console.WriteLine("Determination of all nth roots of a complex number.");
  console.WriteLine("===================================================");
  // Without this the help block and the questions would be yellow too.
  console.SetTextColor(kLightGrey);
  if (show_help) {
    console.WriteLine();
    std::string line = "Version ";
    line.append(version).append(", ").append(date);
    console.WriteLine(line);
    console.WriteLine();
    console.WriteLine("Complex numbers may be entered in Cartesian, polar or exponential form:");
    console.WriteLine("  Cartesian:   z = a + bi");
    console.WriteLine("  Polar:       z = r * [cos(T) + i*sin(T)]");
    console.WriteLine("  Exponential: z = r * e^[iT]");
    console.WriteLine("All numbers are converted to exponential format during calculations.");
  }
  console.WriteLine();
}

Command CommandOfKey(std::uint8_t key) {
  switch (key) {
    case 'R': case 'S': case 'r': case 's': return Command::kNewSettings;
    case 'C': case 'F': case 'c': case 'f': return Command::kNewForms;
    case control::kEsc: return Command::kEnd;
    default: return Command::kNewCalculation;
  }
}

void RunDialogue(Console& console, DialogueState& state) {
  for (;;) {
    DisplayTitle(console, kVersion, kDate, state.FirstCycle);
    // Cleared at once, so the help block comes with the first title only.
    state.FirstCycle = false;
    if (state.AskForms) {
      AskForms(console, state);
      state.AskForms = false;
    }
    if (state.AskDigits) {
      AskDigits(console, state);
      state.AskDigits = false;
    }
    RunCalculation(console, state);

    console.WriteLine();
    console.WriteLine("Hit S or R to restart with new settings, C or F to change the complex numbers format,");
    console.Write("ESC to terminate the program, any other key for new calculation with actual settings... ");
    state.Key = console.ReadKey();
    // The second read replaces the prefix, so CommandOfKey judges the code itself and no half of
    // the key is left to answer the next question.
    if (state.Key == extended::kPrefix) state.Key = console.ReadKey();  // the extended code

    switch (CommandOfKey(state.Key)) {
      case Command::kNewSettings:
        state.AskForms = true;
        state.AskDigits = true;
        break;
      case Command::kNewForms:
        state.AskForms = true;
        break;
      case Command::kEnd:
        console.Flush();
        return;  // the last screen stays, the cursor after the prompt
      case Command::kNewCalculation:
        // No flag is set: the next cycle keeps the forms and digits and asks only for the root
        // index and the number.
        break;
    }
  }
}

}  // namespace nthroots
