// The list of roots: labels up to the largest root index and an end exactly
// after the last root, the same bytes from the workers as from one thread
// (across block boundaries, in every form and digit count, as plain text and
// on a terminal), the first lines written at once, and an output that goes
// away stopping the workers; few workers for a slow output, and fewer
// workers, one thread or smaller writes where memory runs out.

#include "dialogue/root_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "console/console.h"
#include "dialogue/dialogue.h"
#include "support/allocation_count.h"
#include "support/fake_terminal.h"
#include "support/number_text_reader.h"
#include "text/locale_separators.h"

namespace nthroots {
namespace {

using testing::FakeTerminal;
using testing::RootLabel;
using testing::SplitLines;

constexpr std::int32_t kMaxIndex = 2147483647;

TComplexRoots Roots(double r, double t, std::int32_t n, const std::string& form) {
  return ComputeRoots(TComplex{FormNames[3], r, t}, n, form);
}

// The line of root k as the rules build it, piece by piece.
std::string ExpectedLine(const TComplexRoots& roots, std::int64_t k, int digits, const std::string& line_end) {
  return RootLabel(k, roots.size()) + ComplexText(roots[static_cast<std::int32_t>(k - 1)], digits) + line_end;
}

TEST(RootLines, LabelsAndTextsUpToTheLargestIndex) {
  SetLocaleSeparators({'.', ','});
  struct Range {
    std::int32_t n;
    std::int64_t first, last;
  } const ranges[] = {
      {2, 1, 2},
      {9, 1, 9},                         // no padding below 10 roots
      {10, 1, 10},                       // padding up to 9, none from 10
      {12, 1, 12},
      {1100, 1, 1100},                   // the counter's carries: 9 -> 10, 99 -> 100, 999 -> 1000
      {kMaxIndex, 1, 12},
      {kMaxIndex, 999999990, 1000000010},  // the tenth digit appears
      {kMaxIndex, 2147483640, 2147483647},
  };
  for (const Range& range : ranges) {
    SCOPED_TRACE("n = " + std::to_string(range.n) + ", roots " + std::to_string(range.first) + " to " +
                 std::to_string(range.last));
    for (const std::string& form : FormNames) {
      const TComplexRoots roots = Roots(5, 2.5, range.n, form);
      std::string out = "kept";
      const std::int64_t next = AppendRootLines(out, roots, 3, range.first, range.last, "\n");
      EXPECT_EQ(next, range.last + 1);
      std::string expected = "kept";
      for (std::int64_t k = range.first; k <= range.last; ++k) expected += ExpectedLine(roots, k, 3, "\n");
      ASSERT_EQ(out, expected) << form;
    }
  }
}

TEST(RootLines, TheLastRootOfTheLargestIndexEndsTheLines) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(8, 0, kMaxIndex, FormNames[2]);
  std::string out;
  // Asked for more than there are: the lines end with root 2147483647.
  EXPECT_EQ(AppendRootLines(out, roots, 3, 2147483646, std::int64_t{kMaxIndex} + 5, "\r\n"), 2147483648);
  EXPECT_EQ(out, ExpectedLine(roots, 2147483646, 3, "\r\n") + ExpectedLine(roots, 2147483647, 3, "\r\n"));
  const std::string last_line = "Root 2147483647:  1[cos(6.283) + sin(6.283)i]\r\n";
  ASSERT_GE(out.size(), last_line.size());
  EXPECT_EQ(out.substr(out.size() - last_line.size()), last_line);
  out.clear();
  EXPECT_EQ(AppendRootLines(out, roots, 3, std::int64_t{kMaxIndex} + 1, std::int64_t{kMaxIndex} + 9, "\n"),
            std::int64_t{kMaxIndex} + 1);
  EXPECT_EQ(out, "");
}

TEST(RootLines, AByteLimitStopsBeforeALineAndTheRestFollowsOn) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(2, 0.5, 500, FormNames[0]);
  std::string whole;
  AppendRootLines(whole, roots, 4, 1, 500, "\n");
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{40}, std::size_t{1000}, std::size_t{4096}}) {
    std::string pieces;
    int calls = 0;
    for (std::int64_t k = 1; k <= 500; ++calls) {
      std::string piece;
      const std::int64_t next = AppendRootLines(piece, roots, 4, k, 500, "\n", limit);
      ASSERT_GT(next, k) << "at least one line each time";
      // Under the limit before its last line: a line more only when needed.
      const std::size_t last_line = piece.rfind('\n', piece.size() - 2);
      if (next - k > 1) {
        EXPECT_LT(last_line + 1, limit) << limit;
      }
      pieces += piece;
      k = next;
    }
    EXPECT_EQ(pieces, whole) << limit;
    if (limit <= 1) {
      EXPECT_EQ(calls, 500) << "one line per piece when every line reaches the limit";
    }
  }
}

