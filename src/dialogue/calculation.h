#pragma once
// One calculation: root index, the number in its entry form, the header and
// the list of roots.

namespace nthroots {

class Console;
struct DialogueState;

void RunCalculation(Console& console, DialogueState& state);

}  // namespace nthroots
