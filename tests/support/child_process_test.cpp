// The child-process runner that the pipe, screen and terminal tests stand on:
// how a child ended, where its streams went, what environment and signals it
// started with, and that no wait outlives its limit.

#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace nthroots::testing {
namespace {

ChildOptions Shell(const std::string& script) {
  ChildOptions options;
  options.command = {"/bin/sh", "-c", script};
  options.environment = {{"PATH", "/usr/bin:/bin"}};
  return options;
}

ChildOptions Command(std::vector<std::string> command) {
  ChildOptions options;
  options.command = std::move(command);
  return options;
}

ChildOptions Body(std::function<int()> body) {
  ChildOptions options;
  options.body = std::move(body);
  return options;
}

TEST(ChildProcess, StatusOfAnExitASignalAndAKillAtTheLimit) {
  struct Case {
    const char* name;
    ChildOptions options;
    std::optional<ExitStatus> status;
  };
  const Case cases[] = {
      {"command exit code", Shell("exit 3"), ExitStatus::Code(3)},
      {"command killed by a signal", Shell("kill -TERM $$"), ExitStatus::Signal(SIGTERM)},
      {"body result", Body([] { return 7; }), ExitStatus::Code(7)},
      {"body aborts", Body([]() -> int { std::abort(); }), ExitStatus::Signal(SIGABRT)},
      {"a program that cannot start", Command({"/nonexistent/program"}), ExitStatus::Code(127)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run = RunChild(c.options, "");
    EXPECT_EQ(run.status, c.status);
  }
  // Still running at the limit: killed, reaped, and no status.
  ChildProcess child;
  ASSERT_TRUE(child.Start(Shell("exec sleep 30"))) << child.Error();
  const std::int64_t start = MonotonicMs();
  EXPECT_EQ(child.Wait(200), std::nullopt);
  EXPECT_LT(MonotonicMs() - start, 10000);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(kill(child.Pid(), 0), -1) << "the child is gone";
}

TEST(ChildProcess, InputOutputAndErrorsGoWhereTheyAreSent) {
  // Input to output and errors, each separately captured.
  const ChildRun copied = RunChild(Shell("cat; echo to-errors >&2"), "line one\nline two\n");
  EXPECT_EQ(copied.output, "line one\nline two\n");
  EXPECT_EQ(copied.errors, "to-errors\n");
  EXPECT_EQ(copied.status, ExitStatus::Code(0));

  // A closed input is no descriptor at all; /dev/null ends at once.
  ChildOptions closed = Body([] { return fcntl(0, F_GETFD) == -1 && errno == EBADF ? 0 : 1; });
  closed.input = ChildStream::Closed();
  EXPECT_EQ(RunChild(closed, "").status, ExitStatus::Code(0));
  ChildOptions null = Shell("cat; echo end");
  null.input = ChildStream::Null();
  EXPECT_EQ(RunChild(null, "").output, "end\n");

  // Output to a file; to a descriptor of the test.
  char path[] = "/tmp/child_process_test.XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ChildOptions to_file = Shell("echo into-the-file");
  to_file.output = ChildStream::File(path);
  EXPECT_EQ(RunChild(to_file, "").status, ExitStatus::Code(0));
  std::ifstream file(path);
  std::stringstream contents;
  contents << file.rdbuf();
  EXPECT_EQ(contents.str(), "into-the-file\n");
  close(fd);
  unlink(path);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ChildOptions to_descriptor = Shell("echo through-the-descriptor");
  to_descriptor.output = ChildStream::Descriptor(ends[1]);
  EXPECT_EQ(RunChild(to_descriptor, "").status, ExitStatus::Code(0));
  close(ends[1]);
  OutputCollector collector(ends[0]);
  EXPECT_TRUE(collector.WaitFor("through-the-descriptor\n"));
  close(ends[0]);

  // A file that cannot be opened fails the start, not the child.
  ChildOptions nowhere = Shell("true");
  nowhere.output = ChildStream::File("/nonexistent/dir/file");
  ChildProcess child;
  EXPECT_FALSE(child.Start(nowhere));
  EXPECT_NE(child.Error().find("/nonexistent/dir/file"), std::string::npos) << child.Error();
}

TEST(ChildProcess, EnvironmentIsCleanOrInheritedWithTheChanges) {
  ASSERT_EQ(setenv("CHILD_PROCESS_TEST_OWN", "mine", 1), 0);
  ChildOptions clean = Command({"/usr/bin/env"});
  clean.environment["CHILD_PROCESS_TEST_SET"] = "yes";
  // Sorted by name.
  std::map<std::string, std::string> variables = {{"CHILD_PROCESS_TEST_SET", "yes"}};
  for (const char* name : {"ASAN_OPTIONS", "ASAN_SYMBOLIZER_PATH", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) variables[name] = value;
  }
  std::string expected;
  for (const auto& [name, value] : variables) expected += name + "=" + value + "\n";
  EXPECT_EQ(RunChild(clean, "").output, expected);

  ChildOptions inherited = Shell("echo \"${CHILD_PROCESS_TEST_OWN-unset} ${HOME-unset} ${CHILD_PROCESS_TEST_SET}\"");
  inherited.inherit_environment = true;
  inherited.environment["HOME"] = std::nullopt;
  inherited.environment["CHILD_PROCESS_TEST_SET"] = "yes";
  EXPECT_EQ(RunChild(inherited, "").output, "mine unset yes\n");

  // A body sees the same environment.
  ChildOptions body = Body([] {
    const char* own = std::getenv("CHILD_PROCESS_TEST_OWN");
    const char* set = std::getenv("CHILD_PROCESS_TEST_SET");
    return own == nullptr && set != nullptr && std::strcmp(set, "yes") == 0 ? 0 : 1;
  });
  body.environment["CHILD_PROCESS_TEST_SET"] = "yes";
  EXPECT_EQ(RunChild(body, "").status, ExitStatus::Code(0));
  unsetenv("CHILD_PROCESS_TEST_OWN");
}

TEST(ChildProcess, SignalsStartAtTheirDefaultsButTheIgnoredOnes) {
  // The test itself ignores SIGUSR1 and blocks SIGUSR2: neither carries over
  // to the child, which ignores only what it is told to. The kernel's view
  // of a program the child runs: SigIgn bit 0 is SIGHUP.
  signal(SIGUSR1, SIG_IGN);
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  sigprocmask(SIG_BLOCK, &usr2, nullptr);
  for (const bool ignore_hup : {false, true}) {
    SCOPED_TRACE(ignore_hup ? "SIGHUP ignored" : "defaults");
    ChildOptions options = Command({"/bin/grep", "-E", "^Sig(Ign|Blk)", "/proc/self/status"});
    if (ignore_hup) options.ignored_signals = {SIGHUP};
    const ChildRun run = RunChild(options, "");
    EXPECT_EQ(run.status, ExitStatus::Code(0));
    EXPECT_EQ(run.output, std::string("SigBlk:\t0000000000000000\nSigIgn:\t") +
                              (ignore_hup ? "0000000000000001" : "0000000000000000") + "\n");
  }
  // A body runs with the same dispositions.
  ChildOptions body = Body([] {
    struct sigaction usr1 {};
    struct sigaction hup {};
    sigset_t blocked;
    sigaction(SIGUSR1, nullptr, &usr1);
    sigaction(SIGHUP, nullptr, &hup);
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    return usr1.sa_handler == SIG_DFL && hup.sa_handler == SIG_IGN && sigismember(&blocked, SIGUSR2) == 0 ? 0 : 1;
  });
  body.ignored_signals = {SIGHUP};
  EXPECT_EQ(RunChild(body, "").status, ExitStatus::Code(0));
  sigprocmask(SIG_UNBLOCK, &usr2, nullptr);
  signal(SIGUSR1, SIG_DFL);
}

TEST(ChildProcess, TheChildHoldsNoOtherDescriptorOfTheTest) {
  // A descriptor the test holds open (here without close-on-exec) never
  // reaches the child: a pipe end there would keep a reader from ever seeing
  // the end of its input.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const ChildRun run = RunChild(Command({"/bin/ls", "/proc/self/fd"}), "");
  close(ends[0]);
  close(ends[1]);
  // 0, 1, 2 and the one ls opens to read the folder.
  EXPECT_EQ(run.output, "0\n1\n2\n3\n");
}

}  // namespace
}  // namespace nthroots::testing
