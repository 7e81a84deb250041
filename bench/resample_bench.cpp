// Resizing a 12-megapixel photograph to half its size, the common case of
// preparing pictures for the web, with each resampling method.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "imaging/bitmap.h"
#include "imaging/resampler.h"

namespace qvx {
namespace {

// Smooth gradients with some texture, so that no method meets only flat areas.
TBitmap Photo12MP(RowOrder order = RowOrder::kTopDown) {
  TBitmap bmp(4000, 3000, TPixelFormat::pf24bit, order);
  uint32_t noise = 12345;
  for (int y = 0; y < bmp.Height(); ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      noise = noise * 1664525u + 1013904223u;
      row[3 * x] = static_cast<uint8_t>(x / 16 + (noise >> 28));
      row[3 * x + 1] = static_cast<uint8_t>(y / 12 + (noise >> 29));
      row[3 * x + 2] = static_cast<uint8_t>((x + y) / 28);
    }
  }
  return bmp;
}

void BM_ResampleHalf(benchmark::State& state) {
  static const TBitmap source = Photo12MP();
  const int method = static_cast<int>(state.range(0));
  const int fidelity = static_cast<int>(state.range(1));
  TBitmap target(source.Width() / 2, source.Height() / 2, TPixelFormat::pf24bit);
  for (auto _ : state) {
    Resample(source, target, method, {}, fidelity);
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetLabel(ResampleMethodName(method));
  state.counters["MP/s"] = benchmark::Counter(source.Width() * double(source.Height()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResampleHalf)
    ->ArgNames({"method", "fidelity"})
    ->Args({kResampleBSpline, kFullFidelity})
    ->Args({kResampleBell, kFullFidelity})
    ->Args({kResampleMitchell, kFullFidelity})
    ->Args({kResampleBicubicHQ, kFullFidelity})
    ->Args({kResampleBicubicHQ, 128})
    ->Unit(benchmark::kMillisecond);

// The same resize with both bitmaps stored top-down and bottom-up, each the
// other's peer: the row order should cost nothing.
void BM_ResampleHalfRowOrder(benchmark::State& state) {
  const RowOrder order = state.range(1) == 0 ? RowOrder::kTopDown : RowOrder::kBottomUp;
  static const TBitmap top_down = Photo12MP(RowOrder::kTopDown);
  static const TBitmap bottom_up = Photo12MP(RowOrder::kBottomUp);
  const TBitmap& source = order == RowOrder::kTopDown ? top_down : bottom_up;
  const int method = static_cast<int>(state.range(0));
  TBitmap target(source.Width() / 2, source.Height() / 2, TPixelFormat::pf24bit, order);
  for (auto _ : state) {
    Resample(source, target, method, {}, kFullFidelity);
    benchmark::DoNotOptimize(target.Bits());
  }
  state.SetLabel(order == RowOrder::kTopDown ? "top-down" : "bottom-up");
  state.counters["MP/s"] = benchmark::Counter(source.Width() * double(source.Height()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResampleHalfRowOrder)
    ->ArgNames({"method", "bottom_up"})
    ->Args({kResampleMitchell, 0})
    ->Args({kResampleMitchell, 1})
    ->Args({kResampleBicubicHQ, 0})
    ->Args({kResampleBicubicHQ, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qvx
