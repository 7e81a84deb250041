// Scanning, the BMP export, Mail Image, the System Menu and the programs
// they hand files to. Helper programs are stand-in scripts on PATH that
// write down their arguments; scanning uses SANE's test driver.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <filesystem>
#include <fstream>
#include <memory>

#include "imaging/files.h"
#include "io/bmp_file.h"
#include "io/format_registry.h"
#include "io/mime_message.h"
#include "io/scanner.h"
#include "shell/desktop_apps.h"
#include "shell/image_form.h"
#include "shell/mail.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/scan_dialogs.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

// Upper bound in milliseconds, 20 s, that OpenWithResult waits for a document's compressed result
// to appear.
constexpr int kWorkTimeoutMs = 20000;

// Saves a picture of `widget` as `name`.png in the folder QVX_SHOTS_DIR names, making that folder
// first; the tests call it while a dialog or menu is open, so the picture shows what the person
// would see.
void Shot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
  widget->grab().save(QStringLiteral(QVX_SHOTS_DIR "/%1.png").arg(name));
}

// Creates the parent folders, then replaces the file's whole content with `text` in UTF-8; a
// failed open ends only this helper through QVERIFY, not the calling test.
void WriteText(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.toUtf8());
}

// Returns no lines while the file does not exist yet, so QTRY_COMPARE on the count keeps polling
// until a helper program has written it. The trailing empty element is dropped because each
// argument ends with a newline: "a\nb\n" gives {"a", "b"}, not three items.
QStringList ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  return lines;
}

// Runs `act` on the pop-up menu that opens next.
void WithNextPopup(std::function<void(QMenu*)> act) {
  // The popup opens inside the menu's own event loop once the command runs, so nothing can reach
  // it before Trigger returns; a timer looks for an active QMenu instead. The function keeps
  // itself alive through the shared pointer it captures, and clearing it after `act` runs breaks
  // that cycle so polling stops.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [act, poll] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      act(menu);
      *poll = nullptr;
      return;
    }
    // No popup yet: ask again 10 ms later, with no limit on the number of attempts.
    QTimer::singleShot(10, *poll);
  };
  QTimer::singleShot(0, *poll);
}

// Records the addresses handed to the desktop instead of opening them.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Every address Record received, in order; the tests compare whole lists, so both order and
  // count matter.
  QList<QUrl> urls;
 public slots:
  // Named as a string to QDesktopServices::setUrlHandler, which calls it instead of handing the
  // address to the desktop; it has to stay a slot for that lookup by name.
  void Record(const QUrl& url) { urls.append(url); }
};

// The test driver's settings; `slow` makes a scan take seconds, so that it
// can be cancelled on the way.
std::string TestDriverConfig(bool slow) {
  // One device scanning 8-bit Gray at 50 dpi over 80 × 100 mm from the top-left corner; the slow
  // variant adds read limits and delays to stretch each scan out.
  std::string config =
      "number_of_devices 1\nmode Gray\ndepth 8\nresolution_min 1.0\nresolution_max 1200.0\n"
      "resolution_quant 1.0\nresolution 50.0\ntest-picture \"Color pattern\"\n"
      "geometry_min 0.0\ngeometry_max 200.0\ngeometry_quant 1.0\n"
      "tl_x 0.0\ntl_y 0.0\nbr_x 80.0\nbr_y 100.0\n";
  if (slow)
    config += "read-limit true\nread-limit-size 2000\nread-delay true\nread-delay-duration 5000\n";
  return config;
}

class PlatformTest : public QObject {
  Q_OBJECT
 private:
  // A fresh temporary folder for each test; PATH, TMPDIR, the SANE configuration and the XDG
  // folders all point inside it, and deleting it removes everything the test wrote.
  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<MainWindowUnderTest> window_;
  TMainForm* form_ = nullptr;
  // PATH as it was before init, put back in cleanup.
  QByteArray path_;

  QString In(const QString& name) const { return folder_->filePath(name); }

  // A document with a compressed result.
  TImageForm* OpenWithResult(const QString& name) {
    // Writes a 48 × 32 pattern bitmap under `name`, opens it and waits for the background
    // compression; nullptr on either failure lets callers end with QVERIFY(doc).
    TImageForm* doc = form_->Windows().OpenDocument(WritePatternBmp(*folder_, name, 48, 32));
    if (!doc || !QTest::qWaitFor([doc] { return doc->Document().HasResult(); }, kWorkTimeoutMs))
      return nullptr;
    return doc;
  }

