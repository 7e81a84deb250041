// The resolution dialog ("Change Resolution"): horizontal and vertical dots
// per inch, optionally kept equal, and whether a profile carries them.
#pragma once

#include <QDialog>
#include <optional>

#include "documents/dialog_rules.h"

class QCheckBox;
class QSpinBox;

namespace qvx {

class ResolutionDialog : public QDialog {
  Q_OBJECT
 public:
  ResolutionDialog(QWidget* parent, const TResolutionValues& values);
  TResolutionValues Result() const { return values_; }

 private:
  // Puts the values into the controls without reacting to them.
  void ShowValues();
  TResolutionValues values_;
  QSpinBox* horz_ = nullptr;
  QSpinBox* vert_ = nullptr;
  QCheckBox* equal_ = nullptr;
  QCheckBox* profile_ = nullptr;
  bool showing_ = false;
};

std::optional<TResolutionValues> RunResolutionDialog(QWidget* parent,
                                                     const TResolutionValues& values);

}  // namespace qvx
