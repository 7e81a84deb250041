// The Integrity marks dialog: whether restart markers go into the result,
// and how many compression blocks lie between two of them.
#pragma once

#include <QDialog>
#include <optional>

#include "documents/dialog_rules.h"

class QCheckBox;
class QSpinBox;

namespace qvx {

class TIntMarksForm : public QDialog {
  Q_OBJECT
 public:
  TIntMarksForm(QWidget* parent, const TIntegrityMarks& marks);
  TIntegrityMarks Result() const;

 private:
  QCheckBox* insert_ = nullptr;
  QSpinBox* interval_ = nullptr;
};

std::optional<TIntegrityMarks> RunIntMarksDialog(QWidget* parent, const TIntegrityMarks& marks);

}  // namespace qvx
