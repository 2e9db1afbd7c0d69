// The real program with its standard streams on pipes: the dialogue as plain
// text, the end of the input as a normal end, output that has gone (closed,
// a reader that left) as a quiet end, and long output that loses no byte
// while signals keep interrupting its writes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/example_session.h"
#include "support/number_text_reader.h"

namespace {

using nthroots::testing::ComplexParts;
using nthroots::testing::ReadComplexText;
using nthroots::testing::RootLabel;
using nthroots::testing::SplitLines;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

/// A started program: its pid and our ends of its pipes (-1 where none).
struct Child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

/// Starts the program with LC_ALL=C; stdout or stdin closed on request, or
/// stdout to a file.
Child Start(bool close_stdout = false, bool close_stdin = false, const char* stdout_file = nullptr) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (close_stdin) {
      close(0);
    } else {
      dup2(in[0], 0);
    }
    if (close_stdout) {
      close(1);
    } else if (stdout_file != nullptr) {
      const int fd = open(stdout_file, O_WRONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    } else {
      dup2(out[1], 1);
    }
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    char* const argv[] = {const_cast<char*>(NTHROOTS_EXE), nullptr};
    char* const envp[] = {const_cast<char*>("LC_ALL=C"), const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(NTHROOTS_EXE, argv, envp);
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  Child child;
  child.pid = pid;
  child.in = in[1];
  child.out = out[0];
  child.err = err[0];
  if (close_stdout || stdout_file != nullptr) {
    close(child.out);
    child.out = -1;
  }
  return child;
}

/// Waits for the program's end, at most limit_s seconds (then kills it).
/// Returns the wait status, or -1 when it had to be killed; *peak_kib gets
/// the program's peak resident memory.
int Wait(pid_t pid, int limit_s = 60, long* peak_kib = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  if (peak_kib) *peak_kib = usage.ru_maxrss;
  return status;
}

struct Result {
  std::string out, err;
  int status = -1;
};

/// Feeds input to the program, reads stdout and stderr until both end;
/// after_read runs after every read from stdout (chunk size read_size).
template <typename AfterRead>
Result Converse(Child child, const std::string& input, std::size_t read_size, AfterRead after_read) {
  Result result;
  std::size_t written = 0;
  signal(SIGPIPE, SIG_IGN);
  if (input.empty()) {
    close(child.in);
    child.in = -1;
  }
  std::vector<char> buffer(read_size);
  // A program that hangs fails the test instead of stopping the suite.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((child.out >= 0 || child.err >= 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[3];
    nfds_t count = 0;
    if (child.out >= 0) fds[count++] = {child.out, POLLIN, 0};
    if (child.err >= 0) fds[count++] = {child.err, POLLIN, 0};
    if (child.in >= 0) fds[count++] = {child.in, POLLOUT, 0};
    if (poll(fds, count, 1000) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == child.in) {
        const ssize_t n = write(child.in, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 || written == input.size()) {
          close(child.in);
          child.in = -1;
        }
        continue;
      }
      const bool is_out = fds[i].fd == child.out;
      const ssize_t n = read(fds[i].fd, buffer.data(), is_out ? read_size : buffer.size());
      if (n <= 0) {
        close(fds[i].fd);
        (is_out ? child.out : child.err) = -1;
        continue;
      }
      (is_out ? result.out : result.err).append(buffer.data(), static_cast<std::size_t>(n));
      if (is_out) after_read();
    }
  }
  for (int fd : {child.in, child.out, child.err}) {
    if (fd >= 0) close(fd);
  }
  result.status = Wait(child.pid, 10);
  return result;
}

Result Converse(Child child, const std::string& input) {
  return Converse(child, input, 65536, [] {});
}

bool ExitedWithZero(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

const char* const kExampleOutput = nthroots::testing::kCubeRootsOf8Session;

TEST(PipeTest, ExampleSessionPrintsTheDialogueAndEndsWithTheInput) {
  // Any line end is Enter; ESC at the command prompt ends as the input's end does.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\r\n0\r\n3\r\n3\r\n8\r\n0\r\n", "1\r0\r3\r3\r8\r0\r",
                            "1\n0\n3\n3\n8\n0\n\x1b", "1\n0\n3\n3\n8\n0\n\x1b" "3\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(input)));
    const Result r = Converse(Start(), input);
    EXPECT_EQ(r.out, kExampleOutput);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
  }
}

