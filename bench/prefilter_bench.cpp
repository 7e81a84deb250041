// Prefilters run over every pixel of a picture before it is compressed, so
// their cost adds to every compression that uses one. The pass calls them
// band by band (3 rows) over the whole picture, into one 3-row band buffer.
// Peer: the plain disc walk (prefilter_for_test.h), N reads and fresh
// histograms per pixel, timed on a full-width crop of the same photo because
// it is too slow for the whole one; compare the MP/s counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/files.h"
#include "imaging/prefilter.h"
#include "imaging/prefilter_for_test.h"
#include "io/bmp_file.h"

namespace qvx {
namespace {

constexpr int kCropRows = 60;
constexpr int kLevel = 50;

// The largest photo of the corpus, as a 24-bit top-down bitmap (the row
// order of the pictures the program decodes); empty when missing.
const TBitmap& Photo() {
  static const TBitmap photo = [] {
    const char* corpus = std::getenv("QVX_CORPUS");
    std::string path = std::string(corpus ? corpus : "../shared/corpus") + "/large-dandelions.bmp";
    TBitmap file;
    try {
      file = ReadBmp(ReadWholeFile(path)).To24Bit();
    } catch (const std::exception&) {
      return TBitmap();
    }
    TBitmap top_down(file.Width(), file.Height(), TPixelFormat::pf24bit, RowOrder::kTopDown);
    for (int y = 0; y < file.Height(); ++y)
      std::memcpy(top_down.ScanLine(y), file.ScanLine(y), file.RowBytes());
    return top_down;
  }();
  return photo;
}

// The photo's middle rows, full width.
const TBitmap& Crop() {
  static const TBitmap crop = [] {
    const TBitmap& photo = Photo();
    if (photo.Empty()) return TBitmap();
    TBitmap rows(photo.Width(), kCropRows, TPixelFormat::pf24bit, photo.Order());
    const int top = (photo.Height() - kCropRows) / 2;
    for (int y = 0; y < kCropRows; ++y)
      std::memcpy(rows.ScanLine(y), photo.ScanLine(top + y),
                  static_cast<size_t>(photo.Width()) * 3);
    return rows;
  }();
  return crop;
}

void Report(benchmark::State& state, const TBitmap& picture) {
  state.counters["MP/s"] = benchmark::Counter(picture.Width() * double(picture.Height()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

template <bool kWhole>
void BM_Prefilter(benchmark::State& state) {
  const TBitmap& picture = kWhole ? Photo() : Crop();
  if (picture.Empty()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  const auto kind = static_cast<TPrefilterKind>(state.range(0));
  const int radius = static_cast<int>(state.range(1));
  // As the compression pass does it: one band buffer of 3 rows, reused.
  TBitmap band(picture.Width(), kPrefilterBandRows, TPixelFormat::pf24bit, RowOrder::kTopDown);
  TDynRGBArray work;
  for (auto _ : state) {
    for (int top = 0; top < picture.Height(); top += kPrefilterBandRows) {
      const int bottom = std::min(top + kPrefilterBandRows, picture.Height());
      ApplyPrefilter(picture, {kind, kLevel, radius, {0, top, picture.Width(), bottom}}, work,
                     band);
    }
    benchmark::DoNotOptimize(band.Bits());
  }
  Report(state, picture);
}

void BM_PrefilterReference(benchmark::State& state) {
  const TBitmap& picture = Crop();
  if (picture.Empty()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  const prefilter_for_test::Settings settings{static_cast<TPrefilterKind>(state.range(0)), kLevel,
                                              static_cast<int>(state.range(1))};
  for (auto _ : state)
    benchmark::DoNotOptimize(prefilter_for_test::ReferencePrefilter(picture, settings));
  Report(state, picture);
}

// Kinds in their stored numbering: 5 smoothing, 1 unsharp masking,
// 3 noise removing, 2 luma equalizing, 4 range equalizing.
void KindsAndRadii(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "radius"});
  for (int kind : {5, 1, 3, 2, 4})
    for (int radius : {1, 9}) b->Args({kind, radius});
  // Real time: the filters may use a second core.
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Prefilter<true>)->Name("BM_PrefilterWholePhoto")->Apply(KindsAndRadii);
BENCHMARK(BM_Prefilter<false>)->Name("BM_PrefilterCrop")->Apply(KindsAndRadii);
BENCHMARK(BM_PrefilterReference)->Apply(KindsAndRadii);

}  // namespace
}  // namespace qvx
