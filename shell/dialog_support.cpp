/*
 * Helpers the shell's dialogs call while building themselves: a button row wired to the dialog's
 * accept and reject, a word-wrapping label, and placement at the centre of the screen's available
 * area. The widgets they create are parented to the given dialog or widget.
 */
#include "shell/dialog_support.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace qvx {

QDialogButtonBox* MakeDialogButtons(QDialog* dialog, const QString& ok, const QString& cancel,
                                    bool help) {
  auto* buttons = new QDialogButtonBox(dialog);
  if (help) {
    QPushButton* button = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    // The tests find these buttons by the object names HelpButton, OkButton and CancelButton.
    button->setObjectName(QStringLiteral("HelpButton"));
    button->setEnabled(false);
  }
  QPushButton* accept = buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  accept->setObjectName(QStringLiteral("OkButton"));
  accept->setDefault(true);
  // An empty cancel caption leaves the row with OK alone.
  if (!cancel.isEmpty()) {
    QPushButton* reject = buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    reject->setObjectName(QStringLiteral("CancelButton"));
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QLabel* WrappedText(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

void CentreOnDesktop(QDialog* dialog) {
  // The size is settled first, so the frame that is centred has the dialog's final size.
  dialog->adjustSize();
  QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
  // With no screen at all, the dialog stays where it is.
  if (!screen) return;
  QRect area = screen->availableGeometry();
  QRect frame = dialog->frameGeometry();
  frame.moveCenter(area.center());
  dialog->move(frame.topLeft());
}

}  // namespace qvx
