// Converting palette pictures to 24 bits precedes every compression of one.
#include <benchmark/benchmark.h>

#include "imaging/bitmap.h"

namespace qvx {
namespace {

void BM_PaletteTo24Bit(benchmark::State& state) {
  TBitmap pal(2000, 1500, TPixelFormat::pf8bit);
  for (int y = 0; y < pal.Height(); ++y)
    for (int x = 0; x < pal.Width(); ++x) pal.SetRawPixel(x, y, (x ^ y) & 0xFF);
  for (auto _ : state) benchmark::DoNotOptimize(pal.To24Bit());
  state.counters["MP/s"] = benchmark::Counter(pal.Width() * pal.Height() / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PaletteTo24Bit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvx
