// The picture dialogs: the Open dialog (one file, or many files and whole
// folders for a batch run) and the Save As dialog, both Qt's own file dialog
// (not the desktop's, so that it can carry a panel) with TImageInfoForm
// beside the file list: the facts of the file under the cursor, a preview
// that fades in, and the dialog's recent folders below. The file's facts
// and its preview are read on a worker thread, so a large or broken file
// never holds the dialog up.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/format_registry.h"
#include "io/picture_loader.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;
class QTimer;

namespace qvx {

class PreviewLoader;

// The preview area, painted from the frames of the fade.
class PreviewPane : public QWidget {
  Q_OBJECT
 public:
  explicit PreviewPane(QWidget* parent);
  // Fades from what is shown to `picture` (area-sized), at once without
  // `smooth`.
  void FadeTo(const QImage& picture, bool smooth);
  const QImage& Shown() const { return shown_; }
  // The fade's percentage: 0 once the new picture is fully shown.
  int FadePercent() const { return percent_; }
  QSize sizeHint() const override;

 signals:
  void fadeEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Tick();
  QImage previous_, next_, shown_;
  int percent_ = 0;
  QTimer* timer_ = nullptr;
};

// The panel beside the file list.
class TImageInfoForm : public QWidget {
  Q_OBJECT
 public:
  TImageInfoForm(const TFileFormatList& formats, int options, bool multiple, QWidget* parent);
  ~TImageInfoForm() override;

  // The file under the cursor (a "first" "second" list in multiple mode
  // counts by its first name). Reads it when it differs from the last one.
  void SetFile(const QString& file);
  int Options() const { return options_; }
  void SetOptions(int options);
  // The facts of the file shown, as far as they could be read.
  const TImageFileInfo& Info() const { return info_; }
  bool Recognised() const { return info_.format_recognised && loaded_; }
  QString Message() const;
  PreviewPane* Preview() const { return preview_; }
  QMenu* ContextMenu() const { return menu_; }
  // Every file asked for has been read and its results posted (tests).
  bool ReadingDone() const;
  // The caption of the dialog's OK button, for the menu's first item.
  void SetOpenCaption(const QString& caption);

 signals:
  // The facts of the current file are shown (tests wait on it).
  void factsShown();
  // The "&Open" item: press the dialog's OK button.
  void openRequested();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void BuildMenu();
  void Refresh();
  void ShowFacts(const TImageFileInfo& info, bool readable, const QString& message);
  void ShowPreview(const QImage& picture, const QString& message);
  void DrawPreview(const QImage& picture);
  void ToggleOption(int flag);
  void SetOption(int flag, bool on);

  const TFileFormatList& formats_;
  int options_ = 0;
  bool multiple_ = false;
  QString last_file_;
  TImageFileInfo info_;
  bool loaded_ = false;
  QString message_;
  std::vector<QLabel*> labels_, values_;
  QLabel* message_label_ = nullptr;
  PreviewPane* preview_ = nullptr;
  QCheckBox* preview_check_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* open_item_ = nullptr;
  std::vector<std::pair<QAction*, int>> option_items_;
  std::unique_ptr<PreviewLoader> loader_;
};

struct TPictureDialogInput {
  const TFileFormatList* formats = nullptr;
  std::string folder;               // where the dialog starts
  std::vector<std::string> recent;  // the recent folders, newest first
  int options = 0;                  // "FileDialogOptions"
  std::string file_name;            // the Save As dialog's proposed name
};

struct TPictureDialogResult {
  std::vector<std::string> files;  // the chosen files (Save As: one)
  std::string folder;              // the dialog's folder when it closed
  int options = 0;                 // the option flags, possibly changed
  // Multiple selection: "Select all" pressed, and whether from subfolders too.
  bool select_all = false;
  bool subfolders = false;
};

// The Open dialog ("Open..."), with the fixed filter of the picture formats.
class TOpenPictureDialog : public QFileDialog {
  Q_OBJECT
 public:
  TOpenPictureDialog(QWidget* parent, const TPictureDialogInput& input, bool multiple);
  TImageInfoForm* InfoForm() const { return info_; }
  QListWidget* RecentFolders() const { return recent_; }
  TPictureDialogResult Result() const;

 private:
  void ChooseRecentFolder(int row);
  void SelectAll();
  TImageInfoForm* info_ = nullptr;
  QListWidget* recent_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  bool select_all_ = false;
};

// The Save As dialog for the JPEG result.
class TSavePictureDialog : public QFileDialog {
  Q_OBJECT
 public:
  TSavePictureDialog(QWidget* parent, const TPictureDialogInput& input);
  TImageInfoForm* InfoForm() const { return info_; }
  TPictureDialogResult Result() const;

 private:
  TImageInfoForm* info_ = nullptr;
  QListWidget* recent_ = nullptr;
};

// Runs the Open dialog for one file; nothing when cancelled.
std::optional<TPictureDialogResult> RunOpenPictureDialog(QWidget* parent,
                                                         const TPictureDialogInput& input);
// Runs it for a batch: many files, or a whole folder by "Select all".
std::optional<TPictureDialogResult> RunOpenForBatch(QWidget* parent,
                                                    const TPictureDialogInput& input);
std::optional<TPictureDialogResult> RunSavePictureDialog(QWidget* parent,
                                                         const TPictureDialogInput& input);

// "description|patterns|…" as Qt's name filters, "description (*.a *.b)".
QStringList PictureNameFilters(std::string_view filter);

}  // namespace qvx
