/*
 * Tests the command table and the command-state calculation: every command's name and radio group,
 * which commands are enabled or checked for given document facts, clipboard state and program
 * options, the command on the compress button, and the cursor for each tool and shape. Most tests
 * start from IdleWithResult, change one fact through a small lambda, run CommandStates through
 * For, and compare the enabled or checked flag of the listed commands. A case says nothing about
 * commands it does not list.
 */
#include "documents/command_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qvx {
namespace {

using C = TCommand;

// Casts every index below kCommandCount, so the loops see a command only if its enum value lies in
// that range from zero; the list comes out in enum order, which the radio-group test relies on.
std::vector<TCommand> AllCommands() {
  std::vector<TCommand> all;
  for (size_t i = 0; i < kCommandCount; ++i) all.push_back(static_cast<TCommand>(i));
  return all;
}

// Copied into a std::string so it can be kept in sets and maps, compared with literals and
// streamed into failure messages.
std::string Name(TCommand c) { return std::string(CommandName(c)); }

// An idle document with a result, the state most commands are tried from.
TDocumentFacts IdleWithResult() {
  // Only has_result is set; every other fact keeps its TDocumentFacts default, which the "a new
  // document" check case shows as the initial marks.
  TDocumentFacts d;
  d.has_result = true;
  return d;
}

// Uses an empty clipboard and default program options, so EditPasteAction is off in every test
// that uses this helper.
TCommandStates For(const TDocumentFacts& d) { return CommandStates(d, false, TProgramOptions{}); }

// Every name must end in Action and occur once; the spot checks pin the exact spelling of a few
// abbreviated names.
TEST(CommandTable, NamesAreTheActionsOwnAndUnique) {
  std::set<std::string> names;
  for (TCommand c : AllCommands()) {
    const std::string name = Name(c);
    EXPECT_TRUE(name.ends_with("Action")) << name;
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  EXPECT_EQ(Name(C::EditCompressAction), "EditCompressAction");
  EXPECT_EQ(Name(C::FileExportBMPAction), "FileExportBMPAction");
  EXPECT_EQ(Name(C::EditDelWtrmkAction), "EditDelWtrmkAction");
  EXPECT_EQ(Name(C::ViewQuickCompareAction), "ViewQuickCompareAction");
}

TEST(CommandTable, RadioGroupsHoldTheirPartners) {
  // Names are appended in enum order, so each expected vector fixes both membership and order:
  // ViewArrResAction listed before ViewArrVertAction means its enum value is lower.
  std::map<TRadioGroup, std::vector<std::string>> groups;
  for (TCommand c : AllCommands())
    if (RadioGroupOf(c) != TRadioGroup::kNone) groups[RadioGroupOf(c)].push_back(Name(c));
  const std::map<TRadioGroup, std::vector<std::string>> expected = {
      {TRadioGroup::kArrangement, {"ViewArrHorzAction", "ViewArrResAction", "ViewArrVertAction"}},
      {TRadioGroup::kSelectionShape, {"SelRectAction", "SelElliptAction", "SelPolyAction"}},
      {TRadioGroup::kTool, {"OptToolMoveAction", "OptToolSelAction", "OptToolZoomAction"}},
      {TRadioGroup::kCompressionMode, {"OptPlainAction", "OptSelAction"}},
      {TRadioGroup::kEncoding, {"OptOptAction", "OptProgAction"}},
      {TRadioGroup::kColour, {"OptColorAction", "OptGrayAction"}},
      {TRadioGroup::kEqualizerMode, {"OptEqAdjAction", "OptEqFullAction"}},
      {TRadioGroup::kPrecision, {"OptPrecNormAction", "OptPrecHighAction", "OptPrecLowAction"}},
      {TRadioGroup::kCompressOn, {"OptCompAutAction", "OptCompCmdAction"}},
  };
  // Map equality also fails if a command lands in a group not listed here or a listed group gets
  // no members.
  EXPECT_EQ(groups, expected);
  // These are checkable without being in any radio group, since none of them appears in the
  // expected map.
  for (TCommand c : {C::SelHideAction, C::OptKeepDateAction, C::OptMaxOptAction,
                     C::OptKeepEXIFAction, C::OptKeepCommAction, C::ViewQuickCompareAction})
    EXPECT_TRUE(IsCheckable(c)) << Name(c);
  for (TCommand c : {C::EditCompressAction, C::FileSaveAction, C::ViewZoomInAction})
    EXPECT_FALSE(IsCheckable(c)) << Name(c);
}

// With no document only the commands that need none are available. The
// list below is the other side: everything that needs a document.
TEST(CommandStates, WithoutADocumentOnlyProgramCommandsAreAvailable) {
  // Paste is left out because the clipboard alone drives it; every command not listed here must be
  // enabled with no document.
  const std::set<TCommand> need_a_document = {
      C::FileCloseAction,       C::FileSaveAction,        C::FileSaveAsAction,
      C::FileLoadProfileAction, C::FileSaveProfileAction, C::FileExportBMPAction,
      C::FileMailAction,        C::FileSysMenuAction,     C::EditCompressAction,
      C::EditStopAction,        C::EditCropAction,        C::EditCopyAction,
      C::EditResizeAction,      C::EditCommentAction,     C::EditProfileAction,
      C::EditNewWtrmkAction,    C::EditDelWtrmkAction,    C::SelRectAction,
      C::SelElliptAction,       C::SelPolyAction,         C::SelDelAction,
      C::SelDelAllAction,       C::SelHideAction,         C::OptToolMoveAction,
      C::OptToolSelAction,      C::OptToolZoomAction,     C::OptPlainAction,
      C::OptSelAction,          C::OptOptAction,          C::OptProgAction,
      C::OptColorAction,        C::OptGrayAction,         C::OptEqAdjAction,
      C::OptEqFullAction,       C::OptPrecNormAction,     C::OptPrecHighAction,
      C::OptPrecLowAction,      C::OptIntMarksAction,     C::OptDPIAction,
      C::OptKeepEXIFAction,     C::OptKeepCommAction,     C::OptResetAction,
      C::ViewZoomInAction,      C::ViewZoomOutAction,     C::ViewZoomFitAction,
      C::ViewActSizeAction,     C::ViewArrHorzAction,     C::ViewArrVertAction,
      C::ViewArrResAction,      C::ViewInfoAction,        C::ViewQuickCompareAction,
      C::ViewCenterAction,      C::WindowFitAction,       C::WindowDuplAction,
  };
  for (bool clipboard : {false, true}) {
    const TCommandStates s = CommandStates(std::nullopt, clipboard, TProgramOptions{});
    for (TCommand c : AllCommands()) {
      // E.g. with no document and clipboard true, EditPasteAction and the unlisted FileOpenAction
      // are enabled while FileCloseAction is disabled.
      const bool expected = c == C::EditPasteAction ? clipboard : !need_a_document.contains(c);
      EXPECT_EQ(s[c].enabled, expected) << Name(c) << " clipboard " << clipboard;
    }
    // Without a document the menus, zoom slider and parameter panels are off, and the compress
    // button still carries Compress rather than Stop.
    EXPECT_FALSE(s.document_menus);
    EXPECT_FALSE(s.zoom_slider);
    EXPECT_FALSE(s.parameter_panels);
    EXPECT_EQ(s.compress_button, C::EditCompressAction);
  }
}

// The same checks run for an empty fact set, an idle document with a result and a busy one, so
// these commands depend on a document existing, not on its state.
TEST(CommandStates, ADocumentMakesItsMenusAndPanelsAvailableWhateverItDoes) {
  TDocumentFacts busy;
  busy.busy = true;
  for (const TDocumentFacts& d : {TDocumentFacts{}, IdleWithResult(), busy}) {
    const TCommandStates s = For(d);
    EXPECT_TRUE(s.document_menus && s.zoom_slider && s.parameter_panels);
    // FileOpenAction and OptCompCmdAction need no document; they are here to show a document does
    // not switch them off.
    for (TCommand c : {C::FileCloseAction,       C::FileExportBMPAction, C::FileLoadProfileAction,
                       C::FileSaveProfileAction, C::EditCopyAction,      C::EditCommentAction,
                       C::EditProfileAction,     C::EditNewWtrmkAction,  C::OptToolSelAction,
                       C::OptSelAction,          C::OptGrayAction,       C::OptEqFullAction,
                       C::OptIntMarksAction,     C::OptDPIAction,        C::OptKeepEXIFAction,
                       C::OptResetAction,        C::ViewArrResAction,    C::ViewCenterAction,
                       C::WindowFitAction,       C::WindowDuplAction,    C::FileOpenAction,
                       C::OptCompCmdAction})
      EXPECT_TRUE(s[c].enabled) << Name(c);
    EXPECT_FALSE(s[C::EditPasteAction].enabled);  // the clipboard alone decides
  }
}

// One row of the enabling table: a label for failure output, a change applied to IdleWithResult,
// and the commands that must then be on and off.
struct EnablingCase {
  const char* what;
  std::function<void(TDocumentFacts&)> set;
  std::vector<TCommand> enabled;
  std::vector<TCommand> disabled;
};

TEST(CommandStates, FollowTheActiveDocument) {
  // Zoom rows bracket the limits: 299 and 11 still allow a step toward the limit, 300 blocks
  // zooming in and 10 blocks zooming out; at 100 ActualSize is off, and Fit stays off until fitted
  // is cleared, as the last row does.
  const EnablingCase cases[] = {
      {"idle with a result",
       [](TDocumentFacts&) {},
       {C::FileSaveAction, C::FileSaveAsAction, C::ViewInfoAction, C::ViewQuickCompareAction,
        C::FileMailAction, C::FileSysMenuAction, C::EditCompressAction, C::EditResizeAction},
       {C::EditStopAction}},
      {"no result yet",
       [](TDocumentFacts& d) { d.has_result = false; },
       {C::EditCompressAction, C::EditResizeAction},
       {C::FileSaveAction, C::FileSaveAsAction, C::ViewInfoAction, C::ViewQuickCompareAction,
        C::FileMailAction, C::FileSysMenuAction}},
      {"compressing",
       [](TDocumentFacts& d) {
         // Compressing can be stopped; Copy and Close remain, while the result-dependent commands
         // drop out although has_result is still true.
         d.busy = true;
         d.op_kind = TOpKind::kCompressing;
       },
       {C::EditStopAction, C::EditCopyAction, C::FileCloseAction},
       {C::EditCompressAction, C::FileMailAction, C::FileSysMenuAction, C::EditResizeAction,
        C::FileSaveAction, C::FileSaveAsAction, C::ViewInfoAction, C::ViewQuickCompareAction}},
      {"resampling",
       [](TDocumentFacts& d) {
         d.busy = true;
         d.op_kind = TOpKind::kResampling;
       },
       {C::EditStopAction},
       {C::EditCompressAction, C::EditResizeAction}},
      {"decoding cannot be stopped",
       [](TDocumentFacts& d) {
         // Decompressing keeps Stop off, so a busy document can have neither Stop nor Compress
         // available.
         d.busy = true;
         d.op_kind = TOpKind::kDecompressing;
       },
       {},
       {C::EditStopAction, C::EditCompressAction, C::FileSaveAction}},
      {"no selections",
       [](TDocumentFacts& d) { d.selection_count = 0; },
       {},
       {C::SelDelAction, C::SelDelAllAction, C::SelHideAction, C::EditCropAction}},
      {"an ellipse last",
       [](TDocumentFacts& d) {
         // Crop follows can_crop, not the selection count: with two selections and can_crop false
         // the selection commands are on but Crop is off.
         d.selection_count = 2;
         d.can_crop = false;
       },
       {C::SelDelAction, C::SelDelAllAction, C::SelHideAction},
       {C::EditCropAction}},
      {"a rectangle last",
       [](TDocumentFacts& d) {
         d.selection_count = 1;
         d.can_crop = true;
       },
       {C::EditCropAction, C::SelDelAction},
       {}},
      {"move tool",
       [](TDocumentFacts& d) { d.tool = TTool::kMove; },
       {},
       {C::SelRectAction, C::SelElliptAction, C::SelPolyAction}},
      {"zoom tool",
       [](TDocumentFacts& d) { d.tool = TTool::kZoom; },
       {},
       {C::SelRectAction, C::SelElliptAction, C::SelPolyAction}},
      {"selection tool",
       [](TDocumentFacts& d) { d.tool = TTool::kSelection; },
       {C::SelRectAction, C::SelElliptAction, C::SelPolyAction},
       {}},
      {"no watermark",
       [](TDocumentFacts& d) { d.watermark_count = 0; },
       {C::EditNewWtrmkAction},
       {C::EditDelWtrmkAction}},
      {"a watermark",
       [](TDocumentFacts& d) { d.watermark_count = 1; },
       {C::EditNewWtrmkAction, C::EditDelWtrmkAction},
       {}},
      {"gray scale",
       [](TDocumentFacts& d) { d.grayscale = true; },
       {C::OptColorAction},
       {C::OptPrecNormAction, C::OptPrecHighAction, C::OptPrecLowAction}},
      {"colour",
       [](TDocumentFacts& d) { d.grayscale = false; },
       {C::OptPrecNormAction, C::OptPrecHighAction, C::OptPrecLowAction},
       {}},
      {"zoom 100, fitted",
       [](TDocumentFacts& d) { d.zoom = 100; },
       {C::ViewZoomInAction, C::ViewZoomOutAction},
       {C::ViewActSizeAction, C::ViewZoomFitAction}},
      {"zoom 299",
       [](TDocumentFacts& d) { d.zoom = 299; },
       {C::ViewZoomInAction, C::ViewActSizeAction},
       {}},
      {"zoom 300",
       [](TDocumentFacts& d) { d.zoom = 300; },
       {C::ViewZoomOutAction},
       {C::ViewZoomInAction}},
      {"zoom 11", [](TDocumentFacts& d) { d.zoom = 11; }, {C::ViewZoomOutAction}, {}},
      {"zoom 10",
       [](TDocumentFacts& d) { d.zoom = 10; },
       {C::ViewZoomInAction},
       {C::ViewZoomOutAction}},
      {"not fitted", [](TDocumentFacts& d) { d.fitted = false; }, {C::ViewZoomFitAction}, {}},
  };
  // Each row starts from a fresh IdleWithResult, so one row's change never carries into the next.
  for (const EnablingCase& c : cases) {
    TDocumentFacts d = IdleWithResult();
    c.set(d);
    const TCommandStates s = For(d);
    for (TCommand on : c.enabled) EXPECT_TRUE(s[on].enabled) << c.what << ": " << Name(on);
    for (TCommand off : c.disabled) EXPECT_FALSE(s[off].enabled) << c.what << ": " << Name(off);
  }
}

TEST(CommandStates, CompressButtonCarriesStopWhileAWorkerCanBeStopped) {
  // busy and op_kind are the inputs; carried is the command expected on the compress button, and
  // compress and stop are the expected enabled flags.
  struct Case {
    bool busy;
    TOpKind op_kind;
    TCommand carried;
    bool compress, stop;
  };
  // Only a busy compress or resample puts Stop on the button; a busy decode keeps Compress there
  // with both disabled, and an idle document shows Compress enabled whatever op_kind says.
  const Case cases[] = {
      {true, TOpKind::kCompressing, C::EditStopAction, false, true},
      {true, TOpKind::kResampling, C::EditStopAction, false, true},
      {true, TOpKind::kDecompressing, C::EditCompressAction, false, false},
      {false, TOpKind::kCompressing, C::EditCompressAction, true, false},
      {false, TOpKind::kResampling, C::EditCompressAction, true, false},
  };
  for (const Case& c : cases) {
    // The designated initializer leaves has_result false, so the idle rows also show Compress
    // enabled without a result.
    const TCommandStates s = For(TDocumentFacts{.busy = c.busy, .op_kind = c.op_kind});
    const int kind = static_cast<int>(c.op_kind);
    EXPECT_EQ(s.compress_button, c.carried) << c.busy << kind;
    EXPECT_EQ(s[C::EditCompressAction].enabled, c.compress) << c.busy << kind;
    EXPECT_EQ(s[C::EditStopAction].enabled, c.stop) << c.busy << kind;
  }
}

// States compare by value: the same facts give equal states, while zoom 300, which disables
// ViewZoomInAction, and a different clipboard, which flips EditPasteAction, each give unequal
// ones.
TEST(CommandStates, EqualInputsGiveEqualStates) {
  TDocumentFacts d = IdleWithResult();
  EXPECT_EQ(For(d), For(d));
  d.zoom = 300;
  EXPECT_NE(For(d), For(IdleWithResult()));
  EXPECT_NE(CommandStates(std::nullopt, true, {}), CommandStates(std::nullopt, false, {}));
}

// busy wins over has_result: a result reported during work does not enable saving, info, compare,
// mail or the system menu.
TEST(CommandStates, AResultClaimedWhileBusyIsNotOffered) {
  TDocumentFacts d = IdleWithResult();
  d.busy = true;
  const TCommandStates s = For(d);
  for (TCommand c : {C::FileSaveAction, C::FileSaveAsAction, C::ViewInfoAction,
                     C::ViewQuickCompareAction, C::FileMailAction, C::FileSysMenuAction})
    EXPECT_FALSE(s[c].enabled) << Name(c);
}

struct CheckCase {
  const char* what;
  std::function<void(TDocumentFacts&)> set;
  std::vector<TCommand> checked;
  std::vector<TCommand> unchecked;
};

TEST(CommandStates, ChecksShowTheDocumentsSettings) {
  // Each row changes one setting on IdleWithResult. A keep_jpeg_data_mask of 2 shows the EXIF mark
  // without the comment mark, and a mask with every bit set except 0x2 and 0x10000 must show
  // neither, so the other bits cannot turn either mark on.
  const CheckCase cases[] = {
      {"a new document",
       [](TDocumentFacts&) {},
       {C::ViewArrHorzAction, C::SelRectAction, C::OptToolMoveAction, C::OptPlainAction,
        C::OptOptAction, C::OptColorAction, C::OptEqAdjAction, C::OptPrecNormAction,
        C::OptKeepCommAction},
       {C::OptKeepEXIFAction, C::SelHideAction, C::ViewQuickCompareAction}},
      {"stacked",
       [](TDocumentFacts& d) { d.arrangement = kStacked; },
       {C::ViewArrVertAction},
       {C::ViewArrHorzAction, C::ViewArrResAction}},
      {"result only",
       [](TDocumentFacts& d) { d.arrangement = kResultOnly; },
       {C::ViewArrResAction},
       {C::ViewArrHorzAction, C::ViewArrVertAction}},
      {"ellipse",
       [](TDocumentFacts& d) { d.selection_shape = kSelEllipse; },
       {C::SelElliptAction},
       {C::SelRectAction, C::SelPolyAction}},
      {"polygon",
       [](TDocumentFacts& d) { d.selection_shape = kSelPolygon; },
       {C::SelPolyAction},
       {C::SelRectAction, C::SelElliptAction}},
      {"zoom tool",
       [](TDocumentFacts& d) { d.tool = TTool::kZoom; },
       {C::OptToolZoomAction},
       {C::OptToolMoveAction, C::OptToolSelAction}},
      {"selection tool",
       [](TDocumentFacts& d) { d.tool = TTool::kSelection; },
       {C::OptToolSelAction},
       {C::OptToolMoveAction, C::OptToolZoomAction}},
      {"selective",
       [](TDocumentFacts& d) { d.selective_compression = true; },
       {C::OptSelAction},
       {C::OptPlainAction}},
      {"progressive",
       [](TDocumentFacts& d) { d.progressive = true; },
       {C::OptProgAction},
       {C::OptOptAction}},
      {"gray keeps its precision mark",
       [](TDocumentFacts& d) {
         // Grayscale disables the precision commands (see the enabling table), yet precision 1
         // still marks High; precision 2 marks Low, and any other value, such as 7, marks Normal.
         d.grayscale = true;
         d.precision = 1;
       },
       {C::OptGrayAction, C::OptPrecHighAction},
       {C::OptColorAction, C::OptPrecNormAction}},
      {"low precision",
       [](TDocumentFacts& d) { d.precision = 2; },
       {C::OptPrecLowAction},
       {C::OptPrecNormAction, C::OptPrecHighAction}},
      {"unknown precision reads as normal",
       [](TDocumentFacts& d) { d.precision = 7; },
       {C::OptPrecNormAction},
       {C::OptPrecHighAction, C::OptPrecLowAction}},
      {"full control",
       [](TDocumentFacts& d) { d.equalizer_full_control = true; },
       {C::OptEqFullAction},
       {C::OptEqAdjAction}},
      {"EXIF kept, comment dropped",
       [](TDocumentFacts& d) { d.keep_jpeg_data_mask = 2; },
       {C::OptKeepEXIFAction},
       {C::OptKeepCommAction}},
      {"other APPn bits say nothing",
       [](TDocumentFacts& d) { d.keep_jpeg_data_mask = ~0x10002u; },
       {},
       {C::OptKeepEXIFAction, C::OptKeepCommAction}},
      {"selections hidden",
       [](TDocumentFacts& d) { d.hide_selections = true; },
       {C::SelHideAction},
       {}},
      {"Quick Compare held",
       [](TDocumentFacts& d) { d.quick_compare = true; },
       {C::ViewQuickCompareAction},
       {}},
  };
  for (const CheckCase& c : cases) {
    TDocumentFacts d = IdleWithResult();
    c.set(d);
    const TCommandStates s = For(d);
    for (TCommand on : c.checked) EXPECT_TRUE(s[on].checked) << c.what << ": " << Name(on);
    for (TCommand off : c.unchecked) EXPECT_FALSE(s[off].checked) << c.what << ": " << Name(off);
  }
}

// Besides the document-independent initial marks, OptCompAutAction, OptKeepDateAction and
// OptMaxOptAction must show; the next test shows they follow TProgramOptions, so a default
// TProgramOptions yields all three set.
TEST(CommandStates, WithoutADocumentTheInitialMarksShow) {
  const TCommandStates s = CommandStates(std::nullopt, false, TProgramOptions{});
  std::set<std::string> checked;
  for (TCommand c : AllCommands())
    if (s[c].checked) checked.insert(Name(c));
  const std::set<std::string> initial = {
      "ViewArrHorzAction", "SelRectAction",     "OptPlainAction",    "OptOptAction",
      "OptColorAction",    "OptEqAdjAction",    "OptPrecNormAction", "OptCompAutAction",
      "OptToolMoveAction", "OptKeepDateAction", "OptMaxOptAction",   "OptKeepEXIFAction",
      "OptKeepCommAction",
  };
  // Set equality also catches any extra mark, such as SelHideAction or ViewQuickCompareAction.
  EXPECT_EQ(checked, initial);
}

TEST(CommandStates, ProgramOptionsAreCheckedWithAndWithoutADocument) {
  // Runs with and without a document, so the three program marks follow the options alone; the two
  // option sets differ in every field, so each mark is seen both on and off.
  for (const std::optional<TDocumentFacts>& doc :
       {std::optional<TDocumentFacts>{}, std::optional<TDocumentFacts>{IdleWithResult()}}) {
    const TCommandStates command_mode = CommandStates(
        doc, false,
        {.automatic_mode = false, .keep_original_date = false, .maximum_optimization = true});
    EXPECT_TRUE(command_mode[C::OptCompCmdAction].checked);
    EXPECT_FALSE(command_mode[C::OptCompAutAction].checked);
    EXPECT_FALSE(command_mode[C::OptKeepDateAction].checked);
    EXPECT_TRUE(command_mode[C::OptMaxOptAction].checked);
    const TCommandStates automatic = CommandStates(
        doc, false,
        {.automatic_mode = true, .keep_original_date = true, .maximum_optimization = false});
    EXPECT_TRUE(automatic[C::OptCompAutAction].checked);
    EXPECT_FALSE(automatic[C::OptCompCmdAction].checked);
    EXPECT_TRUE(automatic[C::OptKeepDateAction].checked);
    EXPECT_FALSE(automatic[C::OptMaxOptAction].checked);
  }
}

// automatic_mode comes from the flags; the date and optimization choices come from
// KeepOrigDatetime and ExtraOptimization in the settings.
TEST(CommandStates, ProgramOptionsComeFromTheFlagsAndTheSettings) {
  TGlobalFlags flags;
  flags.automatic_mode = false;
  TAppSettings settings;
  settings.KeepOrigDatetime = false;
  settings.ExtraOptimization = true;
  const TProgramOptions o = ProgramOptions(flags, settings);
  EXPECT_FALSE(o.automatic_mode);
  EXPECT_FALSE(o.keep_original_date);
  EXPECT_TRUE(o.maximum_optimization);
}

// Whatever the inputs, each radio group shows exactly one mark and only
// checkable commands are checked.
TEST(CommandStates, EveryRadioGroupHasExactlyOneMark) {
  // No document plus 4 x 4 x 5 x 2 = 160 documents, each tried in both automatic modes, gives 322
  // states; precisions 3 and 255 lie outside the values the check table names.
  std::vector<std::optional<TDocumentFacts>> inputs = {std::nullopt};
  for (int arrangement = 0; arrangement < 4; ++arrangement)
    for (int tool = 0; tool < 4; ++tool)
      for (int precision : {0, 1, 2, 3, 255})
        for (bool flag : {false, true}) {
          TDocumentFacts d;
          d.arrangement = static_cast<TArrangement>(arrangement);
          d.tool = static_cast<TTool>(tool);
          // The tool index is reused as the selection shape, so the shape varies with the tool
          // rather than on its own.
          d.selection_shape = static_cast<TSelUnitKind>(tool);
          d.precision = static_cast<uint8_t>(precision);
          // One flag drives four two-way choices at once.
          d.selective_compression = d.progressive = d.grayscale = d.equalizer_full_control = flag;
          inputs.push_back(d);
        }
  for (const auto& input : inputs)
    for (bool automatic : {false, true}) {
      // Clipboard is on and only automatic_mode is set; the other options keep their defaults.
      const TCommandStates s = CommandStates(input, true, {.automatic_mode = automatic});
      std::map<TRadioGroup, int> marks;
      for (TCommand c : AllCommands()) {
        if (!s[c].checked) continue;
        EXPECT_TRUE(IsCheckable(c)) << Name(c);
        if (RadioGroupOf(c) != TRadioGroup::kNone) ++marks[RadioGroupOf(c)];
      }
      // All nine groups must have a mark, and the loop below demands exactly one in each.
      EXPECT_EQ(marks.size(), 9u);
      for (auto [group, count] : marks) EXPECT_EQ(count, 1) << static_cast<int>(group);
    }
}

TEST(ViewCursorFor, EachToolAndShapeHasItsCursorPressedOrNot) {
  // up is the cursor with the button released and down while pressed; only the move and zoom tools
  // have a pressed variant.
  struct Case {
    TTool tool;
    TSelUnitKind shape;
    TViewCursor up, down;
  };
  const Case cases[] = {
      {TTool::kMove, kSelPolygon, TViewCursor::kHand, TViewCursor::kHandPressed},
      {TTool::kZoom, kSelEllipse, TViewCursor::kZoom, TViewCursor::kZoomPressed},
      {TTool::kSelection, kSelRectangle, TViewCursor::kSelectRectangle,
       TViewCursor::kSelectRectangle},
      {TTool::kSelection, kSelEllipse, TViewCursor::kSelectEllipse, TViewCursor::kSelectEllipse},
      {TTool::kSelection, kSelPolygon, TViewCursor::kSelectPolygon, TViewCursor::kSelectPolygon},
      // A shape number from an old profile falls back to the rectangle.
      {TTool::kSelection, static_cast<TSelUnitKind>(7), TViewCursor::kSelectRectangle,
       TViewCursor::kSelectRectangle},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ViewCursorFor(c.tool, c.shape, false), c.up);
    EXPECT_EQ(ViewCursorFor(c.tool, c.shape, true), c.down);
  }
}

}  // namespace
}  // namespace qvx