  // A stand-in for `program` in the test's PATH folder that writes its
  // arguments, one a line, to `program`.args and ends with `status`.
  QString FakeProgram(const QString& program, int status = 0) {
    // The script lives in bin, the only folder on PATH after init, so it is what the program finds
    // under `program`, and deleting it makes that program look not installed. It writes each
    // argument on its own line to `program`.args, quoted so spaces survive, then exits with
    // `status`.
    const QString script = In(QStringLiteral("bin/") + program);
    const QString out = In(program + QStringLiteral(".args"));
    WriteText(script,
              QStringLiteral(
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\nexit %2\n")
                  .arg(out)
                  .arg(status));
    // Owner read, write and execute; without the execute bit the script could not be started.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return out;
  }

  // Fires the command as a menu click would; anything modal it opens runs inside trigger(), so
  // WithNextModal or WithNextPopup handlers must be set up before this call.
  void Trigger(TCommand command) { form_->Commands().Action(command)->trigger(); }

  // False when SANE cannot be loaded or does not list device "test:0"; the scanning tests then
  // skip instead of failing.
  bool SaneTestDriverPresent() {
    Scanner probe;
    if (!probe.Available()) return false;
    for (const ScanDevice& d : probe.Devices())
      if (d.name == "test:0") return true;
    return false;
  }

  // The scanner code finds both files through SANE_CONFIG_DIR: dll.conf names the backends to load
  // and test.conf configures the test backend.
  void UseSaneConfig(const std::string& dll, const std::string& test) {
    const QString config = In(QStringLiteral("sane"));
    QDir().mkpath(config);
    std::ofstream((config + QStringLiteral("/dll.conf")).toStdString()) << dll;
    std::ofstream((config + QStringLiteral("/test.conf")).toStdString()) << test;
    qputenv("SANE_CONFIG_DIR", config.toLocal8Bit());
  }

  // Temporary bitmaps whose names start with TLW in the folder TMPDIR names; the scanning tests
  // expect none left once a scan ends or is cancelled.
  QStringList TemporaryBitmaps() const {
    return QDir(In(QStringLiteral("tmp"))).entryList({QStringLiteral("TLW*")}, QDir::Files);
  }

 private slots:
  // PATH is replaced, not extended, so only the scripts in bin can start; TMPDIR moves temporary
  // files into tmp, where TemporaryBitmaps looks. The window is built last, after the environment
  // is in place.
  void init() {
    folder_ = std::make_unique<QTemporaryDir>();
    path_ = qgetenv("PATH");
    QDir().mkpath(In(QStringLiteral("bin")));
    QDir().mkpath(In(QStringLiteral("tmp")));
    qputenv("PATH", In(QStringLiteral("bin")).toLocal8Bit());
    qputenv("TMPDIR", In(QStringLiteral("tmp")).toLocal8Bit());
    window_ = std::make_unique<MainWindowUnderTest>(*folder_);
    QVERIFY(window_->Exposed());
    form_ = &window_->Form();
  }
  // The window goes before the folder it lives in, and every variable a test may set is reset so
  // the next test starts from the same environment.
  void cleanup() {
    form_ = nullptr;
    window_.reset();
    qputenv("PATH", path_);
    qunsetenv("TMPDIR");
    qunsetenv("SANE_CONFIG_DIR");
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) qunsetenv(name);
    folder_.reset();
  }

  // --- Mail ---------------------------------------------------------------------------------

