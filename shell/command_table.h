// Every command of the main window as one table: its name, caption,
// shortcut, hint and icon. Menus, toolbars and context menus share the one
// QAction made for each row; owners attach handlers by id, and a command
// without a handler stays disabled.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <string_view>

#include "documents/command_state.h"

class QAction;
class QActionGroup;
class QIcon;

namespace qvx {

// Radio sets: exactly one command of a set is checked.
enum class TCommandGroup : int {
  // Commands outside every radio set; CommandActions creates no group for them, so groups_[0]
  // stays null.
  kNone,
  // Arrange Horizontally, Compressed only and Arrange Vertically; Arrange Horizontally starts
  // checked.
  kArrangement,
  // Rectangular, Elliptic and Polygonal selection shapes; Rectangular starts checked.
  kShape,
  // Plain and Selective compression; Plain starts checked.
  kCompressionMode,
  // Optimized and Progressive encoding; Optimized starts checked.
  kEncoding,
  // True Color and Gray Scale output; True Color starts checked.
  kColour,
  // Equalizer Adjustment and Full Control; Adjustment starts checked.
  kEqualizer,
  // Normal, High and Low precision; Normal starts checked.
  kPrecision,
  // Compress when options change, or only by command; the automatic choice starts checked.
  kCompressOn,
  // The Move, Selection and Zoom tools; Move starts checked.
  kTool,
};
// Must equal the number of TCommandGroup values, kNone included (ten now): groups_ is sized by it
// and indexed by the group's value, so a new group needs this count raised.
inline constexpr int kCommandGroupCount = 10;

// kNotCheckable leaves the action plain; the other two values make it checkable and set its
// initial state.
enum class TCheck : int { kNotCheckable, kUnchecked, kChecked };

// One row of the table; the table's brace lists follow this field order.
struct TCommandEntry {
  // Must equal the row's position in kCommandTable, which the static_assert in the .cpp file
  // checks.
  TCommand id;
  const char* object_name;  // the action's objectName, never renamed
  // Qt's "&" marks the mnemonic letter, so "&Open..." underlines the O.
  const char* caption;
  const char* shortcut;  // "" for none
  const char* hint;      // "tooltip|status text", or one text for both
  const char* icon;      // freedesktop icon name; our own ":/icons/<name>.svg" stands in
  // The radio set the action joins, or kNone.
  TCommandGroup group;
  TCheck check;  // whether it is checkable, and its initial check
};

namespace command_table_detail {
using enum TCommandGroup;
// Short names that keep the table rows on few lines.
inline constexpr TCommandGroup kNoGroup = TCommandGroup::kNone;
inline constexpr TCheck kPlainCmd = TCheck::kNotCheckable;
inline constexpr TCheck kOff = TCheck::kUnchecked;
inline constexpr TCheck kOn = TCheck::kChecked;

// std::to_array deduces the row count. Rows outside any group but with kOn or kOff are independent
// toggles, such as Keep EXIF data or Hide All.
inline constexpr std::array kCommandTable = std::to_array<TCommandEntry>({
    {TCommand::EditCompressAction, "EditCompressAction", "Com&press", "Ctrl+P",
     "Apply the current compression parameters", "qvx-compress", kNoGroup, kPlainCmd},
    {TCommand::ViewZoomFitAction, "ViewZoomFitAction", "Zoom to &Fit", "Ctrl+Ins",
     "Zoom to fit|Set a zoom factor to fit the window size", "zoom-fit-best", kNoGroup, kPlainCmd},
    {TCommand::EditStopAction, "EditStopAction", "Stop", "Shift+P", "Interrupt processing",
     "process-stop", kNoGroup, kPlainCmd},
    {TCommand::ViewZoomInAction, "ViewZoomInAction", "Zoom &In", "Ctrl+Up",
     "Zoom In|Zoom In (increase the apparent size)", "zoom-in", kNoGroup, kPlainCmd},
    {TCommand::ViewZoomOutAction, "ViewZoomOutAction", "Zoom &Out", "Ctrl+Down",
     "Zoom Out|Zoom Out (decrease the apparent size)", "zoom-out", kNoGroup, kPlainCmd},
    {TCommand::ViewArrHorzAction, "ViewArrHorzAction", "Arrange &Horizontally", "Alt+H",
     "Arrange images horizontally", "qvx-arrange-horizontally", kArrangement, kOn},
    {TCommand::FileOpenAction, "FileOpenAction", "&Open...", "Ctrl+O", "Open an existing image",
     "document-open", kNoGroup, kPlainCmd},
    {TCommand::ViewArrResAction, "ViewArrResAction", "Comp&ressed only", "Alt+R",
     "Display the result image only", "qvx-result-only", kArrangement, kOff},
    {TCommand::FileCloseAction, "FileCloseAction", "&Close", "", "Closes the active image",
     "window-close", kNoGroup, kPlainCmd},
    {TCommand::FileSaveAction, "FileSaveAction", "&Save", "Ctrl+S", "Save the active image",
     "document-save", kNoGroup, kPlainCmd},
    {TCommand::FileSaveAsAction, "FileSaveAsAction", "Save &As...", "F12",
     "Save the active image with a new name", "document-save-as", kNoGroup, kPlainCmd},
    {TCommand::FileExitAction, "FileExitAction", "E&xit", "", "Exit|Exit application",
     "application-exit", kNoGroup, kPlainCmd},
    {TCommand::ViewArrVertAction, "ViewArrVertAction", "Arrange &Vertically", "Alt+V",
     "Arrange images vertically", "qvx-arrange-vertically", kArrangement, kOff},
    {TCommand::EditCropAction, "EditCropAction", "C&rop", "Ctrl+X",
     "Crops the image, leaving the selected area", "qvx-crop", kNoGroup, kPlainCmd},
    {TCommand::EditCopyAction, "EditCopyAction", "&Copy", "Ctrl+C",
     "Copy to Clipboard|Copies the selection or the whole image and puts it on the Clipboard",
     "edit-copy", kNoGroup, kPlainCmd},
    {TCommand::EditPasteAction, "EditPasteAction", "&Paste as New Image", "Ctrl+V",
     "Inserts Clipboard contents as a new image", "edit-paste", kNoGroup, kPlainCmd},
    {TCommand::WindowCascadeAction, "WindowCascadeAction", "&Cascade", "",
     "Cascades the images on the screen", "qvx-cascade", kNoGroup, kPlainCmd},
    {TCommand::WindowTileHorizontalAction, "WindowTileHorizontalAction", "Tile &Horizontally", "",
     "Tile Horizontally|Arranges windows as non-overlapping tiles", "qvx-tile-horizontally",
     kNoGroup, kPlainCmd},
    {TCommand::WindowTileVerticalAction, "WindowTileVerticalAction", "Tile &Vertically", "",
     "Tile Vertically|Arranges windows as non-overlapping tiles", "qvx-tile-vertically", kNoGroup,
     kPlainCmd},
    {TCommand::WindowMinimizeAllAction, "WindowMinimizeAllAction", "&Minimize All", "",
     "Minimize All|Minimizes all of the windows on the screen", "qvx-minimize-all", kNoGroup,
     kPlainCmd},
    {TCommand::WindowArrangeAllAction, "WindowArrangeAllAction", "&Arrange All", "",
     "Arrange All|Arranges all of minimized windows on the screen", "", kNoGroup, kPlainCmd},
    {TCommand::HelpAboutAction, "HelpAboutAction", "&About...", "",
     "About|Displays program information, version number, and copyright", "help-about", kNoGroup,
     kPlainCmd},
    {TCommand::FileSelSourceAction, "FileSelSourceAction", "Select So&urce...", "",
     "Select Source|Select TWAIN source to acquire images", "", kNoGroup, kPlainCmd},
    {TCommand::FileAcquireAction, "FileAcquireAction", "&Acquire...", "",
     "Acquire an image from a scanner or digital camera|Acquire an image from a scanner or "
     "digital camera (TWAIN compliant device)",
     "scanner", kNoGroup, kPlainCmd},
    {TCommand::ViewActSizeAction, "ViewActSizeAction", "&Actual size", "Ctrl+1",
     "View the picture at its actual size", "zoom-original", kNoGroup, kPlainCmd},
    {TCommand::WindowDuplAction, "WindowDuplAction", "&Duplicate", "Shift+D",
     "Duplicates the current image", "qvx-duplicate", kNoGroup, kPlainCmd},
    {TCommand::WindowFitAction, "WindowFitAction", "&Fit to image", "Ctrl+W",
     "Fit the window to the image", "qvx-fit-window", kNoGroup, kPlainCmd},
    {TCommand::SelDelAction, "SelDelAction", "&Delete", "Ctrl+D", "Deletes the last selection",
     "qvx-selection-delete", kNoGroup, kPlainCmd},
    {TCommand::SelDelAllAction, "SelDelAllAction", "Delele &All", "Ctrl+Alt+D",
     "Deletes all selections", "qvx-selection-delete-all", kNoGroup, kPlainCmd},
    {TCommand::SelHideAction, "SelHideAction", "&Hide All", "", "Hides/Shows all selections",
     "qvx-selection-hide", kNoGroup, kOff},
    {TCommand::FileMailAction, "FileMailAction", "&Mail Image", "Shift+M",
     "Mail Image|Mail the compressed image", "mail-send", kNoGroup, kPlainCmd},
    {TCommand::ViewInfoAction, "ViewInfoAction", "&Image Information", "Shift+I",
     "View details about the current image", "dialog-information", kNoGroup, kPlainCmd},
    {TCommand::EditCommentAction, "EditCommentAction", "Co&mment...", "Alt+T",
     "Edit text information (invisible) to be written to JPEG file", "qvx-comment", kNoGroup,
     kPlainCmd},
    {TCommand::SelRectAction, "SelRectAction", "&Rectangular", "", "Select a rectangular area",
     "qvx-select-rectangle", kShape, kOn},
    {TCommand::SelElliptAction, "SelElliptAction", "&Elliptic", "", "Select an elliptic area",
     "qvx-select-ellipse", kShape, kOff},
    {TCommand::SelPolyAction, "SelPolyAction", "&Polygonal", "", "Select a polygonal area",
     "qvx-select-polygon", kShape, kOff},
    {TCommand::OptPlainAction, "OptPlainAction", "&Plain", "", "Use plain compression", "qvx-plain",
     kCompressionMode, kOn},
    {TCommand::OptSelAction, "OptSelAction", "&Selective", "", "Use selective compression",
     "qvx-selective", kCompressionMode, kOff},
    {TCommand::OptOptAction, "OptOptAction", "&Optimized", "",
     "Create the highly optimized non-progressive JPEG image", "qvx-optimized", kEncoding, kOn},
    {TCommand::OptProgAction, "OptProgAction", "P&rogressive (Web)", "",
     "Create the progressive JPEG image (for Web)", "qvx-progressive", kEncoding, kOff},
    {TCommand::OptColorAction, "OptColorAction", "&True Color (24 bit)", "",
     "Produce the True Color 24-bit JPEG image", "qvx-true-color", kColour, kOn},
    {TCommand::OptGrayAction, "OptGrayAction", "&Gray Scale (8 bit)", "",
     "Produce the grayscale JPEG image", "qvx-gray-scale", kColour, kOff},
    {TCommand::OptEqAdjAction, "OptEqAdjAction", "&Adjustment", "",
     "Use graphic equalizers for fine tuning of Luma compression values", "qvx-eq-adjustment",
     kEqualizer, kOn},
    {TCommand::OptEqFullAction, "OptEqFullAction", "&Full Control", "",
     "Use graphic equalizers as a base tool for the compression level control",
     "qvx-eq-full-control", kEqualizer, kOff},
    {TCommand::EditResizeAction, "EditResizeAction", "Re&size...", "Shift+S",
     "Change the size of the image", "qvx-resize", kNoGroup, kPlainCmd},
    {TCommand::OptPrecNormAction, "OptPrecNormAction", "&Normal (2 Luma : 1 Chroma)", "",
     "Normal Precision|Use sampling factors that give a good quality for most images",
     "qvx-precision-normal", kPrecision, kOn},
    {TCommand::OptPrecHighAction, "OptPrecHighAction", "&High (2 Luma : 2 Chroma)", "",
     "High Precision|Use sampling factors that preserve color better (often almost invisible), "
     "but increase file size",
     "qvx-precision-high", kPrecision, kOff},
    {TCommand::OptPrecLowAction, "OptPrecLowAction", "&Low (1 Luma : 2 Chroma)", "",
     "Low Precision|Use sampling factors that produce the smallest file size, but blurred image",
     "qvx-precision-low", kPrecision, kOff},
    {TCommand::OptCompAutAction, "OptCompAutAction", "&Options change (automatically)", "",
     "Compress image automatically when options changed", "qvx-compress-automatically", kCompressOn,
     kOn},
    {TCommand::OptCompCmdAction, "OptCompCmdAction", "&Command", "", "Compress image by command",
     "qvx-compress-by-command", kCompressOn, kOff},
    {TCommand::OptResetAction, "OptResetAction", "Reset", "",
     "Resets all compression options to their default values", "qvx-reset", kNoGroup, kPlainCmd},
    {TCommand::OptToolMoveAction, "OptToolMoveAction", "&Move", "", "Tool to move on the image",
     "qvx-tool-move", kTool, kOn},
    {TCommand::OptToolSelAction, "OptToolSelAction", "&Selection", "",
     "Tool to select areas on the image for selective compression mode, cropping or copying",
     "qvx-tool-selection", kTool, kOff},
    {TCommand::OptToolZoomAction, "OptToolZoomAction", "&Zoom", "",
     "Tool to zoom in/out and move on the image simultaneously", "qvx-tool-zoom", kTool, kOff},
    {TCommand::ViewCenterAction, "ViewCenterAction", "&Center", "Ctrl+Home",
     "Displays image center", "qvx-center", kNoGroup, kPlainCmd},
    {TCommand::HelpContentsAction, "HelpContentsAction", "&Contents...", "F1",
     "Displays help contents", "help-contents", kNoGroup, kPlainCmd},
    {TCommand::OptIntMarksAction, "OptIntMarksAction", "&Integrity marks...", "",
     "Integrity marks|Set interval for integrity marks", "", kNoGroup, kPlainCmd},
    {TCommand::FileLoadProfileAction, "FileLoadProfileAction", "Load &From...", "Ctrl+Shift+O",
     "Open an existing compression profile", "qvx-profile-open", kNoGroup, kPlainCmd},
    {TCommand::FileSaveProfileAction, "FileSaveProfileAction", "Save &Profile...", "Ctrl+Shift+S",
     "Save the current compression parameters as a compression profile", "qvx-profile-save",
     kNoGroup, kPlainCmd},
    {TCommand::FileExportBMPAction, "FileExportBMPAction", "Windows &Bitmap (BMP)", "",
     "Export the active image to the Windows BMP format", "", kNoGroup, kPlainCmd},
    {TCommand::OptPrefsAction, "OptPrefsAction", "Program Preferences...", "Alt+A",
     "Displays the Program Preferences dialog box", "preferences-system", kNoGroup, kPlainCmd},
    {TCommand::EditProfileAction, "EditProfileAction", "&Edit Profile...", "Alt+P",
     "Edit the active compression profile", "qvx-profile-edit", kNoGroup, kPlainCmd},
    {TCommand::FileBatchProcAction, "FileBatchProcAction", "Batch Processing...", "Ctrl+M",
     "Process multiple images", "qvx-batch", kNoGroup, kPlainCmd},
    {TCommand::FileSysMenuAction, "FileSysMenuAction", "System Menu", "Ctrl+Alt+S",
     "Displays the context menu", "", kNoGroup, kPlainCmd},
    {TCommand::OptKeepDateAction, "OptKeepDateAction", "Keep original file date", "",
     "Save resulting JPEGs with the date/time of the original image file", "", kNoGroup, kOn},
    {TCommand::OptMaxOptAction, "OptMaxOptAction", "Maximum optimization", "",
     "Get smaller file size in expense of more memory required for JPEG image compression", "",
     kNoGroup, kOn},
    {TCommand::OptDPIAction, "OptDPIAction", "Resolution...", "",
     "Set / change image resolution (in DPI)", "", kNoGroup, kPlainCmd},
    {TCommand::OptKeepEXIFAction, "OptKeepEXIFAction", "Keep E&XIF data", "",
     "Keep / remove EXIF data", "", kNoGroup, kOn},
    {TCommand::OptKeepCommAction, "OptKeepCommAction", "Keep &text comments", "",
     "Keep / remove text comments embedded in JPEG file", "", kNoGroup, kOn},
    {TCommand::EditNewWtrmkAction, "EditNewWtrmkAction", "New", "", "Creates a new watermark", "",
     kNoGroup, kPlainCmd},
    {TCommand::EditDelWtrmkAction, "EditDelWtrmkAction", "Delete", "",
     "Deletes the current watermark", "", kNoGroup, kPlainCmd},
    {TCommand::ViewQuickCompareAction, "ViewQuickCompareAction", "Quick Compare", "",
     "Quick Compare|Displays the source image instead of the result image (while pressed)",
     "qvx-quick-compare", kNoGroup, kPlainCmd},
});

}  // namespace command_table_detail
using command_table_detail::kCommandTable;

// Together with the index check, this gives each slot of the kCommandCount arrays in
// CommandActions exactly one row.
static_assert(kCommandTable.size() == kCommandCount, "one row per command");

// A direct index by id, valid because of the two table checks.
constexpr const TCommandEntry& CommandEntry(TCommand id) {
  return kCommandTable[static_cast<size_t>(id)];
}

// A hint split at its first "|": the tooltip and the status-bar text; a
// hint without one serves for both.
struct SplitHint {
  std::string_view tooltip;
  std::string_view status_tip;
};
// For example, "Zoom In|Zoom In (increase the apparent size)" gives the tooltip "Zoom In" and the
// rest as status text. Any later "|" stays in the status text, and both parts are views into
// `hint`, which the table keeps in string literals.
constexpr SplitHint SplitCommandHint(std::string_view hint) {
  size_t bar = hint.find('|');
  if (bar == std::string_view::npos) return {hint, hint};
  return {hint.substr(0, bar), hint.substr(bar + 1)};
}

// An icon by its freedesktop name, our own picture when the desktop's theme
// has none; an empty name gives an empty icon.
QIcon CommandIcon(const char* name);

// The QActions of the table, made once, with their radio sets.
class CommandActions : public QObject {
  Q_OBJECT
 public:
  // Creates every action and radio group as children of this object, each disabled until Bind.
  explicit CommandActions(QObject* parent);

  // No range check: `id` is expected to be a TCommand value below kCommandCount.
  QAction* Action(TCommand id) const { return actions_[static_cast<size_t>(id)]; }
  // Attaches the handler run when the command is triggered; the command is
  // enabled from then on, as far as its rules allow.
  void Bind(TCommand id, std::function<void()> handler);
  // True once a non-empty handler has been attached.
  bool IsBound(TCommand id) const { return static_cast<bool>(handlers_[static_cast<size_t>(id)]); }
  // Enables a bound command when `allowed`; an unbound one stays disabled.
  void SetAllowed(TCommand id, bool allowed);
  // Checking a member of a radio set unchecks the other members of its exclusive QActionGroup.
  void SetChecked(TCommand id, bool checked);

 private:
  // Filled by the constructor; the actions are Qt children of this object.
  std::array<QAction*, kCommandCount> actions_{};
  // Empty until Bind; the trigger lambda skips an empty slot.
  std::array<std::function<void()>, kCommandCount> handlers_{};
  // Created on first use for each set, so only sets that appear in the table get a QActionGroup.
  std::array<QActionGroup*, kCommandGroupCount> groups_{};
};

}  // namespace qvx
