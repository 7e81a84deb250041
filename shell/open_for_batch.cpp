/*
 * Runs Qt's own (non-native) open dialog for several existing files and returns the chosen paths
 * plus the folder the dialog ended in. Cancelling, or accepting with nothing chosen, gives
 * std::nullopt.
 */
#include "shell/open_for_batch.h"

#include <QFileDialog>

#include "io/open_dialog_filter.h"

namespace qvx {

// The open dialog's filter list in Qt's form (main_form_commands.cpp).
QString OpenDialogFilters(std::string_view filter);

std::optional<TBatchSelection> RunOpenForBatch(QWidget* parent, const std::string& folder) {
  QFileDialog dialog(parent, QString::fromUtf8(kOpenForBatchTitle), QString::fromStdString(folder),
                     OpenDialogFilters(kOpenDialogFilter));
  dialog.setObjectName(QStringLiteral("OpenForBatchDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  TBatchSelection selection;
  for (const QString& file : dialog.selectedFiles()) selection.files.push_back(file.toStdString());
  // Read after exec, so this is the folder the person browsed to, not necessarily the starting
  // one.
  selection.folder = dialog.directory().absolutePath().toStdString();
  return selection;
}

}  // namespace qvx
