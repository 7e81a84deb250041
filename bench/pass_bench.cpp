// One compression pass of the largest corpus photograph through the engine,
// with its rows stored top-down (how the program makes its bitmaps) and
// bottom-up (how a bottom-up bitmap file keeps them), plain and behind the
// smoothing prefilter. The two orders are each other's peer. A top-down
// picture reaches the codec in one call, which lets its front end run on two
// threads; a bottom-up one a row at a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/compression_pass.h"
#include "engine/jpeg_image.h"
#include "imaging/files.h"
#include "io/bmp_file.h"

namespace qvx {
namespace {

// The photo in the asked row order; empty when the corpus is missing.
TBitmap Photo(RowOrder order) {
  const char* corpus = std::getenv("QVX_CORPUS");
  const std::string path =
      std::string(corpus ? corpus : "../shared/corpus") + "/large-dandelions.bmp";
  TBitmap file;
  try {
    file = ReadBmp(ReadWholeFile(path)).To24Bit();
  } catch (const std::exception&) {
    return TBitmap();
  }
  TBitmap photo(file.Width(), file.Height(), TPixelFormat::pf24bit, order);
  for (int y = 0; y < file.Height(); ++y)
    std::memcpy(photo.ScanLine(y), file.ScanLine(y), file.RowBytes());
  return photo;
}

const TBitmap& PhotoIn(RowOrder order) {
  static const TBitmap top_down = Photo(RowOrder::kTopDown);
  static const TBitmap bottom_up = Photo(RowOrder::kBottomUp);
  return order == RowOrder::kTopDown ? top_down : bottom_up;
}

constexpr int kSmoothing = 5;  // TPrefilterKind

void BM_CompressionPass(benchmark::State& state) {
  const auto order = state.range(0) == 0 ? RowOrder::kTopDown : RowOrder::kBottomUp;
  const TBitmap& photo = PhotoIn(order);
  if (photo.Empty()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  TJPEGImage image;
  image.WorkingProfile = TJPEGProfile{};
  if (state.range(1) != 0) {
    image.WorkingProfile.ActiveFilter = kSmoothing;
    image.WorkingProfile.FilterValue = 50;
    image.WorkingProfile.FilterRadius = 1;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    auto data = RunCompressionPass(image, photo);
    if (!data) return state.SkipWithError("the pass failed");
    bytes = data->bytes.size();
  }
  state.SetLabel(order == RowOrder::kTopDown ? "top-down" : "bottom-up");
  state.counters["MP/s"] = benchmark::Counter(photo.Width() * double(photo.Height()) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CompressionPass)
    ->ArgNames({"bottom_up", "smoothing"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

}  // namespace
}  // namespace qvx
