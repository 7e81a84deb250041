// Pieces the desktop program's dialogs share: the Help/OK/Cancel button row,
// a word-wrapped text, centring a dialog on the desktop, and the core's UTF-8
// texts as Qt strings.
#pragma once

#include <QDialogButtonBox>
#include <QLabel>
#include <QString>
#include <string>

class QDialog;

namespace qvx {

// "&Help" (disabled until help.h's ConnectHelpButton gives it a topic), then OK and
// Cancel with the given captions; OK accepts and Cancel rejects `dialog`.
QDialogButtonBox* MakeDialogButtons(QDialog* dialog, const QString& ok = QStringLiteral("&OK"),
                                    const QString& cancel = QStringLiteral("&Cancel"),
                                    bool help = true);
QLabel* WrappedText(const QString& text, QWidget* parent);
// Moves `dialog` to the middle of the screen it is on.
void CentreOnDesktop(QDialog* dialog);
// A text of the core (UTF-8) as a Qt string.
inline QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace qvx
