#include "io/progress.h"

#include "io/messages.h"

namespace qvx {

std::string_view ProgressStageText(ProgressStage stage) {
  switch (stage) {
    case ProgressStage::kPreparing: return messages::kStagePreparing;
    case ProgressStage::kLoadingData: return messages::kStageLoadingData;
    case ProgressStage::kUpsampling: return messages::kStageUpsampling;
    case ProgressStage::kTransferring: return messages::kStageTransferring;
  }
  return {};
}

int RowPercent(int64_t row, int64_t rows) {
  if (rows <= 0) return 0;
  return static_cast<int>(row * 100 / rows);
}

}  // namespace qvx
