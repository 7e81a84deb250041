// qvx batch: the batch processor on the command line. Sources are files or
// folders (a folder gives its picture files, -r its sub-folders too, in the
// order of the desktop program's "Select all"); results are named by the
// batch naming rules; failures are listed at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "cli/compress_options.h"

namespace CLI {
class App;
}

namespace qvx::cli {

struct CommonOptions;

struct BatchCommandOptions {
  // The compression: --profile and the options of compress, which override
  // the profile's fields (the ratio search's limits and --keep-icc included).
  CompressOptions compress;
  std::string dest;  // empty: next to each source
  std::optional<std::string> prefix, suffix;
  std::optional<int> prefix_number, suffix_number;
  std::optional<int> digits;  // leading zeros up to this many digits
  bool no_original_name = false;
  bool recursive = false;
  bool keep_time = true;  // --preserve, the default; --no-preserve turns it off
  int jobs = 0;           // 0: one per core
  // --max-size: a ceiling on each result, in bytes or percent of its source.
  std::optional<uint64_t> max_size_bytes;
  std::optional<int> max_size_percent;
  RunOptions run;
  std::vector<std::string> inputs;
};

// Declares the options on the "batch" subcommand, the compression options
// of compress among them.
void AddBatchOptions(CLI::App& app, BatchCommandOptions& options);

// "--max-size BYTES|N%": a size as --target-size takes it, or a whole
// percentage 1..100 of the source file's size. Sets one of the two.
bool ParseMaxSize(const std::string& text, std::optional<uint64_t>* bytes = nullptr,
                  std::optional<int>* percent = nullptr);

// The first planned result that is another source of the run, as
// "RESULT: why"; empty when there is none. Files are told by identity.
std::string FirstResultOverAnotherSource(const std::vector<std::string>& sources,
                                         const std::vector<std::string>& results);

// The run's sources in order: files as given, folders expanded; the
// folder `dest` (where the results go) is left out of the folders' walk, so
// that an earlier run's results are not taken for sources.
std::vector<std::string> ExpandBatchInputs(const std::vector<std::string>& inputs, bool recursive,
                                           const std::string& dest = {});

// The run's options from the command line; the run's folder is the first
// input when it is a folder, else the first source's folder.
TBatchProcOptions MakeBatchProcOptions(const BatchCommandOptions& options,
                                       const std::vector<std::string>& sources);

int RunBatch(const BatchCommandOptions& options, const CommonOptions& common);

}  // namespace qvx::cli
