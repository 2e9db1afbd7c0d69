// The real program with its standard streams on pipes: the dialogue as plain
// text, the end of the input as a normal end, output that has gone (closed,
// a reader that left) as a quiet end, and long output that loses no byte
// while signals keep interrupting its writes.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/dialogue_texts.h"
#include "support/example_session.h"
#include "support/number_text_reader.h"
#include "support/program_runner.h"

namespace {

using nthroots::testing::ComplexParts;
using nthroots::testing::ReadComplexText;
using nthroots::testing::RootLabel;
using nthroots::testing::SplitLines;

using nthroots::testing::ChildProcess;
using nthroots::testing::ChildRun;
using nthroots::testing::ChildStream;
using nthroots::testing::ExitStatus;
using nthroots::testing::FinishProgram;
using nthroots::testing::kProgramTimeLimitMs;
using nthroots::testing::OutputCollector;
using nthroots::testing::ProgramOptions;
using nthroots::testing::RunProgram;
namespace prompt = nthroots::testing::prompt;
namespace text = nthroots::testing::text;

constexpr long double kPi = 3.141592653589793238462643383279502884L;

const char* const kExampleOutput = nthroots::testing::kCubeRootsOf8Session;

TEST(PipeTest, ExampleSessionPrintsTheDialogueAndEndsWithTheInput) {
  // Any line end is Enter; ESC at the command prompt ends as the input's end does.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\r\n0\r\n3\r\n3\r\n8\r\n0\r\n", "1\r0\r3\r3\r8\r0\r",
                            "1\n0\n3\n3\n8\n0\n\x1b", "1\n0\n3\n3\n8\n0\n\x1b" "3\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(input)));
    const ChildRun r = RunProgram({.input = input});
    EXPECT_EQ(r.output, kExampleOutput);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.status, ExitStatus::Code(0));
  }
}

TEST(PipeTest, EachQuestionIsShownBeforeTheProgramWaitsForItsAnswer) {
  // A script that answers each question when it sees it, as a person would.
  ChildProcess child;
  ASSERT_TRUE(child.Start(ProgramOptions({}))) << child.Error();
  OutputCollector out(child.Output());
  const std::pair<std::string_view, const char*> steps[] = {
      {prompt::kForm, "1\n"},
      {prompt::kDisplay, "0\n"},
      {prompt::kDigits, "3\n"},
      {prompt::kRoot, "3\n"},
      {prompt::kReal, "8\n"},
      {prompt::kImaginary, "0\n"},
      {prompt::kCommand, ""},
  };
  std::size_t seen = 0;
  for (const auto& [question, answer] : steps) {
    // The next asking of the question, past what was seen before.
    ASSERT_TRUE(out.WaitFor(question, seen, kProgramTimeLimitMs)) << "not shown before the wait: \"" << question << "\"";
    seen = out.seen.find(question, seen) + question.size();
    ASSERT_TRUE(child.Write(answer));
  }
  child.CloseInput();
  const ChildRun r = FinishProgram(child);
  EXPECT_EQ(out.seen + r.output, kExampleOutput);
  EXPECT_EQ(r.status, ExitStatus::Code(0));
}

TEST(PipeTest, ACrLfSplitAcrossWritesIsOneEnter) {
  // A writer that flushes between CR and LF, pausing longer than the wait
  // that decides a key sequence.
  ChildProcess child;
  ASSERT_TRUE(child.Start(ProgramOptions({}))) << child.Error();
  for (const char* piece : {"1\r", "\n0\r", "\n3\r\n3\r\n8\r", "\n0\r", "\n"}) {
    ASSERT_TRUE(child.Write(piece));
    usleep(150000);
  }
  const ChildRun r = FinishProgram(child);
  EXPECT_EQ(r.output, kExampleOutput);
  EXPECT_EQ(r.status, ExitStatus::Code(0));
}

TEST(PipeTest, SignalsWhileWaitingForInputDoNotEndIt) {
  // A resize notice interrupts the wait for the next key; the wait goes on.
  ChildProcess child;
  ASSERT_TRUE(child.Start(ProgramOptions({}))) << child.Error();
  ASSERT_TRUE(child.Write("1\n0\n"));
  for (int i = 0; i < 50; ++i) {
    child.Signal(SIGWINCH);
    usleep(2000);
  }
  const ChildRun r = FinishProgram(child, "3\n3\n8\n0\n");
  EXPECT_EQ(r.output, kExampleOutput);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.status, ExitStatus::Code(0));
}

