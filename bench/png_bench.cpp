// PNG decoding of a corpus photograph (8-bit RGB, non-interlaced) into a
// 24-bit BGR picture: our reader against libpng's simplified API producing
// the same BGR rows, measured in the same run.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/files.h"
#include "io/formats/png_reader.h"

namespace {

const std::vector<uint8_t>& CorpusPng() {
  static const std::vector<uint8_t> bytes = [] {
    const char* dir = std::getenv("QVX_CORPUS");
    return qvx::ReadWholeFile(std::string(dir ? dir : "../shared/corpus") + "/medium-river.png");
  }();
  return bytes;
}

void BM_PngDecodeOurs(benchmark::State& state) {
  const std::vector<uint8_t>& png = CorpusPng();
  qvx::TPNGGraphic graphic;
  for (auto _ : state) {
    graphic.LoadFromBytes(png, {});
    benchmark::DoNotOptimize(graphic.ScanLine(0));
  }
  state.SetItemsProcessed(state.iterations() * graphic.Width() * graphic.Height());
}

void BM_PngDecodeLibpng(benchmark::State& state) {
  const std::vector<uint8_t>& png = CorpusPng();
  int64_t area = 0;
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
      state.SkipWithError("libpng cannot read the corpus file");
      return;
    }
    image.format = PNG_FORMAT_BGR;
    // A new picture each time, rows padded to 4 bytes, as our reader's bitmap.
    const png_int_32 stride = static_cast<png_int_32>((image.width * 3 + 3) & ~3u);
    std::vector<uint8_t> pixels(static_cast<size_t>(stride) * image.height);
    png_image_finish_read(&image, nullptr, pixels.data(), stride, nullptr);
    area = static_cast<int64_t>(image.width) * image.height;
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * area);
}

BENCHMARK(BM_PngDecodeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