  void MailHandsTheSavedPictureToXdgEmail() {
    TImageForm* doc = OpenWithResult(QStringLiteral("holiday photo.png"));
    QVERIFY(doc);
    const QString args = FakeProgram(QStringLiteral("xdg-email"));
    window_->Settings().EmailMethod = 0;
    Trigger(TCommand::FileMailAction);
    // QTRY polls until the script has written all six lines, so the test does not depend on when
    // the program runs.
    QTRY_COMPARE(ReadLines(args).size(), 6);
    const QStringList got = ReadLines(args);
    // The hand-over copy keeps the document's name but takes .jpg: "holiday photo.png" becomes
    // "holiday photo.jpg", space included, passed as a single argument.
    const QString attached =
        QString::fromStdString((form_->Platform().HandOverFolder() / "holiday photo.jpg").string());
    QCOMPARE(got, (QStringList{QStringLiteral("--subject"), QStringLiteral("holiday photo.jpg"),
                               QStringLiteral("--body"), QString::fromStdString(MailNoteText()),
                               QStringLiteral("--attach"), attached}));
    // The mail program reads the file after the hand-over: it stays until the end.
    QVERIFY(QFileInfo(attached).isFile());
    // The attachment must also appear among the workspace's temporary files.
    const auto& kept = form_->Windows().WorkspaceRules().temporary_files();
    QVERIFY(std::find(kept.begin(), kept.end(), attached.toStdString()) != kept.end());
    // The attachment holds exactly the bytes of the compressed result.
    QCOMPARE(ReadWholeFile(attached.toStdString()), doc->Document().ResultJPEG.JPEGBytes());
    // The files go with the window.
    const std::filesystem::path hand_over = form_->Platform().HandOverFolder();
    // form_ points into the window, so it is cleared before the window goes; the folder path was
    // taken first because it cannot be asked for afterwards.
    form_ = nullptr;
    window_.reset();
    QVERIFY(!std::filesystem::exists(hand_over));
  }

  void MailWritesTheMessageFileAndOpensIt() {
    // Only the last extension is replaced: "scan.tif.bmp" is attached as "scan.tif.jpg".
    TImageForm* doc = OpenWithResult(QStringLiteral("scan.tif.bmp"));
    QVERIFY(doc);
    const QString args = FakeProgram(QStringLiteral("xdg-open"));
    // Methods 1 and 2 both write a complete message file, .eml or .msg, and hand only its path to
    // xdg-open; the args file is removed each round so the wait sees this round's line.
    for (int method : {1, 2}) {
      QFile::remove(args);
      window_->Settings().EmailMethod = method;
      Trigger(TCommand::FileMailAction);
      QTRY_COMPARE(ReadLines(args).size(), 1);
      const QString message = ReadLines(args).front();
      QVERIFY(message.endsWith(method == 1 ? QStringLiteral(".eml") : QStringLiteral(".msg")));
      QVERIFY(QFileInfo(message).fileName().startsWith(QStringLiteral("TLW")));
      const std::vector<uint8_t> bytes = ReadWholeFile(message.toStdString());
      QCOMPARE(std::string(bytes.begin(), bytes.end()),
               MimeMessageText(doc->Document().ResultJPEG.JPEGBytes(), "scan.tif.jpg"));
      const auto& kept = form_->Windows().WorkspaceRules().temporary_files();
      QVERIFY(std::find(kept.begin(), kept.end(), message.toStdString()) != kept.end());
    }
  }

