// One JPEG file optimized without loss, from its file to its result: read
// with the usual size cap, rewritten (engine/lossless_optimize.h), and
// saved through a temporary file only when the rewrite is smaller. The
// source is never replaced unless it is its own result (in place), and a
// damaged source is never rewritten at all.
#pragma once

#include <cstdint>
#include <filesystem>

#include "batch/workflow.h"
#include "engine/lossless_optimize.h"

namespace qvx {

// What became of a file.
enum class TOptimizeVerdict {
  kWritten,         // the smaller rewrite is the result
  kNotSmaller,      // the rewrite was no smaller; the source's bytes stand
  kTrailingData,    // the source holds data after its picture that a rewrite would lose
};

struct TOptimizeOutcome {
  TOptimizeVerdict verdict = TOptimizeVerdict::kWritten;
  uint64_t source_bytes = 0;
  uint64_t optimized_bytes = 0;  // of the rewrite, written or not
  uint64_t trailing_bytes = 0;   // for kTrailingData
  // The source's bytes were copied to another result (kNotSmaller and
  // kTrailingData with a result that is not the source).
  bool copied_source = false;
};

// What writing the result of `source` to `result` could destroy
// (ResultClashOf). In place the source itself is the result, so only a
// source that cannot be replaced counts: read-only, or no regular file.
TResultClash OptimizeResultClash(const std::filesystem::path& source,
                                 const std::filesystem::path& result, bool in_place);

// Optimizes `source` into `result` (the same file when optimizing in
// place). A rewrite that is not smaller is not written: a result in place
// stays as it is, another result gets a copy of the source's bytes, so a
// destination folder holds every file. Throws, leaving every file as it
// was: EFCreateError when OptimizeResultClash refuses the result,
// EInvalidGraphic for a file that is no JPEG, EJPEG for one the library
// refuses or that is damaged, and the file errors of reading and writing.
TOptimizeOutcome OptimizeJpegFile(const std::filesystem::path& source,
                                  const std::filesystem::path& result,
                                  const TLosslessSettings& settings, bool in_place);

}  // namespace qvx
