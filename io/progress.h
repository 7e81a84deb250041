// Progress notifications of a picture being loaded. A reader goes through
// load stages and reports each as starting, running (with its percentage)
// and ending, the same three states the engine's passes report; the
// listener may stop the load by throwing EAbort.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "imaging/progress.h"

namespace qvx {

enum class LoadStage { kPreparing, kLoadingData, kUpsampling, kTransferring };

struct LoadProgressReport {
  LoadStage stage = LoadStage::kPreparing;
  TProgressStage state = TProgressStage::kStarting;
  int percent = 0;        // 0..100
  std::string_view text;  // the stage's fixed text, see LoadStageText
};

using LoadProgressEvent = std::function<void(const LoadProgressReport&)>;

// "Preparing...", "Loading data...", "Upsampling...", "Transfering...".
std::string_view LoadStageText(LoadStage stage);

// The percentage of a stage after `row` of `rows` rows: row × 100 ÷ rows,
// truncated; 0 when there are no rows.
int RowPercent(int64_t row, int64_t rows);

}  // namespace qvx
