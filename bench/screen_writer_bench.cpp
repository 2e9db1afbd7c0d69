// The screen writer's hot paths, without the roots: a listing's lines on a
// terminal (runs of printable ASCII through the cells, a row at a time) and
// as plain text (whole lines as they stand), and the dialogue's short writes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "console/screen/screen_writer.h"

#include "null_terminal.h"

namespace {

// About 64 KiB of a listing's lines, as the listing hands them over.
std::string ListingBlock(std::string_view line_end) {
  std::string block;
  for (int k = 100000; block.size() < 64 * 1024; ++k) {
    block += "Root " + std::to_string(k) + ": -1.414 + 1.414i";
    block += line_end;
  }
  return block;
}

// Lines per second: argument 0 for a terminal, 1 for plain text.
void BM_ListingLines(benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? nthroots::OutputKind::kTerminal : nthroots::OutputKind::kPlain;
  state.SetLabel(state.range(0) == 0 ? "terminal" : "plain text");
  NullTerminal io(kind);
  nthroots::ScreenWriter w(io);
  const std::string block = ListingBlock(w.LineEnd());
  const auto lines = static_cast<std::int64_t>(std::count(block.begin(), block.end(), '\n'));
  for (auto _ : state) w.PutLines(block);
  w.Flush();
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(block.size()));
}
BENCHMARK(BM_ListingLines)->Arg(0)->Arg(1);

// The dialogue's way: short texts and line ends through Put, a colour now
// and then, a flush before each wait.
void BM_DialogueWrites(benchmark::State& state) {
  const auto kind = state.range(0) == 0 ? nthroots::OutputKind::kTerminal : nthroots::OutputKind::kPlain;
  state.SetLabel(state.range(0) == 0 ? "terminal" : "plain text");
  NullTerminal io(kind);
  nthroots::ScreenWriter w(io);
  for (auto _ : state) {
    w.SetTextColor(14);
    w.Put("Complex number form:");
    w.Put("\r\n");
    w.SetTextColor(7);
    w.Put("  1: cartesian (a + bi)\r\n  2: polar\r\n");
    w.Put("Your choice ? ");
    w.Put("12\b \b3");
    w.Flush();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DialogueWrites)->Arg(0)->Arg(1);

}  // namespace
