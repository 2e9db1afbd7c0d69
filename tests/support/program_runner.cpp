/*
 * Turns a ProgramCall into child options, starts the child and exchanges data with it, reporting a
 * failed start or a hang as a test failure. RunProgram does this in one go, while a test that
 * starts the child itself from ProgramOptions ends with FinishProgram. Both go through Finish,
 * where a hang is noticed.
 */
#include "support/program_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nthroots::testing {
namespace {

constexpr const char* kSearchPath = "/usr/bin:/bin";
// What a hang report shows of the output: its end, where the program stood.
constexpr std::size_t kOutputTailShown = 300;

std::string CommandLine(const std::vector<std::string>& command) {
  std::string line;
  // PrintToString quotes and escapes each word, so empty arguments and embedded blanks stay
  // visible.
  for (const std::string& word : command) line += (line.empty() ? "" : " ") + ::testing::PrintToString(word);
  return line;
}

ChildRun Finish(ChildProcess& child, std::string_view input, const OutputReading& reading, int time_limit_ms) {
  Conversation how;
  how.timeout_ms = time_limit_ms;
  how.read_size = reading.chunk_size;
  how.after_output_read = reading.after_each_chunk;
  ChildRun run = Converse(child, input, how);
  if (!run.status) {
    const std::string& out = run.output;
    // The failure is non-fatal, so the caller still gets the partial run. The min keeps the tail's
    // start in range: 1000 bytes are shown from 700, 120 bytes from 0.
    ADD_FAILURE() << CommandLine(child.Command()) << " still ran after " << time_limit_ms
                  << " ms and was killed: a hang. "
                  << (out.empty() ? "It wrote nothing."
                                  : "Its output ended with " +
                                        ::testing::PrintToString(out.substr(out.size() - std::min(out.size(), kOutputTailShown))));
  }
  return run;
}

}  // namespace

ChildOptions ProgramOptions(const ProgramCall& call) {
  ChildOptions options;
  options.command = {call.program.empty() ? std::string(NTHROOTS_EXE) : call.program};
  options.command.insert(options.command.end(), call.arguments.begin(), call.arguments.end());
  options.environment = {{"LC_ALL", call.locale}, {"PATH", kSearchPath}};
  // Applied last, so a call can override LC_ALL and PATH; a nullopt is stored as an entry, not
  // skipped.
  for (const auto& [name, value] : call.environment) options.environment[name] = value;
  options.input = call.input_from;
  options.output = call.output_to;
  options.errors = call.errors_to;
  options.file_size_limit = call.file_size_limit;
  return options;
}

ChildRun RunProgram(const ProgramCall& call) {
  ChildProcess child;
  if (!child.Start(ProgramOptions(call))) {
    ADD_FAILURE() << CommandLine(ProgramOptions(call).command) << " could not start: " << child.Error();
    return {};
  }
  return Finish(child, call.input, {}, call.time_limit_ms);
}

ChildRun FinishProgram(ChildProcess& child, std::string_view input, const OutputReading& reading) {
  return Finish(child, input, reading, kProgramTimeLimitMs);
}

}  // namespace nthroots::testing
