// The desktop program's settings as one typed record: every value with its
// name in the store, its default and its allowed range, read once at start
// and written at exit (the general part also when the preferences are
// confirmed). Values are text in the store: integers in decimal, flags as
// "0" or "1"; a value that is missing or unreadable yields its default.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_options.h"
#include "imaging/geometry.h"
#include "imaging/settings_store.h"

namespace qvx {

// Bounds of the values a person can set in the preferences; values read
// from the store are brought into them.
inline constexpr int kMinComprDelay = 100;
inline constexpr int kMaxComprDelay = 5000;
inline constexpr int kMinRatioAttempts = 1;
inline constexpr int kMaxRatioAttempts = 100;
inline constexpr int kMinRatioDifference = 1;
inline constexpr int kMaxRatioDifference = 50;
inline constexpr size_t kMaxProfileNameChars = 64;

struct TAppSettings {
  // --- General settings (written at exit and by the preferences) -------------------
  bool ParamsSaved = false;  // 0 until the first exit: then the placement is not restored
  bool SaveWindowSize = true;
  bool SaveWindowPos = true;
  bool SaveToolbarsPos = true;
  bool ShowTips = true;
  bool FlatButtons = true;
  bool HiliteButtons = true;
  int EmailMethod = 0;            // 0 MAPI, 1 MIME EML, 2 MIME MSG, 3 MAILTO; others mail nothing
  int InitComprParams = 0;        // 0 program defaults, 1 last profile, 2 "NameDefProfile"
  std::string NameDefProfile;     // without folder and extension, at most 64 characters
  int ComprPriority = 2;          // 0 lowest .. 4 highest
  int ComprDelay = 1500;          // milliseconds from the last change to the compression
  int ComprRatioMaxNumAppr = 10;  // compressions allowed to hold a ratio
  int ComprRatioMaxDiff = 5;      // percent
  bool ExtraOptimization = true;
  bool KeepOrigDatetime = true;
  int ImageInfoOptions = 4;  // see status_figures.h
  // Read only: a person may switch these off in the store; never written.
  bool WarnToSave = true;
  bool DisplaySplash = true;

  // --- Batch options (read at start, written at exit) ------------------------------
  TBatchProcOptions Batch;

  // --- Window and dialogs (read at start, written at exit) ------------------------
  bool MainFormMaximized = false;
  // The normal-state bounds; none until known (the designed placement then).
  // Written only when set, so the desktop program sets them from a window
  // in the normal state.
  std::optional<int> MainFormTop, MainFormLeft, MainFormWidth, MainFormHeight;
  std::string OpenDir, SaveDir, ExportDir;  // ExportDir defaults to SaveDir
  std::vector<std::string> RecentOpenDir, RecentSaveDir;
  int FileDialogOptions = 0;

  bool FirstRun() const { return !ParamsSaved; }

  // Reads every value; missing or unreadable ones keep their default.
  void Read(const SettingsStore& store);
  // The general settings, as the preferences dialog's OK writes them.
  void WriteGeneral(SettingsStore& store) const;
  // Everything at exit; "ParamsSaved" becomes 1.
  void WriteAtExit(SettingsStore& store);
};

// The settings group everything above lives in (the store's top level).
inline constexpr std::string_view kAppSettingsGroup = "";

// The main window's placement at start.
struct TMainWindowPlacement {
  bool maximized = false;
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const TMainWindowPlacement&, const TMainWindowPlacement&) = default;
};

// The placement at start from the settings and the window's designed one:
// maximised when the size is kept and the window was maximised; otherwise
// the kept position and size where they are kept, except on the first run.
TMainWindowPlacement StartPlacement(const TAppSettings& settings,
                                    const TMainWindowPlacement& designed);

// --- Keeping the restored window reachable ---------------------------------------
// The smallest part of the window's top edge that must lie on a screen for
// the person to reach its title bar.
inline constexpr int kReachableWidth = 100;
inline constexpr int kReachableHeight = 20;

// `placement` when the top strip of the window lies on one of `screens`
// (their available areas) far enough to be grabbed; otherwise the kept size
// at the designed position, so a window from a screen that is gone is not lost.
TMainWindowPlacement OnSomeScreen(const TMainWindowPlacement& placement,
                                  const TMainWindowPlacement& designed,
                                  const std::vector<TRect>& screens);

// The "Don't show this message again" flags of the message box, kept under
// their own names beside the settings.
inline constexpr const char* kConfirmOverwriteKey = "ConfirmOverwrite";
inline constexpr const char* kHelpOfferKey = "HelpOffer";
inline constexpr const char* kColourDepthKey = "ClrMes";

// Whether the message under `key` was silenced for good.
bool IsMessageSilenced(const SettingsStore& store, std::string_view key);
// Stores the box's check box state after it was shown.
void SetMessageSilenced(SettingsStore& store, std::string_view key, bool silenced);

}  // namespace qvx
