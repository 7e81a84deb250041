// The desktop program's document with the largest corpus photograph open
// (4640 x 2610, 12.1 MP), as the person at the window pays for it:
// - a level change: one step of the luma level until the result view holds
//   the new picture (requantizing the kept coefficients, entropy coding,
//   decoding for display);
// - the same with the smoothing prefilter on, which a level change need not
//   run again;
// - its peer, a cold compression plus decode of the same picture with the
//   same settings (the kept coefficients dropped first);
// - the memory one open document holds once its first result is shown, as a
//   multiple of the picture's 24-bit size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/document_host_for_test.h"
#include "documents/image_document.h"
#include "imaging/call_queue_for_test.h"
#include "imaging/process_memory_for_test.h"
#include "io/formats/standard_formats.h"

namespace qvx {
namespace {

std::string PhotoPath() {
  const char* corpus = std::getenv("QVX_CORPUS");
  return std::string(corpus ? corpus : "../shared/corpus") + "/large-dandelions.bmp";
}

// Everything a document needs, and one document with the photo open.
struct OpenPhoto {
  TAppSettings settings;
  TFileFormatList formats = MakeStandardFormatList();
  testing::TCallQueue queue;
  TJobs jobs{queue};
  testing::QuietHost host;
  TDocumentContext context{formats, nullptr, settings, jobs, [] { return 0u; }};
  std::unique_ptr<TImageDocument> document;

  bool Open() {
    document = std::make_unique<TImageDocument>(context, host);
    if (!document->LoadFiles({PhotoPath()})) return false;
    Compress();
    return document->HasResult();
  }
  void Compress() {
    document->StartCompression();
    queue.RunUntil([&] { return !document->Busy(); });
  }
  void StepLumaLevel() {
    uint8_t& level = document->ResultJPEG.settings.LumQuality;
    level = level == 50 ? 51 : 50;
    document->NoteChange(true);
  }
  double PictureBytes() const {
    return 3.0 * document->Source().Width() * document->Source().Height();
  }
};

// Runs first and once: memory that earlier runs freed would otherwise be
// counted in the resident figure before the document exists. The allocated
// figure does not depend on that; the resident one is exact when this
// benchmark runs alone (--benchmark_filter=DocumentMemory).
void BM_DocumentMemory(benchmark::State& state) {
  using namespace process_memory_for_test;
  const auto count = static_cast<size_t>(state.range(0));
  double resident = 0, allocated = 0, picture = 0;
  for (auto _ : state) {
    const double resident_before = ResidentBytes(), allocated_before = AllocatedBytes();
    std::vector<std::unique_ptr<OpenPhoto>> open;
    for (size_t n = 0; n < count; ++n) {
      open.push_back(std::make_unique<OpenPhoto>());
      if (!open.back()->Open()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
      open.back()->StepLumaLevel();
      open.back()->Compress();
    }
    resident = (ResidentBytes() - resident_before) / static_cast<double>(count);
    allocated = (AllocatedBytes() - allocated_before) / static_cast<double>(count);
    picture = open.front()->PictureBytes();
  }
  state.counters["picture_MiB"] = picture / (1 << 20);
  state.counters["resident_per_picture"] = resident / picture;
  state.counters["allocated_per_picture"] = allocated / picture;
}
// One document, then five open at once (figures per document).
BENCHMARK(BM_DocumentMemory)
    ->ArgName("documents")
    ->Arg(1)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_DocumentLevelChange(benchmark::State& state) {
  const bool cold = state.range(0) != 0;
  const bool smoothing = state.range(1) != 0;
  OpenPhoto open;
  if (!open.Open()) return state.SkipWithError("set QVX_CORPUS to the corpus folder");
  if (smoothing) {  // the smoothing prefilter, radius 1, at its default level
    open.document->ResultJPEG.settings.ActiveFilter = 5;
    open.document->ResultJPEG.settings.FilterRadius = 1;
    open.Compress();
  }
  for (auto _ : state) {
    open.StepLumaLevel();
    if (cold) {  // as for the first result of a picture just opened
      open.document->ResultJPEG.Coefficients.Clear();
      open.document->ResultJPEG.Bitmap() = TBitmap();
    }
    open.Compress();
    if (!open.document->HasResult()) return state.SkipWithError("the compression failed");
  }
  state.SetLabel(std::string(cold ? "cold compression + decode (peer)" : "level change") +
                 (smoothing ? ", smoothing" : ""));
}
BENCHMARK(BM_DocumentLevelChange)
    ->ArgNames({"cold", "smoothing"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
}  // namespace qvx