TEST(PipeTest, NoInputEndsAtOnceAfterTheFirstQuestion) {
  // An empty pipe, and no standard input at all: no calculation was listed,
  // which is a failure and says so.
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "empty");
    const ChildRun r = RunProgram({.input_from = closed ? ChildStream::Closed() : ChildStream::Pipe()});
    EXPECT_EQ(r.errors, "nthroots: the input ended at a question, before the roots were listed\n");
    EXPECT_EQ(r.status, ExitStatus::Code(1));
    const std::string question(prompt::kForm);
    EXPECT_EQ(r.output.rfind(text::kTitle + "\n", 0), 0u);
    EXPECT_EQ(r.output.substr(r.output.size() - std::min(r.output.size(), question.size())), question);
  }
}

TEST(PipeTest, ClosedStandardOutputIsAFailure) {
  // A short session and a listing of a million roots: both end at once,
  // and say that the output was lost.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\n0\n3\n1000000\n8\n0\n"}) {
    SCOPED_TRACE(input);
    const ChildRun r = RunProgram({.input = input, .output_to = ChildStream::Closed()});
    EXPECT_EQ(r.errors, "nthroots: write error: Bad file descriptor\n");
    EXPECT_EQ(r.status, ExitStatus::Code(1));
  }
}

TEST(PipeTest, OutputLostToAFullDiskIsAFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  // Unlike a reader that leaves, a full disk loses output the user wanted:
  // the program says so and ends with status 1, at any point of the output.
  for (const char* input : {"1\n0\n3\n3\n8\n0\n", "1\n0\n3\n1000000\n8\n0\n"}) {
    SCOPED_TRACE(input);
    const ChildRun r = RunProgram({.input = input, .output_to = ChildStream::File("/dev/full")});
    EXPECT_EQ(r.errors, "nthroots: write error: No space left on device\n");
    EXPECT_EQ(r.status, ExitStatus::Code(1));
  }
}

TEST(PipeTest, AReaderThatGoesAwayEndsTheListingQuietly) {
  // 10^7 and 2147483647 roots; the listing starts at once, and the reader
  // leaves after the first few lines. Memory stays small at any n.
  for (const char* n : {"10000000", "2147483647"}) {
    SCOPED_TRACE(n);
    ChildProcess child;
    ASSERT_TRUE(child.Start(ProgramOptions({}))) << child.Error();
    ASSERT_TRUE(child.Write(std::string("1\n0\n3\n") + n + "\n8\n0\n"));
    child.CloseInput();
    OutputCollector out(child.Output());
    ASSERT_TRUE(out.WaitFor("Root 5: ", 0, kProgramTimeLimitMs)) << "the listing ended before its fifth root";
    child.CloseOutput();
    const ChildRun rest = FinishProgram(child);
    EXPECT_TRUE(rest.status.has_value()) << "the program went on writing to a pipe without reader";
    EXPECT_EQ(rest.status, ExitStatus::Code(0));
    EXPECT_EQ(rest.errors, "");
    // Generous, for sanitizer builds; an array of n roots would need gigabytes.
    EXPECT_LT(child.PeakResidentKib(), 96 * 1024);
  }
}

TEST(PipeTest, SignalsDuringALongListingLoseNoByte) {
  // 200000 roots of 1 in exponential form with 7 digits, through a small pipe
  // read slowly, while SIGWINCH keeps arriving: every write is interrupted
  // or cut short many times, and every line must still come out whole.
  constexpr int kRoots = 200000;
  ChildProcess child;
  ASSERT_TRUE(child.Start(ProgramOptions({}))) << child.Error();
  fcntl(child.Output(), F_SETPIPE_SZ, 4096);
  std::atomic<bool> done{false};
  std::atomic<long> sent{0};
  const pid_t pid = child.Pid();
  std::thread signaller([&] {
    while (!done) {
      kill(pid, SIGWINCH);
      ++sent;
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
  });
  long reads = 0;
  const nthroots::testing::OutputReading slowly{.chunk_size = 1024, .after_each_chunk = [&] {
    if (++reads % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }};
  const ChildRun r = FinishProgram(child, "1\n3\n7\n" + std::to_string(kRoots) + "\n1\n0\n", slowly);
  done = true;
  signaller.join();
  EXPECT_GT(sent.load(), 100) << "the signals must have arrived during the listing";
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.status, ExitStatus::Code(0));

  const std::vector<std::string> lines = SplitLines(r.output);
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
  EXPECT_EQ(lines[at + kRoots + 3], text::kHitLine);
  EXPECT_EQ(lines[at + kRoots + 4], prompt::kCommand);
  EXPECT_EQ(lines.size(), at + kRoots + 5) << "nothing after the command prompt";
}

}  // namespace
