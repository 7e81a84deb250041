/*
 * A Qt Test suite that drives a real main window. Each case starts from a freshly removed settings
 * file in a temporary folder, builds and shows the form on it, and destroys it afterwards. Cases
 * write pattern bitmaps with WritePatternBmp, act through OpenFileList, commands, keys, drops and
 * menus, and check the documents, zoom, arrangement, clipboard, closing and the written settings
 * file. Message boxes are answered by WithNextModal handlers, which are registered before the step
 * that opens them. MakeMainFormTest hands the suite out as a QObject for a runner.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cstring>
#include <memory>

#include "io/formats/standard_formats.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/controls/xp_track_bar.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/main_status_bar.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

// Members are destroyed in reverse order, so form_ goes before the settings, store and formats it
// was built on, and folder_ goes last.
class MainFormTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  // Built once and shared by all cases; the form receives it in every init.
  TFileFormatList formats_ = MakeStandardFormatList();
  std::unique_ptr<QSettingsStore> store_;
  TAppSettings settings_;
  std::unique_ptr<TMainForm> form_;

  QString Ini() const { return folder_.filePath(QStringLiteral("QVX.ini")); }
  void ActivateWindow(TImageForm* form) { form_->MdiArea()->setActiveSubWindow(form); }

 private slots:
  // Runs before each case. Removing the file first means settings_ is read from an empty store,
  // that is, from defaults.
  void init() {
    QFile::remove(Ini());
    store_ = std::make_unique<QSettingsStore>(Ini());
    settings_ = TAppSettings();
    settings_.Read(*store_);
    form_ = std::make_unique<TMainForm>(settings_, *store_, formats_);
    form_->show();
    // Waiting for exposure gives the cases real geometry and painting.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  // The form was built on the store, so it is destroyed first.
  void cleanup() {
    form_.reset();
    store_.reset();
  }

  // Three entries: a plain path, a file URL with its space percent-encoded, and a file that does
  // not exist. Only the two existing files open, in list order, and the last one opened is active.
  void OpensTheExistingEntriesInOrder() {
    const std::string a = WritePatternBmp(folder_, QStringLiteral("first.bmp"), 40, 30);
    const std::string b = WritePatternBmp(folder_, QStringLiteral("second file.bmp"), 30, 20);
    QUrl b_url = QUrl::fromLocalFile(QString::fromStdString(b));
    form_->OpenFileList({QString::fromStdString(a), b_url.toString(QUrl::FullyEncoded),
                         folder_.filePath(QStringLiteral("missing.bmp"))});
    QTRY_COMPARE(form_->Windows().Documents().size(), size_t{2});
    QCOMPARE(form_->Windows().Documents()[0]->Path(), a);
    QCOMPARE(form_->Windows().Documents()[1]->Path(), b);
    QCOMPARE(form_->Windows().ActiveDocument(), form_->Windows().Documents()[1]);
    // New windows stay inside the free area.
    for (TImageForm* doc : form_->Windows().Documents())
      QVERIFY(form_->MdiArea()->viewport()->rect().contains(doc->geometry()));
    // Describes the active, second picture: 30 by 20 pixels at 24 bits.
    QCOMPARE(form_->StatusPanels()->State().source_description,
             std::string("Source: [30x20]x24 BMP"));
  }

  void AWebAddressThatCannotBeFetchedIsReported() {
    QString text;
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    // A remote address is not fetched: the message is shown and no document opens.
    form_->OpenFileList({QStringLiteral("http://example.org/picture.jpg")});
    QTRY_VERIFY(!text.isEmpty());
    QVERIFY(
        text.startsWith(QStringLiteral("Cannot open an image: it is not cached or fully loaded.")));
    QVERIFY(form_->Windows().Documents().empty());
  }

  // At 1600 by 900 the picture is wider than the view, so centring has to scroll.
  void ANewDocumentOpensCentred() {
    TImageForm* doc = form_->Windows().OpenDocument(
        WritePatternBmp(folder_, QStringLiteral("wide.bmp"), 1600, 900));
    QVERIFY(doc);
    // Painting both views (the empty result view first) must not move the source view.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    doc->ResultView()->viewport()->repaint();
    doc->SourceView()->viewport()->repaint();
    QCoreApplication::processEvents();
    const ViewMetrics m = doc->SourceView()->Metrics();
    QVERIFY(m.image_width > m.client_width);
    // The source view sits at the centre position (half, half) and uses the zoom InitialZoom picks
    // for this size.
    QCOMPARE(doc->SourceView()->Position(), ScrollToCentre(m, {0.5f, 0.5f}));
    QCOMPARE(doc->Zoom(), *InitialZoom({1600, 900}, m.client_width, m.client_height));
  }

  void AFileThatCannotBeLoadedIsReportedAndOpensNothing() {
    QString bad = folder_.filePath(QStringLiteral("broken.bmp"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts with the "BM" signature, but the rest is not a valid bitmap.
    file.write("BM this is no bitmap");
    file.close();
    QString text;
    WithNextModal([&text](QWidget* box) {
      text = static_cast<QMessageBox*>(box)->text();
      box->close();
    });
    QVERIFY(!form_->Windows().OpenDocument(bad.toStdString()));
    // Compared character for character, including the two spaces before the path.
    QCOMPARE(text, QStringLiteral("Cannot load an image from  ") + bad);
    QVERIFY(form_->Windows().Documents().empty());
  }

  void ZoomCommandsFollowTheKeysAndTheirLimits() {
    const std::string a = WritePatternBmp(folder_, QStringLiteral("zoom.bmp"), 40, 30);
    TImageForm* doc = form_->Windows().OpenDocument(a);
    QVERIFY(doc);
    // Ctrl+Up steps 100 to 200 to 300, where Zoom In turns off. Actual Size is off only at 100.
    QCOMPARE(doc->Zoom(), 100);
    QAction* zoom_in = form_->Commands().Action(TCommand::ViewZoomInAction);
    QAction* actual = form_->Commands().Action(TCommand::ViewActSizeAction);
    QVERIFY(zoom_in->isEnabled());
    QVERIFY(!actual->isEnabled());
    QTest::keyClick(form_.get(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(doc->Zoom(), 200);
    QTest::keyClick(form_.get(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(doc->Zoom(), 300);
    QVERIFY(!zoom_in->isEnabled());
    QVERIFY(actual->isEnabled());
    QTest::keyClick(form_.get(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(doc->Zoom(), 100);
    // At 100 % the slider stands at 50; 35 gives 150 %.
    QCOMPARE(form_->ZoomSlider()->value(), 50);
    // The slider sets the zoom: position 35 is 150 %.
    form_->ZoomSlider()->setValue(35);
    QCOMPARE(doc->Zoom(), 150);
    // Closing the last document disables the document commands again; the
    // unsaved result is let go.
    WithNextModal([](QWidget* box) {
      // The unsaved-result question is answered No, so closing goes ahead.
      if (auto* question = qobject_cast<QMessageBox*>(box))
        question->button(QMessageBox::No)->click();
    });
    form_->Commands().Action(TCommand::FileCloseAction)->trigger();
    // QTRY waits, since closing and disabling the commands may happen only after further events.
    QTRY_VERIFY(form_->Windows().Documents().empty());
    QTRY_VERIFY(!zoom_in->isEnabled());
    QVERIFY(!form_->Commands().Action(TCommand::FileCloseAction)->isEnabled());
  }

  void ArrangementKeysWinOverTheMenuMnemonics() {
    // Alt+H and Alt+V are also the mnemonics of the Help and View menus; with a
    // document the commands win, as the keyboard shortcuts of the commands do.
    TImageForm* doc =
        form_->Windows().OpenDocument(WritePatternBmp(folder_, QStringLiteral("keys.bmp"), 40, 30));
    QVERIFY(doc);
    QTest::keyClick(form_.get(), Qt::Key_V, Qt::AltModifier);
    // Alt+V gives stacked, Alt+R result only, and Alt+H side by side.
    QCOMPARE(doc->Arrangement(), kStacked);
    QTest::keyClick(form_.get(), Qt::Key_R, Qt::AltModifier);
    QCOMPARE(doc->Arrangement(), kResultOnly);
    QTest::keyClick(form_.get(), Qt::Key_H, Qt::AltModifier);
    QCOMPARE(doc->Arrangement(), kSideBySide);
  }

  void DroppedFilesOpenInTheOrderOfTheDrop() {
    QList<QUrl> urls;
    // Dropped as c, a, b, so opening in name order would fail the check.
    for (const char* name : {"c.bmp", "a.bmp", "b.bmp"})
      urls << QUrl::fromLocalFile(
          QString::fromStdString(WritePatternBmp(folder_, QString::fromLatin1(name), 20, 10)));
    QMimeData data;
    data.setUrls(urls);
    QPoint at = form_->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    // The drag must be accepted before the drop is sent.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QTRY_COMPARE(form_->Windows().Documents().size(), size_t{3});
    for (int i = 0; i < 3; ++i)
      QCOMPARE(QString::fromStdString(form_->Windows().Documents()[i]->Path()),
               urls[i].toLocalFile());
  }

  void TheWindowMenuListsTheOpenDocuments() {
    TImageForm* first =
        form_->Windows().OpenDocument(WritePatternBmp(folder_, QStringLiteral("one.bmp"), 20, 10));
    TImageForm* second =
        form_->Windows().OpenDocument(WritePatternBmp(folder_, QStringLiteral("two.bmp"), 20, 10));
    QVERIFY(first && second);
    QMenu* window_menu = nullptr;
    for (QAction* item : form_->menuBar()->actions())
      if (item->text() == QStringLiteral("&Window")) window_menu = item->menu();
    QVERIFY(window_menu);
    // Emitting aboutToShow fills in the list. The document items are those after the action named
    // WindowListStart.
    emit window_menu->aboutToShow();
    QStringList listed;
    QAction* checked = nullptr;
    bool after_start = false;
    for (QAction* item : window_menu->actions()) {
      if (after_start) {
        listed << item->text();
        if (item->isChecked()) checked = item;
      }
      if (item->objectName() == QStringLiteral("WindowListStart")) after_start = true;
    }
    QCOMPARE(listed.size(), 2);
    // The first entry is numbered "&1 ". The checked entry is the active, last opened document.
    QVERIFY(listed[0].startsWith(QStringLiteral("&1 ")) &&
            listed[0].endsWith(first->windowTitle()));
    QVERIFY(checked && checked->text().endsWith(second->windowTitle()));
    // Choosing the first item makes its document the active one.
    window_menu->actions()[window_menu->actions().indexOf(checked) - 1]->trigger();
    QCOMPARE(form_->Windows().ActiveDocument(), first);
  }

  // Copy puts the source on the clipboard, Paste makes a "NoName" document of
  // it (enabled only while the clipboard holds a picture), Duplicate copies
  // the active document with its settings.
  void CopyPasteAndDuplicateMakeNewDocuments() {
    QGuiApplication::clipboard()->clear();
    // With the clipboard cleared, Paste must turn off.
    QTRY_VERIFY(!form_->Commands().Action(TCommand::EditPasteAction)->isEnabled());
    const std::string file = WritePatternBmp(folder_, QStringLiteral("copied.bmp"), 36, 24);
    form_->OpenFileList({QString::fromStdString(file)});
    QTRY_COMPARE(form_->Windows().Documents().size(), size_t{1});
    TImageForm* original = form_->Windows().Documents()[0];
    form_->Commands().Action(TCommand::EditCopyAction)->trigger();
    QTRY_VERIFY(form_->Commands().Action(TCommand::EditPasteAction)->isEnabled());
    form_->Commands().Action(TCommand::EditPasteAction)->trigger();
    QCOMPARE(form_->Windows().Documents().size(), size_t{2});
    TImageForm* pasted = form_->Windows().ActiveDocument();
    // Each paste takes the next number: NoName1, then NoName2.
    QCOMPARE(pasted->Path(), std::string("NoName1"));
    const TBitmap& a = original->SourceBitmap();
    const TBitmap& b = pasted->SourceBitmap();
    QCOMPARE(b.Width(), 36);
    QCOMPARE(b.Height(), 24);
    for (int y = 0; y < a.Height(); ++y)
      QVERIFY(std::memcmp(a.ScanLine(y), b.ScanLine(y), 36 * 3) == 0);
    form_->Commands().Action(TCommand::EditPasteAction)->trigger();
    QCOMPARE(form_->Windows().ActiveDocument()->Path(), std::string("NoName2"));
    ActivateWindow(original);
    // Set directly, so the duplicate can be seen to copy the settings.
    original->Document().ResultJPEG.settings.LumQuality = 77;
    // The duplicate is shown as its original is, not at a zoom of its own.
    form_->Commands().Action(TCommand::ViewZoomInAction)->trigger();
    form_->Commands().Action(TCommand::ViewArrVertAction)->trigger();
    // Zoom 200 and the stacked arrangement are set before duplicating, and the copy must show
    // both.
    QCOMPARE(original->Zoom(), 200);
    form_->Commands().Action(TCommand::WindowDuplAction)->trigger();
    // Four documents: the original, two pasted ones and the duplicate.
    QCOMPARE(form_->Windows().Documents().size(), size_t{4});
    TImageForm* copy = form_->Windows().ActiveDocument();
    QCOMPARE(copy->Path(), file);
    QCOMPARE(int(copy->Document().ResultJPEG.settings.LumQuality), 77);
    QCOMPARE(copy->Zoom(), 200);
    QCOMPARE(copy->Arrangement(), kStacked);
    QCOMPARE(copy->windowTitle(), original->windowTitle());
  }

  // Once per run, after the documents: Yes opens the questions and answers
  // and keeps the program open, No lets it close; the second close asks
  // nothing.
  void ClosingOffersHelpOnce() {
    std::vector<int> topics;
    // The help viewer is replaced, so the case records the requested topics instead of showing
    // them.
    form_->SetHelpViewer([&](int topic) { topics.push_back(topic); });
    WithNextModal([](QWidget* box) {
      // The Yes button is found by its object name.
      auto* yes = box->findChild<QAbstractButton*>(QStringLiteral("Button1"));
      QVERIFY(yes);
      QTest::mouseClick(yes, Qt::LeftButton);
    });
    // The first close is refused and records one topic; the second is accepted and records none.
    QVERIFY(!form_->close());
    QCOMPARE(topics, std::vector<int>{146});
    QVERIFY(form_->close());
    QCOMPARE(topics.size(), size_t{1});
  }

  // Logging out: the program ends at once, without asking about unsaved
  // results or offering help, even while a compression runs.
  void EndingTheSessionAsksNothingAndWaitsForNothing() {
    TImageForm* doc = form_->Windows().OpenDocument(
        WritePatternBmp(folder_, QStringLiteral("unsaved.bmp"), 800, 600));
    QVERIFY(doc);
    // Waits for the first result, then changes a setting and starts a compression so the document
    // is busy during EndSession.
    QTRY_VERIFY(doc->Document().HasResult());
    doc->Document().ResultJPEG.settings.LumQuality = 9;
    doc->Document().NoteChange(true);
    doc->Document().StartCompression();
    QVERIFY(doc->Document().Busy());
    // A question would run its own event loop inside EndSession; this
    // watch would then see it, note it and close it.
    ModalWatch asked;
    form_->EndSession();
    QVERIFY(!form_->isVisible());
    QCOMPARE(asked.Seen(), QStringList());
    // The settings are written even though the session ended at once.
    store_->Sync();
    QFile file(Ini());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("ParamsSaved=1"));
  }

  void ClosingWritesTheSettingsAsTextAndTheToolbars() {
    // Marks the help offer as made, so this close asks nothing.
    store_->SetValue(kAppSettingsGroup, kHelpOfferKey, "1");  // silenced
    form_->close();
    store_->Sync();
    QFile file(Ini());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("ParamsSaved=1"));
    QVERIFY(text.contains("SaveWindowSize=1"));
    // Booleans are written as 1, never as true.
    QVERIFY(!text.contains("true"));
    QVERIFY(text.contains("[Toolbars]"));
  }
};

}  // namespace

// Returns the suite as a plain QObject, so a runner needs no knowledge of its class.
std::unique_ptr<QObject> MakeMainFormTest() { return std::make_unique<MainFormTest>(); }

}  // namespace qvx::test

#include "main_form_test.moc"
