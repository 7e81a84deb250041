// TMainForm: the main window. It lays out the multiple-document area, the
// menus and toolbars, the status bar and the zoom slider, runs the 100 ms
// timer, and hands the commands to controllers with one job each:
//   DocumentWindows     opening files, new pictures, Open/Close/Save/Exit,
//                       the tick, the active document
//   WindowArrangement   the Window menu: cascade, tiling, the window list
//   ClipboardCommands   Copy, Paste as New Image, Duplicate
//   DocumentCommands    view, Compress/Stop, options, Resize, watermarks
//   SelectionCommands   selections, mouse tools, Plain/Selective, Crop
//   DocumentDialogs     Image Information, Integrity marks, Comment, Resolution
//   ProfileController   profile menus, Load/Save/Edit Profile, the kept profile
//   BatchController     batch runs, and the close that waits for them
//   PlatformController  scanning, export, mail, the System Menu, the maker
//   SettingsController  Preferences, placement, the toolbar buttons' look
//   ToolbarMenus        the toolbars' context menus, floating and docking
//   ParameterToolbars   the compression, prefilter and watermark panels
//   MainWindowKeys      shortcuts that are also menu mnemonics, ShowTips
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "io/format_registry.h"
#include "shell/batch_controller.h"
#include "shell/clipboard_commands.h"
#include "shell/command_table.h"
#include "shell/document_commands.h"
#include "shell/document_dialogs.h"
#include "shell/document_windows.h"
#include "shell/main_window_keys.h"
#include "shell/main_window_link.h"
#include "shell/menu_layout.h"
#include "shell/parameter_toolbars.h"
#include "shell/platform_controller.h"
#include "shell/profile_controller.h"
#include "shell/selection_commands.h"
#include "shell/settings_controller.h"
#include "shell/toolbar_menus.h"
#include "shell/window_arrangement.h"

class QMdiArea;
class QTimer;

namespace qvx {

class MainStatusBar;
class TXPTrackBar;

inline constexpr QRgb kMdiBackground = 0x606060;

class TMainForm : public QMainWindow, public MainWindowLink {
  Q_OBJECT
 public:
  // `settings` were read from `store`; both outlive the window. The
  // `command_line` entries open on the first idle pass. The documents'
  // workers report through `dispatcher` (none: the window makes its own);
  // it is closed once every document closed at the end.
  TMainForm(TAppSettings& settings, SettingsStore& store, const TFileFormatList& formats,
            std::vector<std::string> command_line = {}, UiDispatcher* dispatcher = nullptr);
  ~TMainForm() override;

  // --- What the window holds --------------------------------------------------------------
  CommandActions& Commands() { return *commands_; }
  QMdiArea* MdiArea() const { return mdi_; }
  MainStatusBar* StatusPanels() const { return status_; }
  QToolBar* ToolBarNamed(const QString& object_name) const;
  TXPTrackBar* ZoomSlider() const { return zoom_slider_; }
  ParameterToolbars& Panels() { return *panels_; }

  // --- The controllers --------------------------------------------------------------------
  DocumentWindows& Windows() { return *windows_; }
  ProfileController& Profiles() { return *profiles_; }
  BatchController& Batches() { return *batches_; }
  PlatformController& Platform() { return *platform_; }
  ToolbarMenus& Toolbars() { return *toolbar_menus_; }

  // Files handed over by another instance or the command line.
  void OpenFileList(const QStringList& entries) { windows_->OpenFileList(entries); }
  void RunIdlePass() { windows_->RunIdlePass(); }
  // The end of the desktop session: close without questions.
  void EndSession();
  // What opens the manual at a topic (tests record the calls instead).
  void SetHelpViewer(std::function<void(int topic)> viewer) { help_viewer_ = std::move(viewer); }

  // --- MainWindowLink ---------------------------------------------------------------------
  void UpdateCommands() override;
  void UpdateStatusBar() override;
  void ReloadParameterPanels() override;
  void BringToFront() override;
  void ShowHelpTopic(int topic) override { help_viewer_(topic); }
  void CloseWindow() override { close(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControllers(const TFileFormatList& formats, std::vector<std::string> command_line);
  void CreateMenus();
  void CreateToolBars();
  void FillMenuSlot(TMenuSlot slot, QMenu* menu);
  void FillToolBarSlot(TMenuSlot slot, QToolBar* bar);
  void AddZoomSlider(QToolBar* bar);
  void BindWindowCommands();
  void FollowDocuments();
  void Tick();
  void SyncZoomSlider();
  void ActiveDocumentChanged();

  TAppSettings& settings_;
  SettingsStore& store_;
  CommandActions* commands_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  MainStatusBar* status_ = nullptr;
  QTimer* timer_ = nullptr;
  TXPTrackBar* zoom_slider_ = nullptr;
  QMenu* image_menu_ = nullptr;
  std::vector<QToolBar*> toolbars_;
  std::unique_ptr<UiDispatcher> own_dispatcher_;
  UiDispatcher* dispatcher_ = nullptr;
  std::function<void(int topic)> help_viewer_;
  bool ending_session_ = false;
  bool help_offered_ = false;  // the help offer comes once per run
  bool updating_slider_ = false;

  std::unique_ptr<DocumentWindows> windows_;
  std::unique_ptr<WindowArrangement> arrangement_;
  std::unique_ptr<ClipboardCommands> clipboard_;
  std::unique_ptr<ParameterToolbars> panels_;
  std::unique_ptr<DocumentCommands> document_commands_;
  std::unique_ptr<SelectionCommands> selection_commands_;
  std::unique_ptr<DocumentDialogs> document_dialogs_;
  std::unique_ptr<ProfileController> profiles_;
  std::unique_ptr<BatchController> batches_;
  std::unique_ptr<PlatformController> platform_;
  std::unique_ptr<SettingsController> settings_controller_;
  std::unique_ptr<ToolbarMenus> toolbar_menus_;
  std::unique_ptr<MainWindowKeys> keys_;
};

}  // namespace qvx
