// TMainForm: the main window. A multiple-document frame holding the
// document windows, the commands in menus and toolbars, the status bar,
// the 100 ms timer and the queue of files waiting to be opened.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/app_settings.h"
#include "documents/image_document.h"
#include "documents/workspace.h"
#include "engine/profile.h"
#include "io/format_registry.h"
#include "shell/command_table.h"
#include "shell/menu_layout.h"

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace qvx {

struct TPictureDialogInput;
class ProfileCatalog;

// The profile folders as they are now (a profile saved meanwhile counts).
ProfileCatalog CurrentProfiles();

// What the profile file dialog is asked: Load From opens, Save Profile saves.
struct TProfileFileQuestion {
  bool save = false;
  const char* title = "";
  std::string folder;
  std::string name;  // proposed, when saving
};

class BatchRuns;
class MainStatusBar;
struct MainStatusState;
class CompressionPanel;
class PrefilterPanel;
class WatermarkPanel;
class UiDispatcher;
class TImageForm;
class TXPTrackBar;
class ProgramLauncher;
class ScanSession;

inline constexpr int kMainFormDesignWidth = 909;
inline constexpr int kMainFormDesignHeight = 645;
inline constexpr int kMainFormMinimumWidth = 300;
inline constexpr QRgb kMdiBackground = 0x606060;
// The version of the toolbar layout kept in the settings.
inline constexpr int kToolbarStateVersion = 1;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // `settings` were read from `store`; both outlive the window. The
  // `command_line` entries open on the first idle pass. The documents'
  // workers report through `dispatcher` (none: the window makes its own);
  // it is closed once every document closed at the end.
  TMainForm(TAppSettings& settings, SettingsStore& store, const TFileFormatList& formats,
            std::vector<std::string> command_line = {}, UiDispatcher* dispatcher = nullptr);
  ~TMainForm() override;

  CommandActions& Commands() { return *commands_; }
  QMdiArea* MdiArea() const { return mdi_; }
  MainStatusBar* StatusPanels() const { return status_; }
  QToolBar* ToolBarNamed(const QString& object_name) const;
  TXPTrackBar* ZoomSlider() const { return zoom_slider_; }

  // The document of the current window (kept while the main window is
  // minimised), or none.
  TImageForm* ActiveDocument() const;
  std::vector<TImageForm*> Documents() const;

  // Queues the existing files among `entries` ("file:" entries decoded);
  // the next idle pass opens them.
  void OpenFileList(const QStringList& entries);
  // The idle pass: the first one queues the command line; every one opens
  // the files queued so far.
  void RunIdlePass();
  Workspace& WorkspaceRules() { return *workspace_; }
  const TDocumentContext& DocumentContext() const { return *document_context_; }
  // Opens one file as a document; warns and returns nullptr when it cannot.
  TImageForm* OpenDocument(const std::string& file);
  // A window for a picture that comes from no file (the clipboard, a copy
  // of another document); `load` fills its document.
  TImageForm* OpenNewDocument(const std::function<bool(TImageDocument&)>& load);

  // Applies the enabling rules to every command.
  void UpdateCommands();

  // --- The parameter toolbars' panels ------------------------------------
  CompressionPanel* Compression() const { return compression_panel_; }
  PrefilterPanel* Prefilters() const { return prefilter_panel_; }
  WatermarkPanel* Watermarks() const { return watermark_panel_; }
  // Loads every panel from the active document (after a command changed
  // its settings).
  void ReloadParameterPanels();
  // Brings the window to the front (after a hand-over).
  void BringToFront();
  // The end of the desktop session: close without questions.
  void EndSession();
  // What opens the manual at a topic (tests record the calls instead).
  void SetHelpViewer(std::function<void(int topic)> viewer) { help_viewer_ = std::move(viewer); }

  // --- Options, Resize and profiles (main_form_options.cpp) ---
  // Loads a profile file into the active document; false when there is no
  // such file, no document, or the file does not load (the person is told).
  bool LoadProfileFile(const std::string& file);
  // Fills the profile menus from the profile folders again.
  void RebuildProfileMenus();
  // Tests answer the profile file dialog and the profile editor instead.
  void SetProfileFileAsker(
      std::function<std::optional<std::string>(const TProfileFileQuestion&)> asker) {
    profile_file_asker_ = std::move(asker);
  }
  void SetProfileEditor(
      std::function<std::optional<TJPEGProfile>(const TJPEGProfile&, int suggested_ratio)> editor) {
    profile_editor_ = std::move(editor);
  }

  // --- The toolbars' menus (main_form_toolbars.cpp) ---
  // The context menu of `bar` (the caller shows and frees it).
  QMenu* MakeToolbarMenu(QToolBar* bar);
  // Undocks `bar` to float at a place; false when it could not be undocked.
  bool FloatToolBar(QToolBar* bar, QPoint global_top_left);
  // Docks a floating `bar` back where it was docked last.
  void DockToolBar(QToolBar* bar);
  // The Toolbars submenu's toggle: a bar shown mostly outside the window or
  // off the screens comes back floating over the window.
  void ShowToolBarFromMenu(QToolBar* bar, bool visible);

  // --- Batch processing (main_form_batch.cpp) ---
  BatchRuns& Batches() { return *batch_runs_; }
  // Offers a batch run over the pictures of each folder (a dropped folder).
  void OfferBatchForFolders(const QStringList& folders);

 signals:
  // A document window was opened (tests wait on it).
  void documentOpened(qvx::TImageForm* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBars();
  void FillMenuSlot(TMenuSlot slot, QMenu* menu);
  void FillToolBarSlot(TMenuSlot slot, QToolBar* bar);
  void FillWindowList(QMenu* menu);
  void SetUpToolbarMenus();
  void BindCommands();
  void RestorePlacement();
  void SaveSettings();
  void Tick();
  void UpdateStatusBar();
  void SyncZoomSlider();
  void ActiveDocumentChanged();
  void PlaceNewWindow(QMdiSubWindow* window);
  // The parameter panels (main_form_panels.cpp).
  bool PlaceParameterPanel(TMenuSlot slot, QToolBar* bar);
  void ArrangeParameterToolBars(QToolBar* watermark_bar);
  void ActivateParameterPanels();
  void EditWatermarkList(bool add);
  void ParameterPanelsSeeState();
  void ParameterPanelsSeeClosing(TImageForm* form);
  void KeepProfileClicked(bool down);

  // Handlers of the File, View and Window commands.
  void FileOpen();
  // The Open dialog's start: folder, recent folders and options from the settings.
  TPictureDialogInput OpenDialogInput() const;
  TImageForm* ShowNewDocument(TImageForm* form);
  // Copy, Paste as New Image and Duplicate.
  void BindClipboardCommands();
  void CopyToClipboard();
  void PasteAsNewImage();
  void DuplicateDocument();
  void ShowAbout();
  void WithDocument(void (TImageForm::*action)());
  void SetArrangement(int arrangement);
  void QuickComparePressed(bool down);
  void SaveActive(bool ask_name);

  // The selection commands, the tools, Plain and Selective, and Crop
  // (main_form_selection.cpp).
  void BindSelectionCommands();
  void ChooseSelectionShape(TSelUnitKind shape);
  void ChooseTool(TTool tool);
  void ChooseCompressionMode(bool selective);
  void EditSelections(void (TImageForm::*edit)());
  void CropToNewDocument();

  // The dialog commands (main_form_dialogs.cpp).
  void BindDialogCommands();
  void ShowPreferences();
  void ShowImageInformation();
  void EditIntegrityMarks();
  void EditComment();
  void EditResolution();
  // Tells the document an edit of its settings begins (a running pass is
  // stopped, never waited for); false when the window holds no document.
  static bool BeginEdit(TImageForm& form);
  static void SetDensity(TWorkingSettings& working, int horz, int vert, bool profile_default);
  // "FlatButtons" and "HiliteButtons" on every toolbar button.
  void ApplyToolbarButtonLook();
  // The available areas of the screens.
  static std::vector<TRect> ScreenAreas();

  TAppSettings& settings_;
  SettingsStore& store_;
  const TFileFormatList& formats_;
  CommandActions* commands_ = nullptr;
  QMdiArea* mdi_ = nullptr;
  MainStatusBar* status_ = nullptr;
  QTimer* timer_ = nullptr;
  TXPTrackBar* zoom_slider_ = nullptr;
  QMenu* image_menu_ = nullptr;
  std::vector<QToolBar*> toolbars_;
  std::unique_ptr<UiDispatcher> own_dispatcher_;
  UiDispatcher* dispatcher_ = nullptr;
  std::unique_ptr<TJobs> jobs_;  // the documents' compressions and resamplings
  std::unique_ptr<TDocumentContext> document_context_;
  MainTimerRule timer_rule_;
  LocalFiles files_;
  std::unique_ptr<Workspace> workspace_;
  bool idle_pass_posted_ = false;
  bool ending_session_ = false;
  bool help_offered_ = false;
  bool close_when_batches_end_ = false;  // a close waits for the stopped runs to end
  bool clipboard_has_image_ = false;
  int no_name_number_ = 1;  // the next "NoName" document  // the help offer comes once per run
  std::function<void(int topic)> help_viewer_;
  bool updating_slider_ = false;
  bool settings_saved_ = false;
  int swallowed_key_ = 0;  // the key press after a command took its key from a menu

  // --- Options, Resize and profiles (main_form_options.cpp) ---
  void BindOptionCommands();
  std::vector<TImageDocument*> OpenDocumentModels() const;
  void RunOptionOnActive(TCommand command);
  void ResizeActive();
  void ProfileItemChosen(const std::string& name);
  void LoadProfileFrom();
  void SaveProfileOfActive();
  void EditProfileOfActive();
  void ApplyEditedProfile(TImageDocument& document, TJPEGProfile& edited);
  // The "Load Profile" submenu and the File toolbar's drop-down.
  std::vector<QPointer<QMenu>> profile_menus_;
  std::function<std::optional<std::string>(const TProfileFileQuestion&)> profile_file_asker_;
  std::function<std::optional<TJPEGProfile>(const TJPEGProfile&, int)> profile_editor_;

  // --- Batch processing (main_form_batch.cpp) ---
  void SetUpBatches();
  void BatchProcess();
  // The Batch Options dialog for `files` of the run's `folder`, then the run.
  void RunBatch(const std::vector<std::string>& files, const std::string& folder);
  // Asks the runs' windows and waits for the runs; false when one refused.
  bool CloseBatches();
  void FillBatchStatus(MainStatusState& state, bool document_busy) const;
  std::unique_ptr<BatchRuns> batch_runs_;
  // The parameter panels and what their enabling was loaded from.
  CompressionPanel* compression_panel_ = nullptr;
  PrefilterPanel* prefilter_panel_ = nullptr;
  WatermarkPanel* watermark_panel_ = nullptr;
  std::vector<int> panels_loaded_from_;
  TJPEGProfile kept_profile_;         // Keep Compression Profile
  QPointer<TImageForm> last_active_;  // whose profile the kept one follows

  // --- Scanning, BMP export, mail, the System Menu and the maker's
  // addresses (main_form_platform.cpp) ---
 public:
  // What starts other programs (mail hand-over, file openers, applications).
  ProgramLauncher& Launcher();
  // The scanner chosen in this program run; empty before Select Source.
  std::string ScanSource() const;
  // The folder of the files handed to other programs (made on first use,
  // removed with the window).
  std::filesystem::path HandOverFolder();

 private:
  struct PlatformState;
  struct PlatformStateDeleter {
    void operator()(PlatformState* state) const;
  };
  void BindPlatformCommands();
  void SelectScanSource();
  void AcquireImage();
  std::vector<uint8_t> ScanWithProgress(ScanSession& session);
  void OpenAcquiredImage(std::vector<uint8_t>& packed_bitmap);
  void ExportBitmap();
  void MailActiveImage();
  void ShowSystemMenu();
  void BindMakerMenuItems();
  std::unique_ptr<PlatformState, PlatformStateDeleter> platform_;
};

}  // namespace qvx
