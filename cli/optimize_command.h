// qvx optimize: JPEG files rewritten without loss (jpegtran -optimize, or
// jpegoptim without -m): optimized Huffman tables, optionally progressive
// scans or another restart interval, markers kept or stripped. Results go
// into --dest or replace their sources with --in-place; a rewrite that is
// not smaller is never written.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace qvx::cli {

struct CommonOptions;

struct OptimizeCommandOptions {
  std::vector<std::string> files;
  std::string dest;  // results go here under the source's name
  bool in_place = false;
  bool progressive = false, baseline = false;  // neither: the source's scans
  std::optional<int> restart;                  // in MCUs; none: the source's
  bool strip = false;
  bool keep_exif = false, keep_icc = false, keep_comment = false;  // with strip
  int jobs = 0;                                                    // 0: one per core
};

// Declares the "optimize" subcommand and its options (not -q) on `app`.
CLI::App* AddOptimizeCommand(CLI::App& app, OptimizeCommandOptions& options);

// The usage problem CLI11 cannot see, as "--option: why"; empty when none.
std::string OptimizeOptionsProblem(const OptimizeCommandOptions& options);

// Optimizes every file; status 0 when none failed (kept files included),
// 1 when one failed, 2 for a run refused before it started (results that
// would replace what they may not, or land on each other).
int RunOptimize(const OptimizeCommandOptions& options, const CommonOptions& common);

}  // namespace qvx::cli
