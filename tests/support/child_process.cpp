/*
 * Runs a child process for a test and talks to it over pipes, a terminal or given descriptors.
 * Start builds the arguments, environment and descriptors first, then forks; the fork's copy sets
 * up signals, limits and streams and either executes a command or runs a function of the test.
 * Converse then feeds the input and collects both outputs in one poll loop under a single
 * deadline, and Wait or Kill reaps the child. The recorded exit status is the shared state: once
 * it is set, the process id is no longer signalled or waited for.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nthroots::testing {
namespace {

constexpr int kStreams = 3;  // standard input, output and error
constexpr int kFirstOtherDescriptor = 3;
// Where close_range is missing: descriptors past this are not closed.
constexpr int kDescriptorsClosedByHand = 1024;
// Wait sleeps at most this long between two looks at the child; with 12 ms left the steps are
// about 5, 5 and 2.
constexpr int kWaitStepMs = 5;
constexpr int kPollStepMs = 100;

// A map holds the variables so that a later setting replaces an earlier one: first the inherited
// or sanitizer ones, then the caller's, where an entry without a value removes the variable.
std::vector<std::string> BuildEnvironment(const ChildOptions& options) {
  std::map<std::string, std::string> vars;
  if (options.inherit_environment) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text = *entry;
      const std::size_t equals = text.find('=');
      // The first equals sign splits the entry, so A=b=c gives A the value b=c; an entry without
      // one is skipped.
      if (equals != std::string_view::npos) vars[std::string(text.substr(0, equals))] = text.substr(equals + 1);
    }
  } else {
    // The sanitizer builds read their options in the child too.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH"}) {
      if (const char* value = std::getenv(name)) vars[name] = value;
    }
  }
  for (const auto& [name, value] : options.environment) {
    if (value) {
      vars[name] = *value;
    } else {
      vars.erase(name);
    }
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : vars) result.push_back(name + "=" + value);
  return result;
}

// The pointers lead into the given strings, which must outlive them unchanged. The closing null
// ends the list for execve, and makes argv[0] null for an empty command, which is how BecomeChild
// knows to run the body instead.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Setting the descriptor to -1 makes a second call harmless: the number may by then belong to
// another open file.
void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(const ChildOptions& options, const int (&child_side)[kStreams], char* const* argv,
                              char** envp) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  // An ignored signal stays ignored across exec, so without this the child would inherit the
  // SIGPIPE setting made in Start. The calls for SIGKILL and SIGSTOP fail, which changes nothing.
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
  struct sigaction ignore_action {};
  ignore_action.sa_handler = SIG_IGN;
  for (int sig : options.ignored_signals) sigaction(sig, &ignore_action, nullptr);
  // The signal mask survives exec too: a signal blocked in the forking thread would stay blocked
  // in the child.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Re-raised crash signals must not leave core files behind. The hard
  // limit stays, so a test can allow them again (ulimit -c unlimited).
  rlimit no_core{};
  getrlimit(RLIMIT_CORE, &no_core);
  no_core.rlim_cur = 0;
  setrlimit(RLIMIT_CORE, &no_core);
  if (options.file_size_limit) {
    const rlimit file_size{static_cast<rlim_t>(*options.file_size_limit), static_cast<rlim_t>(*options.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &file_size);
  }
  // Away from the test's terminal: a key typed there or a signal to its
  // process group never reaches the child.
  setsid();
  // Must follow setsid: only a session leader without a terminal can take one as its controlling
  // terminal.
  if (options.controlling_terminal >= 0) ioctl(options.controlling_terminal, TIOCSCTTY, 0);

  // A source below 3 would be overwritten by an earlier dup2: moved up first.
  int source[kStreams];
  for (int n = 0; n < kStreams; ++n) {
    source[n] = child_side[n];
    // For example, with output going to descriptor 0, the dup2 for input would replace 0 before
    // output was copied from it. The copy lands at 3 or above and is closed with the rest below.
    if (source[n] >= 0 && source[n] < kFirstOtherDescriptor) source[n] = fcntl(source[n], F_DUPFD, kFirstOtherDescriptor);
  }
  const ChildStream::Kind kinds[kStreams] = {options.input.kind, options.output.kind, options.errors.kind};
  for (int n = 0; n < kStreams; ++n) {
    if (kinds[n] == ChildStream::Kind::kClosed) {
      close(n);
    } else if (source[n] >= 0) {
      // The source is 3 or above here, so it never equals n and dup2 makes a real copy, without
      // the close-on-exec flag. An inherited stream has source -1 and stays as it is.
      dup2(source[n], n);
    }
  }
  if (close_range(kFirstOtherDescriptor, ~0U, 0) != 0) {
    for (int fd = kFirstOtherDescriptor; fd < kDescriptorsClosedByHand; ++fd) close(fd);
  }
  // execve returns only on failure; 127 is also the shell's code for a command it can't find.
  if (argv[0] != nullptr) {
    execve(argv[0], argv, envp);
    _exit(127);
  }
  environ = envp;
  // _exit skips the exit handlers and stdio buffers copied from the test program, so a body must
  // flush what it prints through stdio.
  _exit(options.body ? options.body() : 127);
}

}  // namespace

// The exit code is meaningful only for a child that ended by itself, so the signal case is tested
// first.
ExitStatus ExitStatus::FromWaitStatus(int wait_status) {
  if (WIFSIGNALED(wait_status)) return Signal(WTERMSIG(wait_status));
  return Code(WEXITSTATUS(wait_status));
}

std::string ExitStatus::Describe() const {
  if (signalled) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit code " + std::to_string(code);
}

void PrintTo(const ExitStatus& status, std::ostream* os) { *os << status.Describe(); }

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Kill also reaps, so a child still running leaves no zombie behind.
ChildProcess::~ChildProcess() {
  Kill();
  CloseInput();
  CloseOutput();
  CloseErrors();
}

bool ChildProcess::Start(const ChildOptions& options) {
  // A child may end before it has read all its input: writing to it then
  // must fail, not end the test.
  signal(SIGPIPE, SIG_IGN);
  // A forked test must not write our buffered output a second time.
  std::fflush(nullptr);

  // Everything the child needs is made before the fork.
  std::vector<std::string> environment = BuildEnvironment(options);
  std::vector<char*> envp = Pointers(environment);
  std::vector<std::string> command = options.command;
  std::vector<char*> argv = Pointers(command);

  const ChildStream* streams[kStreams] = {&options.input, &options.output, &options.errors};
  int child_side[kStreams] = {-1, -1, -1};
  int our_side[kStreams] = {-1, -1, -1};
  bool owned[kStreams] = {false, false, false};  // the child's side is ours to close after the fork
  // Reads errno before the closes can change it, then undoes what was opened so far. A descriptor
  // passed in by the caller is not owned and stays open.
  auto fail = [&](const std::string& what) {
    error_ = what + ": " + std::strerror(errno);
    for (int n = 0; n < kStreams; ++n) {
      if (owned[n]) CloseIfOpen(child_side[n]);
      CloseIfOpen(our_side[n]);
    }
    return false;
  };
  for (int n = 0; n < kStreams; ++n) {
    switch (streams[n]->kind) {
      case ChildStream::Kind::kPipe: {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return fail("pipe");
        // Input runs the other way from the two outputs: the child reads ends[0] and we write
        // ends[1].
        child_side[n] = n == 0 ? ends[0] : ends[1];
        our_side[n] = n == 0 ? ends[1] : ends[0];
        owned[n] = true;
        break;
      }
      case ChildStream::Kind::kDescriptor:
        child_side[n] = streams[n]->fd;
        break;
      case ChildStream::Kind::kFile:
        child_side[n] = open(streams[n]->path.c_str(), O_WRONLY | O_CLOEXEC);
        if (child_side[n] < 0) return fail("open " + streams[n]->path);
        owned[n] = true;
        break;
      case ChildStream::Kind::kNull:
        child_side[n] = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (child_side[n] < 0) return fail("open /dev/null");
        owned[n] = true;
        break;
      case ChildStream::Kind::kClosed:
      case ChildStream::Kind::kInherited:
        break;
    }
  }

  const pid_t pid = fork();
  if (pid == 0) BecomeChild(options, child_side, argv.data(), envp.data());
  if (pid < 0) return fail("fork");
  for (int n = 0; n < kStreams; ++n) {
    // If our copy of an output pipe's write end stayed open, reading it would never reach end of
    // file after the child ends.
    if (owned[n]) CloseIfOpen(child_side[n]);
  }
  pid_ = pid;
  command_ = options.command;
  input_ = our_side[0];
  output_ = our_side[1];
  errors_ = our_side[2];
  return true;
}

void ChildProcess::CloseInput() { CloseIfOpen(input_); }
void ChildProcess::CloseOutput() { CloseIfOpen(output_); }
void ChildProcess::CloseErrors() { CloseIfOpen(errors_); }

// Loops because a write may take only part of the bytes. On false, some may already have been
// delivered; a child that no longer reads shows up as an error, since Start ignores SIGPIPE.
bool ChildProcess::Write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (input_ < 0) return false;
    const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void ChildProcess::Signal(int signal) const {
  // After reaping, the system may give the process id to another process, so nothing is sent then.
  if (pid_ > 0 && !status_) kill(pid_, signal);
}

// True once the status is known, also on later calls, which don't wait again. wait4 returns the
// peak memory along with the status.
bool ChildProcess::Reap(bool block) {
  if (pid_ <= 0) return false;
  if (status_) return true;
  int wait_status = 0;
  rusage usage{};
  pid_t reaped;
  do {
    reaped = wait4(pid_, &wait_status, block ? 0 : WNOHANG, &usage);
  } while (reaped < 0 && errno == EINTR);
  if (reaped != pid_) return false;
  status_ = ExitStatus::FromWaitStatus(wait_status);
  peak_kib_ = usage.ru_maxrss;
  return true;
}

std::optional<ExitStatus> ChildProcess::Poll() {
  Reap(false);
  return status_;
}

// Looks at the child before the clock, so one that has already ended gives its status even with a
// timeout of 0. A child that Kill had to end gives nullopt, though Poll still reports its status.
std::optional<ExitStatus> ChildProcess::Wait(int timeout_ms, const std::function<void(int)>& pass_time) {
  if (pid_ <= 0) return std::nullopt;
  const std::int64_t deadline = MonotonicMs() + timeout_ms;
  while (!Reap(false)) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      Kill();
      return std::nullopt;
    }
    const int step = static_cast<int>(std::min<std::int64_t>(left, kWaitStepMs));
    if (pass_time) {
      pass_time(step);
    } else {
      poll(nullptr, 0, step);
    }
  }
  if (killed_) return std::nullopt;
  return status_;
}

// SIGKILL can't be caught or ignored, so the blocking reap is sure to get an end to collect. A
// child already reaped is left alone and doesn't count as killed.
void ChildProcess::Kill() {
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGKILL);
  killed_ = true;
  Reap(true);
}

// On timeout the child is killed and the output read so far is returned without a status.
ChildRun Converse(ChildProcess& child, std::string_view input, const Conversation& how) {
  ChildRun run;
  const std::int64_t deadline = MonotonicMs() + how.timeout_ms;
  std::size_t written = 0;
  if (input.empty()) child.CloseInput();
  // Never blocked writing while the child is blocked writing to us.
  if (child.Input() >= 0) SetNonBlocking(child.Input());
  std::vector<char> buffer(std::max<std::size_t>(how.read_size, 65536));
  // Ends when both outputs are closed, not when the child exits, so what is still in the pipes is
  // read. Another process holding a write end keeps the loop going until the deadline.
  while (child.Output() >= 0 || child.Errors() >= 0) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      child.Kill();
      return run;
    }
    // poll skips negative descriptors and reports no events for them, so closed streams can keep
    // their places.
    pollfd fds[kStreams] = {{child.Output(), POLLIN, 0}, {child.Errors(), POLLIN, 0}, {child.Input(), POLLOUT, 0}};
    if (poll(fds, kStreams, static_cast<int>(std::min<std::int64_t>(left, kPollStepMs))) <= 0) continue;
    // An error event counts as well: when the child has closed its input, the write fails and the
    // input is closed here instead of being polled forever.
    if (fds[2].revents != 0) {
      const ssize_t n = write(child.Input(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing after the last byte gives the child its end of input.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) child.CloseInput();
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      const bool is_output = i == 0;
      const ssize_t n = read(fds[i].fd, buffer.data(), is_output ? how.read_size : buffer.size());
      if (n > 0) {
        (is_output ? run.output : run.errors).append(buffer.data(), static_cast<std::size_t>(n));
        if (is_output && how.after_output_read) how.after_output_read();
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        if (is_output) {
          child.CloseOutput();
        } else {
          child.CloseErrors();
        }
      }
    }
  }
  child.CloseInput();
  run.status = child.Wait(static_cast<int>(std::max<std::int64_t>(0, deadline - MonotonicMs())));
  return run;
}

// If the start fails, the reason is returned in the errors text, where a test would print it.
ChildRun RunChild(const ChildOptions& options, std::string_view input, const Conversation& how) {
  ChildProcess child;
  if (!child.Start(options)) {
    ChildRun run;
    run.errors = child.Error();
    return run;
  }
  return Converse(child, input, how);
}

// Waits up to wait_ms for the first bytes, then takes what else is ready without waiting. True
// also when nothing came; false at the end of the output or on a read error.
bool OutputCollector::Pump(int wait_ms) {
  pollfd p{fd_, POLLIN, 0};
  while (poll(&p, 1, wait_ms) > 0) {
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    wait_ms = 0;
  }
  return true;
}

bool OutputCollector::WaitFor(std::string_view text, std::size_t from, int timeout_ms) {
  const std::int64_t deadline = MonotonicMs() + timeout_ms;
  while (seen.find(text, from) == std::string::npos) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    // The last Pump may have added the text before it met the end, so the search is repeated once.
    if (!Pump(static_cast<int>(std::min<std::int64_t>(left, 10)))) return seen.find(text, from) != std::string::npos;
  }
  return true;
}

}  // namespace nthroots::testing
