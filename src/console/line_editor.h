#pragma once
// The line editor of ReadLine as a state machine fed one key at a time. It
// keeps the 256-byte line buffer between lines, so text typed after a
// Ctrl+Enter is returned by the next line without new typing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/keys/key_reader.h"

namespace nthroots {

class LineEditor {
 public:
  /// Starts a line. If a complete line is still stored from earlier typing,
  /// returns it at once (the line is then finished, nothing is echoed).
  std::optional<std::string> Start();

  /// Applies one key. Appends to echo the bytes to output (they pass through
  /// the console's character output). Returns the line, without its line
  /// end, when Enter completes it.
  std::optional<std::string> Feed(const KeyCode& key, std::string& echo);

 private:
  std::string TakeStoredLine();
  void Type(std::uint8_t byte, std::string& echo);
  void Backspace(std::string& echo);
  void Left(std::string& echo);
  void Right(std::string& echo);

  std::array<std::uint8_t, 256> buffer_{};
  std::size_t position_ = 0;
  std::size_t end_ = 0;
  // The finished line and what was typed behind its first line end; the
  // next lines are taken from here before any new typing.
  std::string stored_;
};

}  // namespace nthroots
