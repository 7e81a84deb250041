// SelectionCommands: the commands of selections: the shapes, Delete,
// Delete All and Hide All, the three mouse tools, Plain and Selective
// compression, and Crop. The selection tool and selective compression go
// together: choosing either also chooses the other, by setting its state,
// not by running its command again.
#pragma once

#include <QObject>

#include "documents/command_state.h"
#include "shell/command_table.h"

namespace qvx {

class ClipboardCommands;
class DocumentWindows;
class MainWindowLink;
class TImageForm;

class SelectionCommands : public QObject {
 public:
  SelectionCommands(CommandActions& commands, MainWindowLink& window, DocumentWindows& documents,
                    ClipboardCommands& clipboard);

 private:
  void ChooseSelectionShape(TSelUnitKind shape);
  void ChooseTool(TTool tool);
  void ChooseCompressionMode(bool selective);
  void EditSelections(void (TImageForm::*edit)());
  void CropToNewDocument();

  MainWindowLink& window_;
  DocumentWindows& documents_;
  ClipboardCommands& clipboard_;
};

}  // namespace qvx
