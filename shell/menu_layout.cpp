#include "shell/menu_layout.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace qvx {
namespace {

using C = TCommand;
using S = TMenuSlot;

// --- Main menu ------------------------------------------------------------------------

constexpr TMenuItem kExportTo[] = {Cmd(C::FileExportBMP)};
constexpr TMenuItem kLoadProfile[] = {Slot(S::kProfileItems), Sep(), Cmd(C::FileLoadProfile)};
constexpr TMenuItem kFileMenu[] = {
    Cmd(C::FileOpen), Cmd(C::FileBatchProc), Sep(), Cmd(C::FileSave), Cmd(C::FileSaveAs),
    Sub("&Export To", kExportTo), Cmd(C::FileClose), Sep(), Sub("&Load Profile", kLoadProfile),
    Cmd(C::FileSaveProfile), Sep(), Cmd(C::FileSelSource), Cmd(C::FileAcquire), Sep(),
    Cmd(C::FileMail), Sep(), Cmd(C::FileSysMenu), Sep(), Cmd(C::FileExit)};

constexpr TMenuItem kWatermark[] = {Cmd(C::EditNewWtrmk), Cmd(C::EditDelWtrmk)};
constexpr TMenuItem kEditMenu[] = {
    Cmd(C::EditCompress), Cmd(C::EditStop), Sep(), Cmd(C::EditCopy), Cmd(C::EditPaste), Sep(),
    Cmd(C::EditCrop), Cmd(C::EditResize), Sep(), Sub("&Watermark", kWatermark), Sep(),
    Cmd(C::EditComment), Sep(), Cmd(C::EditProfile)};

constexpr TMenuItem kSelectionMenu[] = {Cmd(C::SelRect), Cmd(C::SelEllipt), Cmd(C::SelPoly), Sep(),
                                        Cmd(C::SelDel),  Cmd(C::SelDelAll), Sep(), Cmd(C::SelHide)};

constexpr TMenuItem kTool[] = {Cmd(C::OptToolMove), Cmd(C::OptToolSel), Cmd(C::OptToolZoom)};
constexpr TMenuItem kPrecision[] = {Cmd(C::OptPrecNorm), Cmd(C::OptPrecHigh), Cmd(C::OptPrecLow)};
constexpr TMenuItem kEqualizer[] = {Cmd(C::OptEqAdj), Cmd(C::OptEqFull)};
constexpr TMenuItem kAdvanced[] = {Cmd(C::OptDPI),      Cmd(C::OptIntMarks), Cmd(C::OptKeepDate),
                                   Cmd(C::OptMaxOpt),   Cmd(C::OptKeepEXIF), Cmd(C::OptKeepComm)};
constexpr TMenuItem kCompressOn[] = {Cmd(C::OptCompAut), Cmd(C::OptCompCmd)};
constexpr TMenuItem kOptionsMenu[] = {
    Sub("Tool", kTool), Sep(), Cmd(C::OptPlain), Cmd(C::OptSel), Sep(), Cmd(C::OptOpt),
    Cmd(C::OptProg), Sep(), Cmd(C::OptColor), Cmd(C::OptGray), Sep(), Sub("Pre&cision", kPrecision),
    Sub("&Equalizer", kEqualizer), Sep(), Sub("Advanced", kAdvanced), Sep(),
    Sub("Co&mpress on", kCompressOn), Sep(), Cmd(C::OptReset), Sep(), Cmd(C::OptPrefs)};

constexpr TMenuItem kToolbars[] = {Slot(S::kToolbarToggles)};
constexpr TMenuItem kViewMenu[] = {
    Cmd(C::ViewZoomIn), Cmd(C::ViewZoomOut), Cmd(C::ViewZoomFit), Cmd(C::ViewActSize),
    Cmd(C::ViewCenter), Sep(), Cmd(C::ViewArrHorz), Cmd(C::ViewArrVert), Cmd(C::ViewArrRes), Sep(),
    Cmd(C::ViewInfo), Sep(), Sub("&Toolbars", kToolbars)};

constexpr TMenuItem kWindowMenu[] = {
    Cmd(C::WindowCascade), Cmd(C::WindowTileHorizontal), Cmd(C::WindowTileVertical),
    Cmd(C::WindowMinimizeAll), Sep(), Cmd(C::WindowDupl), Cmd(C::WindowFit),
    Slot(S::kWindowList)};

constexpr TMenuItem kHelpMenu[] = {
    Cmd(C::HelpContents), Text("Help &Topics..."), Sep(), Text("&Support..."), Text("&Feedback..."),
    Sep(), Text("T&ell My Friends..."), Sep(), Text("&Web Site..."), Cmd(C::HelpAbout)};

constexpr TMenuSpec kMainMenu[] = {
    {"&File", kFileMenu},   {"&Edit", kEditMenu}, {"&Selection", kSelectionMenu},
    {"&Options", kOptionsMenu}, {"&View", kViewMenu}, {"&Window", kWindowMenu},
    {"&Help", kHelpMenu}};

// --- Toolbars ----------------------------------------------------------------------------

constexpr TMenuItem kFileBar[] = {
    Cmd(C::FileOpen), Cmd(C::FileAcquire), Cmd(C::FileBatchProc), Slot(S::kProfileButton),
    Cmd(C::EditCompress), Cmd(C::FileSave), Cmd(C::FileSaveAs), Cmd(C::FileMail),
    Cmd(C::ViewInfo), Cmd(C::HelpContents)};
constexpr TMenuItem kSelectionBar[] = {Cmd(C::SelRect), Cmd(C::SelEllipt), Cmd(C::SelPoly),
                                       Cmd(C::SelHide), Cmd(C::SelDel),    Cmd(C::SelDelAll)};
constexpr TMenuItem kEditBar[] = {Cmd(C::EditPaste),  Cmd(C::EditComment), Cmd(C::EditCopy),
                                  Cmd(C::EditResize), Cmd(C::EditCrop),    Cmd(C::EditProfile)};
constexpr TMenuItem kToolsBar[] = {Cmd(C::OptToolMove), Cmd(C::OptToolSel), Cmd(C::OptToolZoom)};
constexpr TMenuItem kWindowBar[] = {Cmd(C::WindowCascade),     Cmd(C::WindowTileHorizontal),
                                    Cmd(C::WindowTileVertical), Cmd(C::WindowMinimizeAll),
                                    Cmd(C::WindowFit),         Cmd(C::WindowDupl)};
constexpr TMenuItem kOptionsBar[] = {
    Cmd(C::OptPlain), Cmd(C::OptGray), Cmd(C::OptColor), Cmd(C::OptProg), Cmd(C::OptOpt),
    Cmd(C::OptSel), Cmd(C::OptPrecHigh), Cmd(C::OptPrecNorm), Cmd(C::OptPrecLow)};
constexpr TMenuItem kControlsBar[] = {Cmd(C::OptEqAdj), Cmd(C::OptEqFull), Cmd(C::OptCompAut),
                                      Cmd(C::OptCompCmd), Cmd(C::OptReset)};
constexpr TMenuItem kZoomBar[] = {Cmd(C::ViewZoomIn),  Cmd(C::ViewZoomOut), Cmd(C::ViewActSize),
                                  Cmd(C::ViewZoomFit), Cmd(C::ViewCenter),  Slot(S::kZoomSlider)};
constexpr TMenuItem kViewBar[] = {Cmd(C::ViewArrHorz), Cmd(C::ViewArrVert), Cmd(C::ViewArrRes),
                                  Cmd(C::QuickCompare)};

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
};

