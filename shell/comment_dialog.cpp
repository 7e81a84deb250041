/*
 * Shows a JPEG comment in an editable box, together with a checkbox that decides whether the
 * comment is written to the result, and returns the edited values. The constructor decodes the
 * comment's bytes into text and records whether its lines end in CR LF. Result puts those line
 * ends back and encodes the text as UTF-8. RunCommentDialog runs the dialog modally and returns
 * nothing when it is cancelled.
 */
#include "shell/comment_dialog.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "shell/dialog_support.h"
#include "shell/help.h"

namespace qvx {

CommentDialog::CommentDialog(QWidget* parent, const TCommentValues& values) : QDialog(parent) {
  setObjectName(QStringLiteral("CommentDialog"));
  setWindowTitle(QStringLiteral("Edit text comment"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(WrappedText(
      QStringLiteral("You can view and edit text, embedded in your JPEG file. Feel free to include "
                     "your signature, comment or copyright notice. This text is normally "
                     "invisible in a JPEG image."),
      this));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("CommentMemo"));
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // JPEG comments are bytes; text that is not UTF-8 is shown as Latin-1.
  const QByteArray bytes = QByteArray::fromStdString(values.text);
  QString text = QString::fromUtf8(bytes);
  // Decoding and re-encoding returns the same bytes only if they were valid UTF-8; otherwise
  // Latin-1 maps each byte to one character, so no byte is lost.
  if (text.toUtf8() != bytes) text = QString::fromLatin1(bytes);
  // A single CR LF anywhere is enough to make Result turn every line break back into CR LF.
  crlf_ = text.contains(QStringLiteral("\r\n"));
  memo_->setPlainText(text);
  column->addWidget(memo_, 1);
  keep_ = new QCheckBox(QStringLiteral("Write text comment to resulting JPEG image"), this);
  keep_->setObjectName(QStringLiteral("KeepCheck"));
  connect(keep_, &QCheckBox::toggled, memo_, &QWidget::setEnabled);
  keep_->setChecked(values.keep);
  // setChecked emits toggled only when the state changes, so with keep false no signal arrives and
  // the memo's state is set here directly.
  memo_->setEnabled(values.keep);
  column->addWidget(keep_);
  column->addWidget(ConnectHelpButton(
      MakeDialogButtons(this, QStringLiteral("OK"), QStringLiteral("Cancel")), kCommentHelpTopic));
  resize(460, 320);
}

TCommentValues CommentDialog::Result() const {
  QString text = memo_->toPlainText();
  // Comments gathered from several segments are joined by CR LF; the memo
  // shows plain line breaks, so such a comment keeps its CR LF ones.
  if (crlf_) text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // The text always goes back as UTF-8 bytes, including text that was shown through the Latin-1
  // fallback.
  return {text.toUtf8().toStdString(), keep_->isChecked()};
}

std::optional<TCommentValues> RunCommentDialog(QWidget* parent, const TCommentValues& values) {
  CommentDialog dialog(parent, values);
  // The dialog lives on the stack, so its result must be read here before it is destroyed.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Result();
}

}  // namespace qvx
