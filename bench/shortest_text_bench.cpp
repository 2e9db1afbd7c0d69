// FormatShortest, and FormatShortestCompact (the text of every CSV number):
// values as the roots give them (cosines and sines times a modulus), random
// bit patterns, and short decimals, beside FormatGeneral on the same values
// for scale.

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "text/number_format.h"
#include "text/shortest_text.h"

namespace {

using namespace nthroots;

std::vector<double> RootValues() {
  std::vector<double> v;
  for (int k = 0; k < 4096; ++k) v.push_back(std::cos(k * 0.0015339807878856412) * 1.2599210498948732);
  return v;
}

std::vector<double> RandomBits() {
  std::mt19937_64 rng(7);
  std::vector<double> v;
  while (v.size() < 4096) {
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x)) v.push_back(x);
  }
  return v;
}

std::vector<double> ShortDecimals() {
  std::vector<double> v;
  for (int k = 0; k < 4096; ++k) v.push_back((k % 1000) / 8.0 + k * 0.01);
  return v;
}

template <std::vector<double> (*Make)()>
void BM_FormatShortest(benchmark::State& state) {
  const std::vector<double> values = Make();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatShortest(values[i++ & 4095]));
  }
}

// The CSV's text: the same digits in the shorter notation.
template <std::vector<double> (*Make)()>
void BM_FormatShortestCompact(benchmark::State& state) {
  const std::vector<double> values = Make();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatShortestCompact(values[i++ & 4095]));
  }
}

template <std::vector<double> (*Make)()>
void BM_FormatGeneral(benchmark::State& state) {
  const std::vector<double> values = Make();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatGeneral(values[i++ & 4095]));
  }
}

BENCHMARK(BM_FormatShortest<RootValues>)->Name("FormatShortest/root_components");
BENCHMARK(BM_FormatShortest<RandomBits>)->Name("FormatShortest/random_bits");
BENCHMARK(BM_FormatShortest<ShortDecimals>)->Name("FormatShortest/short_decimals");
BENCHMARK(BM_FormatShortestCompact<RootValues>)->Name("FormatShortestCompact/root_components");
BENCHMARK(BM_FormatShortestCompact<RandomBits>)->Name("FormatShortestCompact/random_bits");
BENCHMARK(BM_FormatShortestCompact<ShortDecimals>)->Name("FormatShortestCompact/short_decimals");
BENCHMARK(BM_FormatGeneral<RootValues>)->Name("FormatGeneral/root_components");

}  // namespace
