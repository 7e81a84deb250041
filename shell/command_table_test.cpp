/*
 * Tests that kCommandTable and the actions built from it agree with each other and with the
 * command model. Each table entry must yield exactly one named QAction, and menus and toolbars
 * must share that action. The table's names, radio groups and checkability must match CommandName,
 * RadioGroupOf and IsCheckable. Shortcuts must parse and not repeat, hints must split into tooltip
 * and status text, and an action is enabled only while it is both allowed and bound. Some tests
 * build a whole TMainForm whose settings file lives in a temporary folder, while others build a
 * bare CommandActions under a throwaway owner.
 */
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "documents/app_settings.h"
#include "io/formats/standard_formats.h"
#include "shell/command_table.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

// QTest runs each private slot as a test, and the slot named with _data feeds rows to the slot of
// the same name without it.
class CommandTableTest : public QObject {
  Q_OBJECT
 private slots:
  void EveryCommandIsOneActionSharedByMenusAndToolbars() {
    QTemporaryDir folder;
    // The settings file lives in the temporary folder, which QTemporaryDir deletes when it goes
    // out of scope, so no settings outlive the test.
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    TFileFormatList formats = MakeStandardFormatList();
    TMainForm form(settings, store, formats);
    QSet<QString> names;
    for (const TCommandEntry& entry : kCommandTable) {
      const QString name = QString::fromLatin1(entry.object_name);
      // Two entries with one object name would make the lookups below ambiguous; the failure
      // message is the repeated name.
      QVERIFY2(!names.contains(name), qPrintable(name));
      names.insert(name);
      // One QAction of that name in the whole window, whatever shows it.
      QCOMPARE(form.findChildren<QAction*>(name).size(), 1);
      // The action found by name in the widget tree must be the very object the command registry
      // hands out for that id.
      QCOMPARE(form.findChild<QAction*>(name), form.Commands().Action(entry.id));
    }
    // The Edit toolbar's Copy button and the Edit menu's Copy item are one action.
    QToolBar* edit = form.ToolBarNamed(QStringLiteral("Edit"));
    QVERIFY(edit);
    QVERIFY(edit->actions().contains(form.Commands().Action(TCommand::EditCopyAction)));
    // Every one of these toolbar names must exist on the main form; a missing one fails with its
    // name as the message.
    for (const char* bar :
         {"File", "Selection", "Edit", "Tools", "Window", "Options", "Controls", "Zoom", "View"})
      QVERIFY2(form.ToolBarNamed(QString::fromLatin1(bar)), bar);
  }

  void TheTableAgreesWithTheModelsCommandList() {
    for (const TCommandEntry& entry : kCommandTable) {
      QCOMPARE(QLatin1String(entry.object_name),
               QLatin1String(CommandName(entry.id).data(), CommandName(entry.id).size()));
      // An entry has a table group exactly when the model gives its command a radio group, and has
      // none exactly when the model gives none.
      QCOMPARE(entry.group != TCommandGroup::kNone, RadioGroupOf(entry.id) != TRadioGroup::kNone);
      // ViewQuickCompareAction is left out of the checkability comparison, so its table flag and
      // IsCheckable may differ.
      if (entry.id != TCommand::ViewQuickCompareAction)
        QCOMPARE(entry.check != TCheck::kNotCheckable, IsCheckable(entry.id));
    }
  }

  void ShortcutsParseAndAreUnique() {
    QSet<QKeySequence> seen;
    for (const TCommandEntry& entry : kCommandTable) {
      // An empty shortcut string means the command has no shortcut, and it is skipped.
      if (!*entry.shortcut) continue;
      QKeySequence keys(QString::fromLatin1(entry.shortcut));
      // The text must parse to one chord, not a sequence of several chords or nothing.
      QVERIFY2(keys.count() == 1 && !keys.isEmpty(), entry.shortcut);
      // Key_unknown means the text named no key Qt recognises.
      QVERIFY2(keys[0].key() != Qt::Key_unknown, entry.shortcut);
      QVERIFY2(!seen.contains(keys), entry.shortcut);
      seen.insert(keys);
    }
    // Spot check of one mapping: the zoom-fit entry's text must parse to the same sequence as
    // Ctrl+Insert.
    QCOMPARE(QKeySequence(QString::fromLatin1(CommandEntry(TCommand::ViewZoomFitAction).shortcut)),
             QKeySequence(Qt::CTRL | Qt::Key_Insert));
  }

