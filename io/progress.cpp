/*
 * Maps each load stage to its fixed message text and turns a row count into a truncated percentage
 * for progress reports.
 */
#include "io/progress.h"

#include "io/messages.h"

namespace qvx {

std::string_view LoadStageText(LoadStage stage) {
  switch (stage) {
    case LoadStage::kPreparing: return messages::kStagePreparing;
    case LoadStage::kLoadingData: return messages::kStageLoadingData;
    case LoadStage::kUpsampling: return messages::kStageUpsampling;
    case LoadStage::kTransferring: return messages::kStageTransferring;
  }
  return {};
}

int RowPercent(int64_t row, int64_t rows) {
  if (rows <= 0) return 0;
  // Truncates: row 2 of 3 gives 66.
  return static_cast<int>(row * 100 / rows);
}

}  // namespace qvx
