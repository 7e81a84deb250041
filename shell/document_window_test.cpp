// The document window with a real document: a picture opens, is compressed
// in the background and shown beside its source, and is saved; closing
// while a worker runs, and a failed save, keep the program and the files
// sound.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "engine/codec/jpeg_decoder.h"
#include "engine/jpeg_image.h"
#include "imaging/files.h"
#include "imaging/process_memory_for_test.h"
#include "io/format_registry.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/main_status_bar.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kWorkTimeoutMs = 30000;

struct Average {
  double red = 0, green = 0, blue = 0;
  int distinct = 0;  // distinct colours among the samples
};

// The mean colour of a view's visible picture, and how varied it is.
Average AverageOf(const QImage& image) {
  Average average;
  QSet<QRgb> colours;
  int count = 0;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      QRgb c = image.pixel(x, y);
      average.red += qRed(c);
      average.green += qGreen(c);
      average.blue += qBlue(c);
      colours.insert(c);
      ++count;
    }
  }
  if (count > 0) {
    average.red /= count;
    average.green /= count;
    average.blue /= count;
  }
  average.distinct = static_cast<int>(colours.size());
  return average;
}

QImage ViewPixels(TEnhScrollBox* view) { return view->viewport()->grab().toImage(); }

// Answers the next question box with `button`, keeping its text.
void AnswerNextQuestion(QString& text, QMessageBox::StandardButton button) {
  WithNextModal([&text, button](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    text = box->text();
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->close();
  });
}

class DocumentWindowTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindowUnderTest> window_;
  TMainForm* form_ = nullptr;

  static std::string Nuthatch() { return QVX_SAMPLES_DIR "/nuthatch.bmp"; }

  TImageForm* OpenAndCompress(const std::string& file) {
    TImageForm* doc = form_->Windows().OpenDocument(file);
    if (!doc) return nullptr;
    if (!QTest::qWaitFor([doc] { return doc->Document().HasResult(); }, kWorkTimeoutMs))
      return nullptr;
    return doc;
  }

 private slots:
  void init() {
    window_ = std::make_unique<MainWindowUnderTest>(folder_, nullptr, QSize(1200, 800));
    QVERIFY(window_->Exposed());
    form_ = &window_->Form();
  }
  void cleanup() {
    form_ = nullptr;
    window_.reset();
  }

  void AResultAppearsBesideTheSourceAndCtrlSSavesAJpeg() {
    TImageForm* doc = form_->Windows().OpenDocument(Nuthatch());
    QVERIFY(doc);
    // Compressing started with the window, not on a later tick.
    QVERIFY(doc->Document().Busy());
    QVERIFY(form_->StatusPanels()->State().progress.busy);
    QVERIFY(form_->Commands().Action(TCommand::EditStopAction)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(doc->Document().HasResult(), kWorkTimeoutMs);
    QTRY_VERIFY(!form_->StatusPanels()->State().progress.busy);
    QVERIFY(doc->Document().ResultSize() > 0);
    QVERIFY(form_->Commands().Action(TCommand::FileSaveAction)->isEnabled());
    QVERIFY(!form_->Commands().Action(TCommand::EditStopAction)->isEnabled());

    // The result view shows the same part of a close copy of the picture.
    QCOMPARE(doc->ResultView()->Position(), doc->SourceView()->Position());
    QTRY_VERIFY(AverageOf(ViewPixels(doc->ResultView())).distinct > 50);
    const Average source = AverageOf(ViewPixels(doc->SourceView()));
    const Average result = AverageOf(ViewPixels(doc->ResultView()));
    QVERIFY2(std::abs(source.red - result.red) < 8 && std::abs(source.green - result.green) < 8 &&
                 std::abs(source.blue - result.blue) < 8,
             "the result view does not show the compressed picture");

    // Quick Compare shows the source in the result view while it is held.
    auto* quick = qobject_cast<QToolButton*>(
        form_->ToolBarNamed(QStringLiteral("View"))
            ->widgetForAction(form_->Commands().Action(TCommand::ViewQuickCompareAction)));
    QVERIFY(quick && quick->isEnabled());
    auto same_part = [doc] {
      QImage source = ViewPixels(doc->SourceView()), result = ViewPixels(doc->ResultView());
      const QRect common = source.rect() & result.rect();
      return source.copy(common) == result.copy(common);
    };
    QVERIFY(!same_part());
    QTest::mousePress(quick, Qt::LeftButton);
    QVERIFY(same_part());
    QTest::mouseRelease(quick, Qt::LeftButton);
    QVERIFY(!same_part());

    // A picture from a list of files has no JPEG of its own yet: Ctrl+S asks
    // for the name.
    const QString out = folder_.filePath(QStringLiteral("saved nuthatch.jpg"));
    bool dialog_seen = false;
    WithNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      dialog_seen = true;
      dialog->selectFile(out);
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::keyClick(form_, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialog_seen);
    QVERIFY(doc->Document().Saved());
    const std::vector<uint8_t> data = ReadWholeFile(out.toStdString());
    const TJPEGHeaderInfo header = ReadJPEGHeader(data);
    QCOMPARE(header.width, 800);
    QCOMPARE(header.height, 450);
    TJPEGDecoder decoder(data);
    const TBitmap decoded = decoder.Decode({});
    QCOMPARE(decoded.Width(), 800);
    QCOMPARE(decoded.Height(), 450);
    // Saved: closing asks nothing.
    form_->Commands().Action(TCommand::FileCloseAction)->trigger();
    QTRY_VERIFY(form_->Windows().Documents().empty());
  }

  void ClosingWhileCompressingNeitherHangsNorCrashes_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("stop_first");
    QTest::newRow("Close") << static_cast<int>(TCommand::FileCloseAction) << false;
    QTest::newRow("Exit") << static_cast<int>(TCommand::FileExitAction) << false;
    QTest::newRow("Stop, then Close") << static_cast<int>(TCommand::FileCloseAction) << true;
  }
  void ClosingWhileCompressingNeitherHangsNorCrashes() {
    QFETCH(int, command);
    QFETCH(bool, stop_first);
    TImageForm* doc = form_->Windows().OpenDocument(Nuthatch());
    QVERIFY(doc);
    QVERIFY(doc->Document().Busy());
    if (stop_first) form_->Commands().Action(TCommand::EditStopAction)->trigger();
    // The close waits for nothing: the first compression is stopped, and
    // with no result shown yet there is nothing to ask about.
    ModalWatch asked;
    form_->Commands().Action(static_cast<TCommand>(command))->trigger();
    QTRY_VERIFY(form_->Windows().Documents().empty());
    QCOMPARE(asked.Seen(), QStringList());
    if (static_cast<TCommand>(command) == TCommand::FileExitAction)
      QTRY_VERIFY(!form_->isVisible());
  }

  // A JPEG cut short still opens (the missing part grey); the codec's
  // complaint reaches the person through the document's status bar.
  void ADamagedSourceShowsTheCodecsWarning() {
    TJPEGImage encoder;
    encoder.AssignBitmap(PatternBitmap(120, 90));
    encoder.CompressHeld();
    std::vector<uint8_t> bytes = encoder.JPEGBytes();
    bytes.resize(bytes.size() * 2 / 3);
    const std::string file = folder_.filePath(QStringLiteral("cut.jpg")).toStdString();
    WriteFileAtomically(file, bytes);
    TImageForm* doc = OpenAndCompress(file);
    QVERIFY(doc);
    auto* status = doc->findChild<DocumentStatusBar*>();
    QVERIFY(status);
    QVERIFY(status->Warnings().contains(QStringLiteral("Premature end of JPEG file")));
    QVERIFY(status->toolTip().contains(QStringLiteral("Premature end of JPEG file")));
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    doc->grab().save(shots + QStringLiteral("/damaged_source.png"));
  }

  void CompressRunsAgainAndTheStatusFollowsTheWorker() {
    TImageForm* doc =
        OpenAndCompress(WritePatternBmp(folder_, QStringLiteral("again.bmp"), 200, 150));
    QVERIFY(doc);
    QTRY_VERIFY(!form_->StatusPanels()->State().progress.busy);
    const int64_t first = doc->Document().ResultSize();
    const QImage shown = ViewPixels(doc->ResultView());
    form_->Commands().Action(TCommand::EditCompressAction)->trigger();
    QVERIFY(doc->Document().Busy());
    // The worker now rewrites the document's result; the view shows what
    // it showed before until the new one comes in.
    QCOMPARE(ViewPixels(doc->ResultView()), shown);
    QVERIFY(form_->StatusPanels()->State().progress.busy);
    QVERIFY(!form_->Commands().Action(TCommand::EditCompressAction)->isEnabled());
    QVERIFY(!form_->Commands().Action(TCommand::FileSaveAction)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(doc->Document().HasResult(), kWorkTimeoutMs);
    QTRY_VERIFY(!form_->StatusPanels()->State().progress.busy);
    QVERIFY(form_->Commands().Action(TCommand::FileSaveAction)->isEnabled());
    // The same settings give the same file.
    QCOMPARE(doc->Document().ResultSize(), first);
    QCOMPARE(ViewPixels(doc->ResultView()), shown);
  }

  void DestroyingTheProgramWhileCompressingEndsTheWorker() {
    TImageForm* doc = form_->Windows().OpenDocument(Nuthatch());
    QVERIFY(doc);
    QVERIFY(doc->Document().Busy());
    form_ = nullptr;
    window_.reset();  // no question: the windows go with the program
  }

  void AFailedSaveKeepsWhatWasThereAndClosesThroughTheQuery() {
    TImageForm* doc =
        OpenAndCompress(WritePatternBmp(folder_, QStringLiteral("small.bmp"), 64, 48));
    QVERIFY(doc);
    // A folder with a file in it cannot be replaced by the written data.
    const fs::path target = fs::path(folder_.path().toStdString()) / "taken.jpg";
    fs::create_directory(target);
    const std::vector<uint8_t> kept{7, 8, 9};
    WriteFileAtomically(target / "kept", kept);

    QString warning, question;
    WithNextModal([&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) warning = box->text();
      // The close query follows the warning.
      AnswerNextQuestion(question, QMessageBox::Cancel);
      modal->close();
    });
    QVERIFY(!doc->SaveTo(target.string()));
    // The warning is never shown inside the save.
    QVERIFY(warning.isEmpty());
    QTRY_VERIFY(!question.isEmpty());
    QCOMPARE(warning,
             QStringLiteral("Cannot save file ") + QString::fromStdString(target.string()));
    QVERIFY(question.startsWith(QStringLiteral("Current compression settings have been applied")));
    // Cancel keeps the window and its unsaved result.
    QCOMPARE(form_->Windows().Documents().size(), size_t{1});
    QVERIFY(!doc->Document().Saved());
    QCOMPARE(ReadWholeFile(target / "kept"), kept);
  }

  // The picture limit as a person meets it on the desktop: a picture of
  // exactly 100 million pixels opens, is compressed and shown, and the
  // window holds at most 4 pictures' worth for it (the document's goal);
  // one pixel row more is refused from its header with the limit's reason.
  void APictureAtTheLimitOpensAndOneRowMoreIsRefusedWithTheReason() {
    // The sanitizers' allocators and shadow memory make the window's figures meaningless.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("the sanitizer's allocator keeps its own books");
#else
    constexpr int kSide = 10000;
    const double picture = 3.0 * kSide * kSide;
    const std::string at_limit =
        WritePatternBmp(folder_, QStringLiteral("limit.bmp"), kSide, kSide);
    using namespace process_memory_for_test;
    ResetPeakResident();
    const double resident_before = ResidentBytes();
    const double before = AllocatedBytes();
    TImageForm* doc = form_->Windows().OpenDocument(at_limit);
    QVERIFY(doc);
    QTRY_VERIFY_WITH_TIMEOUT(doc->Document().HasResult(), 300000);
    QTRY_VERIFY(!form_->StatusPanels()->State().progress.busy);
    const double held = AllocatedBytes() - before;
    const double peak = PeakResidentBytes() - resident_before;
    qInfo("100 MP document: %.2f pictures held, peak %.2f pictures resident, stream %.2f",
          held / picture, peak / picture, doc->Document().ResultSize() / picture);
    QVERIFY2(held <= 4.0 * picture, qPrintable(QString::number(held / picture)));
    QVERIFY2(peak <= 4.0 * picture, qPrintable(QString::number(peak / picture)));
    QCOMPARE(doc->Document().ResultBitmap().Width(), kSide);
    QString question;
    AnswerNextQuestion(question, QMessageBox::No);  // not saved: asked first
    doc->close();
    QTRY_VERIFY(form_->Windows().Documents().empty());
    fs::remove(at_limit);

    // The header of a picture one row taller is all the file holds.
    std::vector<uint8_t> header(54, 0);
    auto put32 = [&header](size_t at, uint32_t value) {
      for (int n = 0; n < 4; ++n) header[at + n] = static_cast<uint8_t>(value >> (8 * n));
    };
    header[0] = 'B', header[1] = 'M';
    put32(10, 54), put32(14, 40), put32(18, kSide), put32(22, kSide + 1);
    header[26] = 1, header[28] = 24;
    const std::string over = folder_.filePath(QStringLiteral("over.bmp")).toStdString();
    WriteFileAtomically(over, header);
    QString text;
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    const double before_refusal = AllocatedBytes();
    QVERIFY(!form_->Windows().OpenDocument(over));
    QVERIFY(AllocatedBytes() - before_refusal < 16e6);
    QCOMPARE(text, QStringLiteral("Cannot load an image from  ") + QString::fromStdString(over) +
                       QStringLiteral("\nPicture too large: 10000 x 10001 pixels"));
    QVERIFY(form_->Windows().Documents().empty());
#endif
  }
};

}  // namespace

std::unique_ptr<QObject> MakeDocumentWindowTest() { return std::make_unique<DocumentWindowTest>(); }

}  // namespace qvx::test

#include "document_window_test.moc"
