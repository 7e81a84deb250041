// Selections drawn with the real mouse on a document window of the main
// window: each shape ends up in the document in units, shows as inverted
// pixels, and the Selection, Tool and compression-mode commands, Copy and
// Crop act on it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "documents/selection_drawing.h"
#include "io/format_registry.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/image_form.h"
#include "shell/main_form.h"
#include "shell/qsettings_store.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

constexpr int kWorkTimeoutMs = 30000;
constexpr PixelSize kPicture{300, 200};

// How two pictures of a view differ: pixels changed at all, and of those,
// the ones that are not the exact inverse.
struct Difference {
  int changed = 0;
  int not_inverted = 0;
};

Difference Compare(const QImage& with, const QImage& without) {
  Difference d;
  const QImage a = with.convertToFormat(QImage::Format_RGB32);
  const QImage b = without.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (p == q) continue;
      ++d.changed;
      if (qRed(p) != 255 - qRed(q) || qGreen(p) != 255 - qGreen(q) || qBlue(p) != 255 - qBlue(q))
        ++d.not_inverted;
    }
  }
  return d;
}

QImage Pixels(TEnhScrollBox* view) { return view->viewport()->grab().toImage(); }

class SelectionTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  std::unique_ptr<MainWindowUnderTest> window_;
  TMainForm* form_ = nullptr;
  TImageForm* doc_ = nullptr;

  QAction* Act(TCommand command) { return form_->Commands().Action(command); }
  QWidget* Port(TEnhScrollBox* view) { return view->viewport(); }

  // The units of a point of a view's widget, as the drawing computes them.
  TUnitPoint UnitsAt(TEnhScrollBox* view, QPoint widget_point) {
    const QPoint at = view->ImagePoint(widget_point);
    return ViewToUnits({at.x(), at.y()}, doc_->Zoom(), kPicture);
  }

  void Drag(TEnhScrollBox* view, QPoint from, QPoint to) {
    QTest::mousePress(Port(view), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(Port(view), (from + to) / 2);
    QTest::mouseMove(Port(view), to);
    QTest::mouseRelease(Port(view), Qt::LeftButton, Qt::NoModifier, to);
  }

  void DrawPolygon(TEnhScrollBox* view, const std::vector<QPoint>& clicks, QPoint last) {
    for (QPoint p : clicks) QTest::mouseClick(Port(view), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseMove(Port(view), last);
    QTest::mousePress(Port(view), Qt::RightButton, Qt::NoModifier, last);
    QTest::mouseRelease(Port(view), Qt::RightButton, Qt::NoModifier, last);
  }

  const std::vector<TSelectionRecord>& Kept() { return doc_->Document().ResultJPEG.Selections; }

 private slots:
  void init() {
    // No compression starts on its own while a test looks at the views;
    // the tests that want one ask for it.
    window_ = std::make_unique<MainWindowUnderTest>(
        folder_, [](TAppSettings& settings) { settings.ComprDelay = 10 * 60 * 1000; },
        QSize(1200, 800));
    QVERIFY(window_->Exposed());
    form_ = &window_->Form();
    doc_ = form_->Windows().OpenDocument(
        WritePatternBmp(folder_, QStringLiteral("pattern.bmp"), 300, 200));
    QVERIFY(doc_);
    QTRY_VERIFY_WITH_TIMEOUT(doc_->Document().HasResult(), kWorkTimeoutMs);
  }
  void cleanup() {
    doc_ = nullptr;
    form_ = nullptr;
    window_.reset();
  }

  void EachShapeIsDrawnWithTheMouseAndKeptInUnits_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("on_result");
    QTest::newRow("rectangle on the source") << static_cast<int>(kSelRectangle) << false;
    QTest::newRow("ellipse on the result") << static_cast<int>(kSelEllipse) << true;
    QTest::newRow("polygon on the result") << static_cast<int>(kSelPolygon) << true;
  }
  void EachShapeIsDrawnWithTheMouseAndKeptInUnits() {
    QFETCH(int, shape);
    QFETCH(bool, on_result);
    TEnhScrollBox* view = on_result ? doc_->ResultView() : doc_->SourceView();
    const TCommand shape_command[] = {TCommand::SelRectAction, TCommand::SelElliptAction,
                                      TCommand::SelPolyAction};
    // The shapes wait for the selection tool.
    QVERIFY(!Act(shape_command[shape])->isEnabled());
    Act(TCommand::OptToolSelAction)->trigger();
    QVERIFY(Act(shape_command[shape])->isEnabled());
    Act(shape_command[shape])->trigger();
    QVERIFY(Act(shape_command[shape])->isChecked());
    QCOMPARE(doc_->ViewCursorShown(),
             ViewCursorFor(TTool::kSelection, static_cast<TSelUnitKind>(shape), false));
    QVERIFY(!Act(TCommand::SelDelAction)->isEnabled());

    const QPoint a(20, 30), b(110, 30), c(90, 100);
    if (shape == kSelPolygon) {
      DrawPolygon(view, {a, b}, c);
    } else {
      Drag(view, a, c);
    }
    QCOMPARE(Kept().size(), size_t{1});
    const TSelectionRecord& kept = Kept()[0];
    QCOMPARE(static_cast<int>(kept.shape), shape);
    QVERIFY(kept.finished);
    QCOMPARE(kept.start, UnitsAt(view, a));
    QCOMPARE(kept.end, UnitsAt(view, c));
    if (shape == kSelPolygon) {
      QCOMPARE(kept.vertices,
               (std::vector<TUnitPoint>{UnitsAt(view, a), UnitsAt(view, b), UnitsAt(view, c)}));
    }
    QVERIFY(Act(TCommand::SelDelAction)->isEnabled());
    QVERIFY(Act(TCommand::SelHideAction)->isEnabled());
    QCOMPARE(Act(TCommand::EditCropAction)->isEnabled(), shape == kSelRectangle);

    // The result view shows it in inverted pixels, and only them; Hide All
    // takes it away.
    const QImage shown = Pixels(doc_->ResultView());
    Act(TCommand::SelHideAction)->trigger();
    QVERIFY(Act(TCommand::SelHideAction)->isChecked());
    const QImage hidden = Pixels(doc_->ResultView());
    const Difference d = Compare(shown, hidden);
    QVERIFY2(d.changed > 100, qPrintable(QString::number(d.changed)));
    QCOMPARE(d.not_inverted, 0);
    // Choosing the selection tool shows them again.
    Act(TCommand::OptToolSelAction)->trigger();
    QVERIFY(!Act(TCommand::SelHideAction)->isChecked());
    QCOMPARE(Pixels(doc_->ResultView()), shown);
  }

  void TheShapeInProgressShowsOnItsViewOnly() {
    Act(TCommand::OptToolSelAction)->trigger();
    TEnhScrollBox* source = doc_->SourceView();
    const QImage source_before = Pixels(source);
    const QImage result_before = Pixels(doc_->ResultView());
    QTest::mousePress(Port(source), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(Port(source), QPoint(80, 60));
    QVERIFY(doc_->Selections().Drawing());
    QVERIFY(!Act(TCommand::EditCropAction)->isEnabled());
    const Difference on_source = Compare(Pixels(source), source_before);
    QVERIFY(on_source.changed > 100);
    QCOMPARE(on_source.not_inverted, 0);
    QCOMPARE(Pixels(doc_->ResultView()), result_before);
    QTest::mouseRelease(Port(source), Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    QCOMPARE(Pixels(source), source_before);
    QVERIFY(Compare(Pixels(doc_->ResultView()), result_before).changed > 100);
    QVERIFY(Act(TCommand::EditCropAction)->isEnabled());
  }

  // While a polygon is drawn on the source view, the result view's moves
  // and clicks do nothing to it; the right button ends it without the
  // context menu, which it opens once nothing is drawn.
  void ThePolygonIgnoresTheOtherViewAndTheRightButtonEndsIt() {
    Act(TCommand::OptToolSelAction)->trigger();
    Act(TCommand::SelPolyAction)->trigger();
    TEnhScrollBox* source = doc_->SourceView();
    QWidget* result = Port(doc_->ResultView());
    QTest::mouseClick(Port(source), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseClick(Port(source), Qt::LeftButton, Qt::NoModifier, QPoint(100, 20));
    QTest::mouseMove(Port(source), QPoint(60, 80));
    const TUnitPoint end = doc_->Selections().InProgress()->end;
    QTest::mouseMove(result, QPoint(150, 150));
    QTest::mouseClick(result, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    QCOMPARE(doc_->Selections().InProgress()->end, end);
    QCOMPARE(doc_->Selections().InProgress()->vertices.size(), size_t{2});
    QTest::mouseMove(Port(source), QPoint(60, 80));
    QTest::mousePress(Port(source), Qt::RightButton, Qt::NoModifier, QPoint(60, 80));
    QVERIFY(!QApplication::activePopupWidget());
    QTest::mouseRelease(Port(source), Qt::RightButton, Qt::NoModifier, QPoint(60, 80));
    QCOMPARE(Kept().size(), size_t{1});
    QCOMPARE(Kept()[0].vertices.size(), size_t{3});
    QTest::mousePress(Port(source), Qt::RightButton, Qt::NoModifier, QPoint(60, 80));
    QTRY_VERIFY(QApplication::activePopupWidget());
    QApplication::activePopupWidget()->close();
  }

  // The 2-pixel rule on the screen, and another tool draws nothing.
  void ASmallDragOrAnotherToolLeavesNoSelection() {
    TEnhScrollBox* view = doc_->SourceView();
    Drag(view, QPoint(20, 20), QPoint(90, 90));  // the move tool
    QVERIFY(Kept().empty());
    Act(TCommand::OptToolSelAction)->trigger();
    // One widget pixel is one picture pixel at this zoom.
    doc_->SetZoomKeepCentre(static_cast<int>(std::lround(100 * view->PixelRatio())));
    Drag(view, QPoint(40, 40), QPoint(50, 42));
    QVERIFY(Kept().empty());
    QVERIFY(!doc_->Selections().Drawing());
    Drag(view, QPoint(40, 40), QPoint(50, 43));
    QCOMPARE(Kept().size(), size_t{1});
  }

  void SelectiveCompressionAndTheSelectionToolChooseEachOther() {
    QSignalSpy selective_runs(Act(TCommand::OptSelAction), &QAction::triggered);
    QSignalSpy tool_runs(Act(TCommand::OptToolSelAction), &QAction::triggered);
    const TWorkingSettings& settings = doc_->Document().ResultJPEG.settings;
    QVERIFY(Act(TCommand::OptPlainAction)->isChecked());
    QVERIFY(Act(TCommand::OptToolMoveAction)->isChecked());

    Act(TCommand::OptToolSelAction)->trigger();
    QVERIFY(settings.SelectiveCompression);
    QVERIFY(Act(TCommand::OptSelAction)->isChecked());
    QCOMPARE(selective_runs.count(), 0);  // set, not run again
    QVERIFY(doc_->Document().ChangeCount() > 0);

    Act(TCommand::OptPlainAction)->trigger();
    QVERIFY(!settings.SelectiveCompression);
    QVERIFY(Act(TCommand::OptToolSelAction)->isChecked());  // the tool stays
    Act(TCommand::OptToolZoomAction)->trigger();
    QVERIFY(Act(TCommand::OptToolZoomAction)->isChecked());
    QVERIFY(!Act(TCommand::SelRectAction)->isEnabled());
    QCOMPARE(doc_->ViewCursorShown(), TViewCursor::kZoom);

    Act(TCommand::OptSelAction)->trigger();
    QVERIFY(settings.SelectiveCompression);
    QVERIFY(Act(TCommand::OptToolSelAction)->isChecked());
    QCOMPARE(tool_runs.count(), 1);  // the one trigger above
    QCOMPARE(doc_->Tool(), TTool::kSelection);
    QCOMPARE(doc_->ViewCursorShown(), TViewCursor::kSelectRectangle);

    // A tool or a shape is no setting of the picture: a stopped pass stays
    // stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!doc_->Document().Busy(), kWorkTimeoutMs);
    doc_->Document().StartCompression();
    doc_->Document().Stop();
    QVERIFY(doc_->Document().Stopped());
    QCOMPARE(doc_->Document().ChangeCount(), 1);
    Act(TCommand::SelElliptAction)->trigger();
    Act(TCommand::OptToolMoveAction)->trigger();
    QVERIFY(doc_->Document().Stopped());
    QVERIFY(!doc_->Document().IsDue());
  }

  // In selective mode a kept shape and a delete are changes that compress
  // again; in plain mode they are not.
  void DrawingAndDeletingCompressOnlyInSelectiveMode() {
    Act(TCommand::OptToolSelAction)->trigger();
    Act(TCommand::OptPlainAction)->trigger();
    auto compress = [this] {
      Act(TCommand::EditCompressAction)->trigger();
      return QTest::qWaitFor([this] { return doc_->Document().HasResult(); }, kWorkTimeoutMs);
    };
    QVERIFY(compress());
    QCOMPARE(doc_->Document().ChangeCount(), 0);
    Drag(doc_->SourceView(), QPoint(20, 20), QPoint(90, 90));
    QCOMPARE(doc_->Document().ChangeCount(), 0);
    Act(TCommand::SelDelAction)->trigger();
    QCOMPARE(doc_->Document().ChangeCount(), 0);
    QVERIFY(!Act(TCommand::SelDelAction)->isEnabled());

    Act(TCommand::OptSelAction)->trigger();
    // The selected area is to be kept much finer than the rest.
    doc_->Document().ResultJPEG.settings.SelLumQuality = 95;
    doc_->Document().ResultJPEG.settings.SelChromQuality = 95;
    QVERIFY(compress());
    const int64_t nothing_selected = doc_->Document().ResultSize();
    Drag(doc_->SourceView(), QPoint(20, 20), QPoint(120, 100));
    QCOMPARE(doc_->Document().ChangeCount(), 1);
    // The selected area gets its own levels: the file grows.
    QVERIFY(compress());
    QVERIFY(doc_->Document().ResultSize() > nothing_selected);
    // A delete while the pass runs ends it first, then counts as a change.
    Act(TCommand::EditCompressAction)->trigger();
    QVERIFY(doc_->Document().Busy());
    Act(TCommand::SelDelAllAction)->trigger();
    QVERIFY(!doc_->Document().Busy());
    QVERIFY(Kept().empty());
    QVERIFY(doc_->Document().ChangeCount() > 0);
    QVERIFY(!doc_->Document().Stopped());
  }

  // Copy takes the last rectangle; Crop opens it as a new picture, and the
  // drawing zoom does not matter.
  void CopyAndCropTakeTheLastRectangle() {
    Act(TCommand::OptToolSelAction)->trigger();
    doc_->SetZoomKeepCentre(50);
    TEnhScrollBox* view = doc_->SourceView();
    QCOMPARE(view->Position(), (ScrollPosition{0, 0}));
    // Half size: a widget pixel is two picture pixels per device pixel.
    const int scale = 2 * static_cast<int>(std::lround(view->PixelRatio()));
    Drag(view, QPoint(10, 10), QPoint(40, 35));
    QCOMPARE(Kept().size(), size_t{1});
    doc_->SetZoomKeepCentre(200);
    const std::optional<TRect> part = doc_->Selections().CropPixels();
    QVERIFY(part);
    QCOMPARE(*part, (TRect{10 * scale, 10 * scale, 40 * scale, 35 * scale}));

    Act(TCommand::EditCopyAction)->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(30 * scale, 25 * scale));
    const TBitmap& source = doc_->SourceBitmap();
    const TColor corner = source.PixelColor(part->left, part->top);
    QCOMPARE(copied.pixel(0, 0), qRgb(RedOf(corner), GreenOf(corner), BlueOf(corner)));

    const size_t before = form_->Windows().Documents().size();
    Act(TCommand::EditCropAction)->trigger();
    QCOMPARE(form_->Windows().Documents().size(), before + 1);
    TImageForm* cropped = form_->Windows().ActiveDocument();
    QVERIFY(cropped != doc_);
    QCOMPARE(cropped->SourceBitmap().Width(), 30 * scale);
    QCOMPARE(cropped->SourceBitmap().Height(), 25 * scale);
    QVERIFY(QString::fromStdString(cropped->Path()).startsWith(QStringLiteral("NoName")));
    QCOMPARE(cropped->SourceBitmap().PixelColor(0, 0), corner);

    // An ellipse last: no Crop, and Copy takes the whole picture.
    form_->MdiArea()->setActiveSubWindow(doc_);
    QCOMPARE(form_->Windows().ActiveDocument(), doc_);
    Act(TCommand::SelElliptAction)->trigger();
    doc_->SetZoomKeepCentre(100);
    Drag(view, QPoint(10, 10), QPoint(60, 60));
    QCOMPARE(Kept().size(), size_t{2});
    QVERIFY(!Act(TCommand::EditCropAction)->isEnabled());
    Act(TCommand::EditCopyAction)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(300, 200));
  }

  // A window with one of each shape, kept for a person to look at.
  void AWindowWithSelectionsIsKeptAsAPicture() {
    Act(TCommand::OptToolSelAction)->trigger();
    TEnhScrollBox* result = doc_->ResultView();
    // The picture as large on every screen: 300 × 200 widget pixels.
    doc_->SetZoomKeepCentre(static_cast<int>(std::lround(100 * result->PixelRatio())));
    Drag(result, QPoint(15, 15), QPoint(120, 90));
    Act(TCommand::SelElliptAction)->trigger();
    Drag(result, QPoint(140, 20), QPoint(260, 110));
    Act(TCommand::SelPolyAction)->trigger();
    DrawPolygon(result, {QPoint(40, 120), QPoint(150, 130), QPoint(200, 185)}, QPoint(30, 180));
    Act(TCommand::SelRectAction)->trigger();
    QTest::mousePress(Port(doc_->SourceView()), Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mouseMove(Port(doc_->SourceView()), QPoint(180, 150));
    QCOMPARE(Kept().size(), size_t{3});
    QDir().mkpath(QStringLiteral(QVX_SHOTS_DIR));
    const QString name = result->PixelRatio() > 1 ? QStringLiteral("/selections@2x.png")
                                                  : QStringLiteral("/selections.png");
    QVERIFY(form_->grab().save(QStringLiteral(QVX_SHOTS_DIR) + name));
    QTest::mouseRelease(Port(doc_->SourceView()), Qt::LeftButton, Qt::NoModifier, QPoint(180, 150));
  }
};

}  // namespace

std::unique_ptr<QObject> MakeSelectionTest() { return std::make_unique<SelectionTest>(); }

}  // namespace qvx::test

#include "selection_test.moc"
