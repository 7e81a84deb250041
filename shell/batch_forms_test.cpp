/*
 * Qt Test cases that drive the batch options dialog, batch runs, their progress windows and the
 * closing log through real widgets. init builds a fresh main window for each case, and cleanup
 * deletes it and checks that the count of top-level widgets is back to what it was. Any modal
 * window a step opens is answered by a callback scheduled before that step, because the step
 * itself blocks in the window's event loop. WritePictures fills a pictures folder in the temporary
 * folder and clears the results folder. Results are then judged by counting the .jpg files written
 * and checking that each is a complete JPEG.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/profile_file.h"
#include "io/bmp_file.h"
#include "io/format_registry.h"
#include "shell/batch_options_form.h"
#include "shell/batch_progress_form.h"
#include "shell/batch_runs.h"
#include "shell/command_table.h"
#include "shell/info_cbox_form.h"
#include "shell/log_form.h"
#include "shell/main_form.h"
#include "shell/main_status_bar.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {
namespace fs = std::filesystem;

void Shoot(QWidget* window, const char* name) {
  // The shots folder is created first so that saving the grabbed image cannot fail on a missing
  // folder.
  QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
  window->grab().save(QStringLiteral(QVX_SHOTS_DIR "/%1.png").arg(QString::fromLatin1(name)));
}

// A complete JPEG file: its start and end markers.
bool IsWholeJpeg(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // Requiring more than four bytes puts at least one byte between the opening and closing marker
  // pairs, so the two pairs can never be the same bytes.
  return bytes.size() > 4 && bytes.startsWith("\xFF\xD8") && bytes.endsWith("\xFF\xD9");
}

void ClickButton(QWidget* window, const QString& text) {
  // Only a visible button with exactly this text matches, so hidden buttons with the same caption
  // are passed over. The first match in findChildren order is clicked.
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
    if (button->text() == text && button->isVisible()) {
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  // QFAIL records the failure and returns from this helper only. The calling test carries on after
  // it.
  QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// Answers the next question box by its button.
void AnswerNextBox(const QString& button, QString* text = nullptr) {
  // The callback is registered before the action that opens the box, because that action does not
  // return until the box is answered.
  WithNextModal([button, text](QWidget* box) {
    // For a QMessageBox the question text is reported; for any other modal widget its object name
    // is reported.
    if (text) {
      auto* message = qobject_cast<QMessageBox*>(box);
      *text = message ? message->text() : box->objectName();
    }
    ClickButton(box, button);
  });
}

// Runs `act` on the first modal window named `name` (other modal windows,
// such as a foreground run's progress window, are passed by).
void WithModalNamed(const QString& name, std::function<void(QWidget*)> act) {
  // The function is held by a shared pointer so that each scheduled copy can reschedule it. It
  // holds a pointer to itself, and clearing it after the match breaks that cycle.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [name, act, poll] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == name) {
      act(modal);
      *poll = nullptr;
      return;
    }
    // A modal window that is not yet shown, or one with another name such as a foreground run's
    // progress window, leads to another check 10 ms later. This repeats until the named window is
    // active.
    QTimer::singleShot(10, *poll);
  };
  // The first check runs on a later turn of the event loop, after the caller has started the
  // action that opens the window.
  QTimer::singleShot(0, *poll);
}

class BatchFormsTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindowUnderTest> window_;
  qsizetype windows_before_ = 0;  // top-level widgets before the main window
  TMainForm* form_ = nullptr;
  // Absolute paths of the pictures folder, the results folder and the saved profile, all set once
  // in initTestCase.
  QString pictures_, results_, profile_;

  QString Ini() const { return folder_.filePath(QStringLiteral("QVX.ini")); }

  // `count` pattern pictures of `side` pixels in a fresh folder, and a
  // file that is no picture when `broken`.
  std::vector<std::string> WritePictures(int count, int side, bool broken) {
    // Both folders are emptied so that pictures and results from an earlier test cannot change
    // this test's counts.
    QDir(pictures_).removeRecursively();
    QDir(results_).removeRecursively();
    QDir().mkpath(pictures_);
    std::vector<std::string> files;
    for (int i = 1; i <= count; ++i) {
      files.push_back(pictures_.toStdString() + "/picture" + std::to_string(i) + ".bmp");
      // Picture i gets side + i as its first size argument: with count 3 and side 24 that is 25,
      // 26 and 27, next to 24.
      SaveBmpFile(PatternBitmap(side + i, side), files.back());
    }
    if (broken) {
      const std::string path = (fs::path(pictures_.toStdString()) / "broken.bmp").string();
      // The file begins like a bitmap but holds only text, so the run must fail on it and record
      // an error.
      std::ofstream(path, std::ios::binary) << "BM this is no picture";
      // The broken file goes into the second place, so the run meets it between good pictures.
      // With count 3 the list is picture1, broken, picture2, picture3.
      files.insert(files.begin() + 1, path);
    }
    return files;
  }

  TBatchProcOptions RunOptions() const {
    TBatchProcOptions options;
    options.ProfileFile = profile_.toStdString();
    // Both folders end in a slash. Writing into results_ keeps the outputs apart from the sources.
    options.DestFolder = results_.toStdString() + "/";
    options.SourceFolder = pictures_.toStdString() + "/";
    // A background run, so Start gives back a window that is not modal.
    options.Foreground = false;
    return options;
  }

  int ResultCount() const {
    // Only .jpg names are counted, so a leftover file with another extension is not counted as a
    // result.
    return static_cast<int>(QDir(results_).entryList({QStringLiteral("*.jpg")}).size());
  }

 private slots:
  void initTestCase() {
    // The person's profiles live in the temporary folder.
    qputenv("XDG_DATA_HOME", folder_.filePath(QStringLiteral("data")).toLocal8Bit());
    const QString profiles = folder_.filePath(QStringLiteral("data/Tallowmere/QVX/Profiles"));
    QDir().mkpath(profiles);
    profile_ = profiles + QStringLiteral("/Web.jcp");
    // A default profile saved as Web.jcp is the single entry that the catalog lists as "Web".
    SaveProfile(TJPEGProfile{}, profile_.toStdString());
    pictures_ = folder_.filePath(QStringLiteral("pictures"));
    results_ = folder_.filePath(QStringLiteral("results"));
  }
  void init() {
    // The count is taken before the main window exists, so that cleanup can compare against it.
    windows_before_ = QApplication::topLevelWidgets().size();
    window_ = std::make_unique<MainWindowUnderTest>(folder_, nullptr, QSize());
    QVERIFY(window_->Exposed());
    form_ = &window_->Form();
  }
  void cleanup() {
    form_ = nullptr;
    window_.reset();
    // Every window a test opened went with the main window: none piles up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), windows_before_);
  }

  void OptionsDialogShowsTheExampleAndRunsTheChecks() {
    // The first folder points nowhere, so only the profile written in initTestCase is found.
    ProfileCatalog catalog(StandardProfileFolders(
        "/nowhere", qEnvironmentVariable("XDG_DATA_HOME").toStdString(), ""));
    const std::string first = pictures_.toStdString() + "/photo.jpg";
    TBatchOptionsForm dialog(form_, catalog, window_->Store(), pictures_.toStdString(), first);
    TBatchProcOptions options;
    dialog.Load(options);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.ExampleText(), QStringLiteral("filename.jpg"));
    auto* prefix_kind = dialog.findChild<QComboBox*>(QStringLiteral("PrefixKindCombo"));
    auto* prefix_number = dialog.findChild<QSpinBox*>(QStringLiteral("PrefixNumberSpin"));
    auto* suffix_edit = dialog.findChild<QLineEdit*>(QStringLiteral("SuffixEdit"));
    // Both kinds start at "(none)", which disables the number and text fields.
    QVERIFY(!prefix_number->isEnabled() && !suffix_edit->isEnabled());
    // Numeral prefix 7 with three digits, textual suffix "_web".
    prefix_kind->setFocus();
    // Two steps down from "(none)" pass "Textual" and land on "Numeral", which enables the number
    // field.
    QTest::keyClick(prefix_kind, Qt::Key_Down);
    QTest::keyClick(prefix_kind, Qt::Key_Down);
    QVERIFY(prefix_number->isEnabled());
    // The whole value is selected first, so that typing 7 replaces the value instead of adding a
    // digit to it.
    prefix_number->selectAll();
    QTest::keyClicks(prefix_number, QStringLiteral("7"));
    QTest::mouseClick(dialog.findChild<QAbstractButton*>(QStringLiteral("LeadingZerosCheck")),
                      Qt::LeftButton);
    auto* digits = dialog.findChild<QSpinBox*>(QStringLiteral("DigitCountSpin"));
    QVERIFY(digits->isEnabled());
    digits->setValue(3);
    auto* suffix_kind = dialog.findChild<QComboBox*>(QStringLiteral("SuffixKindCombo"));
    suffix_kind->setFocus();
    // One step down selects "Textual", which enables the suffix edit that the next line types
    // into.
    QTest::keyClick(suffix_kind, Qt::Key_Down);
    QTest::keyClicks(suffix_edit, QStringLiteral("_web"));
    // Numeral prefix 7 padded to 3 digits gives 007, followed by the source name, then _web before
    // the extension.
    QCOMPARE(dialog.ExampleText(), QStringLiteral("007filename_web.jpg"));
    Shoot(&dialog, "batch_options");

    // No profile chosen: refused with the warning.
    QString warning;
    // The warning's answer is scheduled before OK is clicked, because accept shows the warning
    // modally.
    AnswerNextBox(QStringLiteral("OK"), &warning);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    QCOMPARE(warning, QStringLiteral("Compresssion profile is not selected"));
    QVERIFY(dialog.isVisible());

    // Names that equal the source's ask first; No keeps the dialog open.
    auto* profile = dialog.findChild<QComboBox*>(QStringLiteral("ProfileCombo"));
    QCOMPARE(profile->findText(QStringLiteral("Web")), 0);
    profile->setCurrentIndex(0);
    // With both parts back at "(none)", the resulting name equals the source's name. That leads
    // accept to the overwrite question.
    prefix_kind->setCurrentIndex(0);
    suffix_kind->setCurrentIndex(0);
    QCOMPARE(dialog.ExampleText(), QStringLiteral("filename.jpg"));
    AnswerNextBox(QStringLiteral("&No"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // accept returned before QDialog::accept, so the result is still Rejected.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Yes, never to be asked again.
    WithNextModal([](QWidget* box) {
      // On its box: the check box is as wide as the window, its text is not.
      auto* dont_show = box->findChild<QAbstractButton*>(QStringLiteral("DontShowCheck"));
      QTest::mouseClick(dont_show, Qt::LeftButton, {}, QPoint(8, dont_show->height() / 2));
      ClickButton(box, QStringLiteral("&Yes"));
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.OverwriteConfirmed());
    const TBatchProcOptions kept = dialog.Read();
    QCOMPARE(QString::fromStdString(kept.ProfileFile), profile_);
    QCOMPARE(kept.SourceFolder, pictures_.toStdString() + "/");
    // With the Source radio button chosen, the destination is left empty.
    QCOMPARE(kept.DestFolder, std::string());

    // The silenced question lets the next OK through as agreed.
    TBatchOptionsForm again(form_, catalog, window_->Store(), pictures_.toStdString(), first);
    again.Load(kept);
    again.show();
    QTest::mouseClick(again.findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    QCOMPARE(again.result(), int(QDialog::Accepted));
    QVERIFY(again.OverwriteConfirmed());
  }

  void OtherWithoutAFolderOpensTheFolderBrowser() {
    ProfileCatalog catalog;
    // An empty catalog and no first file are enough, since only the destination row is exercised.
    TBatchOptionsForm dialog(form_, catalog, window_->Store(), pictures_.toStdString(), "");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("DestEdit"));
    // The edit is disabled while Source is the destination.
    QVERIFY(!edit->isEnabled());
    const QString chosen = folder_.filePath(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    QString title;
    // The folder browser is handled by a callback because choosing Other with an empty edit opens
    // it at once.
    WithNextModal([&title, chosen](QWidget* browser) {
      title = browser->windowTitle();
      auto* files = qobject_cast<QFileDialog*>(browser);
      QVERIFY(files);
      files->selectFile(chosen);
      // The accept is queued, so it is delivered from inside the browser's own event loop after
      // this callback returns.
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(dialog.findChild<QRadioButton*>(QStringLiteral("DestOtherRadio")),
                      Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("Destination folder"));
    QVERIFY(edit->isEnabled());
    QCOMPARE(edit->text(), chosen);
    // Read adds the trailing slash to the chosen folder.
    QCOMPARE(dialog.Read().DestFolder, chosen.toStdString() + "/");
  }

  void ARunGoesToTheEndAndShowsItsLog() {
    // Three pictures plus the broken file: four files in all.
    const std::vector<std::string> files = WritePictures(3, 24, true);
    window_->Settings().Batch = RunOptions();
    window_->Settings().Batch.Foreground = true;
    window_->Settings().Batch.MinimizeMain = true;
    // The open dialog: the four files; then the options: OK as they are.
    const QString folder = pictures_;
    // Two modal windows come in turn: the file dialog, then the options dialog.
    WithNextModal([files, folder](QWidget* dialog) {
      auto* open = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(open);
      QCOMPARE(open->windowTitle(), QStringLiteral("Select multiple images..."));
      open->setDirectory(folder);
      QString names;
      // The names are quoted and separated by spaces, which is how the dialog's file name edit
      // takes several files at once.
      for (const std::string& file : files)
        names += QStringLiteral("\"%1\" ").arg(QString::fromStdString(fs::path(file).filename()));
      auto* edit = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->setText(names);
      // The options callback is registered before Return is pressed, because Return closes the
      // file dialog and the options dialog opens straight after.
      WithNextModal([](QWidget* options) {
        QCOMPARE(options->objectName(), QStringLiteral("BatchOptionsForm"));
        Shoot(options, "batch_options_from_command");
        QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
      });
      QTest::keyClick(edit, Qt::Key_Return);
    });
    // The progress window, once, in the middle of the run.
    bool shot = false, status_shown = false;
    QMetaObject::Connection watch =
        connect(&form_->Batches().Runs(), &BatchRuns::progressChanged, this, [&] {
          // Once the status bar has shown a running batch, the flag stays set through later
          // signals.
          status_shown = status_shown || form_->StatusPanels()->State().progress.batch_running;
          std::vector<TBatchProgressForm*> windows = form_->Batches().Runs().Forms();
          if (shot || windows.empty()) return;
          auto* bar =
              windows.front()->findChild<QProgressBar*>(QStringLiteral("OverallProgressBar"));
          // The snapshot waits until the overall bar reaches 60, so the shot shows a run partway
          // through.
          if (bar->value() < 60) return;
          Shoot(windows.front(), "batch_progress");
          shot = true;
        });
    QString summary, log;
    auto read_log = [&summary, &log](QWidget* window) {
      auto* log_form = qobject_cast<TLogForm*>(window);
      if (!log_form) return;
      summary = log_form->Summary();
      log = log_form->LogText();
      Shoot(log_form, "batch_log");
      QTest::mouseClick(log_form->findChild<QPushButton*>(QStringLiteral("OkButton")),
                        Qt::LeftButton);
    };
    // The triggered action opens the file dialog, then the options dialog, and then starts the
    // run.
    form_->Commands().Action(TCommand::FileBatchProcAction)->trigger();
    // The run has started; its end brings the log.
    QCOMPARE(form_->Batches().Runs().Running(), 1);
    QVERIFY(form_->Batches().Runs().Forms().front()->isModal());
    QVERIFY(form_->isMinimized());
    // The progress window is the active modal window first, so the log is awaited by its name and
    // not as the next modal window.
    WithModalNamed(QStringLiteral("LogForm"), read_log);
    QTRY_VERIFY_WITH_TIMEOUT(form_->Batches().Runs().Running() == 0 && !summary.isEmpty(), 20000);
    disconnect(watch);
    QVERIFY(shot);
    QVERIFY(status_shown);
    // One broken file out of four gives one error and three successes.
    QCOMPARE(summary, QStringLiteral("1 errors encountered during batch processing.\n"
                                     "Successfully processed 3 image(s) of 4"));
    QVERIFY2(log.contains(QStringLiteral("broken.bmp  [ --> ")), qPrintable(log));
    // Every good picture gives one result, and the broken file gives none.
    QCOMPARE(ResultCount(), 3);
    for (const QString& name : QDir(results_).entryList({QStringLiteral("*.jpg")}))
      QVERIFY(IsWholeJpeg(results_ + QLatin1Char('/') + name));
    // The options were kept for the next run.
    QCOMPARE(QString::fromStdString(window_->Settings().Batch.ProfileFile), profile_);
    QVERIFY(!form_->StatusPanels()->State().progress.batch_running);
    // The main window was not minimized when the run started, so it is restored when the run ends.
    QVERIFY(!form_->isMinimized());  // as it was when the run started
  }

  void StopAsksAndKeepsTheFilesWritten() {
    // Ten pictures of about 700 pixels keep the run going long enough to be stopped in the middle.
    const std::vector<std::string> files = WritePictures(10, 700, false);
    TBatchProgressForm* window =
        form_->Batches().Runs().Start(files, RunOptions(), {}, kNormalPriority);
    QVERIFY(window && window->isVisible() && !window->isModal());
    auto* stop = window->findChild<QPushButton*>(QStringLiteral("StopButton"));
    // No leaves the run working; the question comes again next time.
    QString question;
    AnswerNextBox(QStringLiteral("&No"), &question);
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("Terminate batch processing ?"));
    // Answering No leaves the stop flag clear, and the run keeps going.
    QVERIFY(!window->StopRequested());
    QCOMPARE(form_->Batches().Runs().Running(), 1);
    AnswerNextBox(QStringLiteral("&Yes"));
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(window->StopRequested());
    QTRY_COMPARE_WITH_TIMEOUT(form_->Batches().Runs().Running(), 0, 20000);
    // The file in work was dropped, those written stay whole.
    const int written = ResultCount();
    QVERIFY2(written < 10, qPrintable(QString::number(written)));
    // Every file in the results folder is checked, not only the .jpg files, so a partly written
    // file of any name would fail the check.
    for (const QString& name : QDir(results_).entryList({QStringLiteral("*")}, QDir::Files))
      QVERIFY(IsWholeJpeg(results_ + QLatin1Char('/') + name));
  }

  void SeveralRunsEachWithItsOwnWindow() {
    const std::vector<std::string> files = WritePictures(3, 32, false);
    TBatchProcOptions first = RunOptions(), second = RunOptions();
    // Different suffixes keep the two runs from writing the same names: 3 pictures times 2 runs
    // gives 6 results.
    first.SuffixKind = second.SuffixKind = kNamePartText;
    first.SuffixText = "_a";
    second.SuffixText = "_b";
    TBatchProgressForm* a = form_->Batches().Runs().Start(files, first, {}, kNormalPriority);
    TBatchProgressForm* b = form_->Batches().Runs().Start(files, second, {}, kNormalPriority);
    QVERIFY(a && b && a != b && a->isVisible() && b->isVisible());
    QCOMPARE(form_->Batches().Runs().Running(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(form_->Batches().Runs().Running(), 0, 20000);
    QCOMPARE(ResultCount(), 6);
  }

  void ClosingTheMainWindowEndsOnceTheRunHasEnded() {
    const std::vector<std::string> files = WritePictures(10, 700, false);
    QVERIFY(form_->Batches().Runs().Start(files, RunOptions(), {}, kNormalPriority));
    QString question;
    AnswerNextBox(QStringLiteral("&Yes"), &question);
    // The close returns at once: the stopped run ends on its own, and the
    // window closes after it.
    QVERIFY(!form_->close());
    QCOMPARE(question, QStringLiteral("Terminate batch processing ?"));
    QVERIFY(form_->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form_->isVisible(), 20000);
    QCOMPARE(form_->Batches().Runs().Running(), 0);
    // Fewer than ten results show that the stop ended the run early.
    QVERIFY(ResultCount() < 10);
  }

  void ClosingIsRefusedWhileARunMayGoOn() {
    const std::vector<std::string> files = WritePictures(10, 700, false);
    QVERIFY(form_->Batches().Runs().Start(files, RunOptions(), {}, kNormalPriority));
    // A picture of the window with two thumbnails landed and the third
    // about to leave.
    bool shot = false;
    QMetaObject::Connection watch =
        connect(&form_->Batches().Runs(), &BatchRuns::progressChanged, this, [&] {
          const std::vector<TBatchProgressForm*> windows = form_->Batches().Runs().Forms();
          if (shot || windows.empty()) return;
          auto* stage = windows.front()->findChild<QLabel*>(QStringLiteral("StageLabel"));
          auto* count = windows.front()->findChild<QLabel*>(QStringLiteral("ProcessedLabel"));
          if (stage->text() != QStringLiteral("Compressing...") ||
              count->text() != QStringLiteral("2 file(s) of 10"))
            return;
          Shoot(windows.front(), "batch_progress_flight");
          shot = true;
        });
    // Answering No refuses the close and lets the run finish all ten pictures. That is why the
    // wait below is longer than in the other tests.
    AnswerNextBox(QStringLiteral("&No"));
    QVERIFY(!form_->close());
    QVERIFY(form_->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(form_->Batches().Runs().Running(), 0, 30000);
    disconnect(watch);
    QVERIFY(shot);
    QCOMPARE(ResultCount(), 10);
  }

  void ADroppedFolderOffersARunOverItsPictures() {
    WritePictures(2, 16, false);
    QString offered;
    WithNextModal([&offered](QWidget* dialog) {
      offered = dialog->objectName();
      ClickButton(dialog, QStringLiteral("Cancel"));
    });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pictures_)});
    const QPoint at = form_->rect().center();
    // The drag-enter event is sent before the drop, in the same order as a real drag.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_, &drop);
    // A retrying compare also covers a dialog that opens only after the drop event has returned.
    QTRY_COMPARE(offered, QStringLiteral("BatchOptionsForm"));
    QCOMPARE(form_->Batches().Runs().Running(), 0);
    // Cancelling the offer starts no run and opens no document.
    QCOMPARE(form_->Windows().Documents().size(), size_t{0});
  }
};

}  // namespace

// Factory through which the test runner creates this test object.
std::unique_ptr<QObject> MakeBatchFormsTest() { return std::make_unique<BatchFormsTest>(); }

}  // namespace qvx::test

#include "batch_forms_test.moc"
