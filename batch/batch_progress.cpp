/*
 * Pure functions that turn a batch run's counters into what its progress display shows: elapsed
 * and estimated seconds, a file's progress by stage, overall percentages, and the stage, count and
 * log heading strings. None of them keeps state. The caller feeds WithinFileProgress's 0..1 result
 * into OverallPercent or FinishedFilesPercent.
 */
#include "batch/batch_progress.h"

#include <algorithm>

#include <cstdio>
#include <limits>

#include "imaging/rounding.h"

namespace qvx {

int64_t ElapsedSecondsOf(int64_t elapsed_ms) {
  return Round(static_cast<double>(elapsed_ms) * 0.001);
}

int64_t EstimateTotalSeconds(int64_t total_bytes, int64_t bytes_so_far, int64_t elapsed_seconds) {
  // A zero or negative byte count would divide by zero, so it is replaced by the 32-bit maximum,
  // which makes the estimate near 0: 1000 / 2147483647 × 4 rounds to 0.
  if (bytes_so_far <= 0) bytes_so_far = std::numeric_limits<int32_t>::max();
  return Round(static_cast<double>(total_bytes) / static_cast<double>(bytes_so_far) *
               static_cast<double>(elapsed_seconds));
}

double WithinFileProgress(TWorkStage stage, int stage_percent, double compression_weight,
                          double resampling_weight) {
  switch (stage) {
    case TWorkStage::kCompressing:
      // Resampling runs first, so compression starts from resampling's full share: 50 % with both
      // weights at 0.5 gives 0.25 + 0.5 = 0.75.
      return stage_percent * compression_weight * 0.01 + resampling_weight;
    case TWorkStage::kResampling: return stage_percent * resampling_weight * 0.01;
    case TWorkStage::kSaving: return 1;
    case TWorkStage::kLoading:
    case TWorkStage::kDecompressing: break;
  }
  return 0;
}

int OverallPercent(int index, int file_count, double within_file) {
  if (file_count <= 0) return 0;
  double n = file_count;
  // n is a double, so (index - 1) / n is not integer division. File 2 of 4 at 0.5 gives (0.25 +
  // 0.125) × 100 = 37.5.
  return RoundToInt(((index - 1) / n + (1 / n) * within_file) * 100);
}

int FinishedFilesPercent(int finished, int file_count, double in_work) {
  if (file_count <= 0) return 0;
  if (finished >= file_count) return 100;
  const double done = std::max(finished, 0) + std::clamp(in_work, 0.0, 1.0);
  // The percentage is truncated, then held at 99, so 100 shows only once every file is counted.
  // For example, 3 of 4 with the last file at 1 gives 100, which is shown as 99.
  return std::min(99, static_cast<int>(done * 100.0 / file_count));
}

std::string FormatBatchTime(int64_t seconds) {
  char text[64];
  if (seconds > 59)
    std::snprintf(text, sizeof text, "%lld %s %lld %s", static_cast<long long>(seconds / 60), "min",
                  static_cast<long long>(seconds % 60), "sec");
  else
    std::snprintf(text, sizeof text, "%lld %s", static_cast<long long>(seconds), "sec");
  return text;
}

std::string StageText(TWorkStage stage, int stage_percent) {
  switch (stage) {
    case TWorkStage::kCompressing: return "Compressing";
    case TWorkStage::kDecompressing: return "Decompressing";
    case TWorkStage::kResampling: return "Resampling";
    case TWorkStage::kLoading: return "Loading";
    case TWorkStage::kSaving: return stage_percent == 0 ? "Saving" : "";
  }
  return {};
}

std::string ProcessedCountText(int done, int file_count) {
  char text[64];
  std::snprintf(text, sizeof text, "%d file(s) of %d", done, file_count);
  return text;
}

std::string LogSummaryText(int error_count, int file_count) {
  char text[160];
  std::snprintf(text, sizeof text,
                "%d errors encountered during batch processing.\r\nSuccessfully processed %d "
                "image(s) of %d",
                error_count, file_count - error_count, file_count);
  return text;
}

}  // namespace qvx
