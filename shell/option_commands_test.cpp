// The Options menu's commands, the profile menus and flows, Resize, and the
// toolbars' menus, driven through the main window's actions and menus.
#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>

#include "documents/profile_catalog.h"
#include "engine/profile_binding.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/resize_dialog.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

// Upper bound, in milliseconds, for each wait on a background compression or a new document.
constexpr int kWorkTimeoutMs = 20000;

// The menu of the main menu bar, or of a submenu, whose caption is `caption`.
QMenu* SubMenu(const QList<QAction*>& actions, const QString& caption) {
  // Captions are compared exactly, mnemonic ampersand included, as in "&File". The first menu with
  // that caption wins, and no match gives nullptr.
  for (QAction* action : actions)
    if (action->menu() && action->text() == caption) return action->menu();
  return nullptr;
}

// Captions of the actions that carry the "qvxProfileItem" property, in menu order; entries without
// the property are skipped.
QStringList ProfileItems(QMenu* menu) {
  QStringList names;
  for (QAction* action : menu->actions())
    if (action->property("qvxProfileItem").isValid()) names << action->text();
  return names;
}

// Each test gets a new main window from init that compresses 50 ms after a change. cleanup
// destroys that window and deletes the user profile folder, so a profile saved by one test is gone
// before the next.
class OptionCommandsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindowUnderTest> window_;

  TMainForm& Form() { return window_->Form(); }
  QAction* Command(TCommand id) { return Form().Commands().Action(id); }
  // Writes a pattern bitmap of the given size into folder_, opens it and waits for its first
  // result. Returns nullptr if opening fails or the result takes longer than kWorkTimeoutMs.
  TImageForm* OpenAndCompress(const QString& name, int width = 120, int height = 90) {
    TImageForm* doc = Form().Windows().OpenDocument(WritePatternBmp(folder_, name, width, height));
    if (!doc || !QTest::qWaitFor([doc] { return doc->Document().HasResult(); }, kWorkTimeoutMs))
      return nullptr;
    return doc;
  }
  QMenu* LoadProfileMenu() {
    QMenu* file = SubMenu(Form().menuBar()->actions(), QStringLiteral("&File"));
    return file ? SubMenu(file->actions(), QStringLiteral("&Load Profile")) : nullptr;
  }

 private slots:
  void init() {
    window_ = std::make_unique<MainWindowUnderTest>(
        folder_, [](TAppSettings& settings) { settings.ComprDelay = 50; });
    QVERIFY(window_->Exposed());
  }
  void cleanup() {
    window_.reset();
    std::filesystem::remove_all(CurrentProfiles().UserFolder());
  }

  // Gray disables the high-precision command. Returning to colour brings back precision 1, with
  // the command enabled and checked again.
  void GrayThenTrueColourFollowsInTheDocumentTheChecksAndThePrecisions() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("colour.bmp"));
    QVERIFY(doc);
    Command(TCommand::OptPrecHighAction)->trigger();
    Command(TCommand::OptGrayAction)->trigger();
    // A reference, so later reads see what the colour command writes.
    const TWorkingSettings& s = doc->Document().ResultJPEG.settings;
    QVERIFY(s.Grayscale);
    QVERIFY(Command(TCommand::OptGrayAction)->isChecked());
    QVERIFY(!Command(TCommand::OptPrecHighAction)->isEnabled());
    Command(TCommand::OptColorAction)->trigger();
    QVERIFY(!s.Grayscale);
    QCOMPARE(int(PrecisionOf(doc->Document().ResultJPEG)), 1);
    QVERIFY(Command(TCommand::OptPrecHighAction)->isEnabled());
    QVERIFY(Command(TCommand::OptPrecHighAction)->isChecked());
    // Each was a change: the document compresses again.
    QTRY_VERIFY_WITH_TIMEOUT(doc->Document().ChangeCount() == 0 && doc->Document().HasResult(),
                             kWorkTimeoutMs);
  }

  // With compress-on-command, a change from OptProgAction is counted but not compressed: after two
  // timer ticks the count is still above 0 and the document is idle.
  void CompressOnCommandWaitsForTheCommand() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("wait.bmp"));
    QVERIFY(doc);
    Command(TCommand::OptCompCmdAction)->trigger();
    QVERIFY(Command(TCommand::OptCompCmdAction)->isChecked());
    Command(TCommand::OptProgAction)->trigger();
    // Two ticks of the window's timer are well past the 50 ms delay.
    auto* timer = Form().findChild<QTimer*>(QStringLiteral("TickTimer"));
    QVERIFY(timer);
    // The spy counts timeouts from here on; each wait returns true once one arrives.
    QSignalSpy ticks(timer, &QTimer::timeout);
    QVERIFY(ticks.wait());
    QVERIFY(ticks.wait());
    QVERIFY(doc->Document().ChangeCount() > 0);
    QVERIFY(!doc->Document().Busy());
    Command(TCommand::OptResetAction)->trigger();  // also back to compressing on every change
    QVERIFY(Command(TCommand::OptCompAutAction)->isChecked());
    QVERIFY(Command(TCommand::OptOptAction)->isChecked());
  }

  void ProfileMenusListTheNewestFirstAndAnItemLoadsItsProfile() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("profiles.bmp"));
    QVERIFY(doc);
    QMenu* menu = LoadProfileMenu();
    QVERIFY(menu);
    const QStringList bundled = ProfileItems(menu);
    // The bundled profiles, in the order the menu lists them.
    QCOMPARE(bundled, (QStringList{"Web", "Thumbnail", "E-mail", "Archive"}));

    // Save Profile: the editor's name proposes the file; the menus gain it.
    std::string asked_folder, asked_name;
    // The editor renames the profile "Zoo" and sets luma quality 33. The asker records what it was
    // offered and accepts folder/name.
    Form().Profiles().SetProfileEditor([](const TJPEGProfile& profile, int) {
      TJPEGProfile edited = profile;
      edited.ProfileName = "Zoo";
      edited.LumQuality = 33;
      return std::optional<TJPEGProfile>(edited);
    });
    Form().Profiles().SetProfileFileAsker([&](const TProfileFileQuestion& question) {
      asked_folder = question.folder;
      asked_name = question.name;
      return std::optional<std::string>(question.folder + "/" + question.name);
    });
    Command(TCommand::FileSaveProfileAction)->trigger();
    // The proposed file name is the edited profile's name plus ".jcp", offered in the user profile
    // folder.
    QCOMPARE(asked_name, std::string("Zoo.jcp"));
    QCOMPARE(asked_folder, CurrentProfiles().UserFolder());
    QVERIFY(std::filesystem::exists(asked_folder + "/Zoo.jcp"));
    QCOMPARE(int(doc->Document().ResultJPEG.settings.LumQuality), 33);
    QVERIFY(doc->Document().ChangeCount() > 0 || doc->Document().Busy());  // compressed again
    // The newest profile is listed first.
    QCOMPARE(ProfileItems(menu).front(), QStringLiteral("Zoo"));
    // Shown only long enough to grab a picture of it, then hidden again.
    menu->popup(QPoint(100, 100));
    SaveShot(menu, QStringLiteral("profile_menu"));
    menu->hide();

    // Choosing "Web" loads the bundled profile and compresses again.
    TJPEGImage web;
    // The Web profile, read into a scratch image, gives the expected qualities, so the check does
    // not depend on the file's numbers.
    ApplyProfileFile(web, CurrentProfiles().Find("Web")->Path);
    for (QAction* item : menu->actions())
      if (item->text() == QStringLiteral("Web")) item->trigger();
    QCOMPARE(doc->Document().ResultJPEG.settings.LumQuality, web.settings.LumQuality);
    QCOMPARE(doc->Document().ResultJPEG.settings.ChromQuality, web.settings.ChromQuality);
    // Any of the three states shows that the load started a new compression, whichever state it
    // has reached.
    QVERIFY(doc->Document().CompressionRequested() || doc->Document().Busy() ||
            doc->Document().ChangeCount() > 0);
  }

  void AProfileThatDoesNotLoadSaysWhyAndChangesNothing() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("bad profile.bmp"));
    QVERIFY(doc);
    const QString bad = folder_.filePath(QStringLiteral("bad.jcp"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A key with a non-numeric value, so reading the file fails.
    file.write("[ Main ]\nLumCompressionLevel=sixty\n");
    file.close();
    // A snapshot of the settings, compared after the failed load.
    const TJPEGProfile before = CaptureProfile(doc->Document().ResultJPEG);
    QString text;
    // The message box is modal. The handler reads its text and closes it so that LoadProfileFile
    // can return.
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    QVERIFY(!Form().Profiles().LoadProfileFile(bad.toStdString()));
    QCOMPARE(text, QStringLiteral("'sixty' is not a valid integer value"));
    QVERIFY(ProfilesMatch(CaptureProfile(doc->Document().ResultJPEG), before));
    // A file that is not there does nothing at all.
    QVERIFY(!Form().Profiles().LoadProfileFile(
        folder_.filePath(QStringLiteral("none.jcp")).toStdString()));
  }

  void EditProfileAppliesAndRecordsOnlyARealChange() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("edit.bmp"));
    QVERIFY(doc);
    // An editor that returns the profile unchanged: applying it must not count as a change.
    Form().Profiles().SetProfileEditor(
        [](const TJPEGProfile& profile, int) { return std::optional(profile); });
    Command(TCommand::EditProfileAction)->trigger();
    QCOMPARE(doc->Document().ChangeCount(), 0);
    Form().Profiles().SetProfileEditor([](const TJPEGProfile& profile, int) {
      TJPEGProfile edited = profile;
      edited.ChromQuality = 12;
      return std::optional(edited);
    });
    Command(TCommand::EditProfileAction)->trigger();
    QCOMPARE(int(doc->Document().ResultJPEG.settings.ChromQuality), 12);
    QVERIFY(doc->Document().ChangeCount() > 0 || doc->Document().Busy());
  }

  void ResizeOpensTheResizedPictureAsANewDocument() {
    TImageForm* doc = OpenAndCompress(QStringLiteral("big.bmp"), 120, 90);
    QVERIFY(doc);
    // The dialog is modal, so what to type into it is set up before the command opens it.
    WithNextModal([](QWidget* dialog) {
      auto* width = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("WidthEdit"));
      QVERIFY(width);
      width->setValue(60);
      static_cast<QDialog*>(dialog)->accept();
    });
    Command(TCommand::EditResizeAction)->trigger();
    // Polled until the resized picture is the second open document.
    QTRY_COMPARE_WITH_TIMEOUT(Form().Windows().Documents().size(), size_t{2}, kWorkTimeoutMs);
    TImageForm* resized = Form().Windows().Documents().back();
    QCOMPARE(resized->Document().Source().Width(), 60);
    // 120 x 90 scaled to width 60 keeps the ratio: 90 * 60 / 120 = 45.
    QCOMPARE(resized->Document().Source().Height(), 45);
    QCOMPARE(doc->Document().Source().Width(), 120);  // the original stays
  }

  void TheToolbarMenuHidesDocksAndUndocksItsToolbar() {
    QToolBar* bar = Form().ToolBarNamed(QStringLiteral("Window"));
    QVERIFY(bar && bar->isVisible());
    std::unique_ptr<QMenu> menu(Form().Toolbars().MakeToolbarMenu(bar));
    QStringList captions;
    for (QAction* item : menu->actions()) captions << item->text();
    // Empty captions are separators. The items used below are index 3 "&Docked", 4 "Hid&e" and 8
    // "&Help...".
    QCOMPARE(captions,
             (QStringList{"Show &Tips", "&Flat Buttons", "H&ighlight Pressed Buttons", "&Docked",
                          "Hid&e", "", "Program Preferences...", "", "&Help..."}));
    QVERIFY(menu->actions()[3]->isChecked());
    menu->popup(bar->mapToGlobal(QPoint(10, 10)));
    SaveShot(menu.get(), QStringLiteral("toolbar_menu"));
    menu->hide();
    menu->actions()[3]->trigger();  // Docked off: floats
    QVERIFY(bar->isFloating());
    // A new menu reads the bar again; its Docked item must now be clear.
    menu.reset(Form().Toolbars().MakeToolbarMenu(bar));
    QVERIFY(!menu->actions()[3]->isChecked());
    menu->actions()[3]->trigger();  // and back
    QVERIFY(!bar->isFloating());
    // Docking again returns the bar to the top area.
    QCOMPARE(Form().toolBarArea(bar), Qt::TopToolBarArea);
    menu->actions()[4]->trigger();
    QVERIFY(!bar->isVisible());
    int help_topic = 0;
    // The viewer records the topic instead of showing help; the toolbar menu's Help asks for topic
    // 90.
    Form().SetHelpViewer([&help_topic](int topic) { help_topic = topic; });
    menu->actions()[8]->trigger();
    QCOMPARE(help_topic, 90);
  }

  void AToolbarShownFromTheMenuComesBackWhenItWasLeftOutside() {
    QToolBar* bar = Form().ToolBarNamed(QStringLiteral("Tools"));
    // Floated at 20000, 20000, far off the window; FloatToolBar reports whether the bar floated.
    QVERIFY(bar && Form().Toolbars().FloatToolBar(bar, QPoint(20000, 20000)));
    bar->hide();
    // Showing the bar from the menu must bring it back over the window, its centre within 2 px of
    // the window's horizontal centre.
    Form().Toolbars().ShowToolBarFromMenu(bar, true);
    QVERIFY(bar->isVisible() && bar->isFloating());
    const QRect window = Form().frameGeometry();
    const QRect placed = bar->frameGeometry();
    QVERIFY(window.intersects(placed));
    QVERIFY(qAbs(placed.center().x() - Form().geometry().center().x()) <= 2);
  }
};

}  // namespace

// Hands a new test object to the runner; the .moc include at the end supplies the Q_OBJECT code
// for this class.
std::unique_ptr<QObject> MakeOptionCommandsTest() { return std::make_unique<OptionCommandsTest>(); }

}  // namespace qvx::test

#include "option_commands_test.moc"