// A terminal that keeps every write apart.
class RecordingTerminal : public FakeTerminal {
 public:
  using FakeTerminal::FakeTerminal;
  bool Write(const char* data, std::size_t length) override {
    if (!FakeTerminal::Write(data, length)) return false;
    pieces.emplace_back(data, length);
    return true;
  }
  std::vector<std::string> pieces;
};

struct Listed {
  std::string output;
  std::vector<std::string> pieces;
};

Listed List(const TComplexRoots& roots, int digits, const ListingOptions& options,
            OutputKind kind = OutputKind::kPlain) {
  RecordingTerminal io(kind);
  io.size = {80, 25};
  io.colours = false;  // the bytes of the lines and of the cursor work alone
  {
    Console console(io);
    ListRoots(console, roots, digits, options);
    console.Flush();
  }
  return {io.output, io.pieces};
}

ListingOptions OneThread() {
  ListingOptions options;
  options.threads = 1;
  return options;
}

ListingOptions Workers(int threads, std::int64_t block_roots) {
  ListingOptions options;
  options.threads = threads;
  options.block_roots = block_roots;
  options.parallel_from = 1;
  return options;
}

// Blocks of 1, 7, 250 and 600 roots (after the first 32, which are written
// before the workers start) give exactly one thread's bytes.
TEST(ListRoots, WorkersWriteTheSameBytesAsOneThreadInEveryFormAndDigitCount) {
  SetLocaleSeparators({'.', ','});
  for (OutputKind kind : {OutputKind::kPlain, OutputKind::kTerminal}) {
    for (const std::string& form : FormNames) {
      for (int digits = 0; digits <= 7; ++digits) {
        SCOPED_TRACE(form + ", " + std::to_string(digits) + " digits" +
                     (kind == OutputKind::kPlain ? ", plain" : ", terminal"));
        const TComplexRoots roots = Roots(3, 1, 600, form);
        const std::string single = List(roots, digits, OneThread(), kind).output;
        ASSERT_EQ(SplitLines(single).size(), 601u);
        for (std::int64_t block : {1, 7, 250, 600}) {
          ASSERT_EQ(List(roots, digits, Workers(3, block), kind).output, single) << "blocks of " << block;
        }
      }
    }
  }
}

TEST(ListRoots, BlocksLongerThanASlotAndLongLinesComeOutWhole) {
  SetLocaleSeparators({'.', ','});
  // Angles of about 1e246: each polar line holds two fixed texts of about
  // 250 digits, so a block of 1000 lines is far beyond one 64 KiB slot,
  // and the writer formats the rest of each block itself.
  struct Case {
    double r, t;
    std::int32_t n;
    const std::string& form;
    std::int64_t block;
  } const cases[] = {
      {8, 1e250, 10000, FormNames[2], 1000},
      {8, 1e250, 10000, FormNames[2], 3},
      {1e300, 1, 40000, FormNames[1], 20000},
  };
  for (const Case& c : cases) {
    const TComplexRoots roots = Roots(c.r, c.t, c.n, c.form);
    for (OutputKind kind : {OutputKind::kPlain, OutputKind::kTerminal}) {
      const std::string single = List(roots, 7, OneThread(), kind).output;
      ASSERT_EQ(List(roots, 7, Workers(4, c.block), kind).output, single) << c.form << " in blocks of " << c.block;
    }
  }
}

// The listing counts its own lines as plain text only where its bytes are:
// with a separator that is not printable ASCII the console reads them and
// shows that byte as it shows it anywhere else, as if the lines were
// written whole without a count.
TEST(ListRoots, LinesWithASeparatorThatIsNotPlainTextAreShownAsTheConsoleShowsThem) {
  const Separators cases[] = {{'.', ','}, {',', '.'}, {'.', '\0'}, {'\xB7', ' '}, {'\x01', '.'}, {'\x7F', ','}};
  for (const Separators& separators : cases) {
    SetLocaleSeparators(separators);
    const TComplexRoots roots = Roots(3, 1, 20000, FormNames[1]);
    std::string text;
    AppendRootLines(text, roots, 3, 1, roots.size(), "\n");
    RecordingTerminal io(OutputKind::kPlain);
    {
      Console console(io);
      console.WriteLines(text);
      console.Flush();
    }
    SCOPED_TRACE(std::string("separators ") + separators.decimal + separators.thousands);
    EXPECT_EQ(List(roots, 3, OneThread()).output, io.output);
    EXPECT_EQ(List(roots, 3, Workers(3, 0)).output, io.output);
  }
  SetLocaleSeparators({'.', ','});
}

