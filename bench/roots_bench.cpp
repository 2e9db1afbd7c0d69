// Roots per second for n = 10^6 with 3 digits: every element read from the
// sequence and its text built into one reused string, nothing written.
// Items per second is roots per second (one core).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "text/locale_separators.h"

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

}  // namespace