/// Reads from fd into *out until text stands in it at or after from (true),
/// or the output ends or 10 s pass (false).
bool ReadUntil(int fd, const std::string& text, std::size_t from, std::string* out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  char buffer[4096];
  while (out->find(text, from) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    out->append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

TEST(PipeTest, EachQuestionIsShownBeforeTheProgramWaitsForItsAnswer) {
  // A script that answers each question when it sees it, as a person would.
  Child child = Start();
  std::string out;
  const std::pair<const char*, const char*> steps[] = {
      {"3 = exponential ? ", "1\n"},
      {"3 = exponential ? ", "0\n"},  // the display question's line ends the same way
      {"decimal digits     ? ", "3\n"},
      {"cubic root ...) ? ", "3\n"},
      {"Real part (a)      ? ", "8\n"},
      {"Imaginary part (b) ? ", "0\n"},
      {"actual settings... ", ""},
  };
  std::size_t seen = 0;
  for (const auto& [question, answer] : steps) {
    const std::string asked = question;
    // The next asking of the question, past what was seen before.
    ASSERT_TRUE(ReadUntil(child.out, asked, seen, &out)) << "not shown before the wait: \"" << asked << "\"";
    seen = out.find(asked, seen) + asked.size();
    const std::string bytes = answer;
    ASSERT_EQ(write(child.in, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  close(child.in);
  child.in = -1;
  const Result r = Converse(child, "");
  EXPECT_EQ(out + r.out, kExampleOutput);
  EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
}

TEST(PipeTest, ACrLfSplitAcrossWritesIsOneEnter) {
  // A writer that flushes between CR and LF, pausing longer than the wait
  // that decides a key sequence.
  Child child = Start();
  for (const char* piece : {"1\r", "\n0\r", "\n3\r\n3\r\n8\r", "\n0\r", "\n"}) {
    const std::string bytes = piece;
    ASSERT_EQ(write(child.in, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    usleep(150000);
  }
  const Result r = Converse(child, "");
  EXPECT_EQ(r.out, kExampleOutput);
  EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
}

TEST(PipeTest, SignalsWhileWaitingForInputDoNotEndIt) {
  // A resize notice interrupts the wait for the next key; the wait goes on.
  Child child = Start();
  const std::string first = "1\n0\n";
  ASSERT_EQ(write(child.in, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  for (int i = 0; i < 50; ++i) {
    kill(child.pid, SIGWINCH);
    usleep(2000);
  }
  const Result r = Converse(child, "3\n3\n8\n0\n");
  EXPECT_EQ(r.out, kExampleOutput);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
}

TEST(PipeTest, NoInputEndsAtOnceAfterTheFirstQuestion) {
  // An empty pipe, and no standard input at all.
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "empty");
    const Result r = Converse(Start(false, closed), "");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
    const std::string question = "  1 = Cartesian, 2 = polar, 3 = exponential ? ";
    EXPECT_EQ(r.out.rfind("Determination of all nth roots of a complex number.\n", 0), 0u);
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), question.size())), question);
  }
}

TEST(PipeTest, ClosedStandardOutputEndsQuietly) {
  // A short session and a listing of a million roots: both end at once,
  // without a word on standard error.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\n0\n3\n1000000\n8\n0\n"}) {
    SCOPED_TRACE(input);
    const Result r = Converse(Start(true), input);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;
  }
}

TEST(PipeTest, OutputLostToAFullDiskIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  // Unlike a reader that leaves, a full disk loses output the user wanted:
  // the program says so and ends with status 1, at any point of the output.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\n0\n3\n1000000\n8\n0\n"}) {
    SCOPED_TRACE(input);
    const Result r = Converse(Start(false, false, "/dev/full"), input);
    EXPECT_EQ(r.err, "nthroots: write error: No space left on device\n");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1) << "status " << r.status;
  }
}

