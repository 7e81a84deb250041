// TLogForm: the log of a batch run that ended with errors: how many files
// failed and how many were processed, and each failure with its reason.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "batch/batch_log.h"

class QLabel;
class QPlainTextEdit;

namespace qvx {

class TLogForm : public QDialog {
  Q_OBJECT
 public:
  TLogForm(QWidget* parent, int error_count, int file_count,
           const std::vector<TBatchLogRecord>& log);

  QString Summary() const;
  QString LogText() const;

 private:
  QLabel* summary_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
};

}  // namespace qvx
