// Selection masks are rebuilt at the start of every selective compression
// pass, so filling shapes into a picture-sized mask is on the pass's path.
// Peer: FillRectangle over the same rows, the span-writing floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "imaging/shapes.h"

namespace qvx {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// A star of `spikes` points inscribed in the mask, even-odd holes included.
std::vector<TPoint> Star(int spikes) {
  std::vector<TPoint> points;
  for (int i = 0; i < 2 * spikes; ++i) {
    double angle = std::numbers::pi * i / spikes, radius = i % 2 ? 0.3 : 0.49;
    points.push_back({static_cast<int>(kWidth / 2 + radius * kWidth * std::cos(angle)),
                      static_cast<int>(kHeight / 2 + radius * kHeight * std::sin(angle))});
  }
  return points;
}

void Report(benchmark::State& state) {
  state.counters["MP/s"] =
      benchmark::Counter(kWidth * kHeight / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FillRectangleWholeMask(benchmark::State& state) {
  TBitmap mask(kWidth, kHeight, TPixelFormat::pf1bit);
  for (auto _ : state) FillRectangle(mask, 0, 0, kWidth, kHeight, false);
  Report(state);
}
BENCHMARK(BM_FillRectangleWholeMask)->Unit(benchmark::kMicrosecond);

void BM_FillEllipseWholeMask(benchmark::State& state) {
  TBitmap mask(kWidth, kHeight, TPixelFormat::pf1bit);
  for (auto _ : state) FillEllipse(mask, 0, 0, kWidth, kHeight, false);
  Report(state);
}
BENCHMARK(BM_FillEllipseWholeMask)->Unit(benchmark::kMicrosecond);

void BM_FillPolygonStar(benchmark::State& state) {
  TBitmap mask(kWidth, kHeight, TPixelFormat::pf1bit);
  std::vector<TPoint> star = Star(static_cast<int>(state.range(0)));
  for (auto _ : state) FillPolygon(mask, star, false);
  Report(state);
}
BENCHMARK(BM_FillPolygonStar)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qvx