constexpr TToolbarToggle kToolbarToggles[] = {
    {"File", "&File"},         {"Edit", "&Edit"},         {"Selection", "&Selection"},
    {"Tools", "&Tools"},       {"Zoom", "&Zoom"},         {"View", "&View"},
    {"Window", "&Window"},     {"Options", "&Options"},   {"Controls", "&Controls"},
    {"Compression", "Com&pression"}, {"Prefiltering", "&Image Prefiltering"},
    {"Watermark", "&Watermark"}};

// --- Image context menu -----------------------------------------------------------------

constexpr TMenuItem kContextSelection[] = {Cmd(C::SelRect), Cmd(C::SelEllipt), Cmd(C::SelPoly),
                                           Sep(),           Cmd(C::SelDel),    Cmd(C::SelDelAll),
                                           Sep(),           Cmd(C::SelHide)};
constexpr TMenuItem kFileSizeUnits[] = {Slot(S::kFileSizeUnits)};
constexpr TMenuItem kImageContextMenu[] = {
    Cmd(C::EditCompress), Cmd(C::EditStop), Sep(), Cmd(C::FileSaveAs), Cmd(C::FileClose), Sep(),
    Cmd(C::FileMail), Cmd(C::FileSysMenu), Sep(), Cmd(C::EditCopy), Cmd(C::EditCrop),
    Cmd(C::EditResize), Sep(), Sub("Tool", kTool), Sub("&Selection", kContextSelection), Sep(),
    Cmd(C::ViewZoomFit), Cmd(C::ViewActSize), Sep(), Cmd(C::ViewInfo),
    Sub("&File Size Units", kFileSizeUnits), Sep(), Alias("&Help...", C::HelpContents)};

}  // namespace

std::span<const TMenuSpec> MainMenuLayout() { return kMainMenu; }
std::span<const TToolBarSpec> ToolBarLayout() { return kToolBars; }
std::span<const TMenuItem> ImageContextMenuLayout() { return kImageContextMenu; }
std::span<const TToolbarToggle> ToolbarToggleLayout() { return kToolbarToggles; }

void BuildMenu(QMenu* menu, std::span<const TMenuItem> items, const CommandActions& commands,
               const MenuSlotFiller& fill) {
  for (const TMenuItem& item : items) {
    switch (item.kind) {
      case TMenuItem::kCommand:
        menu->addAction(commands.Action(item.command));
        break;
      case TMenuItem::kSeparator:
        menu->addSeparator();
        break;
      case TMenuItem::kSubmenu:
        BuildMenu(menu->addMenu(QString::fromUtf8(item.caption)), item.items, commands, fill);
        break;
      case TMenuItem::kSlot:
        if (fill) fill(item.slot, menu);
        break;
      case TMenuItem::kText:
        menu->addAction(QString::fromUtf8(item.caption))->setEnabled(false);
        break;
      case TMenuItem::kAlias: {
        QAction* target = commands.Action(item.command);
        QAction* alias = menu->addAction(QString::fromUtf8(item.caption), target, &QAction::trigger);
        alias->setStatusTip(target->statusTip());
        alias->setEnabled(target->isEnabled());
        QObject::connect(target, &QAction::enabledChanged, alias, &QAction::setEnabled);
        break;
      }
    }
  }
}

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
