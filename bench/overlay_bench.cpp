// Watermarks are blended into every row of a compression pass, and their
// masks are rendered before the pass whenever something changed.
// Peers: for the row blending, the plain formula with one rounding per
// channel (the test oracle); for the font engine's start-up, rendering the
// default watermark with a renderer made once.
#include <benchmark/benchmark.h>

#include <vector>

#include "imaging/overlay.h"
#include "imaging/overlay_internal.h"
#include "imaging/rounding.h"
#include "imaging/text_render.h"

namespace qvx {
namespace {

constexpr int kWidth = 4000, kHeight = 3000;

TOverlay HalfOpaquePicture() {
  TOverlay o(kWidth, kHeight);
  o.Type = kOverlayGraphic;
  o.Opacity = 37;
  o.Picture = TBitmap(kWidth, 64, TPixelFormat::pf24bit);
  for (size_t i = 0; i < o.Picture.SizeInBytes(); ++i)
    o.Picture.Bits()[i] = static_cast<uint8_t>(i * 13);
  PrepareOverlay(o, kWidth, kHeight, {});
  return o;
}

std::vector<uint8_t> SourceRow() {
  std::vector<uint8_t> row(3 * kWidth);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7);
  return row;
}

void BM_BlendOverlayRowPicture(benchmark::State& state) {
  TOverlay o = HalfOpaquePicture();
  std::vector<uint8_t> src = SourceRow(), dst(src.size());
  for (auto _ : state) {
    BlendOverlayRow(o, dst.data(), src.data(), o.Y, kWidth);
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["MP/s"] =
      benchmark::Counter(kWidth / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BlendOverlayRowPicture)->Unit(benchmark::kMicrosecond);

// Peer: the same row with RoundToInt per channel.
void BM_BlendRowPlainFormula(benchmark::State& state) {
  TOverlay o = HalfOpaquePicture();
  std::vector<uint8_t> src = SourceRow(), dst(src.size());
  const uint8_t* over = o.Picture.ScanLine(0);
  for (auto _ : state) {
    double a = OpacityFactor(o.Opacity);
    for (int i = 0; i < 3 * kWidth; ++i)
      dst[i] = static_cast<uint8_t>(RoundToInt(src[i] + (over[i] - src[i]) * a));
    benchmark::DoNotOptimize(dst.data());
  }
  state.counters["MP/s"] =
      benchmark::Counter(kWidth / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BlendRowPlainFormula)->Unit(benchmark::kMicrosecond);

void BM_PrepareTextSharedRenderer(benchmark::State& state) {
  TFontRenderer fonts;
  TOverlay o(1600, 1200);
  for (auto _ : state) {
    o.DirtyFlags = TOverlay::kDirtyContent;
    PrepareOverlay(o, 1600, 1200, {&fonts, {}});
  }
}
BENCHMARK(BM_PrepareTextSharedRenderer)->Unit(benchmark::kMillisecond);

void BM_PrepareTextOwnRenderer(benchmark::State& state) {
  TOverlay o(1600, 1200);
  for (auto _ : state) {
    o.DirtyFlags = TOverlay::kDirtyContent;
    PrepareOverlay(o, 1600, 1200, {});
  }
}
BENCHMARK(BM_PrepareTextOwnRenderer)->Unit(benchmark::kMillisecond);

// The cost of per-character fallback fonts: the same text with its last
// two characters in Latin (arg 0, drawn by the requested font alone) and in
// CJK (arg 1, drawn by a fallback font opened for each render).
void BM_PrepareTextScripts(benchmark::State& state) {
  TFontRenderer fonts;
  TOverlay o(1600, 1200);
  o.Lines = {state.range(0) == 0 ? "\u00A9 2026 Z\u00FCrich TK"
                                 : "\u00A9 2026 Z\u00FCrich \u6771\u4EAC"};
  for (auto _ : state) {
    o.DirtyFlags = TOverlay::kDirtyContent;
    PrepareOverlay(o, 1600, 1200, {&fonts, {}});
  }
}
BENCHMARK(BM_PrepareTextScripts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvx
