/*
 * Holds the main menu, twelve toolbars, the toolbar toggles and the image context menu as
 * constexpr TMenuItem tables, and turns those tables into Qt menus and toolbars. Items name
 * commands by TCommand. BuildMenu and BuildToolBar look each one up in CommandActions and add that
 * shared QAction, so a command keeps one enabled state, shortcut and status tip wherever it
 * appears. Slots are passed to the caller's filler, which adds the changing parts, and submenus
 * recurse. The layout functions return spans over these static arrays.
 */
#include "shell/menu_layout.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace qvx {
namespace {

using C = TCommand;
using S = TMenuSlot;

// --- Main menu ------------------------------------------------------------------------

constexpr TMenuItem kExportTo[] = {Cmd(C::FileExportBMPAction)};
// The slot comes first, so the filled profile entries sit above the separator and the Load Profile
// command.
constexpr TMenuItem kLoadProfile[] = {Slot(S::kProfileItems), Sep(), Cmd(C::FileLoadProfileAction)};
// Entries appear in table order; each Sep() becomes a QMenu separator and each Sub() a nested
// QMenu.
constexpr TMenuItem kFileMenu[] = {Cmd(C::FileOpenAction),
                                   Cmd(C::FileBatchProcAction),
                                   Sep(),
                                   Cmd(C::FileSaveAction),
                                   Cmd(C::FileSaveAsAction),
                                   Sub("&Export To", kExportTo),
                                   Cmd(C::FileCloseAction),
                                   Sep(),
                                   Sub("&Load Profile", kLoadProfile),
                                   Cmd(C::FileSaveProfileAction),
                                   Sep(),
                                   Cmd(C::FileSelSourceAction),
                                   Cmd(C::FileAcquireAction),
                                   Sep(),
                                   Cmd(C::FileMailAction),
                                   Sep(),
                                   Cmd(C::FileSysMenuAction),
                                   Sep(),
                                   Cmd(C::FileExitAction)};

// Both watermark commands sit in one submenu under Edit.
constexpr TMenuItem kWatermark[] = {Cmd(C::EditNewWtrmkAction), Cmd(C::EditDelWtrmkAction)};
constexpr TMenuItem kEditMenu[] = {Cmd(C::EditCompressAction),
                                   Cmd(C::EditStopAction),
                                   Sep(),
                                   Cmd(C::EditCopyAction),
                                   Cmd(C::EditPasteAction),
                                   Sep(),
                                   Cmd(C::EditCropAction),
                                   Cmd(C::EditResizeAction),
                                   Sep(),
                                   Sub("&Watermark", kWatermark),
                                   Sep(),
                                   Cmd(C::EditCommentAction),
                                   Sep(),
                                   Cmd(C::EditProfileAction)};

// The image context menu uses its own copy of these items, kContextSelection, so a change here
// does not reach it.
constexpr TMenuItem kSelectionMenu[] = {Cmd(C::SelRectAction),
                                        Cmd(C::SelElliptAction),
                                        Cmd(C::SelPolyAction),
                                        Sep(),
                                        Cmd(C::SelDelAction),
                                        Cmd(C::SelDelAllAction),
                                        Sep(),
                                        Cmd(C::SelHideAction)};

// kTool is shared: the Options menu and the image context menu both build a Tool submenu from it.
constexpr TMenuItem kTool[] = {Cmd(C::OptToolMoveAction), Cmd(C::OptToolSelAction),
                               Cmd(C::OptToolZoomAction)};
// Here the order is normal, high, low, while kOptionsBar lists the same commands high, normal,
// low.
constexpr TMenuItem kPrecision[] = {Cmd(C::OptPrecNormAction), Cmd(C::OptPrecHighAction),
                                    Cmd(C::OptPrecLowAction)};
// The equalizer and compress-on pairs each get a submenu under Options and also appear on the
// Controls toolbar.
constexpr TMenuItem kEqualizer[] = {Cmd(C::OptEqAdjAction), Cmd(C::OptEqFullAction)};
// Advanced and Tool have no ampersand, so their submenus have no mnemonic letter.
constexpr TMenuItem kAdvanced[] = {Cmd(C::OptDPIAction),      Cmd(C::OptIntMarksAction),
                                   Cmd(C::OptKeepDateAction), Cmd(C::OptMaxOptAction),
                                   Cmd(C::OptKeepEXIFAction), Cmd(C::OptKeepCommAction)};
constexpr TMenuItem kCompressOn[] = {Cmd(C::OptCompAutAction), Cmd(C::OptCompCmdAction)};
constexpr TMenuItem kOptionsMenu[] = {Sub("Tool", kTool),
                                      Sep(),
                                      Cmd(C::OptPlainAction),
                                      Cmd(C::OptSelAction),
                                      Sep(),
                                      Cmd(C::OptOptAction),
                                      Cmd(C::OptProgAction),
                                      Sep(),
                                      Cmd(C::OptColorAction),
                                      Cmd(C::OptGrayAction),
                                      Sep(),
                                      Sub("Pre&cision", kPrecision),
                                      Sub("&Equalizer", kEqualizer),
                                      Sep(),
                                      Sub("Advanced", kAdvanced),
                                      Sep(),
                                      Sub("Co&mpress on", kCompressOn),
                                      Sep(),
                                      Cmd(C::OptResetAction),
                                      Sep(),
                                      Cmd(C::OptPrefsAction)};

// The Toolbars submenu is only a slot; all its entries come from the filler for kToolbarToggles.
constexpr TMenuItem kToolbars[] = {Slot(S::kToolbarToggles)};
// ViewQuickCompareAction is not in this menu; it appears only on the View toolbar.
constexpr TMenuItem kViewMenu[] = {Cmd(C::ViewZoomInAction),   Cmd(C::ViewZoomOutAction),
                                   Cmd(C::ViewZoomFitAction),  Cmd(C::ViewActSizeAction),
                                   Cmd(C::ViewCenterAction),   Sep(),
                                   Cmd(C::ViewArrHorzAction),  Cmd(C::ViewArrVertAction),
                                   Cmd(C::ViewArrResAction),   Sep(),
                                   Cmd(C::ViewInfoAction),     Sep(),
                                   Sub("&Toolbars", kToolbars)};

// The window list slot is last, with no separator before it, so the filler's document entries
// follow the window commands directly.
constexpr TMenuItem kWindowMenu[] = {Cmd(C::WindowCascadeAction),
                                     Cmd(C::WindowTileHorizontalAction),
                                     Cmd(C::WindowTileVerticalAction),
                                     Cmd(C::WindowMinimizeAllAction),
                                     Sep(),
                                     Cmd(C::WindowDuplAction),
                                     Cmd(C::WindowFitAction),
                                     Slot(S::kWindowList)};

// Only Contents and About are commands; the Text items become disabled plain actions in BuildMenu.
constexpr TMenuItem kHelpMenu[] = {Cmd(C::HelpContentsAction),
                                   Text("Help &Topics..."),
                                   Sep(),
                                   Text("&Support..."),
                                   Text("&Feedback..."),
                                   Sep(),
                                   Text("T&ell My Friends..."),
                                   Sep(),
                                   Text("&Web Site..."),
                                   Cmd(C::HelpAboutAction)};

// MainMenuLayout returns this table, and MainWindowKeys compares pressed keys with these top-level
// captions' mnemonics.
constexpr TMenuSpec kMainMenu[] = {
    {"&File", kFileMenu},       {"&Edit", kEditMenu}, {"&Selection", kSelectionMenu},
    {"&Options", kOptionsMenu}, {"&View", kViewMenu}, {"&Window", kWindowMenu},
    {"&Help", kHelpMenu}};

// --- Toolbars ----------------------------------------------------------------------------

constexpr TMenuItem kFileBar[] = {Cmd(C::FileOpenAction),      Cmd(C::FileAcquireAction),
                                  Cmd(C::FileBatchProcAction), Slot(S::kProfileButton),
                                  Cmd(C::EditCompressAction),  Cmd(C::FileSaveAction),
                                  Cmd(C::FileSaveAsAction),    Cmd(C::FileMailAction),
                                  Cmd(C::ViewInfoAction),      Cmd(C::HelpContentsAction)};
// The toolbar order differs from the Selection menu: Hide comes before the two delete commands
// here.
constexpr TMenuItem kSelectionBar[] = {Cmd(C::SelRectAction), Cmd(C::SelElliptAction),
                                       Cmd(C::SelPolyAction), Cmd(C::SelHideAction),
                                       Cmd(C::SelDelAction),  Cmd(C::SelDelAllAction)};
constexpr TMenuItem kEditBar[] = {Cmd(C::EditPasteAction), Cmd(C::EditCommentAction),
                                  Cmd(C::EditCopyAction),  Cmd(C::EditResizeAction),
                                  Cmd(C::EditCropAction),  Cmd(C::EditProfileAction)};
constexpr TMenuItem kToolsBar[] = {Cmd(C::OptToolMoveAction), Cmd(C::OptToolSelAction),
                                   Cmd(C::OptToolZoomAction)};
constexpr TMenuItem kWindowBar[] = {
    Cmd(C::WindowCascadeAction),      Cmd(C::WindowTileHorizontalAction),
    Cmd(C::WindowTileVerticalAction), Cmd(C::WindowMinimizeAllAction),
    Cmd(C::WindowFitAction),          Cmd(C::WindowDuplAction)};
constexpr TMenuItem kOptionsBar[] = {
    Cmd(C::OptPlainAction),    Cmd(C::OptGrayAction),     Cmd(C::OptColorAction),
    Cmd(C::OptProgAction),     Cmd(C::OptOptAction),      Cmd(C::OptSelAction),
    Cmd(C::OptPrecHighAction), Cmd(C::OptPrecNormAction), Cmd(C::OptPrecLowAction)};
constexpr TMenuItem kControlsBar[] = {Cmd(C::OptEqAdjAction), Cmd(C::OptEqFullAction),
                                      Cmd(C::OptCompAutAction), Cmd(C::OptCompCmdAction),
                                      Cmd(C::OptResetAction)};
// The slider slot is last, so its filler adds the slider after the zoom buttons.
constexpr TMenuItem kZoomBar[] = {Cmd(C::ViewZoomInAction),  Cmd(C::ViewZoomOutAction),
                                  Cmd(C::ViewActSizeAction), Cmd(C::ViewZoomFitAction),
                                  Cmd(C::ViewCenterAction),  Slot(S::kZoomSlider)};
constexpr TMenuItem kViewBar[] = {Cmd(C::ViewArrHorzAction), Cmd(C::ViewArrVertAction),
                                  Cmd(C::ViewArrResAction), Cmd(C::ViewQuickCompareAction)};
// The parameter toolbars hold one panel each.
constexpr TMenuItem kCompressionBar[] = {Slot(S::kCompressionPanel)};
// Like kCompressionBar, these hold only a slot, so the bar stays empty when BuildToolBar gets no
// filler.
constexpr TMenuItem kPrefilterBar[] = {Slot(S::kPrefilterPanel)};
constexpr TMenuItem kWatermarkBar[] = {Slot(S::kWatermarkPanel)};

// Five bars dock at the top, two left, two right and three bottom. The second string is the
// visible title, and the object name is what kToolbarToggles refers to.
constexpr TToolBarSpec kToolBars[] = {
    {"File", "File", TDock::kTop, kFileBar},
    {"Selection", "Selection", TDock::kTop, kSelectionBar},
    {"Edit", "Edit", TDock::kTop, kEditBar},
    {"Tools", "Tools", TDock::kTop, kToolsBar},
    {"Window", "Window", TDock::kTop, kWindowBar},
    {"Options", "Options", TDock::kLeft, kOptionsBar},
    {"Controls", "Controls", TDock::kLeft, kControlsBar},
    {"Zoom", "Zoom", TDock::kRight, kZoomBar},
    {"View", "View", TDock::kRight, kViewBar},
    {"Compression", "Compression Parameters", TDock::kBottom, kCompressionBar},
    {"Prefiltering", "Compression Oriented Image Prefiltering Parameters", TDock::kBottom,
     kPrefilterBar},
    {"Watermark", "Overlay / Watermark", TDock::kBottom, kWatermarkBar},
};

// Lists the same twelve object names as kToolBars, in a different order and with their own menu
// captions.
constexpr TToolbarToggle kToolbarToggles[] = {{"File", "&File"},
                                              {"Edit", "&Edit"},
                                              {"Selection", "&Selection"},
                                              {"Tools", "&Tools"},
                                              {"Zoom", "&Zoom"},
                                              {"View", "&View"},
                                              {"Window", "&Window"},
                                              {"Options", "&Options"},
                                              {"Controls", "&Controls"},
                                              {"Compression", "Com&pression"},
                                              {"Prefiltering", "&Image Prefiltering"},
                                              {"Watermark", "&Watermark"}};

// --- Image context menu -----------------------------------------------------------------

constexpr TMenuItem kContextSelection[] = {Cmd(C::SelRectAction),
                                           Cmd(C::SelElliptAction),
                                           Cmd(C::SelPolyAction),
                                           Sep(),
                                           Cmd(C::SelDelAction),
                                           Cmd(C::SelDelAllAction),
                                           Sep(),
                                           Cmd(C::SelHideAction)};
// Only a slot; the units entries come entirely from the filler.
constexpr TMenuItem kFileSizeUnits[] = {Slot(S::kFileSizeUnits)};
// Help is an Alias rather than a Cmd, so it reads "&Help..." here while running HelpContentsAction
// and following its enabled state.
constexpr TMenuItem kImageContextMenu[] = {Cmd(C::EditCompressAction),
                                           Cmd(C::EditStopAction),
                                           Sep(),
                                           Cmd(C::FileSaveAsAction),
                                           Cmd(C::FileCloseAction),
                                           Sep(),
                                           Cmd(C::FileMailAction),
                                           Cmd(C::FileSysMenuAction),
                                           Sep(),
                                           Cmd(C::EditCopyAction),
                                           Cmd(C::EditCropAction),
                                           Cmd(C::EditResizeAction),
                                           Sep(),
                                           Sub("Tool", kTool),
                                           Sub("&Selection", kContextSelection),
                                           Sep(),
                                           Cmd(C::ViewZoomFitAction),
                                           Cmd(C::ViewActSizeAction),
                                           Sep(),
                                           Cmd(C::ViewInfoAction),
                                           Sub("&File Size Units", kFileSizeUnits),
                                           Sep(),
                                           Alias("&Help...", C::HelpContentsAction)};

}  // namespace

