// qvx compress with several inputs, or with --dest or --in-place: every
// source goes the batch's way (the same workflow, -j N files at once) and
// its result goes into a folder under the source's name, or over the JPEG
// source itself. Nothing is written before every result is known to be
// safe; each file gets a summary line, the run a total.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace qvx::cli {

struct CommonOptions;
struct CompressOptions;
struct RunOptions;

struct ManyFilesOptions {
  std::string dest;       // the results' folder (empty: none given)
  bool in_place = false;  // each JPEG source replaced by its result
  bool force = false;     // in place: replace even when the result is not smaller
  int jobs = 0;           // 0: one per core
};

// Declares --dest, --in-place, --force and -j on compress, and --preserve
// (kept in `run`).
void AddManyFilesOptions(CLI::App& compress, ManyFilesOptions& options, RunOptions& run);

// True when the results' place is --dest or --in-place rather than -o.
inline bool WritesManyFiles(const ManyFilesOptions& options) {
  return !options.dest.empty() || options.in_place;
}

// The usage problem of compress's inputs and the place of their results
// ("--OPTION: why"); empty when they go together.
std::string ResultPlaceProblem(const std::vector<std::string>& inputs, bool output_given,
                               const ManyFilesOptions& options, const RunOptions& run);

int RunCompressMany(const std::vector<std::string>& inputs, const CompressOptions& options,
                    const RunOptions& run, const ManyFilesOptions& many,
                    const CommonOptions& common);

}  // namespace qvx::cli
