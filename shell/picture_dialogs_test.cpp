/*
 * Tests for the picture dialogs and the panel beside their file list. initTestCase fills a
 * temporary folder with a 64×48 bitmap, a truncated bitmap, a text file and an empty subfolder,
 * and every slot shares them. Facts and previews are read on a worker thread, so each slot waits
 * through a QSignalSpy on factsShown or through the QTRY macros before it checks anything. Rows of
 * the panel are found by the object names "FactLabelN" and "FactValueN", where N is a kFact
 * constant. The last two slots drive a whole TMainForm and answer its modal dialog through
 * WithNextModal.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "documents/file_facts_text.h"
#include "io/formats/standard_formats.h"
#include "io/test_pictures.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/picture_dialogs.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

// Saves a picture of the widget as "<name>.png" under QVX_SHOTS_DIR, making that folder first if
// it does not exist yet.
void Shot(QWidget* widget, const QString& name) {
  QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
  widget->grab().save(QStringLiteral(QVX_SHOTS_DIR "/%1.png").arg(name));
}

// The value column of a fact row, found by its object name; a missing row gives a null label, so
// callers pass only kFact constants.
QString Value(const TImageInfoForm* form, int row) {
  return form->findChild<QLabel*>(QStringLiteral("FactValue%1").arg(row))->text();
}
QLabel* Label(const TImageInfoForm* form, int row) {
  return form->findChild<QLabel*>(QStringLiteral("FactLabel%1").arg(row));
}

// QVERIFY inside a void helper only returns from this helper on failure; the calling slot goes on
// and fails at its own later checks.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class PictureDialogsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  // Built once and handed to every dialog by pointer in Input, so it has to outlive all the
  // dialogs a slot creates.
  TFileFormatList formats_ = MakeStandardFormatList();
  QString picture_, broken_, text_;

  // Starts every dialog in the shared temporary folder; the option flags default to 0, and that
  // setting leaves the preview check box checked.
  TPictureDialogInput Input(int options = 0) {
    TPictureDialogInput input;
    input.formats = &formats_;
    input.folder = folder_.path().toStdString();
    input.options = options;
    return input;
  }

 private slots:
  // Runs once before the first slot, so every slot sees the same four entries in the folder.
  void initTestCase() {
    picture_ =
        QString::fromStdString(WritePatternBmp(folder_, QStringLiteral("pattern.bmp"), 64, 48));
    broken_ = folder_.filePath(QStringLiteral("broken.bmp"));
    // A bitmap header that promises far more pixels than the file holds.
    QByteArray header("BM", 2);
    header.append(QByteArray(52, '\x7f'));
    WriteBytes(broken_, header);
    text_ = folder_.filePath(QStringLiteral("notes.txt"));
    WriteBytes(text_, "not a picture at all");
    // Gives the recent-folders slot a second real folder to switch to.
    QDir().mkpath(folder_.filePath(QStringLiteral("second")));
  }

  void APictureShowsItsFactsAndFadesIn() {
    TOpenPictureDialog dialog(nullptr, Input(), false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TImageInfoForm* info = dialog.InfoForm();
    QSignalSpy shown(info, &TImageInfoForm::factsShown);
    // A click on the file in the list, once the folder has been read.
    auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(list && model);
    QModelIndex item;
    // The assignment sits inside the retried condition because QFileSystemModel lists the folder
    // asynchronously: the list stays empty until the folder has been read.
    QTRY_VERIFY((item = list->model()->index(0, 0, list->rootIndex())).isValid());
    // The row order of the listing is not assumed; the loop picks out pattern.bmp by its text.
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
      QModelIndex at = list->model()->index(row, 0, list->rootIndex());
      if (at.data().toString() == QStringLiteral("pattern.bmp")) item = at;
    }
    QCOMPARE(item.data().toString(), QStringLiteral("pattern.bmp"));
    // Clicking in the view selects the file in the way a person would, so the panel gets its file
    // from the dialog and not from a direct SetFile call.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(Value(info, kFactFileName), QStringLiteral("pattern.bmp"));
    QCOMPARE(Value(info, kFactWidth), QStringLiteral("64"));
    QCOMPARE(Value(info, kFactHeight), QStringLiteral("48"));
    QCOMPARE(Value(info, kFactPixelFormat), QStringLiteral("24"));
    QVERIFY(Label(info, kFactFormat)->isEnabled());
    QVERIFY(!Label(info, kFactRatio)->isEnabled());  // an uncompressed bitmap: ratio about 1
    // The picture fades in and ends fully shown, centred at its own size.
    PreviewPane* preview = info->Preview();
    // FadePercent reaches 0 only once the fade has ended; only then is the picture in Shown() the
    // final one.
    QTRY_COMPARE(preview->FadePercent(), 0);
    QTRY_VERIFY(preview->Shown().pixelColor(preview->width() / 2, preview->height() / 2) !=
                info->palette().button().color());
    // The 64×48 picture is centred at its own size in a larger area, so the corner stays the
    // button colour while the centre does not.
    const QColor corner = preview->Shown().pixelColor(1, 1);
    QCOMPARE(corner, info->palette().button().color());
    Shot(&dialog, QStringLiteral("open_picture_dialog"));
    static_cast<QDialog&>(dialog).accept();
    TPictureDialogResult result = dialog.Result();
    // Result gives absolute paths, so the single file equals the path WritePatternBmp returned.
    QCOMPARE(result.files, std::vector<std::string>{picture_.toStdString()});
    QCOMPARE(QString::fromStdString(result.folder), QDir(folder_.path()).absolutePath());
  }

  // Each row runs the following slot once, with "file" set to that row's name.
  void ABrokenFileShowsTheReadersMessageAndNoPreview_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("broken bitmap") << QStringLiteral("broken.bmp");
    QTest::newRow("text") << QStringLiteral("notes.txt");
  }
  void ABrokenFileShowsTheReadersMessageAndNoPreview() {
    QFETCH(QString, file);
    // kFileDialogSmoothOff makes FadeTo switch at once, so FadePercent can be checked straight
    // after factsShown without waiting.
    TOpenPictureDialog dialog(nullptr, Input(kFileDialogSmoothOff), false);
    dialog.show();
    TImageInfoForm* info = dialog.InfoForm();
    QSignalSpy shown(info, &TImageInfoForm::factsShown);
    // Selecting in code and not by a click still reaches the panel, because the panel follows the
    // dialog's current file.
    dialog.selectFile(folder_.filePath(file));
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(Value(info, kFactFileName), file);
    QVERIFY(Label(info, kFactFileSize)->isEnabled());  // name, size and date stay
    QVERIFY(Label(info, kFactCreated)->isEnabled());
    QVERIFY(!Label(info, kFactFormat)->isEnabled());
    // Nothing from the picture's own header is shown, so the width stays empty and not 0.
    QCOMPARE(Value(info, kFactWidth), QString());
    QVERIFY(!info->Message().isEmpty());
    QVERIFY(!info->Recognised());
    QCOMPARE(info->Preview()->FadePercent(), 0);  // smooth appearing off: at once
    if (file == QStringLiteral("broken.bmp"))
      Shot(&dialog, QStringLiteral("open_picture_dialog_broken"));
  }

  void ALargeJpegPreviewsReducedAndFillsTheArea() {
    const QString jpeg = folder_.filePath(QStringLiteral("large.jpg"));
    // A 1600×1200 picture has the same 4:3 shape as the preview area, so a reduced copy fills the
    // area edge to edge.
    const std::vector<uint8_t> data = MakeJpeg(1600, 1200, 3);
    WriteBytes(jpeg, QByteArray(reinterpret_cast<const char*>(data.data()),
                                static_cast<qsizetype>(data.size())));
    TOpenPictureDialog dialog(nullptr, Input(kFileDialogSmoothOff), false);
    TImageInfoForm* info = dialog.InfoForm();
    QSignalSpy shown(info, &TImageInfoForm::factsShown);
    // The dialog is never shown here; SetFile alone starts the read and the fade.
    info->SetFile(jpeg);
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(Value(info, kFactWidth), QStringLiteral("1600"));
    QVERIFY(Label(info, kFactRatio)->isEnabled());
    PreviewPane* preview = info->Preview();
    // 4:3 like the area: the scaled picture covers it from edge to edge.
    QTRY_VERIFY(preview->Shown().pixelColor(1, preview->height() / 2) !=
                info->palette().button().color());
    // Removed so that later slots list only the files initTestCase made.
    QFile::remove(jpeg);
  }

  void OnlyTheLatestFileIsShown() {
    TOpenPictureDialog dialog(nullptr, Input(), false);
    TImageInfoForm* info = dialog.InfoForm();
    QSignalSpy shown(info, &TImageInfoForm::factsShown);
    // Three files are asked for in quick succession, and only the last one may reach the panel;
    // the two earlier reads have to be dropped when their results arrive.
    info->SetFile(broken_);
    info->SetFile(text_);
    info->SetFile(picture_);
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(Value(info, kFactFileName), QStringLiteral("pattern.bmp"));
    // Every read has ended and posted what it had: the stale ones arrive
    // now, if any were sent.
    QTRY_VERIFY(info->ReadingDone());
    // Delivers any results the worker has already queued, so a late result of a stale read would
    // show up in the count below.
    QCoreApplication::sendPostedEvents();
    // Exactly one emission: the two stale reads produced none.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(Value(info, kFactFileName), QStringLiteral("pattern.bmp"));
  }

  void TheContextMenuChangesUnitsAndTheDialogReturnsThem() {
    TOpenPictureDialog dialog(nullptr, Input(), false);
    dialog.show();
    TImageInfoForm* info = dialog.InfoForm();
    QSignalSpy shown(info, &TImageInfoForm::factsShown);
    info->SetFile(picture_);
    QTRY_VERIFY(!shown.isEmpty());
    QMenu* menu = info->ContextMenu();
    // Looks through every action under the menu, submenus included, for an exact caption; it gives
    // null when none has that caption.
    auto item = [menu](const QString& caption) -> QAction* {
      for (QAction* a : menu->findChildren<QAction*>())
        if (a->text() == caption) return a;
      return nullptr;
    };
    QVERIFY(item(QStringLiteral("&KBytes")));
    item(QStringLiteral("&KBytes"))->trigger();
    item(QStringLiteral("Download Time at &56 KBit"))->trigger();
    QCOMPARE(Label(info, kFactFileSize)->text(), QStringLiteral("File Size (Kbytes, sec):"));
    // The two download speeds exclude each other, so after this only the 28.8 flag is set next to
    // the kilobytes flag.
    item(QStringLiteral("Download Time at &28.8 Kbit"))->trigger();  // replaces 56k
    QCOMPARE(info->Options(), kFileDialogKilobytes | kFileDialogDownload28k8);
    item(QStringLiteral("&Bits per Pixel"))->trigger();
    QCOMPARE(Label(info, kFactRatio)->text(), QStringLiteral("Compression Ratio (bpp):"));
    // Switching the preview off shows "None" and the check box follows.
    auto* check = info->findChild<QCheckBox*>(QStringLiteral("PreviewCheck"));
    QVERIFY(check->isChecked());
    // The click lands 6 pixels from the left, on the indicator, at half the box's height.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    QVERIFY(info->Options() & kFileDialogPreviewOff);
    static_cast<QDialog&>(dialog).accept();
    // The flags changed through the menu and the check box come back in Result, so the caller can
    // store them.
    QCOMPARE(dialog.Result().options, info->Options());
  }

  void ARecentFolderChangesTheDialogsFolder() {
    TPictureDialogInput input = Input();
    // Made absolute so that it compares equal with directory().absolutePath() below.
    const QString second = QDir(folder_.filePath(QStringLiteral("second"))).absolutePath();
    input.recent = {second.toStdString(), folder_.path().toStdString()};
    TOpenPictureDialog dialog(nullptr, input, false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* recent = dialog.RecentFolders();
    QCOMPARE(recent->count(), 2);
    // The list keeps the input order, newest first, and selects the newest entry.
    QCOMPARE(recent->currentRow(), 0);
    QTest::mouseClick(recent->viewport(), Qt::LeftButton, {},
                      recent->visualItemRect(recent->item(0)).center());
    // One click on an entry is enough to change the folder; no double click or OK is needed.
    QCOMPARE(dialog.directory().absolutePath(), second);
  }

  void TheBatchModeSelectsWholeFolders() {
    TOpenPictureDialog dialog(nullptr, Input(), true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Several names typed: the first one is shown.
    QSignalSpy shown(dialog.InfoForm(), &TImageInfoForm::factsShown);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    // In multiple mode the name field holds quoted names, and the panel reads only the first one,
    // pattern.bmp, whose width is 64.
    QTest::keyClicks(name, QStringLiteral("\"pattern.bmp\" \"broken.bmp\""));
    QTRY_COMPARE(Value(dialog.InfoForm(), kFactWidth), QStringLiteral("64"));
    QTRY_COMPARE(dialog.InfoForm()->Preview()->FadePercent(), 0);
    Shot(&dialog, QStringLiteral("open_picture_dialog_batch"));
    auto* subfolders = dialog.findChild<QCheckBox*>(QStringLiteral("SubfoldersCheck"));
    // The subfolders box is set before Select all, because the button closes the dialog at once.
    QTest::mouseClick(subfolders, Qt::LeftButton, {}, QPoint(6, subfolders->height() / 2));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("SelectAllButton")),
                      Qt::LeftButton);
    // Select all accepts the dialog by itself, with no OK press.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const TPictureDialogResult result = dialog.Result();
    QVERIFY(result.select_all);
    QVERIFY(result.subfolders);
    QCOMPARE(QString::fromStdString(result.folder), QDir(folder_.path()).absolutePath());
  }

  void SaveAsUsesThePictureDialogAndItsFolders() {
    // The settings file and the save target each get their own empty folder, so the folder
    // remembered below can only come from this save.
    QTemporaryDir config, out;
    QSettingsStore store(config.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    settings.Read(store);
    TMainForm form(settings, store, formats_);
    form.show();
    form.OpenFileList({picture_});
    QTRY_COMPARE(form.Windows().Documents().size(), size_t{1});
    TImageForm* doc = form.Windows().Documents()[0];
    // Save As needs a compressed result, so the slot starts compression and waits until HasResult
    // is true.
    doc->CompressNow();
    QTRY_VERIFY(doc->Document().HasResult());
    const QString target = out.filePath(QStringLiteral("result.jpg"));
    QString proposed;
    // Answers the next modal window: any other dialog is closed, and the Save As dialog has its
    // proposed name recorded and the target chosen before it is accepted.
    WithNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<TSavePictureDialog*>(modal);
      // The comma expression closes the window and still lets the lambda return void.
      if (!dialog) return modal->close(), void();
      proposed = dialog->selectedFiles().value(0);
      Shot(dialog, QStringLiteral("save_picture_dialog"));
      dialog->selectFile(target);
      static_cast<QDialog*>(dialog)->accept();
    });
    form.Commands().Action(TCommand::FileSaveAsAction)->trigger();
    QTRY_VERIFY(doc->Document().Saved());
    // The proposed name keeps the source's base name and takes the .jpg ending: pattern.bmp gives
    // pattern.jpg.
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("pattern.jpg"));
    QVERIFY(QFileInfo::exists(target));
    const std::string folder = QDir(out.path()).absolutePath().toStdString();
    QCOMPARE(settings.SaveDir, folder);
    QCOMPARE(settings.RecentSaveDir, std::vector<std::string>{folder});
    QCOMPARE(settings.RecentOpenDir, std::vector<std::string>{folder});  // the partner's list
  }

  void FileOpenOpensTheChosenPictureAndRemembersItsFolder() {
    QTemporaryDir config;
    QSettingsStore store(config.filePath(QStringLiteral("QVX.ini")));
    TAppSettings settings;
    settings.Read(store);
    // A folder already in the list shows that the new folder goes in front of it and does not
    // replace it.
    settings.RecentOpenDir = {"/elsewhere"};
    {
      TMainForm form(settings, store, formats_);
      form.show();
      WithNextModal([this](QWidget* modal) {
        auto* dialog = qobject_cast<TOpenPictureDialog*>(modal);
        if (!dialog) return modal->close(), void();
        dialog->selectFile(picture_);
        static_cast<QDialog*>(dialog)->accept();
      });
      form.Commands().Action(TCommand::FileOpenAction)->trigger();
      QTRY_COMPARE(form.Windows().Documents().size(), size_t{1});
      QCOMPARE(QString::fromStdString(form.Windows().Documents()[0]->Path()), picture_);
    }
    const std::string folder = QDir(folder_.path()).absolutePath().toStdString();
    QCOMPARE(settings.OpenDir, folder);
    // Newest first: the chosen folder, then the earlier entry.
    QCOMPARE(settings.RecentOpenDir, (std::vector<std::string>{folder, "/elsewhere"}));
    QCOMPARE(settings.RecentSaveDir, std::vector<std::string>{folder});
    // Written at exit, read at the next start.
    TAppSettings again;
    again.Read(store);
    QCOMPARE(again.RecentOpenDir, settings.RecentOpenDir);
  }
};

}  // namespace

// Hands a fresh test object to the test runner.
std::unique_ptr<QObject> MakePictureDialogsTest() { return std::make_unique<PictureDialogsTest>(); }

}  // namespace qvx::test

#include "picture_dialogs_test.moc"