TEST(PipeTest, AReaderThatGoesAwayEndsTheListingQuietly) {
  // 10^7 and 2147483647 roots; the listing starts at once, and the reader
  // leaves after the first few lines. Memory stays small at any n.
  for (const char* n : {"10000000", "2147483647"}) {
    SCOPED_TRACE(n);
    Child child = Start();
    const std::string input = std::string("1\n0\n3\n") + n + "\n8\n0\n";
    ASSERT_EQ(write(child.in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(child.in);
    std::string out;
    char buffer[4096];
    while (out.find("Root 5: ") == std::string::npos) {
      const ssize_t got = read(child.out, buffer, sizeof buffer);
      ASSERT_GT(got, 0) << "the listing ended before its fifth root";
      out.append(buffer, static_cast<std::size_t>(got));
    }
    close(child.out);
    long peak_kib = 0;
    const int status = Wait(child.pid, 30, &peak_kib);
    std::string err;
    for (ssize_t got; (got = read(child.err, buffer, sizeof buffer)) > 0;) {
      err.append(buffer, static_cast<std::size_t>(got));
    }
    close(child.err);
    EXPECT_NE(status, -1) << "the program went on writing to a pipe without reader";
    EXPECT_TRUE(ExitedWithZero(status)) << "status " << status;
    EXPECT_EQ(err, "");
    // Generous, for sanitizer builds; an array of n roots would need gigabytes.
    EXPECT_LT(peak_kib, 96 * 1024);
  }
}

TEST(PipeTest, SignalsDuringALongListingLoseNoByte) {
  // 200000 roots of 1 in exponential form with 7 digits, through a small pipe
  // read slowly, while SIGWINCH keeps arriving: every write is interrupted
  // or cut short many times, and every line must still come out whole.
  constexpr int kRoots = 200000;
  Child child = Start();
  fcntl(child.out, F_SETPIPE_SZ, 4096);
  std::atomic<bool> done{false};
  std::atomic<long> sent{0};
  const pid_t pid = child.pid;
  std::thread signaller([&] {
    while (!done) {
      kill(pid, SIGWINCH);
      ++sent;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  long reads = 0;
  const Result r = Converse(child, "1\n3\n7\n" + std::to_string(kRoots) + "\n1\n0\n", 1024, [&] {
    if (++reads % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  });
  done = true;
  signaller.join();
  EXPECT_GT(sent.load(), 100) << "the signals must have arrived during the listing";
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ExitedWithZero(r.status)) << "status " << r.status;

  const std::vector<std::string> lines = SplitLines(r.out);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("Calculation of ", 0) != 0) ++at;
  ASSERT_LT(at + kRoots + 4, lines.size());
  EXPECT_EQ(lines[at], "Calculation of 200000th roots of Z =  1");
  EXPECT_EQ(lines[at + 1], "");
  // Every root line read back: its label, modulus 1, and its angle
  // 2 pi (k - 1) / n to 7 decimals.
  int bad = 0;
  for (int k = 1; k <= kRoots && bad < 10; ++k) {
    const std::string& line = lines[at + 1 + static_cast<std::size_t>(k)];
    const std::string label = RootLabel(k, kRoots);
    ComplexParts parts;
    const bool read = line.rfind(label, 0) == 0 &&
                      ReadComplexText(std::string_view(line).substr(label.size()), "exponential", 7, '.', &parts).empty();
    const long double angle = 2 * kPi * (k - 1) / kRoots;
    if (!read || parts.a_text != "1" || std::fabs(parts.b.Value() - angle) > 0.50001e-7L + 1e-15L) {
      ++bad;
      ADD_FAILURE() << "root " << k << ": \"" << line << "\"";
    }
  }
  EXPECT_EQ(lines[at + kRoots + 2], "");
  EXPECT_EQ(lines[at + kRoots + 3],
            "Hit S or R to restart with new settings, C or F to change the complex numbers format,");
  EXPECT_EQ(lines[at + kRoots + 4],
            "ESC to terminate the program, any other key for new calculation with actual settings... ");
  EXPECT_EQ(lines.size(), at + kRoots + 5) << "nothing after the command prompt";
}

}  // namespace
