// The main window's commands and when each is available: one pure function
// from the active document's facts (or none), the clipboard and the
// program-wide flags to every command's enabled and checked state, the
// command the File toolbar's Compress button carries, and which
// document-only menus and controls are available. Menus, toolbars and
// shortcuts are the desktop program's; this says what they may do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "documents/app_settings.h"
#include "documents/view_geometry.h"
#include "documents/workspace.h"
#include "engine/profile.h"

namespace qvx {

// Every command, in the order of the command table. The names are the
// actions' object names; the last one is the Quick Compare button of the
// View toolbar, held down rather than clicked.
enum class TCommand : uint8_t {
  EditCompressAction,
  ViewZoomFitAction,
  EditStopAction,
  ViewZoomInAction,
  ViewZoomOutAction,
  ViewArrHorzAction,
  FileOpenAction,
  ViewArrResAction,
  FileCloseAction,
  FileSaveAction,
  FileSaveAsAction,
  FileExitAction,
  ViewArrVertAction,
  EditCropAction,
  EditCopyAction,
  EditPasteAction,
  WindowCascadeAction,
  WindowTileHorizontalAction,
  WindowTileVerticalAction,
  WindowMinimizeAllAction,
  WindowArrangeAllAction,
  HelpAboutAction,
  FileSelSourceAction,
  FileAcquireAction,
  ViewActSizeAction,
  WindowDuplAction,
  WindowFitAction,
  SelDelAction,
  SelDelAllAction,
  SelHideAction,
  FileMailAction,
  ViewInfoAction,
  EditCommentAction,
  SelRectAction,
  SelElliptAction,
  SelPolyAction,
  OptPlainAction,
  OptSelAction,
  OptOptAction,
  OptProgAction,
  OptColorAction,
  OptGrayAction,
  OptEqAdjAction,
  OptEqFullAction,
  EditResizeAction,
  OptPrecNormAction,
  OptPrecHighAction,
  OptPrecLowAction,
  OptCompAutAction,
  OptCompCmdAction,
  OptResetAction,
  OptToolMoveAction,
  OptToolSelAction,
  OptToolZoomAction,
  ViewCenterAction,
  HelpContentsAction,
  OptIntMarksAction,
  FileLoadProfileAction,
  FileSaveProfileAction,
  FileExportBMPAction,
  OptPrefsAction,
  EditProfileAction,
  FileBatchProcAction,
  FileSysMenuAction,
  OptKeepDateAction,
  OptMaxOptAction,
  OptDPIAction,
  OptKeepEXIFAction,
  OptKeepCommAction,
  EditNewWtrmkAction,
  EditDelWtrmkAction,
  ViewQuickCompareAction,
};

inline constexpr size_t kCommandCount = static_cast<size_t>(TCommand::ViewQuickCompareAction) + 1;

constexpr size_t IndexOf(TCommand command) { return static_cast<size_t>(command); }

// "EditCompressAction", …: the object name of the command's action.
std::string_view CommandName(TCommand command);

// The sets of commands of which exactly one is checked.
enum class TRadioGroup : uint8_t {
  kNone,
  kArrangement,      // side by side, stacked, result only
  kSelectionShape,   // rectangle, ellipse, polygon
  kTool,             // move, selection, zoom
  kCompressionMode,  // plain, selective
  kEncoding,         // optimized, progressive
  kColour,           // true colour, gray scale
  kEqualizerMode,    // adjustment, full control
  kPrecision,        // normal, high, low
  kCompressOn,       // options change, command
};

TRadioGroup RadioGroupOf(TCommand command);
// Whether the command shows a check mark (every radio group member, the
// toggles, and the Quick Compare button while it is held).
bool IsCheckable(TCommand command);

// What a document's worker is doing.
enum class TOpKind : uint8_t {
  kCompressing = 0,
  kDecompressing = 1,  // decoding the source JPEG or the result; cannot be stopped
  kResampling = 2,
};

// The document's mouse tool.
enum class TTool : uint8_t { kMove = 0, kZoom = 1, kSelection = 2 };

// The program's own cursors over the views, numbered as their images are.
enum class TViewCursor : uint8_t {
  kHand = 1,
  kHandPressed = 2,
  kSelectRectangle = 3,
  kSelectEllipse = 4,
  kSelectPolygon = 5,
  kZoom = 6,
  kZoomPressed = 7,
};

// The cursor of `tool` (the selection tool draws `shape`), with a mouse
// button down or not; the selection cursors stay while drawing.
TViewCursor ViewCursorFor(TTool tool, TSelUnitKind shape, bool pressed);

// KeepJPEGDataMask bits with a command of their own: APP1 (EXIF) and the
// comment marker.
inline constexpr uint32_t kKeepExifBit = 1u << 1;
inline constexpr uint32_t kKeepCommentBit = 1u << 16;

// What the command rules need to know about the active document. The
// document fills it; every field is a plain copy, so the rules never touch
// a worker's data.
struct TDocumentFacts {
  // State of the document (its result, its worker).
  bool has_result = false;  // not busy, and the compressed stream holds at least one byte
  bool busy = false;
  TOpKind op_kind = TOpKind::kCompressing;
  // The views.
  int zoom = kActualSizeZoom;
  bool fitted = true;  // IsFitted: Zoom to Fit would change nothing
  TArrangement arrangement = kSideBySide;
  bool quick_compare = false;  // the result view shows the source while the button is held
  // Tools and selections.
  TTool tool = TTool::kMove;
  TSelUnitKind selection_shape = kSelRectangle;  // the shape the next selection gets
  int selection_count = 0;
  bool can_crop = false;  // CanCrop: the last selection is a finished rectangle
  bool hide_selections = false;
  int watermark_count = 0;
  // The working settings the option commands show.
  bool selective_compression = false;
  bool progressive = false;
  bool grayscale = false;
  uint8_t precision = 0;  // 0 normal, 1 high, 2 low; others read as normal
  bool equalizer_full_control = false;
  uint32_t keep_jpeg_data_mask = kDefaultKeepJPEGDataMask;
};

// The program-wide options the commands show.
struct TProgramOptions {
  bool automatic_mode = true;        // compress on every change
  bool keep_original_date = true;    // "KeepOrigDatetime"
  bool maximum_optimization = true;  // "ExtraOptimization"
};

TProgramOptions ProgramOptions(const TGlobalFlags& flags, const TAppSettings& settings);

struct TCommandState {
  bool enabled = false;
  bool checked = false;
  friend bool operator==(const TCommandState&, const TCommandState&) = default;
};

struct TCommandStates {
  std::array<TCommandState, kCommandCount> commands{};
  // The File toolbar's Compress button carries Stop while a stoppable
  // worker runs, otherwise Compress.
  TCommand compress_button = TCommand::EditCompressAction;
  // Menus and controls that are not commands but follow the document: the
  // "Export To", "Load Profile" (with the File toolbar's drop-down) and
  // "Watermark" submenus, the zoom slider, and the parameter panels as a
  // whole (which panel inside them is enabled is the compression controls'
  // own rule).
  bool document_menus = false;
  bool zoom_slider = false;
  bool parameter_panels = false;

  const TCommandState& operator[](TCommand command) const { return commands[IndexOf(command)]; }
  TCommandState& operator[](TCommand command) { return commands[IndexOf(command)]; }
  // Equal states need no update of the actions.
  friend bool operator==(const TCommandStates&, const TCommandStates&) = default;
};

// The state of every command for the active document (none: no document
// is open or none is active), whether the clipboard holds a picture, and
// the program-wide options. With no document the document-bound checks
// show their initial marks.
TCommandStates CommandStates(const std::optional<TDocumentFacts>& active, bool clipboard_has_image,
                             const TProgramOptions& options);

}  // namespace qvx
