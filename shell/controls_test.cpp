/*
 * Qt Test cases for three shell controls, each built alone and checked through its public
 * accessors: the track bar draws a highlight only for a non-empty selection, the angle label turns
 * an angle of 400 or -1 into 0, and the scroll box's bars are twelve pixels across.
 * MakeControlsTest returns a new case object owned by the caller.
 */
#include <QScrollBar>
#include <QTest>

#include "shell/controls/angle_label.h"
#include "shell/controls/enh_scroll_box.h"
#include "shell/controls/xp_track_bar.h"
#include "shell/shell_test_support.h"

namespace qvx::test {
namespace {

class ControlsTest : public QObject {
  Q_OBJECT
 private slots:
  void ASliderWithoutSelectionShowsNoHighlight() {
    TXPTrackBar slider(Qt::Horizontal);
    slider.resize(200, 30);
    slider.setRange(0, 100);
    slider.SetSelection(40, 40);
    // HighlightRect returns nullopt whenever the selection start is not below its end, so (40, 40)
    // gives no bar while (20, 60) gives one.
    QVERIFY(!slider.HighlightRect());
    slider.SetSelection(20, 60);
    QVERIFY(slider.HighlightRect());
  }

  void AnAngleOutsideTheCircleIsTakenAsZero() {
    TAngleLabel label(QStringLiteral("Band"));
    label.SetAngle(90);
    QCOMPARE(label.Angle(), 90);
    // Only a kept angle is checked here; at 90 the size hint is taller than it is wide.
    QVERIFY(label.sizeHint().height() > label.sizeHint().width());
    label.SetAngle(400);
    QCOMPARE(label.Angle(), 0);
    label.SetAngle(-1);
    QCOMPARE(label.Angle(), 0);
  }

  void TheViewsScrollBarsAreTwelvePixelsAcross() {
    TEnhScrollBox box;
    box.resize(200, 150);
    box.SetImageSize({1000, 1000});
    box.show();
    // The bars get their real sizes only once the window is shown, so the test waits for the
    // exposure before measuring.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.verticalScrollBar()->width(), 12);
    QCOMPARE(box.horizontalScrollBar()->height(), 12);
    // The viewport loses the vertical bar and the frame on both sides; a frame width of 1 would
    // give 200 - 12 - 2 = 186.
    QCOMPARE(box.viewport()->width(), 200 - 12 - 2 * box.frameWidth());
  }
};

}  // namespace

std::unique_ptr<QObject> MakeControlsTest() { return std::make_unique<ControlsTest>(); }

}  // namespace qvx::test

#include "controls_test.moc"
