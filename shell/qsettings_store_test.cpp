/*
 * Checks that the settings record and raw values survive a round trip through a real INI file in a
 * temporary folder. It also checks that a hand-edited file with an unquoted comma and an
 * unreadable number still reads. MakeSettingsStoreTest returns the test object so it can be run.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "documents/app_settings.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

class SettingsStoreTest : public QObject {
  Q_OBJECT
 private slots:
  void TheSettingsRecordSurvivesTheIniFile() {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("QVX.ini"));
    TAppSettings written;
    written.ShowTips = false;
    written.ComprDelay = 2500;
    written.NameDefProfile = "Web, small";
    written.OpenDir = "/home/someone/Pictures, 2024";
    written.RecentOpenDir = {"/a", "/b c"};
    written.MainFormLeft = 12;
    written.MainFormTop = 34;
    written.MainFormWidth = 900;
    written.MainFormHeight = 600;
    {
      QSettingsStore store(ini);
      written.WriteAtExit(store);
      store.SetValue("Toolbars", "State", "AAAA");
      store.Sync();
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Booleans must appear as 0/1 text, since SetValue always writes text and never a QSettings
    // boolean.
    QVERIFY(text.contains("ShowTips=0"));
    QVERIFY(text.contains("ParamsSaved=1"));
    QVERIFY(!text.contains("true") && !text.contains("false"));

    QSettingsStore store(ini);
    TAppSettings read;
    read.Read(store);
    QCOMPARE(read.ShowTips, false);
    QCOMPARE(read.ComprDelay, 2500);
    // Values containing commas must come back whole, not split into lists.
    QCOMPARE(read.NameDefProfile, std::string("Web, small"));
    QCOMPARE(read.OpenDir, std::string("/home/someone/Pictures, 2024"));
    QCOMPARE(read.RecentOpenDir, (std::vector<std::string>{"/a", "/b c"}));
    QCOMPARE(read.MainFormWidth, std::optional<int>(900));
    // A file written by WriteAtExit no longer counts as a first run.
    QVERIFY(!read.FirstRun());
    QCOMPARE(store.Value("Toolbars", "State"), std::optional<std::string>("AAAA"));
    // A missing top-level key reads as an empty optional.
    QCOMPARE(store.Value("", "NoSuchValue"), std::nullopt);
  }

  void AHandEditedListReadsAsOneText() {
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("QVX.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written by hand so the comma stays unquoted and QSettings reads the value as a
    // list.
    file.write("[General]\nNameDefProfile=Web, small\nComprDelay=abc\n");
    file.close();
    QSettingsStore store(ini);
    TAppSettings read;
    read.Read(store);
    QCOMPARE(read.NameDefProfile, std::string("Web, small"));
    QCOMPARE(read.ComprDelay, 1500);  // unreadable: the default
  }
};

}  // namespace

std::unique_ptr<QObject> MakeSettingsStoreTest() { return std::make_unique<SettingsStoreTest>(); }

}  // namespace qvx::test

#include "qsettings_store_test.moc"
