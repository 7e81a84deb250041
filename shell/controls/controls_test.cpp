/*
 * Qt Test cases for three custom controls: the track bar's highlight geometry (both the free
 * TrackHighlight function and a sized slider), the angle label's angle range and turned size, and
 * the scroll box's thin scroll bars. The data-driven highlight case takes its rows from the
 * matching _data slot. MakeControlsTest hands a new test object to the caller, which owns it.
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
  void TheTrackHighlightSpansTheSelection_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QList<int>>("bar");  // left, top, right, bottom; empty: none
    // Track 0..100 × 0..20 (or 20 × 100), range 0..100.
    QTest::newRow("empty range") << int(Qt::Horizontal) << 11 << 30 << 30 << QList<int>{};
    // m = 2: from round(96 × 0) + 2, to round(95 × 0.5) + 2 = 48 (a tie to even) + 2.
    QTest::newRow("small thumb") << int(Qt::Horizontal) << 11 << 0 << 50
                                 << QList<int>{2, 3, 50, 17};
    // m = 3 for a 13..17 pixel thumb: round(94 × 0.25) + 3, round(93 × 0.75) + 3.
    QTest::newRow("middle thumb") << int(Qt::Horizontal) << 15 << 25 << 75
                                  << QList<int>{27, 3, 73, 17};
    // m = 5 above 22 pixels; vertical runs along the height, 3 inside left, 2 inside right.
    QTest::newRow("vertical") << int(Qt::Vertical) << 23 << 10 << 100 << QList<int>{3, 14, 18, 94};
  }
  void TheTrackHighlightSpansTheSelection() {
    QFETCH(int, orientation);
    QFETCH(int, thumb);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QList<int>, bar);
    // The track is 20 pixels across the orientation, so horizontal rows expect top 3 and bottom
    // 17.
    TrackRect track =
        orientation == Qt::Horizontal ? TrackRect{0, 0, 100, 20} : TrackRect{0, 0, 20, 100};
    std::optional<TrackRect> got =
        TrackHighlight(track, static_cast<Qt::Orientation>(orientation), thumb, 0, 100, start, end);
    // A row with an empty list expects no highlight; otherwise the four edges are compared in
    // left, top, right, bottom order.
    QCOMPARE(got.has_value(), !bar.isEmpty());
    if (got) QCOMPARE((QList<int>{got->left, got->top, got->right, got->bottom}), bar);
  }

  // On a 6-pixel track the expected band runs from 2 to 4, so it is still two pixels tall.
  void AThinTrackStillShowsAHighlight() {
    std::optional<TrackRect> got =
        TrackHighlight({0, 0, 100, 6}, Qt::Horizontal, 11, 0, 100, 0, 100);
    QVERIFY(got);
    QCOMPARE(got->top, 2);
    QCOMPARE(got->bottom, 4);
  }

  // Equal start and end count as no selection; a real span on a sized, ranged slider yields a
  // rectangle.
  void ASliderWithoutSelectionShowsNoHighlight() {
    TXPTrackBar slider(Qt::Horizontal);
    slider.resize(200, 30);
    slider.setRange(0, 100);
    slider.SetSelection(40, 40);
    QVERIFY(!slider.HighlightRect());
    slider.SetSelection(20, 60);
    QVERIFY(slider.HighlightRect());
  }

  void AnAngleOutsideTheCircleIsTakenAsZero() {
    TAngleLabel label(QStringLiteral("Band"));
    label.SetAngle(90);
    QCOMPARE(label.Angle(), 90);
    // At 90 degrees the turned box swaps width and height, so the hint is taller than wide.
    QVERIFY(label.sizeHint().height() > label.sizeHint().width());
    label.SetAngle(400);
    QCOMPARE(label.Angle(), 0);
    label.SetAngle(-1);
    QCOMPARE(label.Angle(), 0);
  }

  // A 1000 by 1000 image in a 200 by 150 box needs both bars. Sizes are read only once the window
  // is exposed, and the viewport width is the box less the 12-pixel bar and the frame on both
  // sides.
  void TheViewsScrollBarsAreTwelvePixelsAcross() {
    TEnhScrollBox box;
    box.resize(200, 150);
    box.SetImageSize({1000, 1000});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.verticalScrollBar()->width(), 12);
    QCOMPARE(box.horizontalScrollBar()->height(), 12);
    QCOMPARE(box.viewport()->width(), 200 - 12 - 2 * box.frameWidth());
  }
};

}  // namespace

// The caller owns the returned object.
std::unique_ptr<QObject> MakeControlsTest() { return std::make_unique<ControlsTest>(); }

}  // namespace qvx::test

#include "controls_test.moc"
