// The command rules. The state is computed afresh from its inputs each
// time, so it never depends on which event last touched a command.
#include "documents/command_state.h"

#include <initializer_list>

namespace qvx {
namespace {

using C = TCommand;

// Indexed by IndexOf, so entry i must name the enumerator whose value is i; the table repeats
// TCommand's order exactly.
constexpr std::string_view kCommandNames[] = {
    "EditCompressAction",
    "ViewZoomFitAction",
    "EditStopAction",
    "ViewZoomInAction",
    "ViewZoomOutAction",
    "ViewArrHorzAction",
    "FileOpenAction",
    "ViewArrResAction",
    "FileCloseAction",
    "FileSaveAction",
    "FileSaveAsAction",
    "FileExitAction",
    "ViewArrVertAction",
    "EditCropAction",
    "EditCopyAction",
    "EditPasteAction",
    "WindowCascadeAction",
    "WindowTileHorizontalAction",
    "WindowTileVerticalAction",
    "WindowMinimizeAllAction",
    "WindowArrangeAllAction",
    "HelpAboutAction",
    "FileSelSourceAction",
    "FileAcquireAction",
    "ViewActSizeAction",
    "WindowDuplAction",
    "WindowFitAction",
    "SelDelAction",
    "SelDelAllAction",
    "SelHideAction",
    "FileMailAction",
    "ViewInfoAction",
    "EditCommentAction",
    "SelRectAction",
    "SelElliptAction",
    "SelPolyAction",
    "OptPlainAction",
    "OptSelAction",
    "OptOptAction",
    "OptProgAction",
    "OptColorAction",
    "OptGrayAction",
    "OptEqAdjAction",
    "OptEqFullAction",
    "EditResizeAction",
    "OptPrecNormAction",
    "OptPrecHighAction",
    "OptPrecLowAction",
    "OptCompAutAction",
    "OptCompCmdAction",
    "OptResetAction",
    "OptToolMoveAction",
    "OptToolSelAction",
    "OptToolZoomAction",
    "ViewCenterAction",
    "HelpContentsAction",
    "OptIntMarksAction",
    "FileLoadProfileAction",
    "FileSaveProfileAction",
    "FileExportBMPAction",
    "OptPrefsAction",
    "EditProfileAction",
    "FileBatchProcAction",
    "FileSysMenuAction",
    "OptKeepDateAction",
    "OptMaxOptAction",
    "OptDPIAction",
    "OptKeepEXIFAction",
    "OptKeepCommAction",
    "EditNewWtrmkAction",
    "EditDelWtrmkAction",
    "ViewQuickCompareAction",
};
// Catches a command added to only one of the enum and the table. A reordering still compiles and
// would give commands each other's names.
static_assert(std::size(kCommandNames) == kCommandCount);

// Available whatever the documents: opening and acquiring pictures, batch
// runs, arranging windows, the program-wide options, the preferences and
// help. Paste follows the clipboard and is set apart.
constexpr TCommand kAlwaysAvailable[] = {
    C::FileOpenAction,           C::FileBatchProcAction,     C::FileSelSourceAction,
    C::FileAcquireAction,        C::WindowCascadeAction,     C::WindowTileHorizontalAction,
    C::WindowTileVerticalAction, C::WindowMinimizeAllAction, C::WindowArrangeAllAction,
    C::FileExitAction,           C::OptCompAutAction,        C::OptCompCmdAction,
    C::OptKeepDateAction,        C::OptMaxOptAction,         C::OptPrefsAction,
    C::HelpAboutAction,          C::HelpContentsAction,
};

// Available whenever a document is active, whatever it is doing.
constexpr TCommand kWithAnyDocument[] = {
    C::FileCloseAction,       C::FileExportBMPAction, C::FileLoadProfileAction,
    C::FileSaveProfileAction, C::EditCopyAction,      C::EditCommentAction,
    C::EditProfileAction,     C::EditNewWtrmkAction,  C::OptToolMoveAction,
    C::OptToolSelAction,      C::OptToolZoomAction,   C::OptPlainAction,
    C::OptSelAction,          C::OptOptAction,        C::OptProgAction,
    C::OptColorAction,        C::OptGrayAction,       C::OptEqAdjAction,
    C::OptEqFullAction,       C::OptIntMarksAction,   C::OptDPIAction,
    C::OptKeepEXIFAction,     C::OptKeepCommAction,   C::OptResetAction,
    C::ViewArrHorzAction,     C::ViewArrVertAction,   C::ViewArrResAction,
    C::ViewCenterAction,      C::WindowFitAction,     C::WindowDuplAction,
};

struct RadioMember {
  TCommand command;
  TRadioGroup group;
};

// Only commands listed here belong to a radio group; RadioGroupOf returns kNone for the rest.
constexpr RadioMember kRadioMembers[] = {
    {C::ViewArrHorzAction, TRadioGroup::kArrangement},
    {C::ViewArrVertAction, TRadioGroup::kArrangement},
    {C::ViewArrResAction, TRadioGroup::kArrangement},
    {C::SelRectAction, TRadioGroup::kSelectionShape},
    {C::SelElliptAction, TRadioGroup::kSelectionShape},
    {C::SelPolyAction, TRadioGroup::kSelectionShape},
    {C::OptToolMoveAction, TRadioGroup::kTool},
    {C::OptToolSelAction, TRadioGroup::kTool},
    {C::OptToolZoomAction, TRadioGroup::kTool},
    {C::OptPlainAction, TRadioGroup::kCompressionMode},
    {C::OptSelAction, TRadioGroup::kCompressionMode},
    {C::OptOptAction, TRadioGroup::kEncoding},
    {C::OptProgAction, TRadioGroup::kEncoding},
    {C::OptColorAction, TRadioGroup::kColour},
    {C::OptGrayAction, TRadioGroup::kColour},
    {C::OptEqAdjAction, TRadioGroup::kEqualizerMode},
    {C::OptEqFullAction, TRadioGroup::kEqualizerMode},
    {C::OptPrecNormAction, TRadioGroup::kPrecision},
    {C::OptPrecHighAction, TRadioGroup::kPrecision},
    {C::OptPrecLowAction, TRadioGroup::kPrecision},
    {C::OptCompAutAction, TRadioGroup::kCompressOn},
    {C::OptCompCmdAction, TRadioGroup::kCompressOn},
};

// Checkable commands outside every radio group; IsCheckable consults this list only after
// RadioGroupOf.
constexpr TCommand kToggles[] = {
    C::SelHideAction,     C::OptKeepDateAction, C::OptMaxOptAction,
    C::OptKeepEXIFAction, C::OptKeepCommAction, C::ViewQuickCompareAction,
};

void Enable(TCommandStates& states, std::initializer_list<TCommand> commands, bool on) {
  // Sets only the enabled flag, so a command's check mark is left as it was.
  for (TCommand c : commands) states[c].enabled = on;
}

// One check per radio group: `chosen` is the member's position in the group.
void CheckOneOf(TCommandStates& states, std::initializer_list<TCommand> group, size_t chosen) {
  size_t i = 0;
  // Positions count from 0 in the order given. With chosen 2 in a three-member group only the
  // third is checked, and a chosen past the end unchecks them all.
  for (TCommand c : group) states[c].checked = (i++ == chosen);
}

// TTool numbers zoom 1 and selection 2, the reverse of the menu, so the enum value cannot serve as
// the position. kMove and any other value give 0.
size_t ToolPosition(TTool tool) {  // in the menu's order: move, selection, zoom
  switch (tool) {
    case TTool::kSelection: return 1;
    case TTool::kZoom: return 2;
    default: return 0;
  }
}

size_t ShapePosition(TSelUnitKind shape) {
  // Rectangle and any other shape give position 0.
  return shape == kSelEllipse ? 1 : shape == kSelPolygon ? 2 : 0;
}

// The checks of the commands that show the document's settings; with no
// document the marks the program starts with.
void CheckDocumentSettings(TCommandStates& states, const TDocumentFacts& d) {
  // kSideBySide and any other arrangement check the first command.
  CheckOneOf(states, {C::ViewArrHorzAction, C::ViewArrVertAction, C::ViewArrResAction},
             d.arrangement == kStacked      ? 1
             : d.arrangement == kResultOnly ? 2
                                            : 0);
  CheckOneOf(states, {C::SelRectAction, C::SelElliptAction, C::SelPolyAction},
             ShapePosition(d.selection_shape));
  CheckOneOf(states, {C::OptToolMoveAction, C::OptToolSelAction, C::OptToolZoomAction},
             ToolPosition(d.tool));
  CheckOneOf(states, {C::OptPlainAction, C::OptSelAction}, d.selective_compression ? 1 : 0);
  CheckOneOf(states, {C::OptOptAction, C::OptProgAction}, d.progressive ? 1 : 0);
  CheckOneOf(states, {C::OptColorAction, C::OptGrayAction}, d.grayscale ? 1 : 0);
  CheckOneOf(states, {C::OptEqAdjAction, C::OptEqFullAction}, d.equalizer_full_control ? 1 : 0);
  // Values 0 to 2 are used as positions as they stand; any larger precision, such as 5, checks
  // Normal.
  CheckOneOf(states, {C::OptPrecNormAction, C::OptPrecHighAction, C::OptPrecLowAction},
             d.precision <= 2 ? d.precision : 0);
  states[C::SelHideAction].checked = d.hide_selections;
  // Each mask bit checks its own command independently; kKeepExifBit is bit 1 (value 2) and
  // kKeepCommentBit bit 16, and other bits show nothing.
  states[C::OptKeepEXIFAction].checked = (d.keep_jpeg_data_mask & kKeepExifBit) != 0;
  states[C::OptKeepCommAction].checked = (d.keep_jpeg_data_mask & kKeepCommentBit) != 0;
  states[C::ViewQuickCompareAction].checked = d.quick_compare;
}

void CheckInitialMarks(TCommandStates& states) {
  // Default facts check side by side, rectangle, the move tool, plain, optimized, colour,
  // adjustment and normal precision. They leave Hide Selections and Quick Compare unchecked.
  // Before the EXIF override, the two keep marks follow kDefaultKeepJPEGDataMask.
  CheckDocumentSettings(states, TDocumentFacts{});
  // A new document keeps EXIF data off, but the command starts checked.
  states[C::OptKeepEXIFAction].checked = true;
}

void EnableForDocument(TCommandStates& states, const TDocumentFacts& d) {
  // None of the rules below touch these commands, so every command in this list is enabled with
  // any active document.
  for (TCommand c : kWithAnyDocument) states[c].enabled = true;
  states.document_menus = true;
  states.zoom_slider = true;
  states.parameter_panels = true;

  // A result is only there while no worker holds the engine.
  const bool result = d.has_result && !d.busy;
  // Stop is offered for compressing and resampling, but not while decoding.
  const bool stoppable = d.busy && d.op_kind != TOpKind::kDecompressing;
  Enable(states,
         {C::FileSaveAction, C::FileSaveAsAction, C::ViewInfoAction, C::ViewQuickCompareAction},
         result);
  // Compress and Resize need an idle engine, so they are off during every kind of work, decoding
  // included.
  Enable(states, {C::EditCompressAction, C::EditResizeAction}, !d.busy);
  // Both act on the compressed file: without one a temporary save has
  // nothing to write, so they wait for a result as Save does.
  Enable(states, {C::FileMailAction, C::FileSysMenuAction}, result);
  states[C::EditStopAction].enabled = stoppable;
  // A decoding worker is busy but not stoppable, so the button carries Compress, which is itself
  // disabled while busy. A busy decode therefore shows a disabled Compress, and a busy compression
  // shows an enabled Stop.
  states.compress_button = stoppable ? C::EditStopAction : C::EditCompressAction;

  // Deleting and hiding need at least one selection; a zero count disables them.
  Enable(states, {C::SelDelAction, C::SelDelAllAction, C::SelHideAction}, d.selection_count > 0);
  states[C::EditCropAction].enabled = d.can_crop;
  // The shape commands are enabled only with the selection tool, yet CheckDocumentSettings still
  // marks the current shape under any tool.
  Enable(states, {C::SelRectAction, C::SelElliptAction, C::SelPolyAction},
         d.tool == TTool::kSelection);
  states[C::EditDelWtrmkAction].enabled = d.watermark_count > 0;
  // Precision is disabled for gray scale, though its check still shows the stored value.
  Enable(states, {C::OptPrecNormAction, C::OptPrecHighAction, C::OptPrecLowAction}, !d.grayscale);

  states[C::ViewZoomInAction].enabled = CanZoomIn(d.zoom);
  states[C::ViewZoomOutAction].enabled = CanZoomOut(d.zoom);
  states[C::ViewActSizeAction].enabled = !IsActualSize(d.zoom);
  states[C::ViewZoomFitAction].enabled = !d.fitted;
}

}  // namespace

std::string_view CommandName(TCommand command) {
  // A value cast from outside the enum gives an empty name instead of reading past the table.
  size_t i = IndexOf(command);
  return i < kCommandCount ? kCommandNames[i] : std::string_view{};
}

TRadioGroup RadioGroupOf(TCommand command) {
  // The first match in the table decides.
  for (const RadioMember& m : kRadioMembers)
    if (m.command == command) return m.group;
  return TRadioGroup::kNone;
}

bool IsCheckable(TCommand command) {
  // Radio members are checkable first; otherwise only the toggle list counts.
  if (RadioGroupOf(command) != TRadioGroup::kNone) return true;
  for (TCommand c : kToggles)
    if (c == command) return true;
  return false;
}

TProgramOptions ProgramOptions(const TGlobalFlags& flags, const TAppSettings& settings) {
  // Field order follows TProgramOptions: automatic mode comes from the global flags, the date and
  // optimization flags from the settings.
  return {flags.automatic_mode, settings.KeepOrigDatetime, settings.ExtraOptimization};
}

TCommandStates CommandStates(const std::optional<TDocumentFacts>& active, bool clipboard_has_image,
                             const TProgramOptions& options) {
  // Every command starts disabled and unchecked, so without a document all document-bound commands
  // stay off.
  TCommandStates states;
  for (TCommand c : kAlwaysAvailable) states[c].enabled = true;
  states[C::EditPasteAction].enabled = clipboard_has_image;

  // Automatic mode checks OptCompAutAction (position 0); otherwise OptCompCmdAction is checked.
  CheckOneOf(states, {C::OptCompAutAction, C::OptCompCmdAction}, options.automatic_mode ? 0 : 1);
  states[C::OptKeepDateAction].checked = options.keep_original_date;
  states[C::OptMaxOptAction].checked = options.maximum_optimization;

  // These steps touch no command set above, so their order against the program-wide checks does
  // not matter.
  if (active) {
    EnableForDocument(states, *active);
    CheckDocumentSettings(states, *active);
  } else {
    CheckInitialMarks(states);
  }
  return states;
}

TViewCursor ViewCursorFor(TTool tool, TSelUnitKind shape, bool pressed) {
  // The move and zoom tools switch to a pressed cursor while a button is down; the selection tool
  // falls through and ignores `pressed`.
  switch (tool) {
    case TTool::kMove: return pressed ? TViewCursor::kHandPressed : TViewCursor::kHand;
    case TTool::kZoom: return pressed ? TViewCursor::kZoomPressed : TViewCursor::kZoom;
    case TTool::kSelection: break;
  }
  // kSelRectangle and any other shape give the rectangle cursor.
  if (shape == kSelEllipse) return TViewCursor::kSelectEllipse;
  if (shape == kSelPolygon) return TViewCursor::kSelectPolygon;
  return TViewCursor::kSelectRectangle;
}

}  // namespace qvx
