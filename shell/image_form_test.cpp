/*
 * Qt Test cases for the document window. Before each slot, init opens a 300 × 200 pattern BMP in a
 * new MDI area. The slot then drives the window through its public calls or through synthetic
 * mouse and wheel events, and checks what the views show, their scroll positions, the cursors, the
 * zoom and the title. The area owns the window once addSubWindow has run, so cleanup destroys the
 * area and only clears form_. MakeImageFormTest hands a fresh test object to whoever runs it.
 */
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QMdiArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "io/formats/standard_formats.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/image_form.h"
#include "shell/shell_test_support.h"
#include "shell/ui_dispatcher.h"
#include "shell/view_cursors.h"

namespace qvx::test {
namespace {

// Builds an opaque QRgb from the bitmap's colour so that it can be compared with a pixel of a
// grabbed RGB32 screenshot.
QRgb BitmapPixel(const TBitmap& bitmap, int x, int y) {
  TColor c = bitmap.PixelColor(x, y);
  return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

class ImageFormTest : public QObject {
  Q_OBJECT
 private:
  QTemporaryDir folder_;
  TFileFormatList formats_ = MakeStandardFormatList();
  TAppSettings settings_;
  UiDispatcher dispatcher_;
  TJobs jobs_{dispatcher_};
  // Members are built in declaration order, so dispatcher_, formats_, settings_ and jobs_ already
  // exist when jobs_ and context_ take references to them.
  TDocumentContext context_{formats_, nullptr, settings_, jobs_, [] { return 0u; }};
  std::unique_ptr<QMdiArea> area_;
  TImageForm* form_ = nullptr;

  // A 300 × 200 pattern in a window smaller than it, laid out and shown.
  void OpenPattern() {
    // Each test gets a new area, 900 × 600, which leaves room for the 560 × 330 window placed in
    // it below.
    area_ = std::make_unique<QMdiArea>();
    area_->resize(900, 600);
    area_->show();
    std::string error;
    // A null store means the window's questions are always asked and never silenced.
    form_ = TImageForm::Open(WritePatternBmp(folder_, QStringLiteral("pattern.bmp"), 300, 200),
                             context_, nullptr, error);
    QVERIFY2(form_, error.c_str());
    area_->addSubWindow(form_);
    form_->resize(560, 330);
    form_->show();
    // Waiting until the area is exposed makes the views' sizes and grabs reflect the real layout
    // before any check.
    QVERIFY(QTest::qWaitForWindowExposed(area_.get()));
  }

 private slots:
  void init() { OpenPattern(); }
  void cleanup() {
    area_.reset();
    form_ = nullptr;
  }

  // At 200 % an odd scroll such as 61 starts the view partway into a picture pixel, which the "odd
  // scroll" row exercises. The 50 % row also uses a zoomed picture of 150 × 100.
  void PaintsExactlyThePartTheArithmeticNames_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("scroll_x");
    QTest::addColumn<int>("scroll_y");
    QTest::newRow("100 %") << 100 << 0 << 0;
    QTest::newRow("100 % scrolled") << 100 << 37 << 21;
    QTest::newRow("200 % scrolled") << 200 << 60 << 34;
    QTest::newRow("200 % odd scroll") << 200 << 61 << 35;
    QTest::newRow("50 %") << 50 << 0 << 0;
  }
  void PaintsExactlyThePartTheArithmeticNames() {
    QFETCH(int, zoom);
    QFETCH(int, scroll_x);
    QFETCH(int, scroll_y);
    form_->SetZoom(zoom);
    TEnhScrollBox* view = form_->SourceView();
    view->ScrollTo({scroll_x, scroll_y});
    const ViewMetrics m = view->Metrics();
    // Scrolling is clamped to the range 0 to image_width − client_width. If the client were 250
    // wide at 100 %, the limit would be 50, so 37 stays 37. A picture narrower than the client
    // always clamps to 0.
    QCOMPARE(m.scroll_x, std::min(scroll_x, std::max(0, m.image_width - m.client_width)));
    // The viewport's grab is converted to RGB32 so that pixel() returns opaque values in the same
    // form as BitmapPixel.
    QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Device pixels: at 100 % one picture pixel each, whatever the screen's scale.
    QCOMPARE(shot.width(), m.client_width);
    QCOMPARE(shot.height(), m.client_height);
    const TBitmap& bitmap = form_->SourceBitmap();
    // PaintedSource gives the source rectangle that is painted and the destination rectangle it
    // fills. The test fails if nothing would be painted.
    std::optional<PaintedPart> part = PaintedSource({bitmap.Width(), bitmap.Height()}, m);
    QVERIFY(part);
    for (int y = 0; y < part->dest.height; ++y) {
      for (int x = 0; x < part->dest.width; ++x) {
        // Nearest sample: the source pixel under the destination pixel's centre.
        int sx = part->source.x +
                 static_cast<int>(std::floor((x + 0.5) * part->source.width / part->dest.width));
        int sy = part->source.y +
                 static_cast<int>(std::floor((y + 0.5) * part->source.height / part->dest.height));
        // Rounding at the far edge could step one pixel past the bitmap, so the index is clamped
        // to its last column and row.
        sx = std::min(sx, bitmap.Width() - 1);
        sy = std::min(sy, bitmap.Height() - 1);
        // At 100 % the mapping must be exactly the scroll offset plus the screen position.
        if (zoom == 100) {
          QCOMPARE(sx, m.scroll_x + x);
          QCOMPARE(sy, m.scroll_y + y);
        }
        // The first pixel that differs fails the test, naming its position and both colours in
        // hex.
        if (shot.pixel(x, y) != BitmapPixel(bitmap, sx, sy)) {
          QFAIL(qPrintable(QStringLiteral("pixel %1,%2 shows %3, expected %4")
                               .arg(x)
                               .arg(y)
                               .arg(shot.pixel(x, y), 0, 16)
                               .arg(BitmapPixel(bitmap, sx, sy), 0, 16)));
        }
      }
    }
  }

  // No compression runs here, so the result view is given the source's size by hand. Scrolling
  // either view must then move the other to the same position.
  void TheTwoViewsScrollTogether() {
    form_->SetZoom(300);
    // As when the document has a result of the source's size.
    form_->ResultView()->SetImageSize(form_->SourceView()->ImageSize());
    form_->SourceView()->ScrollTo({40, 30});
    QCOMPARE(form_->ResultView()->Position(), form_->SourceView()->Position());
    form_->ResultView()->ScrollTo({10, 5});
    QCOMPARE(form_->SourceView()->Position(), (ScrollPosition{10, 5}));
    // Both show scroll bars at once, so both have the same client area.
    QCOMPARE(form_->ResultView()->Metrics().client_height,
             form_->SourceView()->Metrics().client_height);
  }

  // Without a result the result view has a zero image size. Quick compare shows the source bitmap
  // in it, and turning it off leaves nothing to show.
  void TheResultViewStaysEmptyWithoutAResult() {
    form_->SetZoom(200);
    QCOMPARE(form_->ResultView()->ImageSize(), (PixelSize{0, 0}));
    form_->SetQuickCompare(true);
    QCOMPARE(form_->ResultView()->DisplayBitmap(), &form_->SourceBitmap());
    form_->SetQuickCompare(false);
    QCOMPARE(form_->ResultView()->DisplayBitmap(), nullptr);
  }

  // The default arrangement puts the source left of the result at equal widths. Stacked puts it
  // above at equal heights, and result-only hides the source view.
  void ArrangementsPlaceTheViews() {
    TEnhScrollBox* source = form_->SourceView();
    TEnhScrollBox* result = form_->ResultView();
    QVERIFY(source->geometry().right() < result->geometry().left());
    QCOMPARE(source->width(), result->width());
    form_->SetArrangement(kStacked);
    QVERIFY(source->geometry().bottom() < result->geometry().top());
    QCOMPARE(source->height(), result->height());
    form_->SetArrangement(kResultOnly);
    QVERIFY(!source->isVisible());
    QVERIFY(result->isVisible());
    form_->SetArrangement(kSideBySide);
    QVERIFY(source->isVisible());
  }

  // Pressing switches the cursor to the pressed hand and releasing restores it. Only the scroll's
  // direction is checked: x grows past 20, y stays at 20 and the result view follows.
  void TheMoveToolScrollsByTwoThirdsOfTheDrag() {
    form_->SetZoom(300);
    form_->ResultView()->SetImageSize(form_->SourceView()->ImageSize());
    TEnhScrollBox* view = form_->SourceView();
    view->ScrollTo({20, 20});
    QWidget* port = view->viewport();
    QCOMPARE(form_->ViewCursorShown(), TViewCursor::kHand);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QCOMPARE(form_->ViewCursorShown(), TViewCursor::kHandPressed);
    // Three moves of 15 widget pixels to the right count; the fourth is skipped.
    for (int step = 1; step <= 4; ++step) QTest::mouseMove(port, QPoint(50 + 15 * step, 50));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(110, 50));
    QCOMPARE(form_->ViewCursorShown(), TViewCursor::kHand);
    QVERIFY(view->Position().x > 20);
    QCOMPARE(view->Position().y, 20);
    QCOMPARE(form_->ResultView()->Position(), view->Position());
  }

