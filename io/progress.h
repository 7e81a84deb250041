// Progress notifications of a picture being loaded. A reader reports each
// stage as starting, running (with its percentage) and ending; the listener
// may stop the load by throwing EAbort.
#pragma once

#include <functional>
#include <string_view>

namespace qvx {

enum class ProgressStage { kPreparing, kLoadingData, kUpsampling, kTransferring };
enum class ProgressState { kStarting, kRunning, kEnding };

struct ProgressReport {
  ProgressStage stage = ProgressStage::kPreparing;
  ProgressState state = ProgressState::kStarting;
  int percent = 0;        // 0..100
  std::string_view text;  // the stage's fixed text, see ProgressStageText
};

using ProgressEvent = std::function<void(const ProgressReport&)>;

// "Preparing...", "Loading data...", "Upsampling...", "Transfering...".
std::string_view ProgressStageText(ProgressStage stage);

// The percentage of a stage after `row` of `rows` rows: row × 100 ÷ rows,
// truncated; 0 when there are no rows.
int RowPercent(int64_t row, int64_t rows);

}  // namespace qvx
