#pragma once
// The program under test (or any other command) on pipes, the one way every
// pipe and command-line test runs it: the bytes for its input, its arguments
// and environment; back come its output, its errors and how it ended. Every
// run has the same time limit. A run still going at the limit is killed and
// the test fails, saying which command hung; a run that could not start
// fails the test too.
//
// NTHROOTS_EXE, the program's path, comes with this library.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace nthroots::testing {

/// Long enough for a sanitizer build on a loaded two-core machine; only a
/// program that hangs comes near it.
inline constexpr int kProgramTimeLimitMs = 60000;

// Each member has an initializer, so that g++ lets a test name only those it
// sets.
struct ProgramCall {
  /// The program to run; empty: the program under test.
  std::string program{};
  /// Its arguments after its name.
  std::vector<std::string> arguments{};
  /// Written to its standard input, which then ends.
  std::string input{};
  /// LC_ALL; PATH is /usr/bin:/bin, and nothing else is inherited but the
  /// sanitizers' options.
  std::string locale = "C";
  /// Variables set (a value) or removed (nullopt) on top of those.
  std::map<std::string, std::optional<std::string>> environment{};
  ChildStream input_from = ChildStream::Pipe();
  ChildStream output_to = ChildStream::Pipe();
  ChildStream errors_to = ChildStream::Pipe();
  /// RLIMIT_FSIZE, in bytes.
  std::optional<std::uint64_t> file_size_limit{};
  /// Only a test of the limit itself makes it shorter.
  int time_limit_ms = kProgramTimeLimitMs;
};

/// How a test reads a started program's output: in chunks of this size, with
/// its own step after each one (a slow reader).
struct OutputReading {
  std::size_t chunk_size = 65536;
  std::function<void()> after_each_chunk{};
};

/// The options that start the call's program, for a test that talks to it
/// step by step (ChildProcess::Start) before FinishProgram.
ChildOptions ProgramOptions(const ProgramCall& call);

/// Runs the call to its end.
ChildRun RunProgram(const ProgramCall& call);

/// Writes the input to a started program (then ends its input), reads its
/// output and errors until both end, and waits for its end.
ChildRun FinishProgram(ChildProcess& child, std::string_view input = {}, const OutputReading& reading = {});

}  // namespace nthroots::testing
