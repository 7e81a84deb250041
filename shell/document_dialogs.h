// DocumentDialogs: the commands that open a dialog on the active document:
// Image Information, Integrity marks, Comment and Resolution. Each takes
// its values from the document, runs the dialog, and writes back only what
// OK returned.
#pragma once

#include <QObject>

#include "shell/command_table.h"

class QWidget;

namespace qvx {

class DocumentWindows;
class MainWindowLink;

class DocumentDialogs : public QObject {
 public:
  // `owner` parents the dialogs.
  DocumentDialogs(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                  DocumentWindows& documents);

 private:
  void ShowImageInformation();
  void EditIntegrityMarks();
  void EditComment();
  void EditResolution();

  QWidget& owner_;
  MainWindowLink& window_;
  DocumentWindows& documents_;
};

}  // namespace qvx
