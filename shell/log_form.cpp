/*
 * Builds the modal dialog shown after a batch run: a summary label from LogSummaryText over a
 * read-only listing from BatchLogText, both converted from CR LF to LF line ends before display.
 * Summary and LogText give back exactly what the two widgets show.
 */
#include "shell/log_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "batch/batch_progress.h"

namespace qvx {
namespace {

// The log's texts end lines with CR LF; the widgets want LF alone.
QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace

TLogForm::TLogForm(QWidget* parent, int error_count, int file_count,
                   const std::vector<TBatchLogRecord>& log)
    : QDialog(parent) {
  setObjectName(QStringLiteral("LogForm"));
  setWindowTitle(QStringLiteral("Quorvex"));
  setModal(true);
  summary_ = new QLabel(DisplayText(LogSummaryText(error_count, file_count)), this);
  summary_->setObjectName(QStringLiteral("LogSummary"));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("LogMemo"));
  text_->setReadOnly(true);
  // No wrapping, with both scroll bars always on, so each log record stays on one line and long
  // paths scroll sideways instead of breaking.
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  text_->setPlainText(DisplayText(BatchLogText(log)));
  auto* buttons = new QDialogButtonBox(this);
  // The only button; as the default it answers Enter, and its accept role makes the box emit
  // accepted, which closes the dialog.
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OkButton"));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_);
  layout->addWidget(text_, 1);
  layout->addWidget(buttons);
  resize(560, 340);
}

QString TLogForm::Summary() const { return summary_->text(); }
QString TLogForm::LogText() const { return text_->toPlainText(); }

}  // namespace qvx
