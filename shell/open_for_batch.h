// The open dialog as the Batch Processing command runs it: several files at
// once, titled "Select multiple images...".
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qvx {

inline constexpr const char* kOpenForBatchTitle = "Select multiple images...";

struct TBatchSelection {
  std::vector<std::string> files;  // in the dialog's order
  std::string folder;              // the dialog's folder: the run's folder
};

// Runs the dialog starting in `folder`; none when nothing was chosen.
std::optional<TBatchSelection> RunOpenForBatch(QWidget* parent, const std::string& folder);

}  // namespace qvx
