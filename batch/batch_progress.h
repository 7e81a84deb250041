// The arithmetic and texts of a batch run's progress display: elapsed time,
// the estimate of the whole run's time from the bytes read so far, the
// progress within a file by stage, the overall percentage, and the log
// window's heading.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// The stage of the file in work; the numbers are what the display reads.
enum class TBatchStage : int {
  kCompressing = 0,
  kDecompressing = 1,
  kResampling = 2,
  kLoading = 3,
  kSaving = 4,
};

// Whole seconds of a run that has lasted `elapsed_ms` milliseconds, rounded.
int64_t ElapsedSecondsOf(int64_t elapsed_ms);

// The time of the whole run (not the time left), assuming time grows with
// the bytes read: total ÷ so far × elapsed, rounded. Nothing read yet counts
// as the largest 32-bit size, so the first estimate is about 0.
int64_t EstimateTotalSeconds(int64_t total_bytes, int64_t bytes_so_far, int64_t elapsed_seconds);

// How far the current file is, 0..1. Compression fills the part after
// resampling's share; loading and decoding count as not started, saving as
// done.
double WithinFileProgress(TBatchStage stage, int stage_percent, double compression_weight,
                          double resampling_weight);

// The run's percentage with file `index` (one-based) of `file_count` at
// `within_file`, rounded.
int OverallPercent(int index, int file_count, double within_file);

// "59 sec", "1 min 0 sec", "2 min 5 sec".
std::string FormatBatchTime(int64_t seconds);

// "Compressing", "Decompressing", "Resampling", "Loading", "Saving"; saving
// has no text once it reaches 100 %.
std::string StageText(TBatchStage stage, int stage_percent);

// "%d file(s) of %d".
std::string ProcessedCountText(int done, int file_count);

// The log window's heading: the error count, the files processed well and
// the number of files.
std::string LogSummaryText(int error_count, int file_count);

}  // namespace qvx