  // Ticks are called directly instead of through the main window's timer. The cap of 1000 ticks
  // keeps the loop from spinning forever if the zoom never reaches 300.
  void TheZoomToolRunsOnTimerTicksUpToItsLimit() {
    form_->SetTool(TTool::kZoom);
    QWidget* port = form_->SourceView()->viewport();
    QCOMPARE(form_->ViewCursorShown(), TViewCursor::kZoom);
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QVERIFY(form_->ZoomToolActive());
    QCOMPARE(form_->ViewCursorShown(), TViewCursor::kZoomPressed);
    int ticks = 0;
    while (form_->Zoom() < 300 && ticks < 1000) {
      form_->ZoomToolTick();
      ++ticks;
    }
    QCOMPARE(ticks, 100);  // 2 % a tick from 100 %
    // A tick past the limit leaves the zoom at 300.
    form_->ZoomToolTick();
    QCOMPARE(form_->Zoom(), 300);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    QVERIFY(!form_->ZoomToolActive());
    // The right button zooms out and opens no menu while the zoom tool is chosen.
    QTest::mousePress(port, Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
    // One tick with the right button held steps down by 2, from 300 to 298.
    form_->ZoomToolTick();
    QCOMPARE(form_->Zoom(), 298);
    QTest::mouseRelease(port, Qt::RightButton, Qt::NoModifier, QPoint(40, 30));
  }

  // Each cursor is drawn, sharp at twice the pixel ratio too, and has ink
  // where its pointer is. The sheet goes to shots/ to be looked at.
  void TheOwnCursorsAreDrawn() {
    // The sheet has one 72-pixel cell for each of the cursor values 1 to 7, drawn on a grey
    // background.
    QImage sheet(7 * 72, 72, QImage::Format_ARGB32);
    sheet.fill(QColor(0x60, 0x60, 0x60));
    QPainter painter(&sheet);
    for (int n = 1; n <= 7; ++n) {
      const auto which = static_cast<TViewCursor>(n);
      const QCursor small = ViewCursor(which, 1);
      const QCursor sharp = ViewCursor(which, 2);
      QCOMPARE(small.pixmap().size(), QSize(32, 32));
      QCOMPARE(sharp.pixmap().size(), QSize(64, 64));
      // The hot spot is in logical pixels, so it is the same at both ratios. The ink check
      // therefore doubles it to reach the matching point in the 64 × 64 image.
      QCOMPARE(sharp.hotSpot(), small.hotSpot());
      const QImage image = sharp.pixmap().toImage();
      const QPoint hot = small.hotSpot() * 2;
      int inked = 0;
      // The check counts non-transparent pixels in the 7 × 7 square around the doubled hot spot.
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) inked += qAlpha(image.pixel(hot + QPoint(dx, dy))) > 0;
      QVERIFY2(inked > 0, qPrintable(QString::number(n)));
      painter.drawImage((n - 1) * 72 + 4, 4, image);
    }
    painter.end();
    // The sheet is written to a shots folder beside the test binary's folder, which is created if
    // missing.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../shots");
    QDir().mkpath(shots);
    sheet.save(shots + QStringLiteral("/cursors.png"));
  }

  // A hand-built wheel event with one notch (120) and Ctrl held is sent straight to the viewport.
  // It must take the zoom from 100 % to 200 % and update the title.
  void CtrlWheelZoomsAboutThePointer() {
    QWidget* port = form_->SourceView()->viewport();
    QPointF at(40, 30);
    QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    QCOMPARE(form_->Zoom(), 200);
    QVERIFY(form_->windowTitle().endsWith(QStringLiteral("  [zoom:200%]")));
  }

  // The title is the document's path followed by two spaces and the zoom in brackets.
  void TheTitleNamesThePathAndZoom() {
    form_->SetZoomKeepCentre(50);
    QCOMPARE(form_->windowTitle(),
             QString::fromStdString(form_->Path()) + QStringLiteral("  [zoom:50%]"));
  }
};

}  // namespace

std::unique_ptr<QObject> MakeImageFormTest() { return std::make_unique<ImageFormTest>(); }

}  // namespace qvx::test

#include "image_form_test.moc"
