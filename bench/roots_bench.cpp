// Roots per second for n = 10^6 with 3 digits: every element read from the
// sequence and its text built into one reused string, nothing written; the
// listing's lines built in blocks as the listing builds them; and the whole
// listing through the console into an output that takes everything,
// on one thread and on every core. Items per second is roots per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "console/console.h"
#include "console/worker_threads.h"
#include "dialogue/root_listing.h"
#include "text/locale_separators.h"

#include "null_terminal.h"

namespace {

using nthroots::FormNames;

constexpr std::int32_t kRoots = 1000000;
constexpr int kDigits = 3;

// The cube-root example's number, 8 at angle 0.5, with its n = 10^6 roots.
const nthroots::TComplex kNumber{FormNames[3], 8, 0.5};

void BM_RootsText(benchmark::State& state) {
  nthroots::SetLocaleSeparators({'.', ','});
  const std::string& form = FormNames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form);
  std::string text;
  text.reserve(256);
  for (auto _ : state) {
    const nthroots::TComplexRoots roots = nthroots::ComputeRoots(kNumber, kRoots, form);
    for (std::int32_t i = 0; i < roots.size(); ++i) {
      text.clear();
      nthroots::AppendComplexText(text, roots[i], kDigits);
      benchmark::DoNotOptimize(text.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRoots);
}
// A warm-up first: the first run of a cold process reads up to a third slow.
BENCHMARK(BM_RootsText)->DenseRange(0, 3)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

// The arithmetic alone (angle, cos and sin), to tell it from the text.
void BM_RootsArithmetic(benchmark::State& state) {
  const std::string& form = FormNames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form);
  for (auto _ : state) {
    const nthroots::TComplexRoots roots = nthroots::ComputeRoots(kNumber, kRoots, form);
    double sum = 0;
    for (std::int32_t i = 0; i < roots.size(); ++i) {
      const nthroots::TComplex root = roots[i];
      sum += root.A + root.B;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRoots);
}
BENCHMARK(BM_RootsArithmetic)->Arg(0)->Arg(2)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

// The listing's lines, root label and line end included, in 64 KiB blocks
// (one core).
void BM_RootLines(benchmark::State& state) {
  nthroots::SetLocaleSeparators({'.', ','});
  const std::string& form = FormNames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form);
  std::string block;
  block.reserve(80 * 1024);
  for (auto _ : state) {
    const nthroots::TComplexRoots roots = nthroots::ComputeRoots(kNumber, kRoots, form);
    for (std::int64_t k = 1; k <= kRoots;) {
      block.clear();
      k = nthroots::AppendRootLines(block, roots, kDigits, k, kRoots, "\n", 64 * 1024);
      benchmark::DoNotOptimize(block.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRoots);
}
BENCHMARK(BM_RootLines)->DenseRange(0, 3)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond);

// The whole listing of the standard form through the console, with
// 1 thread and with one per core (argument 0).
void BM_ListRoots(benchmark::State& state) {
  nthroots::SetLocaleSeparators({'.', ','});
  nthroots::ListingOptions options;
  options.threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : nthroots::UsableCores();
  state.SetLabel(std::to_string(options.threads) + " threads");
  const nthroots::TComplexRoots roots = nthroots::ComputeRoots(kNumber, kRoots, FormNames[0]);
  for (auto _ : state) {
    NullTerminal out;
    nthroots::Console console(out);
    nthroots::ListRoots(console, roots, kDigits, options);
    console.Flush();
    benchmark::DoNotOptimize(out.bytes);
  }
  state.SetItemsProcessed(state.iterations() * kRoots);
}
BENCHMARK(BM_ListRoots)->Arg(1)->Arg(0)->MinWarmUpTime(0.5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
