#include "batch/batch_progress.h"

#include <cstdio>
#include <limits>

#include "imaging/rounding.h"

namespace qvx {

int64_t ElapsedSecondsOf(int64_t elapsed_ms) {
  return Round(static_cast<double>(elapsed_ms) * 0.001);
}

int64_t EstimateTotalSeconds(int64_t total_bytes, int64_t bytes_so_far, int64_t elapsed_seconds) {
  if (bytes_so_far <= 0) bytes_so_far = std::numeric_limits<int32_t>::max();
  return Round(static_cast<double>(total_bytes) / static_cast<double>(bytes_so_far) *
               static_cast<double>(elapsed_seconds));
}

double WithinFileProgress(TBatchStage stage, int stage_percent, double compression_weight,
                          double resampling_weight) {
  switch (stage) {
    case TBatchStage::kCompressing:
      return stage_percent * compression_weight * 0.01 + resampling_weight;
    case TBatchStage::kResampling:
      return stage_percent * resampling_weight * 0.01;
    case TBatchStage::kSaving:
      return 1;
    case TBatchStage::kLoading:
    case TBatchStage::kDecompressing:
      break;
  }
  return 0;
}

int OverallPercent(int index, int file_count, double within_file) {
  if (file_count <= 0) return 0;
  double n = file_count;
  return RoundToInt(((index - 1) / n + (1 / n) * within_file) * 100);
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

std::string StageText(TBatchStage stage, int stage_percent) {
  switch (stage) {
    case TBatchStage::kCompressing:
      return "Compressing";
    case TBatchStage::kDecompressing:
      return "Decompressing";
    case TBatchStage::kResampling:
      return "Resampling";
    case TBatchStage::kLoading:
      return "Loading";
    case TBatchStage::kSaving:
      return stage_percent == 0 ? "Saving" : "";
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
