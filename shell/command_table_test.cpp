#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "documents/app_settings.h"
#include "io/format_registry.h"
#include "shell/command_table.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

class CommandTableTest : public QObject {
  Q_OBJECT
 private slots:
  void EveryCommandIsOneActionSharedByMenusAndToolbars() {
    QTemporaryDir folder;
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    TFileFormatList formats = MakeStandardFormatList();
    TMainForm form(settings, store, formats);
    QSet<QString> names;
    for (const TCommandSpec& spec : kCommandTable) {
      const QString name = QString::fromLatin1(spec.object_name);
      QVERIFY2(!names.contains(name), qPrintable(name));
      names.insert(name);
      // One QAction of that name in the whole window, whatever shows it.
      QCOMPARE(form.findChildren<QAction*>(name).size(), 1);
      QCOMPARE(form.findChild<QAction*>(name), form.Commands().Action(spec.id));
    }
    // The Edit toolbar's Copy button and the Edit menu's Copy item are one action.
    QToolBar* edit = form.ToolBarNamed(QStringLiteral("Edit"));
    QVERIFY(edit);
    QVERIFY(edit->actions().contains(form.Commands().Action(TCommand::EditCopy)));
    for (const char* bar : {"File", "Selection", "Edit", "Tools", "Window", "Options", "Controls",
                            "Zoom", "View"})
      QVERIFY2(form.ToolBarNamed(QString::fromLatin1(bar)), bar);
  }

  void ShortcutsParseAndAreUnique() {
    QSet<QKeySequence> seen;
    for (const TCommandSpec& spec : kCommandTable) {
      if (!*spec.shortcut) continue;
      QKeySequence keys(QString::fromLatin1(spec.shortcut));
      QVERIFY2(keys.count() == 1 && !keys.isEmpty(), spec.shortcut);
      QVERIFY2(keys[0].key() != Qt::Key_unknown, spec.shortcut);
      QVERIFY2(!seen.contains(keys), spec.shortcut);
      seen.insert(keys);
    }
    QCOMPARE(QKeySequence(QString::fromLatin1(CommandSpec(TCommand::ViewZoomFit).shortcut)),
             QKeySequence(Qt::CTRL | Qt::Key_Insert));
  }

  void HintsSplitIntoTooltipAndStatusText_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("status");
    QTest::newRow("two parts") << int(TCommand::ViewZoomIn) << "Zoom In"
                               << "Zoom In (increase the apparent size)";
    QTest::newRow("one text") << int(TCommand::FileOpen) << "Open an existing image"
                              << "Open an existing image";
    QTest::newRow("long tooltip")
        << int(TCommand::FileAcquire) << "Acquire an image from a scanner or digital camera"
        << "Acquire an image from a scanner or digital camera (TWAIN compliant device)";
  }
  void HintsSplitIntoTooltipAndStatusText() {
    QFETCH(int, command);
    QFETCH(QString, tooltip);
    QFETCH(QString, status);
    QObject owner;
    CommandActions commands(&owner);
    QAction* action = commands.Action(static_cast<TCommand>(command));
    QCOMPARE(action->toolTip(), tooltip);
    QCOMPARE(action->statusTip(), status);
  }

  void UnboundCommandsStayDisabled() {
    QObject owner;
    CommandActions commands(&owner);
    for (const TCommandSpec& spec : kCommandTable) QVERIFY(!commands.Action(spec.id)->isEnabled());
    commands.SetAllowed(TCommand::FileSave, true);
    QVERIFY(!commands.Action(TCommand::FileSave)->isEnabled());
    int runs = 0;
    commands.Bind(TCommand::FileSave, [&runs] { ++runs; });
    QVERIFY(commands.Action(TCommand::FileSave)->isEnabled());
    commands.Action(TCommand::FileSave)->trigger();
    QCOMPARE(runs, 1);
    commands.SetAllowed(TCommand::FileSave, false);
    QVERIFY(!commands.Action(TCommand::FileSave)->isEnabled());
  }

  void RadioSetsKeepOneChecked() {
    QObject owner;
    CommandActions commands(&owner);
    QVERIFY(commands.Action(TCommand::ViewArrHorz)->isChecked());
    QVERIFY(commands.Action(TCommand::OptPrecNorm)->isChecked());
    QVERIFY(commands.Action(TCommand::OptKeepEXIF)->isChecked());
    commands.Bind(TCommand::ViewArrVert, [] {});
    commands.Action(TCommand::ViewArrVert)->trigger();
    QVERIFY(commands.Action(TCommand::ViewArrVert)->isChecked());
    QVERIFY(!commands.Action(TCommand::ViewArrHorz)->isChecked());
  }

  void WithoutDocumentsOnlyTheAlwaysAvailableCommandsAreEnabled() {
    QTemporaryDir folder;
    QSettingsStore store(folder.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    TFileFormatList formats = MakeStandardFormatList();
    TMainForm form(settings, store, formats);
    for (TCommand id : {TCommand::FileOpen, TCommand::FileExit, TCommand::WindowCascade,
                        TCommand::HelpAbout})
      QVERIFY(form.Commands().Action(id)->isEnabled());
    for (TCommand id : {TCommand::FileClose, TCommand::ViewZoomIn, TCommand::ViewArrHorz,
                        TCommand::FileSave, TCommand::EditCompress, TCommand::WindowFit})
      QVERIFY(!form.Commands().Action(id)->isEnabled());
  }
};

}  // namespace

std::unique_ptr<QObject> MakeCommandTableTest() { return std::make_unique<CommandTableTest>(); }

}  // namespace qvx::test

#include "command_table_test.moc"
