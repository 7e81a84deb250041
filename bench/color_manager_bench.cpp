// Row conversion runs once per decoded row of every non-JPEG picture. The peer
// is a plain hand-written RGB → BGR swap over the same row.
#include <benchmark/benchmark.h>

#include <array>
#include <span>
#include <vector>

#include "io/color_manager.h"

namespace qvx {
namespace {

// Pixels per converted row; every benchmark here works on one row of this width.
constexpr int kRowPixels = 4096;

// Fills a row with a repeatable pattern, cut to a byte by the cast. For example, i = 33 gives 33 ×
// 37 + 1 = 1222, which becomes 198.
std::vector<uint8_t> PatternRow(size_t bytes) {
  std::vector<uint8_t> row(bytes);
  for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
  return row;
}

// The source format is set first, so SourcePlaneBytes and TargetRowBytes can size the buffers for
// it. The row is passed as a single plane.
void RunConversion(benchmark::State& state, ColorScheme scheme, int bits, int samples,
                   ColorSourceOptions options = {}) {
  TColorManager cm;
  cm.SetSourceScheme(scheme);
  cm.SetSourceBitsPerSample(bits);
  cm.SetSourceSamplesPerPixel(samples);
  cm.SetSourceOptions(options);
  std::vector<uint8_t> source = PatternRow(cm.SourcePlaneBytes(kRowPixels));
  std::vector<uint8_t> target(cm.TargetRowBytes(kRowPixels));
  const std::array<std::span<const uint8_t>, 1> planes = {source};
  for (auto _ : state) {
    // The same row is converted on every iteration. DoNotOptimize and ClobberMemory keep the
    // target's writes from being dropped.
    cm.ConvertRow(planes, 0xFF, kRowPixels, target);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  // kIsIterationInvariantRate counts kRowPixels/1e6 megapixels per iteration, so the counter reads
  // as megapixels per second.
  state.counters["MP/s"] =
      benchmark::Counter(kRowPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PeerSwapRGBToBGR(benchmark::State& state) {
  std::vector<uint8_t> source = PatternRow(kRowPixels * 3), target(kRowPixels * 3);
  for (auto _ : state) {
    const uint8_t* s = source.data();
    uint8_t* t = target.data();
    // Swaps the first and third bytes of each 3-byte pixel; this is the baseline that ConvertRow
    // is compared with.
    for (int x = 0; x < kRowPixels; ++x, s += 3, t += 3) {
      t[0] = s[2];
      t[1] = s[1];
      t[2] = s[0];
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.counters["MP/s"] =
      benchmark::Counter(kRowPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PeerSwapRGBToBGR);

void BM_ConvertRGB8ToBGR(benchmark::State& state) { RunConversion(state, ColorScheme::kRGB, 8, 3); }
BENCHMARK(BM_ConvertRGB8ToBGR);

void BM_ConvertRGB16BigEndianToBGR(benchmark::State& state) {
  RunConversion(state, ColorScheme::kRGB, 16, 3, {.big_endian = true});
}
BENCHMARK(BM_ConvertRGB16BigEndianToBGR);

void BM_ConvertYCbCrToBGR(benchmark::State& state) {
  RunConversion(state, ColorScheme::kYCbCr, 8, 3);
}
BENCHMARK(BM_ConvertYCbCrToBGR);

void BM_ConvertCMYKToBGR(benchmark::State& state) {
  RunConversion(state, ColorScheme::kCMYK, 8, 4);
}
BENCHMARK(BM_ConvertCMYKToBGR);

void BM_ConvertLabToBGR(benchmark::State& state) {
  RunConversion(state, ColorScheme::kCIELab, 8, 3, {.lab_byte_range = true});
}
BENCHMARK(BM_ConvertLabToBGR);

}  // namespace
}  // namespace qvx
