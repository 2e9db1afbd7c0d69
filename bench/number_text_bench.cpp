// The number texts one by one, and the per-root path of the listing: each
// component's shown value as one integer and its text from it (BM_Shown*,
// BM_RootText), beside the literal way of one FormatFixed, one ParseReal of
// that text and one FormatGeneral (BM_Component).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "complex/complex_text.h"
#include "complex/roots.h"
#include "text/locale_separators.h"
#include "text/number_format.h"
#include "text/number_parse.h"
#include "text/scaled_decimal.h"

namespace {

using namespace nthroots;

// Magnitudes 1e-9..1e15, log-uniform, both signs, fixed seed.
const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> exp(-9.0, 15.0);
    std::vector<double> v(4096);
    for (double& x : v) x = std::pow(10.0, exp(rng)) * ((rng() & 1) != 0 ? -1.0 : 1.0);
    return v;
  }();
  return values;
}

// The texts the rounding step reads back: fixed texts with 0..7 decimals.
const std::vector<std::string>& FixedTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    const auto& v = Values();
    for (std::size_t i = 0; i < v.size(); ++i) t.push_back(FormatFixed(v[i], static_cast<int>(i % 8)));
    return t;
  }();
  return texts;
}

void BM_FormatFixed(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const auto& v = Values();
  char buf[kMaxNumberText];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatFixedTo(buf, v[i], d));
    benchmark::ClobberMemory();
    i = (i + 1) & (v.size() - 1);
  }
}
BENCHMARK(BM_FormatFixed)->Arg(0)->Arg(3)->Arg(7);

void BM_FormatGeneral(benchmark::State& state) {
  const auto& v = Values();
  char buf[kMaxNumberText];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatGeneralTo(buf, v[i]));
    benchmark::ClobberMemory();
    i = (i + 1) & (v.size() - 1);
  }
}
BENCHMARK(BM_FormatGeneral);

void BM_ParseRealFixedTexts(benchmark::State& state) {
  const auto& t = FixedTexts();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = ParseReal(t[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (t.size() - 1);
  }
}
BENCHMARK(BM_ParseRealFixedTexts);

void BM_ParseRealGeneralTexts(benchmark::State& state) {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> t;
    for (double x : Values()) t.push_back(FormatGeneral(x));
    return t;
  }();
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = ParseReal(texts[i]);
    benchmark::DoNotOptimize(r);
    i = (i + 1) & (texts.size() - 1);
  }
}
BENCHMARK(BM_ParseRealGeneralTexts);

// One component the literal way.
void BM_Component(benchmark::State& state) {
  const auto& v = Values();
  char fixed[kMaxNumberText];
  char general[kMaxNumberText];
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t n = FormatFixedTo(fixed, v[i], 3);
    const auto r = ParseReal(std::string_view(fixed, n));
    benchmark::DoNotOptimize(FormatGeneralTo(general, r.value()));
    i = (i + 1) & (v.size() - 1);
  }
}
BENCHMARK(BM_Component);

// The same component from one exact integer: its shown value, then the
// general text from it.
void BM_ShownFixed(benchmark::State& state) {
  const auto& v = Values();
  std::size_t i = 0;
  for (auto _ : state) {
    ScaledDecimal shown;
    benchmark::DoNotOptimize(ShownFixed(v[i], 3, shown));
    benchmark::DoNotOptimize(shown);
    i = (i + 1) & (v.size() - 1);
  }
}
BENCHMARK(BM_ShownFixed);

void BM_ShownComponent(benchmark::State& state) {
  const auto& v = Values();
  char general[kMaxNumberText];
  std::size_t i = 0;
  for (auto _ : state) {
    ScaledDecimal shown;
    if (ShownFixed(v[i], 3, shown)) benchmark::DoNotOptimize(FormatGeneralTo(general, shown));
    benchmark::ClobberMemory();
    i = (i + 1) & (v.size() - 1);
  }
}
BENCHMARK(BM_ShownComponent);

// One root's text as the listing writes it, without the arithmetic: the
// 4096 roots of 8 computed beforehand, in the form of the argument, 3 digits.
void BM_RootText(benchmark::State& state) {
  SetLocaleSeparators({'.', ','});
  const std::string& form = FormNames[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(form);
  static constexpr std::int32_t kRoots = 4096;
  const TComplexRoots roots = ComputeRoots(TComplex{FormNames[3], 8, 0}, kRoots, form);
  std::vector<TComplex> numbers;
  for (std::int32_t i = 0; i < kRoots; ++i) numbers.push_back(roots[i]);
  char text[kMaxComplexText];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WriteComplexText(text, numbers[i], 3));
    benchmark::ClobberMemory();
    i = (i + 1) & (kRoots - 1);
  }
}
BENCHMARK(BM_RootText)->DenseRange(0, 3);

// One value or text over and over: the cost when every branch is predicted.
void BM_FormatFixedSameValue(benchmark::State& state) {
  char buf[kMaxNumberText];
  double x = 1234.5678901234567;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(FormatFixedTo(buf, x, 3));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FormatFixedSameValue);

void BM_ParseRealSameText(benchmark::State& state) {
  std::string text = "-1234.567";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    auto r = ParseReal(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ParseRealSameText);

}  // namespace
