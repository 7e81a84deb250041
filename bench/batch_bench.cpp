// A batch run over the corpus's bitmaps, one file at a time and two at once,
// against a loop of libjpeg-turbo's `cjpeg -optimize` over the same files at
// the same quality, measured in the same run. Counters give files per second.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_process.h"

extern char** environ;

namespace qvx {
namespace {
namespace fs = std::filesystem;

// Quality 75 for both luminance and chrominance (level = 101 − quality),
// 4:2:0 and optimized Huffman tables: what `cjpeg -quality 75 -optimize` does.
constexpr const char* kProfile =
    "[ Main ]\r\nMatchMask=65535\r\nLumCompressionLevel=26\r\nChromCompressionLevel=26\r\n";
constexpr const char* kPeerQuality = "75";

std::string CorpusFolder() {
  const char* dir = std::getenv("QVX_CORPUS");
  return dir ? dir : "../shared/corpus";
}

// The corpus's 24-bit bitmaps, sorted by name.
const std::vector<std::string>& CorpusFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(CorpusFolder()))
      if (entry.path().extension() == ".bmp") found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    if (found.empty()) throw std::runtime_error("no bitmaps in " + CorpusFolder());
    return found;
  }();
  return files;
}

fs::path ScratchFolder() {
  fs::path dir = fs::temp_directory_path() / "qvx_batch_bench";
  fs::create_directories(dir);
  return dir;
}

void BM_BatchCorpus(benchmark::State& state) {
  KeepPictureBuffersAcrossFiles();  // as qvx batch does
  const fs::path scratch = ScratchFolder();
  const fs::path profile = scratch / "q75.jcp";
  std::ofstream(profile, std::ios::binary) << kProfile;
  int64_t files = 0;
  for (auto _ : state) {
    TBatchProcess run(CorpusFiles());
    run.Options.ProfileFile = profile.string();
    run.Options.DestFolder = (scratch / "ours").string() + "/";
    run.Settings.Jobs = static_cast<int>(state.range(0));
    run.Execute();
    if (run.ErrorCount() != 0) state.SkipWithError(BatchLogText(run.Log()).c_str());
    files += run.FileCount();
  }
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BatchCorpus)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4);

int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_CjpegLoop(benchmark::State& state) {
  const fs::path out = ScratchFolder() / "peer.jpg";
  int64_t files = 0;
  for (auto _ : state) {
    for (const std::string& file : CorpusFiles()) {
      if (RunProgram({"cjpeg", "-quality", kPeerQuality, "-optimize", "-outfile", out.string(),
                      file}) != 0) {
        state.SkipWithError("cjpeg failed (is libjpeg-turbo-progs installed?)");
        return;
      }
      ++files;
    }
  }
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CjpegLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);

}  // namespace
}  // namespace qvx
