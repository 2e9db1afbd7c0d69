#pragma once
// How input arrives, which decides how its bytes become keys.

namespace nthroots {

/// A terminal's key sequences, or a stream in which every byte is a key (a
/// pipe or a file).
enum class InputKind { kTerminal, kStream };

}  // namespace nthroots
