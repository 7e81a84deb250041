// Listing a batch's sources: SelectAllFiles over a generated tree of 20,000
// files (40 folders of 500, pictures of several formats mixed with other
// files) with the open dialog's patterns, against `find` printing the same
// tree, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_files.h"

extern char** environ;

namespace qvx {
namespace {
namespace fs = std::filesystem;

constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 500;

// The tree, made once per process: folder NN holds IMG_N files whose
// extensions cycle through picture formats and a few others.
const std::string& Tree() {
  static const std::string root = [] {
    const fs::path dir = fs::temp_directory_path() / "qvx_listing_bench";
    fs::remove_all(dir);
    static constexpr const char* kExtensions[] = {".jpg", ".JPG", ".png", ".bmp", ".tif",
                                                  ".txt", ".jpeg", ".gif", ".xmp", ".webp"};
    for (int f = 0; f < kFolders; ++f) {
      const fs::path folder = dir / ("folder" + std::to_string(f)) / "sub";
      fs::create_directories(folder);
      for (int i = 0; i < kFilesPerFolder; ++i) {
        const fs::path file =
            (i % 2 ? folder : folder.parent_path()) /
            ("IMG_" + std::to_string(i) + kExtensions[i % std::size(kExtensions)]);
        ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      }
    }
    return dir.string();
  }();
  return root;
}

void BM_SelectAllFiles(benchmark::State& state) {
  const std::string& root = Tree();
  const std::vector<std::string> patterns = AllSupportedPatterns();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<std::string> files = SelectAllFiles(root, patterns, true, true);
    found = files.size();
    benchmark::DoNotOptimize(files);
  }
  state.counters["listed"] = static_cast<double>(found);
}
BENCHMARK(BM_SelectAllFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: `find ROOT -type f` with its output thrown away.
void BM_FindSameTree(benchmark::State& state) {
  const std::string& root = Tree();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {"find", root, "-type", "f"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("find failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_FindSameTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qvx