// A worker that stalls (on a busy machine it waits for its core) does not
// hold up the list: the writer finishes that run from the last piece the
// worker handed on, whether none, some or all of them, and the bytes are
// still one thread's. The first run a worker reaches that point in stalls
// (on a busy machine the writer may have formatted the first runs itself).
TEST(ListRoots, TheWriterFinishesTheRunOfAStalledWorker) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(3, 1, 40000, FormNames[0]);
  const std::string single = List(roots, 4, OneThread(), OutputKind::kPlain).output;
  // The pieces of a whole run (every run but the last is whole).
  std::atomic<int> pieces{0};
  ListingOptions options = Workers(2, 3000);
  options.worker_pause = [&](std::int64_t, int handed_on) {
    int most = pieces.load();
    while (handed_on > most && !pieces.compare_exchange_weak(most, handed_on)) {
    }
  };
  ASSERT_EQ(List(roots, 4, options, OutputKind::kPlain).output, single);
  ASSERT_GE(pieces.load(), 3);
  for (int stall_at : {0, 1, pieces.load()}) {
    SCOPED_TRACE("stalled after " + std::to_string(stall_at) + " of " + std::to_string(pieces.load()) + " pieces");
    int taken_over = 0;
    std::atomic<bool> stalled{false};
    options.runs_taken_over = &taken_over;
    options.worker_pause = [&](std::int64_t, int handed_on) {
      // Far longer than the writer waits before it takes a run over, even
      // on a machine busy with other tests.
      if (handed_on == stall_at && !stalled.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    EXPECT_EQ(List(roots, 4, options, OutputKind::kPlain).output, single);
    ASSERT_TRUE(stalled.load());
    EXPECT_GE(taken_over, 1);
  }
}

TEST(ListRoots, TheLargestIndexEndsExactlyAfterItsLastRoot) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(8, 0, kMaxIndex, FormNames[0]);
  constexpr std::int64_t kFirst = 2147483647 - 40000;
  ListingOptions from_the_end;
  from_the_end.first = kFirst;
  for (int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    from_the_end.threads = threads;
    for (OutputKind kind : {OutputKind::kPlain, OutputKind::kTerminal}) {
      const std::string line_end = kind == OutputKind::kPlain ? "\n" : "\r\n";
      const std::string out = List(roots, 3, from_the_end, kind).output;
      const std::vector<std::string> lines = SplitLines(out);
      ASSERT_EQ(lines.size(), 40002u);  // 40001 roots and the empty piece after the last line end
      EXPECT_EQ(lines.back(), "");
      EXPECT_EQ(lines[40000] + "\n", "Root 2147483647:  1" + line_end);
      for (std::size_t i = 0; i <= 40000; ++i) {
        ASSERT_EQ(lines[i] + "\n", ExpectedLine(roots, kFirst + static_cast<std::int64_t>(i), 3, line_end)) << i;
      }
    }
  }
}

TEST(ListRoots, TheFirstLinesAreWrittenAtOnceAndLargeWritesFollow) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(8, 0, 200000, FormNames[0]);
  const ListingOptions options[] = {OneThread(), Workers(4, 0)};
  for (const ListingOptions& option : options) {
    const bool workers = option.threads > 1;
    SCOPED_TRACE(workers ? "workers" : "one thread");
    const Listed listed = List(roots, 3, option);
    ASSERT_GE(listed.pieces.size(), 3u);
    // The first write is root 1 to 32, before the rest is computed.
    const std::vector<std::string> first = SplitLines(listed.pieces[0]);
    ASSERT_EQ(first.size(), 33u);
    EXPECT_EQ(first[31] + "\n", ExpectedLine(roots, 32, 3, "\n"));
    EXPECT_EQ(listed.output, List(roots, 3, OneThread()).output);
    // The rest in large writes of whole lines, a thousand lines and more
    // each (the fake terminal's clock stands still, so only a late block
    // could flush a smaller piece).
    if (workers) continue;
    for (std::size_t i = 1; i + 1 < listed.pieces.size(); ++i) {
      const std::string& piece = listed.pieces[i];
      EXPECT_EQ(piece.back(), '\n') << "write " << i << " of " << listed.pieces.size();
      EXPECT_GE(std::count(piece.begin(), piece.end(), '\n'), 1000) << "write " << i << " of " << listed.pieces.size();
    }
  }
}

// The output goes away after 1 MiB of the largest listing: the writer stops,
// the workers with it, and every complete line written is the next root.
TEST(ListRoots, AnOutputThatGoesAwayStopsTheWorkers) {
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(8, 0, kMaxIndex, FormNames[3]);
  for (int threads : {1, 2, 8}) {
    FakeTerminal io(OutputKind::kPlain);
    io.output_limit = 1 << 20;
    {
      Console console(io);
      ListingOptions options;
      options.threads = threads;
      EXPECT_THROW(ListRoots(console, roots, 3, options), OutputGone) << threads;
    }
    const std::vector<std::string> lines = SplitLines(io.output);
    ASSERT_GT(lines.size(), 10000u);
    for (std::size_t k = 1; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k - 1] + "\n", ExpectedLine(roots, static_cast<std::int64_t>(k), 3, "\n")) << threads;
    }
  }
}

