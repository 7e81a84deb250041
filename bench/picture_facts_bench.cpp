// The facts of every corpus picture (format, size, depth, dates, ratios), as
// the open dialog and the batch need them: read from the headers alone,
// against the peer, the full load that decodes every pixel. Counters give
// pictures per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "io/formats/standard_formats.h"
#include "io/picture_loader.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

// The corpus's pictures (BMP and PNG), sorted by name.
const std::vector<fs::path>& CorpusPictures() {
  static const std::vector<fs::path> files = [] {
    const char* dir = std::getenv("QVX_CORPUS");
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir ? dir : "../shared/corpus", ec))
      if (entry.path().extension() == ".bmp" || entry.path().extension() == ".png")
        found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
  }();
  return files;
}

void Report(benchmark::State& state) {
  state.counters["pictures/s"] = benchmark::Counter(static_cast<double>(CorpusPictures().size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PictureFactsFromHeaders(benchmark::State& state) {
  if (CorpusPictures().empty()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  const TFileFormatList formats = MakeStandardFormatList();
  for (auto _ : state)
    for (const fs::path& file : CorpusPictures()) {
      TImageFileInfo info;
      ReadPictureFileFacts(formats, file, info);
      benchmark::DoNotOptimize(info.width);
    }
  Report(state);
}
BENCHMARK(BM_PictureFactsFromHeaders)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PictureFactsFromFullLoad(benchmark::State& state) {
  if (CorpusPictures().empty()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  const TFileFormatList formats = MakeStandardFormatList();
  for (auto _ : state)
    for (const fs::path& file : CorpusPictures()) {
      TPicture picture;
      TImageFileInfo info;
      LoadPictureFile(formats, picture, file, info);
      benchmark::DoNotOptimize(info.width);
    }
  Report(state);
}
BENCHMARK(BM_PictureFactsFromFullLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
