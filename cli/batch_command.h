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
  std::string profile;
  std::string dest;  // empty: next to each source
  std::optional<std::string> prefix, suffix;
  std::optional<int> prefix_number, suffix_number;
  std::optional<int> digits;  // leading zeros up to this many digits
  bool no_original_name = false;
  bool recursive = false;
  bool keep_time = true;
  bool keep_icc = false;  // keep ICC profiles even when the profile file drops them
  bool efficient = false;  // efficient encoding even when the profile file does not ask for it
  int jobs = 0;           // 0: one per core
  std::optional<int> tolerance, max_attempts;  // the held ratio's limits
  RunOptions run;
  std::vector<std::string> inputs;
};

// Declares the options on the "batch" subcommand.
void AddBatchOptions(CLI::App& app, BatchCommandOptions& options);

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