  void MailtoLinkNamesTheFile() {
    // Space, "&" and "#" in the name would split or cut off a query if written raw; reading the
    // address back fully decoded shows they were encoded.
    QVERIFY(OpenWithResult(QStringLiteral("a&b #1.bmp")));
    UrlRecorder recorder;
    // The handler is called during trigger(), so the recorder already holds the address when it
    // returns and the handler can be removed at once.
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "Record");
    window_->Settings().EmailMethod = 3;
    Trigger(TCommand::FileMailAction);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QCOMPARE(recorder.urls.size(), 1);
    const QUrlQuery query(recorder.urls.front());
    const std::filesystem::path file = form_->Platform().HandOverFolder() / "a&b #1.jpg";
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("a&b #1.jpg"));
    // The body is the hand-over file's full path in double quotes.
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             QStringLiteral("\"%1\"").arg(QString::fromStdString(file.string())));
    QVERIFY(std::filesystem::is_regular_file(file));
    // Other methods mail nothing.
    window_->Settings().EmailMethod = 7;
    Trigger(TCommand::FileMailAction);
  }

  void MissingOrFailingMailProgramsAreReported() {
    QVERIFY(OpenWithResult(QStringLiteral("p.bmp")));
    struct Case {
      int method;
      const char* program;
      bool installed;
      const char* starts;
    };
    const Case cases[] = {
        {0, "xdg-email", false,
         "Unable to send mail\n\nThe program \"xdg-email\" is not installed"},
        {1, "xdg-open", false, "Cannot open the mail message "},
        {0, "xdg-email", true, "Unable to send mail"},  // installed, but it fails
    };
    for (const Case& c : cases) {
      // Each case first removes the program, so `installed` false leaves it missing; true
      // recreates it to exit with status 3.
      QFile::remove(In(QStringLiteral("bin/") + QString::fromLatin1(c.program)));
      if (c.installed) FakeProgram(QString::fromLatin1(c.program), 3);
      window_->Settings().EmailMethod = c.method;
      QString text;
      // The handler reads and closes the message box; QTRY then waits, since the report may come
      // after trigger() returns.
      WithNextModal([&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        box->close();
      });
      Trigger(TCommand::FileMailAction);
      QTRY_VERIFY(!text.isEmpty());
      QVERIFY2(text.startsWith(QString::fromLatin1(c.starts)), qPrintable(text));
      // A picture the mail program never took is not kept.
      if (c.method == 0)
        QVERIFY(!std::filesystem::exists(form_->Platform().HandOverFolder() / "p.jpg"));
    }
  }

  void HelpMenuAddressesGoToTheDesktop() {
    UrlRecorder mail, web;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "Record");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &web, "Record");
    // Goes through the Help menu's enabled "..." items except About, Contents and Help Topics, in
    // menu order, so the recorded lists also check that order.
    for (QAction* top : form_->menuBar()->actions()) {
      if (top->text() != QStringLiteral("&Help")) continue;
      for (QAction* item : top->menu()->actions())
        if (item->text().endsWith(QStringLiteral("...")) &&
            item->text() != QStringLiteral("&About...") && item->isEnabled() &&
            !item->text().startsWith(QStringLiteral("&Contents")) &&
            !item->text().startsWith(QStringLiteral("Help &Topics")))
          item->trigger();
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Three mail addresses, the last with no recipient, and one web address are expected, each in
    // menu order.
    QCOMPARE(mail.urls, (QList<QUrl>{QUrl(QStringLiteral("mailto:support@quorvex.example")),
                                     QUrl(QStringLiteral("mailto:feedback@quorvex.example")),
                                     QUrl(QStringLiteral("mailto:"))}));
    QCOMPARE(web.urls, QList<QUrl>{QUrl(QStringLiteral("https://www.quorvex.example/"))});
  }

  // --- Export ---------------------------------------------------------------------------------

  void ExportWritesTheSourceAndRemembersTheFolder() {
    QVERIFY(OpenWithResult(QStringLiteral("pattern.bmp")));
    const QString target = In(QStringLiteral("exports"));
    QDir().mkpath(target);
    QString proposed;
    WithNextModal([&](QWidget* widget) {
      auto* dialog = static_cast<QFileDialog*>(widget);
      Shot(dialog, QStringLiteral("export_dialog"));
      // The name field of Qt's built-in file dialog shows the name proposed before anything is
      // typed.
      proposed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Export To..."));
      QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Windows Bitmap (*.bmp)")});
      // No extension is given: the export has to add .bmp, since copy.bmp is what is read back.
      dialog->selectFile(target + QStringLiteral("/copy"));
      static_cast<QDialog*>(dialog)->accept();
    });
    Trigger(TCommand::FileExportBMPAction);
    // The proposal is the document's name without its extension.
    QCOMPARE(proposed, QStringLiteral("pattern"));
    const TBitmap written =
        ReadBmp(ReadWholeFile((target + QStringLiteral("/copy.bmp")).toStdString()));
    QCOMPARE(written.Width(), 48);
    // ExportDir remembers the folder, so the next export dialog opens there.
    QCOMPARE(QString::fromStdString(window_->Settings().ExportDir), target);
    QString start;
    WithNextModal([&](QWidget* widget) {
      start = static_cast<QFileDialog*>(widget)->directory().absolutePath();
      // Closing instead of accepting cancels this second export.
      widget->close();
    });
    Trigger(TCommand::FileExportBMPAction);
    QCOMPARE(start, target);
  }

  // --- The System Menu --------------------------------------------------------------------

  void SystemMenuOpensTheImageInAChosenApplication() {
    TImageForm* doc = OpenWithResult(QStringLiteral("bird.bmp"));
    QVERIFY(doc);
    const QString data = In(QStringLiteral("data"));
    // These keep the machine's own application files and association lists out of the XDG data and
    // config paths, so the files written below decide the menu.
    qputenv("XDG_DATA_HOME", In(QStringLiteral("home-data")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", data.toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", In(QStringLiteral("no-config")).toLocal8Bit());
    const QString args = FakeProgram(QStringLiteral("viewer"));
    // Exec's %c becomes the Name and %U the file's URL, giving the three lines checked below.
    WriteText(data + QStringLiteral("/applications/viewer.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Picture Viewer\n"
                             "Exec=viewer --caption %c %U\nIcon=image-viewer\n"));
    // gone.desktop comes first for image/jpeg but is Hidden, so the menu must leave it out.
    WriteText(data + QStringLiteral("/applications/gone.desktop"),
              QStringLiteral(
                  "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone %f\nHidden=true\n"));
    WriteText(data + QStringLiteral("/applications/mimeinfo.cache"),
              QStringLiteral("[MIME Cache]\nimage/jpeg=gone.desktop;viewer.desktop;\n"));
    QStringList captions;
    WithNextPopup([&captions](QMenu* menu) {
      Shot(menu, QStringLiteral("system_menu"));
      for (QAction* item : menu->actions()) captions << item->text();
      // Choosing the first item with Return is what starts the application.
      menu->setActiveAction(menu->actions().front());
      QTest::keyClick(menu, Qt::Key_Return);
    });
    Trigger(TCommand::FileSysMenuAction);
    QCOMPARE(captions, QStringList{QStringLiteral("Open with Picture Viewer")});
    QTRY_COMPARE(ReadLines(args).size(), 3);
    const std::filesystem::path file = form_->Platform().HandOverFolder() / "bird.jpg";
    QCOMPARE(ReadLines(args),
             (QStringList{QStringLiteral("--caption"), QStringLiteral("Picture Viewer"),
                          QStringLiteral("file://") + QString::fromStdString(file.string())}));
    QCOMPARE(ReadWholeFile(file), doc->Document().ResultJPEG.JPEGBytes());
    const auto& kept = form_->Windows().WorkspaceRules().temporary_files();
    QVERIFY(std::find(kept.begin(), kept.end(), file.string()) != kept.end());

    // An application whose program is not installed.
    QFile::remove(In(QStringLiteral("bin/viewer")));
    // The desktop file stays but its program is gone from PATH; choosing it again must give the
    // message checked below.
    WithNextPopup([](QMenu* menu) {
      menu->setActiveAction(menu->actions().front());
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QString text;
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    Trigger(TCommand::FileSysMenuAction);
    QCOMPARE(text, QStringLiteral(
                       "Cannot start Picture Viewer: its program \"viewer\" is not installed."));
  }

  void ApplicationsFollowTheMimeAssociations() {
    const QString root = In(QStringLiteral("xdg"));
    // One config folder, two data folders with home before system, the desktop name kde and the
    // locale de_DE.
    XdgFolders folders{{(root + QStringLiteral("/config")).toStdString()},
                       {(root + QStringLiteral("/home")).toStdString(),
                        (root + QStringLiteral("/system")).toStdString()},
                       {"kde"},
                       "de_DE"};
    // A minimal Application entry named `name` whose Exec runs `name` with %f, followed by any
    // extra keys.
    auto entry = [](const QString& name, const QString& more = {}) {
      return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%1 %f\n").arg(name) +
             more;
    };
    const QString home = root + QStringLiteral("/home/applications/");
    const QString system = root + QStringLiteral("/system/applications/");
    // Name[de] supplies the name for de_DE, so A is listed as "A-de".
    WriteText(system + QStringLiteral("a.desktop"),
              entry(QStringLiteral("A"), QStringLiteral("Name[de]=A-de\n")));
    // NoDisplay does not remove it from this list, which expects B.
    WriteText(system + QStringLiteral("b.desktop"),
              entry(QStringLiteral("B"), QStringLiteral("NoDisplay=true\n")));
    WriteText(system + QStringLiteral("c.desktop"), entry(QStringLiteral("C")));
    // A file in vendor/ has the id vendor-d.desktop, the one mimeapps.list adds.
    WriteText(system + QStringLiteral("vendor/d.desktop"), entry(QStringLiteral("D")));
    // TryExec names a file that does not exist, so E is left out.
    WriteText(system + QStringLiteral("e.desktop"),
              entry(QStringLiteral("E"), QStringLiteral("TryExec=/nonexistent/e\n")));
    // A Link, not an Application, so F is left out.
    WriteText(system + QStringLiteral("f.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Link\nName=F\nURL=x\n"));
    WriteText(system + QStringLiteral("g.desktop"), entry(QStringLiteral("G")));
    // The user's own copy of c wins over the system's.
    WriteText(home + QStringLiteral("c.desktop"), entry(QStringLiteral("C-mine")));
    // The cache offers a, b, e, f, g and an id with no file; png's entry for g must not leak into
    // jpeg.
    WriteText(
        system + QStringLiteral("mimeinfo.cache"),
        QStringLiteral(
            "[MIME Cache]\nimage/png=g.desktop;\n"
            "image/jpeg=a.desktop;b.desktop;e.desktop;f.desktop;g.desktop;missing.desktop;\n"));
    // Read because the desktop names include kde; its default skips the unknown missing.desktop
    // and takes c, whose home copy C-mine overrides the system's.
    WriteText(root + QStringLiteral("/config/kde-mimeapps.list"),
              QStringLiteral("[Default Applications]\nimage/jpeg=missing.desktop;c.desktop\n"));
    // Added brings in vendor-d and Removed drops g although the cache lists it; the expected
    // result does not put this list's default a ahead of D.
    WriteText(root + QStringLiteral("/config/mimeapps.list"),
              QStringLiteral("[Added Associations]\nimage/jpeg=vendor-d.desktop;\n"
                             "[Removed Associations]\nimage/jpeg=g.desktop;\n"
                             "[Default Applications]\nimage/jpeg=a.desktop\n"));
    QStringList names;
    for (const DesktopApplication& app : ApplicationsForMimeType("image/jpeg", folders))
      names << QString::fromStdString(app.name);
    // The default (the desktop's own list first), the added ones, then the cache's.
    QCOMPARE(names, (QStringList{QStringLiteral("C-mine"), QStringLiteral("D"),
                                 QStringLiteral("A-de"), QStringLiteral("B")}));
  }

  void ExecFieldCodesBecomeArguments() {
    // /apps/v.desktop feeds %k, My Viewer feeds %c and viewer-icon feeds %i; Exec is set per case.
    const DesktopApplication app{"v.desktop", "/apps/v.desktop", "My Viewer", "viewer-icon", ""};
    // A space, an apostrophe and double quotes: %f must keep the path as one argument and %u must
    // percent-encode it, space as %20, ' as %27 and " as %22.
    const std::string file = "/tmp/a b/it's \"x\".jpg";
    struct Case {
      const char* exec;
      std::vector<std::string> args;
    };
    // %f and %F give the path, also inside a word; without any file code the path is appended; %i
    // gives --icon and the icon; %% is a literal percent; d, D, n, N, v and m vanish; double
    // quotes group words and backslash escapes inside them; single quotes split at spaces like any
    // other character; an unclosed quote or no program yields an empty list.
    const Case cases[] = {
        {"viewer %f", {"viewer", file}},
        {"viewer %F", {"viewer", file}},
        {"viewer %u", {"viewer", "file:///tmp/a%20b/it%27s%20%22x%22.jpg"}},
        {"viewer --open=%f", {"viewer", "--open=" + file}},
        {"viewer", {"viewer", file}},
        {"viewer %i %c %k",
         {"viewer", "--icon", "viewer-icon", "My Viewer", "/apps/v.desktop", file}},
        {"viewer %d %D %n %N %v %m %f", {"viewer", file}},
        {"viewer 100%% %f", {"viewer", "100%", file}},
        {"\"/opt/my app/viewer\" \"say \\\"hi\\\" \\\\ $\" %f",
         {"/opt/my app/viewer", "say \"hi\" \\ $", file}},
        {"sh -c 'rm -rf ~' %f", {"sh", "-c", "'rm", "-rf", "~'", file}},
        {"viewer \"open", {}},
        {"%f", {}},
    };
    for (const Case& c : cases) {
      DesktopApplication a = app;
      a.exec = c.exec;
      QVERIFY2(ExpandExec(a, file) == c.args, c.exec);
    }
    // With no icon, %i gives nothing instead of a bare --icon.
    DesktopApplication bare = app;
    bare.icon.clear();
    bare.exec = "viewer %i %f";
    QCOMPARE(ExpandExec(bare, file), (std::vector<std::string>{"viewer", file}));
  }

  // --- Scanning -----------------------------------------------------------------------------

  void AcquireScansANewDocument() {
    UseSaneConfig("test\n", TestDriverConfig(false));
    if (!SaneTestDriverPresent())
      QSKIP("SANE's test driver is not installed (Debian package libsane1)");
    // Right after the start Acquire chooses the source first.
    QString listed;
    WithNextModal([&listed](QWidget* dialog) {
      auto* list = dialog->findChild<QListWidget*>(QStringLiteral("SourceList"));
      listed = list->item(0)->text();
      Shot(dialog, QStringLiteral("select_source_dialog"));
      static_cast<QDialog*>(dialog)->accept();
    });
    Trigger(TCommand::FileAcquireAction);
    // The item shows the device's caption with its name "test:0" on the line below.
    QVERIFY(listed.endsWith(QStringLiteral("\ntest:0")));
    QCOMPARE(form_->Platform().ScanSource(), std::string("test:0"));
    // This first Acquire only chooses the source; no document is opened.
    QVERIFY(form_->Windows().Documents().empty());

    QStringList modes;
    WithNextModal([&modes](QWidget* dialog) {
      auto* mode = dialog->findChild<QComboBox*>(QStringLiteral("ModeCombo"));
      for (int i = 0; i < mode->count(); ++i) modes << mode->itemText(i);
      // Gray and 50 dpi come from TestDriverConfig.
      QCOMPARE(mode->currentText(), QStringLiteral("Gray"));
      QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("ResolutionCombo"))->currentText(),
               QStringLiteral("50 dpi"));
      mode->setCurrentText(QStringLiteral("Color"));
      Shot(dialog, QStringLiteral("scan_dialog"));
      static_cast<QDialog*>(dialog)->accept();
    });
    Trigger(TCommand::FileAcquireAction);
    QVERIFY(modes.contains(QStringLiteral("Color")));
    QCOMPARE(form_->Windows().Documents().size(), size_t{1});
    const TBitmap& scanned = form_->Windows().Documents().front()->SourceBitmap();
    // The driver's 80 × 100 mm at 50 dpi.
    QCOMPARE(scanned.Width(), 157);
    QCOMPARE(scanned.Height(), 196);
    // Color was chosen, so the document holds 24 bits a pixel.
    QCOMPARE(form_->Windows().Documents().front()->Info().bits_per_pixel, 24);
    // The bitmap file the scan passed through has been removed.
    QVERIFY(TemporaryBitmaps().isEmpty());
  }

  void ACancelledScanLeavesNothing() {
    // The slow settings stretch the scan so that it is still running when Cancel is clicked.
    UseSaneConfig("test\n", TestDriverConfig(true));
    if (!SaneTestDriverPresent())
      QSKIP("SANE's test driver is not installed (Debian package libsane1)");
    // Select Source alone, accepting the first device.
    WithNextModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    Trigger(TCommand::FileSelSourceAction);
    QCOMPARE(form_->Platform().ScanSource(), std::string("test:0"));
    bool cancelled = false;
    WithNextModal([&cancelled](QWidget* dialog) {
      dialog->findChild<QComboBox*>(QStringLiteral("ResolutionCombo"))
          ->setCurrentText(QStringLiteral("300 dpi"));
      static_cast<QDialog*>(dialog)->accept();
      // The progress dialog opens only after the scan dialog is accepted, so its handler is
      // registered from inside the first one.
      WithNextModal([&cancelled](QWidget* progress) {
        auto* bar = qobject_cast<QProgressDialog*>(progress);
        QVERIFY(bar);
        Shot(bar, QStringLiteral("scan_progress"));
        // Clicking the dialog's push button cancels the scan.
        QTest::mouseClick(bar->findChild<QPushButton*>(), Qt::LeftButton);
        cancelled = true;
      });
    });
    Trigger(TCommand::FileAcquireAction);
    QVERIFY(cancelled);
    QVERIFY(form_->Windows().Documents().empty());
    QVERIFY(TemporaryBitmaps().isEmpty());
  }

  void WithoutAScannerTheCommandsSaySo() {
    // With no backend configured, both Select Source and Acquire must report the same message.
    UseSaneConfig("", "");
    for (TCommand command : {TCommand::FileSelSourceAction, TCommand::FileAcquireAction}) {
      QString text;
      WithNextModal([&text](QWidget* box) {
        text = static_cast<QMessageBox*>(box)->text();
        box->close();
      });
      Trigger(command);
      QCOMPARE(text, QStringLiteral("No scanner interface is installed."));
    }
  }
};

}  // namespace

// Hands a new PlatformTest to the caller; the moc include below supplies the Q_OBJECT code for
// both classes.
std::unique_ptr<QObject> MakePlatformTest() { return std::make_unique<PlatformTest>(); }

}  // namespace qvx::test

#include "platform_test.moc"
