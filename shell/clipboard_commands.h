// ClipboardCommands: Copy, Paste as New Image and Duplicate: pictures
// between documents and the desktop's clipboard. Paste follows the
// clipboard as it changes, not by polling.
#pragma once

#include <QObject>

#include "shell/command_table.h"

namespace qvx {

class DocumentWindows;
class MainWindowLink;

class ClipboardCommands : public QObject {
 public:
  ClipboardCommands(CommandActions& commands, MainWindowLink& window, DocumentWindows& documents);

  // Copies the last rectangle of the active document, else its whole
  // source picture.
  void CopyToClipboard();
  bool ClipboardHasImage() const { return has_image_; }

 private:
  void PasteAsNewImage();
  void DuplicateDocument();

  DocumentWindows& documents_;
  bool has_image_ = false;
};

}  // namespace qvx