// Each function returns a span over a static array, so the span stays valid for the whole program
// and needs no copy.
std::span<const TMenuSpec> MainMenuLayout() { return kMainMenu; }
std::span<const TToolBarSpec> ToolBarLayout() { return kToolBars; }
std::span<const TMenuItem> ImageContextMenuLayout() { return kImageContextMenu; }
std::span<const TToolbarToggle> ToolbarToggleLayout() { return kToolbarToggles; }

// Walks the table in order and appends each item to menu. Submenus recurse with the same commands
// and filler, so slots nested in submenus are filled too. Command items add the existing QAction,
// so disabling a command greys it in every menu and toolbar that shows it.
void BuildMenu(QMenu* menu, std::span<const TMenuItem> items, const CommandActions& commands,
               const MenuSlotFiller& fill) {
  for (const TMenuItem& item : items) {
    switch (item.kind) {
      case TMenuItem::kCommand: menu->addAction(commands.Action(item.command)); break;
      case TMenuItem::kSeparator: menu->addSeparator(); break;
      case TMenuItem::kSubmenu:
        // addMenu creates the child menu under menu and returns it, and the recursion fills that
        // child.
        BuildMenu(menu->addMenu(QString::fromUtf8(item.caption)), item.items, commands, fill);
        break;
      case TMenuItem::kSlot:
        // With an empty filler, the slot is left out without error.
        if (fill) fill(item.slot, menu);
        break;
      case TMenuItem::kText:
        // Adds a new, non-command action and disables it at once.
        menu->addAction(QString::fromUtf8(item.caption))->setEnabled(false);
        break;
      // The alias is its own action that triggers the target, so it can carry a different caption.
      // It copies the target's status tip once, then follows enabledChanged so it is greyed
      // whenever the command is.
      case TMenuItem::kAlias: {
        QAction* target = commands.Action(item.command);
        QAction* alias =
            menu->addAction(QString::fromUtf8(item.caption), target, &QAction::trigger);
        alias->setStatusTip(target->statusTip());
        alias->setEnabled(target->isEnabled());
        QObject::connect(target, &QAction::enabledChanged, alias, &QAction::setEnabled);
        break;
      }
    }
  }
}

// Toolbars take only commands, separators and slots. Submenu, text and alias items are skipped
// silently, and slots are skipped when fill is empty.
void BuildToolBar(QToolBar* bar, std::span<const TMenuItem> items, const CommandActions& commands,
                  const ToolBarSlotFiller& fill) {
  for (const TMenuItem& item : items) {
    if (item.kind == TMenuItem::kCommand) {
      bar->addAction(commands.Action(item.command));
    } else if (item.kind == TMenuItem::kSeparator) {
      bar->addSeparator();
    } else if (item.kind == TMenuItem::kSlot && fill) {
      fill(item.slot, bar);
    }
  }
}

}  // namespace qvx
