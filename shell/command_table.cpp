/*
 * Builds one QAction for each row of the command table and routes each action's trigger to a
 * handler slot with the same index. A compile-time check ensures that row i holds the command
 * whose id is i, so actions and handlers are found by the id alone. Every action starts disabled;
 * Bind and SetAllowed enable it only while a handler is attached.
 */
#include "shell/command_table.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeySequence>

namespace qvx {

// For example, the row at index 5 must hold the command whose enum value is 5; any reordering of
// the table fails the build instead of wiring a caption to the wrong handler.
static_assert(
    [] {
      for (size_t i = 0; i < kCommandTable.size(); ++i)
        if (static_cast<size_t>(kCommandTable[i].id) != i) return false;
      return true;
    }(),
    "the command table is indexed by TCommand");

QIcon CommandIcon(const char* name) {
  if (name == nullptr || *name == '\0') return {};
  QString icon_name = QString::fromLatin1(name);
  // The program's own picture is always built, so it can serve as the fallback when the theme has
  // no icon.
  QIcon own(QStringLiteral(":/icons/%1.svg").arg(icon_name));
  // The program's own symbols have no theme counterpart.
  if (icon_name.startsWith(QLatin1String("qvx-"))) return own;
  // QIcon::fromTheme returns `own` when the current theme has no icon by that name.
  return QIcon::fromTheme(icon_name, own);
}

CommandActions::CommandActions(QObject* parent) : QObject(parent) {
  for (const TCommandEntry& entry : kCommandTable) {
    auto* action = new QAction(QString::fromUtf8(entry.caption), this);
    action->setObjectName(QString::fromLatin1(entry.object_name));
    // An empty shortcut string leaves the action without a shortcut.
    if (*entry.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
    SplitHint hint = SplitCommandHint(entry.hint);
    action->setToolTip(QString::fromUtf8(hint.tooltip.data(), hint.tooltip.size()));
    action->setStatusTip(QString::fromUtf8(hint.status_tip.data(), hint.status_tip.size()));
    action->setIcon(CommandIcon(entry.icon));
    if (entry.check != TCheck::kNotCheckable) {
      action->setCheckable(true);
      action->setChecked(entry.check == TCheck::kChecked);
    }
    if (entry.group != TCommandGroup::kNone) {
      // The first row of a radio set creates its QActionGroup, which is exclusive by default, and
      // later rows of the same set join it.
      QActionGroup*& group = groups_[static_cast<size_t>(entry.group)];
      if (!group) group = new QActionGroup(this);
      group->addAction(action);
    }
    action->setEnabled(false);
    size_t index = static_cast<size_t>(entry.id);
    // The handler is looked up only when the action is triggered, so a Bind made after
    // construction takes effect; an unbound command does nothing.
    connect(action, &QAction::triggered, this, [this, index] {
      if (handlers_[index]) handlers_[index]();
    });
    actions_[index] = action;
  }
}

void CommandActions::Bind(TCommand id, std::function<void()> handler) {
  handlers_[static_cast<size_t>(id)] = std::move(handler);
  // Binding an empty function disables the command again.
  Action(id)->setEnabled(IsBound(id));
}

void CommandActions::SetAllowed(TCommand id, bool allowed) {
  Action(id)->setEnabled(allowed && IsBound(id));
}

void CommandActions::SetChecked(TCommand id, bool checked) { Action(id)->setChecked(checked); }

}  // namespace qvx
