#pragma once
// One way for every test to start a child process: the program itself (or
// any other command), or a function of the test run in a forked copy of the
// test. Its standard streams go to pipes, to a descriptor the test holds (a
// pseudo-terminal's slave side), to a file, to /dev/null, are closed, or stay
// the test's own. The child starts in a session of its own, with every signal
// at its default and no core files; every wait has a limit, and a child
// still running when its object goes away is killed and reaped.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nthroots::testing {

/// How a child ended.
struct ExitStatus {
  bool signalled = false;
  int code = 0;    // exit code when !signalled
  int signal = 0;  // the signal when signalled

  static ExitStatus Code(int code) { return {false, code, 0}; }
  static ExitStatus Signal(int signal) { return {true, 0, signal}; }
  static ExitStatus FromWaitStatus(int wait_status);
  bool operator==(const ExitStatus&) const = default;
  std::string Describe() const;
};
void PrintTo(const ExitStatus& status, std::ostream* os);

/// Where one of the child's standard streams goes.
struct ChildStream {
  enum class Kind { kPipe, kDescriptor, kFile, kNull, kClosed, kInherited };
  Kind kind = Kind::kPipe;
  int fd = -1;       // kDescriptor: the test's descriptor, duplicated
  std::string path;  // kFile: opened for writing

  static ChildStream Pipe() { return {}; }
  static ChildStream Descriptor(int fd) { return {Kind::kDescriptor, fd, {}}; }
  static ChildStream File(std::string path) { return {Kind::kFile, -1, std::move(path)}; }
  static ChildStream Null() { return {Kind::kNull, -1, {}}; }
  static ChildStream Closed() { return {Kind::kClosed, -1, {}}; }
  static ChildStream Inherited() { return {Kind::kInherited, -1, {}}; }
};

struct ChildOptions {
  /// The program and its arguments (the first is the program's path).
  std::vector<std::string> command;
  /// Run in the forked child when there is no command; what it returns is
  /// the exit code.
  std::function<int()> body;
  ChildStream input;
  ChildStream output;
  ChildStream errors;
  /// Made the child's controlling terminal (-1: none).
  int controlling_terminal = -1;
  /// The child's environment starts empty but for the sanitizers' options
  /// of the test, or as the test's own (inherit_environment); then each
  /// variable here is set (a value) or removed (nullopt).
  bool inherit_environment = false;
  std::map<std::string, std::optional<std::string>> environment;
  /// Signals the child starts with ignored, as under nohup (SIGHUP).
  std::vector<int> ignored_signals;
  /// The largest file the child may write, in bytes (RLIMIT_FSIZE): a
  /// write past it raises SIGXFSZ, or fails with EFBIG where the child
  /// ignores that signal.
  std::optional<std::uint64_t> file_size_limit;
};

/// Milliseconds of a monotonic clock.
std::int64_t MonotonicMs();

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  /// False (with Error()) when a pipe, a file or the fork failed.
  bool Start(const ChildOptions& options);
  const std::string& Error() const { return error_; }
  pid_t Pid() const { return pid_; }

  /// The test's ends of the child's pipes, -1 where there is none (any
  /// longer).
  int Input() const { return input_; }
  int Output() const { return output_; }
  int Errors() const { return errors_; }
  void CloseInput();
  void CloseOutput();
  void CloseErrors();
  /// All the bytes to the child's input; false when they could not go.
  bool Write(std::string_view bytes);

  /// The program and its arguments it was started with (empty for a body).
  const std::vector<std::string>& Command() const { return command_; }

  /// Sends a signal while the child has not been reaped.
  void Signal(int signal) const;
  /// The status once the child has ended, without waiting.
  std::optional<ExitStatus> Poll();
  /// Waits for the end; past the limit kills the child and gives nullopt.
  /// pass_time(ms) lets up to ms milliseconds pass (by default a sleep), as
  /// a test that must read the child's output meanwhile needs.
  std::optional<ExitStatus> Wait(int timeout_ms, const std::function<void(int)>& pass_time = {});
  /// Kills a child still running and reaps it.
  void Kill();
  bool Running() { return pid_ > 0 && !Poll(); }
  /// Peak resident memory of the ended child, in KiB.
  long PeakResidentKib() const { return peak_kib_; }

 private:
  bool Reap(bool block);

  pid_t pid_ = -1;
  std::vector<std::string> command_;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool killed_ = false;
  std::optional<ExitStatus> status_;
  long peak_kib_ = 0;
  std::string error_;
};

/// What a child wrote while it ran, and how it ended (nullopt: killed at
/// the limit).
struct ChildRun {
  std::string output;  // standard output
  std::string errors;  // standard error
  std::optional<ExitStatus> status;
};

struct Conversation {
  /// The limit of the whole run, reading and the end.
  int timeout_ms = 10000;
  /// Bytes per read from standard output, and what runs after each read.
  std::size_t read_size = 65536;
  std::function<void()> after_output_read;
};

/// Writes the input to the child (then closes its input), reads its output
/// and errors until both end, then waits for its end.
ChildRun Converse(ChildProcess& child, std::string_view input, const Conversation& how = {});
/// Starts the child (its input, output and errors on pipes as the options
/// say) and converses with it.
ChildRun RunChild(const ChildOptions& options, std::string_view input, const Conversation& how = {});

/// Collects what a child writes to one descriptor: a pipe, or a
/// pseudo-terminal's master side.
class OutputCollector {
 public:
  explicit OutputCollector(int fd) : fd_(fd) {}
  /// Reads what has come, waiting at most wait_ms for the first byte; false
  /// once the stream has ended.
  bool Pump(int wait_ms);
  /// Until the text stands in what was read, at or after `from`; false when
  /// the stream ended or the limit passed first.
  bool WaitFor(std::string_view text, std::size_t from = 0, int timeout_ms = 10000);

  std::string seen;  // every byte read

 private:
  int fd_;
};

}  // namespace nthroots::testing
