// The main menu, the toolbars and the image context menu as data. Every
// item that names a command shows that command's one QAction; slots are
// filled by their owners when the menu is built (profile items, the window
// list, the zoom slider, ...).
#pragma once

#include <QString>
#include <functional>
#include <span>

#include "shell/command_table.h"

class QMenu;
class QToolBar;
class QWidget;

namespace qvx {

// Places in a menu or toolbar that their owner fills.
enum class TMenuSlot : int {
  kProfileItems,    // the profile files, newest on top
  kWindowList,      // the open documents
  kToolbarToggles,  // the Toolbars submenu's items
  kFileSizeUnits,   // the document status units submenu
  kZoomSlider,      // the Zoom toolbar's slider
  kProfileButton,   // the File toolbar's Load Profile button with its drop-down
  // The parameter toolbars' panels.
  kCompressionPanel,
  kPrefilterPanel,
  kWatermarkPanel,
};

struct TMenuItem {
  enum Kind { kCommand, kSeparator, kSubmenu, kSlot, kText, kAlias };
  Kind kind = kSeparator;
  TCommand command = TCommand::FileOpenAction;  // kCommand, kAlias (the command it runs)
  const char* caption = "";                     // kSubmenu, kText, kAlias
  std::span<const TMenuItem> items;             // kSubmenu
  TMenuSlot slot = TMenuSlot::kProfileItems;
};

constexpr TMenuItem Cmd(TCommand id) { return {TMenuItem::kCommand, id, "", {}, {}}; }
constexpr TMenuItem Sep() { return {TMenuItem::kSeparator, TCommand::FileOpenAction, "", {}, {}}; }
constexpr TMenuItem Sub(const char* caption, std::span<const TMenuItem> items) {
  return {TMenuItem::kSubmenu, TCommand::FileOpenAction, caption, items, {}};
}
constexpr TMenuItem Slot(TMenuSlot slot) {
  return {TMenuItem::kSlot, TCommand::FileOpenAction, "", {}, slot};
}
// A menu entry that is no command (help's mail and web items); disabled
// until its owner attaches it.
constexpr TMenuItem Text(const char* caption) {
  return {TMenuItem::kText, TCommand::FileOpenAction, caption, {}, {}};
}
// A command shown under another caption.
constexpr TMenuItem Alias(const char* caption, TCommand id) {
  return {TMenuItem::kAlias, id, caption, {}, {}};
}

struct TMenuSpec {
  const char* caption;
  std::span<const TMenuItem> items;
};

enum class TDock { kTop, kLeft, kRight, kBottom };

struct TToolBarSpec {
  const char* object_name;  // kept in the saved toolbar state: never renamed
  const char* title;
  TDock dock;
  std::span<const TMenuItem> items;
};

std::span<const TMenuSpec> MainMenuLayout();
std::span<const TToolBarSpec> ToolBarLayout();
std::span<const TMenuItem> ImageContextMenuLayout();

// The "&Toolbars" submenu: a caption per toolbar objectName.
struct TToolbarToggle {
  const char* object_name;
  const char* caption;
};
std::span<const TToolbarToggle> ToolbarToggleLayout();

// Fills a slot of a menu being built.
using MenuSlotFiller = std::function<void(TMenuSlot, QMenu*)>;
using ToolBarSlotFiller = std::function<void(TMenuSlot, QToolBar*)>;

// Appends the items to `menu`, the commands' actions shared.
void BuildMenu(QMenu* menu, std::span<const TMenuItem> items, const CommandActions& commands,
               const MenuSlotFiller& fill);
void BuildToolBar(QToolBar* bar, std::span<const TMenuItem> items, const CommandActions& commands,
                  const ToolBarSlotFiller& fill);

}  // namespace qvx
