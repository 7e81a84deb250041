// DocumentCommands: the commands that act on the active document's view
// and settings: zoom, arrangement and Quick Compare, Compress and Stop, the
// Options menu's document options and modes, Resize, and the watermark
// list's New and Delete.
#pragma once

#include <QObject>

#include "documents/app_settings.h"
#include "shell/command_table.h"

class QWidget;

namespace qvx {

class DocumentWindows;
class MainWindowLink;
class TImageForm;
struct TWorkingSettings;

// Tells the document an edit of its settings begins (a running pass is
// stopped, never waited for); false when the window holds no document.
bool BeginEdit(TImageForm& form);
// The resolution a dialog chose, and whether the profile's own wins.
void SetDensity(TWorkingSettings& working, int horz, int vert, bool profile_default);

class DocumentCommands : public QObject {
 public:
  // `owner` parents the dialogs.
  DocumentCommands(QWidget& owner, CommandActions& commands, MainWindowLink& window,
                   DocumentWindows& documents, TAppSettings& settings, SettingsStore& store);

  // Quick Compare acts while its button is held, not on a click.
  void QuickCompare(bool down);

 private:
  void BindViewCommands();
  void BindOptionCommands();
  void WithDocument(void (TImageForm::*action)());
  void SetArrangement(int arrangement);
  void CompressActive();
  void RunOptionOnActive(TCommand command);
  void SetAutomatic(bool on);
  void ResizeActive();
  void EditWatermarkList(bool add);

  QWidget& owner_;
  MainWindowLink& window_;
  DocumentWindows& documents_;
  TAppSettings& settings_;
  SettingsStore& store_;
};

}  // namespace qvx