  // The command goes in as an int and is cast back to TCommand in the test, so the enum need not
  // be registered with Qt's meta-type system.
  void HintsSplitIntoTooltipAndStatusText_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("status");
    QTest::newRow("two parts") << int(TCommand::ViewZoomInAction) << "Zoom In"
                               << "Zoom In (increase the apparent size)";
    QTest::newRow("one text") << int(TCommand::FileOpenAction) << "Open an existing image"
                              << "Open an existing image";
    QTest::newRow("long tooltip")
        << int(TCommand::FileAcquireAction) << "Acquire an image from a scanner or digital camera"
        << "Acquire an image from a scanner or digital camera (TWAIN compliant device)";
  }
  void HintsSplitIntoTooltipAndStatusText() {
    QFETCH(int, command);
    QFETCH(QString, tooltip);
    QFETCH(QString, status);
    // The CommandActions is parented to a stack object, so its actions go away when the slot
    // returns.
    QObject owner;
    CommandActions commands(&owner);
    QAction* action = commands.Action(static_cast<TCommand>(command));
    QCOMPARE(action->toolTip(), tooltip);
    QCOMPARE(action->statusTip(), status);
  }

  void UnboundCommandsStayDisabled() {
    QObject owner;
    CommandActions commands(&owner);
    for (const TCommandEntry& entry : kCommandTable)
      QVERIFY(!commands.Action(entry.id)->isEnabled());
    // Being allowed is not enough: the command still has no handler, so it stays disabled.
    commands.SetAllowed(TCommand::FileSaveAction, true);
    QVERIFY(!commands.Action(TCommand::FileSaveAction)->isEnabled());
    int runs = 0;
    // Binding a handler to a command that is already allowed enables it, and triggering the action
    // runs the handler once.
    commands.Bind(TCommand::FileSaveAction, [&runs] { ++runs; });
    QVERIFY(commands.Action(TCommand::FileSaveAction)->isEnabled());
    commands.Action(TCommand::FileSaveAction)->trigger();
    QCOMPARE(runs, 1);
    // Withdrawing permission disables the command again even though it is still bound.
    commands.SetAllowed(TCommand::FileSaveAction, false);
    QVERIFY(!commands.Action(TCommand::FileSaveAction)->isEnabled());
  }

  void RadioSetsKeepOneChecked() {
    QObject owner;
    CommandActions commands(&owner);
    // A fresh CommandActions already has these three commands checked.
    QVERIFY(commands.Action(TCommand::ViewArrHorzAction)->isChecked());
    QVERIFY(commands.Action(TCommand::OptPrecNormAction)->isChecked());
    QVERIFY(commands.Action(TCommand::OptKeepEXIFAction)->isChecked());
    // Vert needs a handler first, since triggering a disabled QAction does nothing.
    commands.Bind(TCommand::ViewArrVertAction, [] {});
    commands.Action(TCommand::ViewArrVertAction)->trigger();
    QVERIFY(commands.Action(TCommand::ViewArrVertAction)->isChecked());
    // Checking Vert clears Horz, so the two keep a single checked member between them.
    QVERIFY(!commands.Action(TCommand::ViewArrHorzAction)->isChecked());
  }

  void WithoutDocumentsOnlyTheAlwaysAvailableCommandsAreEnabled() {
    QTemporaryDir folder;
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    TFileFormatList formats = MakeStandardFormatList();
    TMainForm form(settings, store, formats);
    for (TCommand id : {TCommand::FileOpenAction, TCommand::FileExitAction,
                        TCommand::WindowCascadeAction, TCommand::HelpAboutAction})
      QVERIFY(form.Commands().Action(id)->isEnabled());
    // Commands that need a document are disabled, ViewArrHorz included, even though it starts
    // checked.
    for (TCommand id :
         {TCommand::FileCloseAction, TCommand::ViewZoomInAction, TCommand::ViewArrHorzAction,
          TCommand::FileSaveAction, TCommand::EditCompressAction, TCommand::WindowFitAction})
      QVERIFY(!form.Commands().Action(id)->isEnabled());
  }
};

}  // namespace

// Hands the test object to the caller as a plain QObject, so the runner needs no knowledge of its
// type.
std::unique_ptr<QObject> MakeCommandTableTest() { return std::make_unique<CommandTableTest>(); }

}  // namespace qvx::test

#include "command_table_test.moc"