// An output far slower than a worker (20 ms a write) keeps the pool at the
// one worker it starts with and the one added while the writer waits for the
// first run (on a busy machine perhaps one more), not one per core allowed.
TEST(ListRoots, ASlowOutputKeepsFewWorkers) {
  SetLocaleSeparators({'.', ','});
  class SlowTerminal : public FakeTerminal {
   public:
    using FakeTerminal::FakeTerminal;
    bool Write(const char* data, std::size_t length) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      return FakeTerminal::Write(data, length);
    }
  };
  const TComplexRoots roots = Roots(8, 0, 40000, FormNames[0]);
  SlowTerminal io(OutputKind::kPlain);
  int started = -1;
  {
    Console console(io);
    ListingOptions options = Workers(6, 0);
    options.workers_started = &started;
    ListRoots(console, roots, 3, options);
    console.Flush();
  }
  EXPECT_GE(started, 1);
  EXPECT_LE(started, 3) << "one more only if a worker waited 20 ms for its core";
  EXPECT_EQ(io.output, List(roots, 3, OneThread()).output);
}

// Every allocation the listing makes fails in turn, once and from there on:
// without the workers' buffers or threads fewer workers list, without any
// one thread does, without its block in smaller writes; the bytes are the
// same every time and nothing is thrown.
TEST(ListRoots, FailedAllocationsFallBackToFewerWorkersAndOneThread) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "this build's allocator cannot be made to fail";
  SetLocaleSeparators({'.', ','});
  const TComplexRoots roots = Roots(3, 1, 60000, FormNames[1]);
  const std::string single = List(roots, 3, OneThread()).output;
  auto listed = [&](std::size_t succeeding, std::size_t failing, int* started) {
    FakeTerminal io(OutputKind::kPlain);
    io.output.reserve(single.size());  // the fake's own growth is not the listing's
    {
      Console console(io);
      ListingOptions options = Workers(4, 0);
      options.workers_started = started;
      {
        testing::FailingAllocations fail(succeeding, failing);
        ListRoots(console, roots, 3, options);
      }
      console.Flush();
    }
    return io.output;
  };
  const std::size_t before = testing::g_allocations;
  int started = 0;
  ASSERT_EQ(listed(SIZE_MAX, 0, &started), single);
  ASSERT_GE(started, 1);
  // Up to the largest pool's allocations, and some more: the pool grows with
  // the machine's timing.
  const std::size_t made = testing::g_allocations - before + 8;
  for (std::size_t k = 0; k < made; ++k) {
    for (std::size_t failing : {std::size_t{1}, SIZE_MAX}) {
      SCOPED_TRACE("allocation " + std::to_string(k) + (failing == 1 ? " fails" : " and all after it fail"));
      std::string out;
      ASSERT_NO_THROW(out = listed(k, failing, &started));
      ASSERT_EQ(out, single);
      if (k == 0 && failing == SIZE_MAX) {
        EXPECT_EQ(started, 0) << "one thread alone, with no block of its own";
      }
    }
  }
}

// Through the whole dialogue: a > 0 and b < 0 with b / a underflowing give
// the angle -0, which the normalisation leaves as it is (it is not below 0):
// the polar roots start at angle 0, as for the same number with b > 0.
TEST(RootsListing, AnAngleOfMinusZeroListsFromZeroAsItsPositiveTwin) {
  SetLocaleSeparators({'.', ','});
  auto listing = [](const std::string& b) {
    FakeTerminal io(OutputKind::kPlain, InputKind::kStream);
    io.Type("1\n2\n3\n4\n1" + std::string(200, '0') + "\n" + b + "\n");
    {
      Console console(io);
      DialogueState state;
      EXPECT_THROW(RunDialogue(console, state), InputEnded);
    }
    const std::size_t at = io.output.find("Root 1:");
    return at == std::string::npos ? std::string() : io.output.substr(at, io.output.find("\n\n", at) - at);
  };
  const std::string minus = listing("-0." + std::string(199, '0') + "1");
  const std::vector<std::string> lines = SplitLines(minus);
  ASSERT_EQ(lines.size(), 4u) << minus;
  const char* const angles[] = {"0.000", "1.571", "3.142", "4.712"};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::string angle = angles[k];
    EXPECT_NE(lines[k].find("[cos(" + angle + ") + sin(" + angle + ")i]"), std::string::npos) << lines[k];
  }
  EXPECT_EQ(minus, listing("0." + std::string(199, '0') + "1"));
}

}  // namespace
}  // namespace nthroots
