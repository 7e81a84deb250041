/*
 * Checks the arithmetic behind the picture views against fixed cases: zoom steps and their limits,
 * the zoom slider, the opening and fitted zooms, keeping the centre across zooms, wheel, move-tool
 * and zoom-tool input, the split of the client area, window fitting and the part of the bitmap
 * that is painted. ViewMetrics is filled as client width and height, shown picture width and
 * height, then scroll x and y. ViewRect is filled as x, y, width, height. Where the expected
 * values round, halves go to even (1.5 and 2.5 both become 2). Several tests chain the helpers,
 * such as CentreOf before a zoom and ScrollToCentre after it.
 */
#include "documents/view_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace qvx {
namespace {

// One starting zoom in percent, with the zooms that one step in and one step out must give.
struct ZoomStepCase {
  int from;
  int zoom_in;
  int zoom_out;
};

// Above 100 the steps go by whole hundreds. Below 100 the expected zooms are 100 divided by a
// whole number and rounded: 33 is 100 ÷ 3, 17 is 100 ÷ 6 = 16.67 and 12 is 100 ÷ 8 = 12.5, taken
// to even. ZoomInStep(300) still gives 400, so the upper limit is enforced by CanZoomIn, not by
// the step.
TEST(ZoomSteps, FollowTheHundredthsAndWholeHundreds) {
  const ZoomStepCase cases[] = {
      {100, 200, 50},  {200, 300, 100}, {300, 400, 200}, {150, 300, 100},  // round(1.5) = 2
      {250, 300, 100},                                                     // round(2.5) = 2
      {50, 100, 33},   {33, 50, 25},    {25, 33, 20},    {20, 25, 17},
      {11, 12, 10},    {10, 11, 9},     {9, 10, 8},      {75, 100, 50},  // n = round(1.33) = 1
  };
  // Both directions are checked for every case, and the streamed text says which one failed.
  for (const ZoomStepCase& c : cases) {
    EXPECT_EQ(ZoomInStep(c.from), c.zoom_in) << "in from " << c.from;
    EXPECT_EQ(ZoomOutStep(c.from), c.zoom_out) << "out from " << c.from;
  }
}

// The loop stops below 300 because 300 is where CanZoomIn turns false.
TEST(ZoomSteps, ZoomInAlwaysMovesOnFromTheSmallestZooms) {
  // A huge picture opens at a zoom of a few percent, where 100 ÷ (n − 1)
  // rounds back to the same zoom; the command must still make progress.
  for (int zoom = 1; zoom < 300; ++zoom) EXPECT_GT(ZoomInStep(zoom), zoom) << zoom;
}

// The commands are offered only inside 10..300: zoom in below 300, zoom out above 10. Actual size
// is exactly 100, with no tolerance.
TEST(ZoomSteps, EnablingEdges) {
  EXPECT_TRUE(CanZoomIn(299));
  EXPECT_FALSE(CanZoomIn(300));
  EXPECT_TRUE(CanZoomOut(11));
  EXPECT_FALSE(CanZoomOut(10));
  EXPECT_TRUE(IsActualSize(100));
  EXPECT_FALSE(IsActualSize(99));
}

// Positions 0..20 drop 5 percent each (10 → 250, 19 → 205). Positions 50..100 drop 1.8 each (75 →
// 100 − 45 = 55, 100 → 10). Positions off 0..100 clamp to the ends.
TEST(ZoomSlider, MapsPositionsToZooms) {
  const std::pair<int, int> cases[] = {
      {0, 300},  {10, 250}, {19, 205}, {20, 200}, {35, 150},  // 200 − round(49.95)
      {49, 103},                                              // 200 − round(96.57)
      {50, 100}, {75, 55},  {100, 10}, {-5, 300}, {140, 10},
  };
  for (auto [position, zoom] : cases) EXPECT_EQ(SliderToZoom(position), zoom) << position;
}

// The 105.5 − terms in the comments are 105.5 − zoom ÷ 1.8 (99 ÷ 1.8 = 55). For 75 that is 105.5 −
// 41.67 = 63.83, so 64. Zooms outside 10..300 clamp to the ends, and 199 still lands on 20.
TEST(ZoomSlider, MapsZoomsToPositions) {
  const std::pair<int, int> cases[] = {
      {300, 0},  {250, 10}, {200, 20}, {199, 20},
      {150, 35}, {100, 50}, {99, 50},  // 105.5 − 55 = 50.5, to even
      {81, 60},                        // 105.5 − 45 = 60.5, to even
      {75, 64},  {10, 100}, {5, 100},  {900, 0},
  };
  for (auto [zoom, position] : cases) EXPECT_EQ(ZoomToSlider(zoom), position) << zoom;
}

// A higher position never gives a larger zoom, and a larger zoom never gives a higher position.
TEST(ZoomSlider, BothDirectionsAreMonotonic) {
  for (int p = 1; p <= 100; ++p) EXPECT_LE(SliderToZoom(p), SliderToZoom(p - 1)) << p;
  for (int z = 11; z <= 300; ++z) EXPECT_LE(ZoomToSlider(z), ZoomToSlider(z - 1)) << z;
  // Two roundings in a row may each lose up to half a step, so a round trip is allowed to be one
  // position off.
  for (int p = 0; p <= 100; ++p) EXPECT_NEAR(ZoomToSlider(SliderToZoom(p)), p, 1) << p;
}

// A picture size and a client area, with the zoom the picture opens at; nullopt means the current
// zoom stays.
struct InitialZoomCase {
  PixelSize picture;
  int client_width, client_height;
  std::optional<int> zoom;
};

// Only a picture larger than the view on both sides gets a zoom. The expected zoom is the larger
// of the two side fits plus one, so the other side still overflows the view. A picture of zero
// size gets nothing.
TEST(InitialZoom, FitsLargePicturesPlusOne) {
  const InitialZoomCase cases[] = {
      {{4000, 3000}, 400, 300, 11},          // both fits are 10
      {{1000, 600}, 400, 300, 51},           // the larger fit (50) wins over 40
      {{300, 200}, 400, 300, std::nullopt},  // smaller than the view: stays
      {{800, 300}, 400, 300, std::nullopt},  // one side fits at 100
      {{65500, 65500}, 300, 300, 1},         // the fit rounds to 0
      {{0, 0}, 400, 300, std::nullopt},
  };
  for (const InitialZoomCase& c : cases)
    EXPECT_EQ(InitialZoom(c.picture, c.client_width, c.client_height), c.zoom)
        << c.picture.width << "x" << c.picture.height;
}

// Each side is multiplied by zoom ÷ 100 and rounded: 4000 × 0.11 = 440, 3000 × 0.11 = 330, and 7 ×
// 3 = 21.
TEST(ZoomedSize, RoundsHalvesToEven) {
  EXPECT_EQ(ZoomedSize({4000, 3000}, 11), (PixelSize{440, 330}));
  EXPECT_EQ(ZoomedSize({3, 5}, 50), (PixelSize{2, 2}));  // 1.5 and 2.5
  EXPECT_EQ(ZoomedSize({7, 1}, 300), (PixelSize{21, 3}));
}

// The first size is the source picture and the second the result, where {0, 0} counts as absent.
// With the 1000 × 500 result, width is the tighter side: 400 ÷ 1000 = 40 %. An empty picture or a
// client side of 0 gives no zoom. IsFitted holds when the zoom equals the fit, and any zoom counts
// as fitted when there is no fit.
TEST(FitZoom, TakesTheLargerPictureAndTheTighterSide) {
  EXPECT_EQ(FitZoom({4000, 3000}, {4000, 3000}, 400, 300), 10);
  EXPECT_EQ(FitZoom({800, 600}, {0, 0}, 400, 400), 50);       // no result yet
  EXPECT_EQ(FitZoom({800, 600}, {1000, 500}, 400, 400), 40);  // result wider
  EXPECT_EQ(FitZoom({0, 0}, {0, 0}, 400, 400), std::nullopt);
  EXPECT_EQ(FitZoom({65500, 65500}, {0, 0}, 300, 300), 1);       // 0.46 % is no zoom
  EXPECT_EQ(FitZoom({800, 600}, {0, 0}, 0, 400), std::nullopt);  // no room to fit into
  EXPECT_TRUE(IsFitted(10, FitZoom({4000, 3000}, {0, 0}, 400, 300)));
  EXPECT_FALSE(IsFitted(11, FitZoom({4000, 3000}, {0, 0}, 400, 300)));
  EXPECT_TRUE(IsFitted(77, std::nullopt));
}

// The centre fraction is (scroll + client ÷ 2) ÷ shown size: (0 + 200) ÷ 800 = 0.25, and after
// scrolling (400 + 200) ÷ 800 = 0.75. A picture smaller than the view, or none at all, reads as
// the middle, 0.5.
TEST(CentreFractions, ReadTheMiddleOfTheVisiblePart) {
  ViewMetrics view{400, 300, 800, 600, 0, 0};
  EXPECT_FLOAT_EQ(CentreOf(view).x, 0.25f);
  EXPECT_FLOAT_EQ(CentreOf(view).y, 0.25f);
  view.scroll_x = 400;
  view.scroll_y = 300;
  EXPECT_FLOAT_EQ(CentreOf(view).x, 0.75f);
  EXPECT_FLOAT_EQ(CentreOf(view).y, 0.75f);
  ViewMetrics small{400, 300, 200, 100, 0, 0};  // the picture is smaller than the view
  EXPECT_FLOAT_EQ(CentreOf(small).x, 0.5f);
  EXPECT_FLOAT_EQ(CentreOf(small).y, 0.5f);
  ViewMetrics empty{400, 300, 0, 0, 0, 0};
  EXPECT_FLOAT_EQ(CentreOf(empty).x, 0.5f);
}

// The scroll position is fraction × shown size − client ÷ 2, halved in whole pixels. For x that is
// 0.5 × 800 − 200 = 200. The full fraction gives 800 − 200 = 600 and 600 − 150 = 450. Only the
// lower end is held at 0 here: 0.1 × 600 − 150 = −90 becomes 0.
TEST(CentreFractions, ScrollPutsTheFractionInTheMiddle) {
  ViewMetrics view{401, 300, 800, 600, 0, 0};
  EXPECT_EQ(ScrollToCentre(view, {0.5f, 0.5f}), (ScrollPosition{200, 150}));  // 401 ÷ 2 = 200
  EXPECT_EQ(ScrollToCentre(view, {0.0f, 0.1f}), (ScrollPosition{0, 0}));      // never negative
  EXPECT_EQ(ScrollToCentre(view, {1.0f, 1.0f}), (ScrollPosition{600, 450}));
}

// With no scroll, the pointer at (200, 450) reads as 200 ÷ 800 and 450 ÷ 600. An empty picture
// reads as the middle.
TEST(CentreFractions, PointerTargetsAndOddFractions) {
  ViewMetrics view{400, 300, 800, 600, 0, 0};
  CentreFractions target = PointerFractions(view, 200, 450);
  EXPECT_FLOAT_EQ(target.x, 0.25f);
  EXPECT_FLOAT_EQ(target.y, 0.75f);
  ViewMetrics empty{400, 300, 0, 0, 0, 0};
  EXPECT_FLOAT_EQ(PointerFractions(empty, 10, 10).x, 0.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // NaN and infinity both scroll as if the fraction were 0.5: 0.5 × 800 − 200 = 200 and 0.5 × 600
  // − 150 = 150.
  EXPECT_EQ(ScrollToCentre(view, {nan, inf}), (ScrollPosition{200, 150}));
  // A huge negative fraction still ends at 0.
  EXPECT_EQ(ScrollToCentre(view, {1e30f, -1e30f}).y, 0);
}

// At 100 % with scroll (100, 50), the centre is (100 + 200) ÷ 800 = 0.375 and (50 + 150) ÷ 600 =
// 1/3. At 200 % this gives 0.375 × 1600 − 200 = 400 and 1200 ÷ 3 − 150 = 250. The y check is only
// near because 1/3 is not exact in a float.
TEST(CentreFractions, ZoomingKeepsTheCentre) {
  ViewMetrics at100{400, 300, 800, 600, 100, 50};
  CentreFractions centre = CentreOf(at100);
  ViewMetrics at200{400, 300, 1600, 1200, 0, 0};
  ScrollPosition scroll = ScrollToCentre(at200, centre);
  EXPECT_EQ(scroll, (ScrollPosition{400, 250}));
  at200.scroll_x = scroll.x;
  at200.scroll_y = scroll.y;
  EXPECT_FLOAT_EQ(CentreOf(at200).x, centre.x);
  EXPECT_NEAR(CentreOf(at200).y, centre.y, 1e-6);
}

TEST(WheelZoom, StepsPerNotchAndStopsAtTheEnds) {
  struct Case {
    int zoom, steps, expected;
  };
  // The expected zooms come from the step functions themselves, so each notch must be exactly one
  // step. Turning at a limit stays at 300 or 10, and 1000 notches either way end at those limits.
  const Case cases[] = {
      {100, 1, ZoomInStep(100)},
      {100, -1, ZoomOutStep(100)},
      {100, 2, ZoomInStep(ZoomInStep(100))},
      {100, 0, 100},
      {300, 5, 300},
      {10, -3, 10},
      {100, 1000, 300},
      {100, -1000, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WheelZoom(c.zoom, c.steps), c.expected) << c.zoom << " " << c.steps;
}

// The point under the pointer stays there: a quarter across a picture now
// 1600 wide is 400, and the pointer 100 pixels into the view leaves 300 to
// the left; near the picture's start the position stops at 0.
TEST(WheelZoom, ThePointUnderThePointerStaysUnderIt) {
  // 0.5 × 1200 − 200 = 400.
  EXPECT_EQ(ScrollKeepingPoint({0.25f, 0.5f}, {1600, 1200}, 100, 200), (ScrollPosition{300, 400}));
  // 0.01 × 1600 − 100 is negative, so it becomes 0.
  EXPECT_EQ(ScrollKeepingPoint({0.01f, 0.0f}, {1600, 1200}, 100, 50), (ScrollPosition{0, 0}));
  // An empty picture scrolls to the start.
  EXPECT_EQ(ScrollKeepingPoint({0.5f, 0.5f}, {0, 0}, 10, 10), (ScrollPosition{0, 0}));
}

// Zooming with the wheel: the picture pixel under the pointer before the
// zoom is the one under it after, wherever the pointer is and however far
// the wheel turns (as long as the view need not scroll before the
// picture's start).
TEST(WheelZoom, ZoomsTowardsThePointer) {
  const PixelSize picture{1000, 800};
  const struct {
    int zoom, steps;
    int scroll_x, scroll_y;
    double pointer_x, pointer_y;
  } cases[] = {
      {100, 1, 200, 100, 120, 80},     {100, 2, 600, 500, 399.5, 299},
      {200, -1, 900, 700, 50, 250},    {50, 1, 0, 0, 250, 200},
      {100, -1, 300, 300, 300, 10},    {33, 3, 30, 20, 10.75, 60.25},
  };
  for (const auto& c : cases) {
    // The view is 400 × 300 over the picture shown at the case's zoom, scrolled as the case says.
    const PixelSize shown = ZoomedSize(picture, c.zoom);
    const ViewMetrics view{400, 300, shown.width, shown.height, c.scroll_x, c.scroll_y};
    const std::optional<WheelZoomStep> step =
        WheelZoomAt(c.zoom, c.steps, view, picture, c.pointer_x, c.pointer_y);
    ASSERT_TRUE(step) << c.zoom << " " << c.steps;
    // The zoom of the step must be the plain wheel zoom for the same notches.
    EXPECT_EQ(step->zoom, WheelZoom(c.zoom, c.steps));
    // A picture pixel is (scroll + pointer) × 100 ÷ zoom. In the first case that is (200 + 120) ×
    // 100 ÷ 100 = 320, so at 200 % the scroll must be near 2 × 320 − 120 = 520.
    auto pixel_under_pointer = [&](int zoom, ScrollPosition at, double x, double y) {
      return std::pair((at.x + x) * 100 / zoom, (at.y + y) * 100 / zoom);
    };
    auto [before_x, before_y] = pixel_under_pointer(c.zoom, {c.scroll_x, c.scroll_y},
                                                    c.pointer_x, c.pointer_y);
    auto [after_x, after_y] = pixel_under_pointer(step->zoom, step->scroll_to, c.pointer_x,
                                                  c.pointer_y);
    // Within a picture pixel at the coarser of the two zooms.
    const double slack = 100.0 / std::min(c.zoom, step->zoom) + 0.01;
    EXPECT_NEAR(after_x, before_x, slack) << c.zoom << " " << c.steps;
    EXPECT_NEAR(after_y, before_y, slack) << c.zoom << " " << c.steps;
  }
  // A quarter across at 100 %, the pointer 100 pixels in: 300 to the left at 200 %.
  const ViewMetrics at100{400, 300, 1000, 800, 150, 0};
  // The pointer at (150 + 100) at 100 % is picture pixel 250. At 200 % that is 500, and less the
  // pointer's 100 it gives a scroll of 400.
  EXPECT_EQ(WheelZoomAt(100, 1, at100, picture, 100, 0)->scroll_to, (ScrollPosition{400, 0}));
}

// Parts of a notch add up to whole zoom steps in either direction; what
// is left over waits for the next turn unless the wheel scrolls meanwhile.
TEST(WheelZoom, PartsOfANotchAddUpToWholeSteps) {
  // One notch is 120 units. The turns trace 60 → 0, 120 → 1, −120 → −1, then 200 → 1 with 80 kept,
  // 80 + 40 → 1, −30 → 0, −30 − 90 → −1, and 360 → 3.
  WheelNotches wheel;
  const std::pair<int, int> turns[] = {{60, 0}, {60, 1}, {-120, -1}, {200, 1},
                                       {40, 1}, {-30, 0}, {-90, -1}, {360, 3}};
  for (auto [delta, notches] : turns) EXPECT_EQ(wheel.Add(delta), notches) << delta;
  // The 100 is kept pending, which the reset then throws away.
  EXPECT_EQ(wheel.Add(100), 0);
  wheel.Reset();
  EXPECT_EQ(wheel.Add(20), 0) << "the 100 before the reset are gone";
}

TEST(WheelZoom, NothingHappensAtTheEndsOrOverAnEmptyView) {
  // The view shows the picture at 300 %, because 3000 = 1000 × 3.
  const ViewMetrics view{400, 300, 3000, 2400, 100, 100};
  // At 300 % there is no further step in.
  EXPECT_FALSE(WheelZoomAt(300, 1, view, {1000, 800}, 10, 10));
  // Zero notches give no step at all.
  EXPECT_FALSE(WheelZoomAt(100, 0, view, {1000, 800}, 10, 10));
  // A view without a picture scrolls both views back to the start.
  const ViewMetrics empty{400, 300, 0, 0, 0, 0};
  EXPECT_EQ(WheelZoomAt(100, 1, empty, {}, 10, 10)->scroll_to, (ScrollPosition{0, 0}));
}

// Each drag event scrolls two thirds of the movement since the last used point, rounded to
// nearest: 3 × 2 ÷ 3 = 2 and −2 × 2 ÷ 3 = −1.33 → −1.
TEST(MoveTool, ScrollsTwoThirdsAndSkipsEveryFourthEvent) {
  MoveTool tool;
  tool.Press(0, 0);
  std::vector<std::optional<ScrollPosition>> deltas;
  const std::pair<int, int> moves[] = {{3, -2}, {6, -4}, {9, -6}, {12, -8}, {15, -10}};
  // Drag returns nullopt for an event it skips.
  for (auto [x, y] : moves) deltas.push_back(tool.Drag(x, y));
  ASSERT_EQ(deltas.size(), 5u);
  EXPECT_EQ(deltas[0], (ScrollPosition{2, -1}));  // −2 ÷ 1.5 = −1.33
  EXPECT_EQ(deltas[1], (ScrollPosition{2, -1}));
  EXPECT_EQ(deltas[2], (ScrollPosition{2, -1}));
  EXPECT_EQ(deltas[3], std::nullopt);             // the fourth event
  // From (9, −6) to (15, −10) is (6, −4), and two thirds of that is (4, −2.67), rounded to (4,
  // −3).
  EXPECT_EQ(deltas[4], (ScrollPosition{4, -3}));  // from the last used point (9, −6)
}

// Steps the zoom tool with default fractions until it returns nothing, and gives the last zoom it
// reached.
int LastZoomOfToolFrom(int zoom, int step) {
  while (std::optional<ZoomToolTick> tick = ZoomToolStep(zoom, step, {}, {})) zoom = tick->zoom;
  return zoom;
}

// The tool stops at the first zoom at or past a limit rather than clamping. From 100 it reaches
// 300 exactly, but from 81 it overshoots to 301; from 11 it goes down to 9.
TEST(ZoomTool, StopsAtTheEnds) {
  EXPECT_EQ(LastZoomOfToolFrom(100, kZoomToolStepIn), 300);
  EXPECT_EQ(LastZoomOfToolFrom(81, kZoomToolStepIn), 301);
  EXPECT_EQ(LastZoomOfToolFrom(100, kZoomToolStepOut), 10);
  EXPECT_EQ(LastZoomOfToolFrom(11, kZoomToolStepOut), 9);
}

TEST(ZoomTool, DriftsTheCentreTowardsTheTarget) {
  std::optional<ZoomToolTick> tick = ZoomToolStep(100, kZoomToolStepIn, {0.5f, 0.5f}, {1.0f, 0.0f});
  ASSERT_TRUE(tick);
  EXPECT_EQ(tick->zoom, 102);
  EXPECT_FLOAT_EQ(tick->scroll_to.x, 0.56f);
  EXPECT_FLOAT_EQ(tick->scroll_to.y, 0.44f);
}

// A client area with the status bar's height, and the expected source, spacer and result
// rectangles. Also expected are whether the source view shows and the width of the first status
// panel.
struct LayoutCase {
  const char* label;
  TArrangement arrangement;
  int width, height, status_height;
  ViewRect source, spacer, result;
  bool source_visible;
  int first_panel;
};

// The status bar comes off the height: 320 − 20 = 300. The views get half of the width less a
// 10-pixel gap, and the spacer takes what is left: (411 − 10) ÷ 2 = 200, leaving a spacer of 11.
// The first panel is half the width, 411 ÷ 2 = 205. When the area is too small, the sizes stop at
// 0 and the spacer takes all 5 pixels.
TEST(ArrangeViews, SplitsTheClientArea) {
  const LayoutCase cases[] = {
      {"side by side, odd gap",
       kSideBySide,
       411,
       320,
       20,
       {0, 0, 200, 300},
       {200, 0, 11, 300},
       {211, 0, 200, 300},
       true,
       205},
      {"side by side, even",
       kSideBySide,
       410,
       320,
       20,
       {0, 0, 200, 300},
       {200, 0, 10, 300},
       {210, 0, 200, 300},
       true,
       205},
      {"stacked",
       kStacked,
       400,
       331,
       20,
       {0, 0, 400, 150},
       {0, 150, 400, 11},
       {0, 161, 400, 150},
       true,
       200},
      {"result only", kResultOnly, 400, 330, 20, {}, {}, {0, 0, 400, 310}, false, 200},
      {"too small", kSideBySide, 5, 8, 20, {0, 0, 0, 0}, {0, 0, 5, 0}, {5, 0, 0, 0}, true, 2},
  };
  for (const LayoutCase& c : cases) {
    ViewLayout layout = ArrangeViews(c.arrangement, c.width, c.height, c.status_height);
    EXPECT_EQ(layout.source, c.source) << c.label;
    EXPECT_EQ(layout.spacer, c.spacer) << c.label;
    EXPECT_EQ(layout.result, c.result) << c.label;
    EXPECT_EQ(layout.source_visible, c.source_visible) << c.label;
    EXPECT_EQ(layout.first_status_panel_width, c.first_panel) << c.label;
  }
}

// The views' metrics, the current window rectangle, the free area it must stay within, and the
// window rectangle expected after fitting.
struct FitWindowCase {
  const char* label;
  TArrangement arrangement;
  ViewMetrics source, result;
  ViewRect window;
  PixelSize area;
  ViewRect expected;
};

// The window grows by what the picture exceeds each view. Side by side, width goes 430 + 2 × (440
// − 200) = 910 and height 360 + (330 − 300) = 390. Stacked, the height doubles the growth instead:
// 360 + 2 × 180 = 720. The limits keep 5 pixels to the area's right and bottom edges: 1000 − 910 −
// 5 = 85 and 800 − 390 − 5 = 405. A smaller picture shrinks the window: 420 − 300 = 120.
TEST(FitWindowBounds, GrowsToThePictureWithinTheFreeArea) {
  const ViewMetrics source{200, 300, 440, 330, 0, 0};
  const ViewMetrics result{200, 300, 440, 330, 0, 0};
  const ViewMetrics stacked_view{400, 150, 440, 330, 0, 0};
  const FitWindowCase cases[] = {
      {"side by side",
       kSideBySide,
       source,
       result,
       {30, 40, 430, 360},
       {1000, 800},
       {30, 40, 910, 390}},
      {"stacked",
       kStacked,
       stacked_view,
       stacked_view,
       {30, 40, 420, 360},
       {1000, 800},
       {30, 40, 460, 720}},
      {"result only", kResultOnly, {}, result, {30, 40, 220, 360}, {1000, 800}, {30, 40, 460, 390}},
      {"never beyond the free area",
       kSideBySide,
       source,
       result,
       {300, 40, 430, 360},
       {700, 380},
       {0, 0, 695, 375}},
      {"moved back inside",
       kSideBySide,
       source,
       result,
       {500, 500, 430, 360},
       {1000, 800},
       {85, 405, 910, 390}},
      {"never at a negative place",
       kResultOnly,
       {},
       result,
       {-50, -20, 220, 360},
       {1000, 800},
       {0, 0, 460, 390}},
      {"shrinks to a small picture",
       kResultOnly,
       {},
       {400, 300, 100, 80, 0, 0},
       {10, 10, 420, 360},
       {1000, 800},
       {10, 10, 120, 140}},
  };
  for (const FitWindowCase& c : cases)
    EXPECT_EQ(FitWindowBounds(c.arrangement, c.source, c.result, c.window, c.area), c.expected)
        << c.label;
}

// The bitmap's size, the view, and the expected part: the source rectangle in bitmap pixels and
// the size it is drawn at; nullopt means nothing is drawn.
struct PaintCase {
  const char* label;
  PixelSize bitmap;
  ViewMetrics view;
  std::optional<PaintedPart> expected;
};

// At zoom 11 the source is the visible part × 100 ÷ 11: 200 → 1818.18 → 1818, and the scroll 240 →
// 2181.8 → 2182. At zoom 200 the scroll 3 becomes 1.5 → 2, and 1 and 5 become 0.5 → 0 and 2.5 → 2.
// Scrolling to the shown width, a 0 shown size or an empty bitmap leaves nothing to paint.
TEST(PaintedSource, CopiesExactlyTheVisiblePart) {
  const PaintCase cases[] = {
      {"zoom 11, top left",
       {4000, 3000},
       {200, 300, 440, 330, 0, 0},
       PaintedPart{{0, 0, 1818, 2727}, {200, 300}}},
      {"zoom 11, scrolled to the end",
       {4000, 3000},
       {200, 300, 440, 330, 240, 30},
       PaintedPart{{2182, 273, 1818, 2727}, {200, 300}}},
      {"smaller than the view",
       {100, 50},
       {400, 300, 100, 50, 0, 0},
       PaintedPart{{0, 0, 100, 50}, {100, 50}}},
      {"zoom 200, half sample to even",
       {100, 50},
       {50, 50, 200, 100, 3, 1},
       PaintedPart{{2, 0, 25, 25}, {50, 50}}},
      {"zoom 200, a half that rounds down",
       {100, 50},
       {50, 50, 200, 100, 1, 5},
       PaintedPart{{0, 2, 25, 25}, {50, 50}}},
      {"scrolled past the picture", {100, 50}, {50, 50, 100, 50, 100, 0}, std::nullopt},
      {"no image control", {100, 50}, {50, 50, 0, 0, 0, 0}, std::nullopt},
      {"no bitmap", {0, 0}, {50, 50, 100, 50, 0, 0}, std::nullopt},
  };
  for (const PaintCase& c : cases)
    EXPECT_EQ(PaintedSource(c.bitmap, c.view), c.expected) << c.label;
}

TEST(PaintedSource, StaysOnThePictureAtEveryZoomAndScroll) {
  const PixelSize bitmap{397, 211};
  for (int zoom : {9, 11, 33, 50, 99, 100, 150, 299, 300}) {
    const PixelSize image = ZoomedSize(bitmap, zoom);
    // The steps of 7 and 5 reach scroll positions up to the last pixel of the shown picture, where
    // only one column or row remains visible.
    for (int scroll_x = 0; scroll_x < image.width; scroll_x += 7) {
      for (int scroll_y = 0; scroll_y < image.height; scroll_y += 5) {
        ViewMetrics view{120, 90, image.width, image.height, scroll_x, scroll_y};
        std::optional<PaintedPart> part = PaintedSource(bitmap, view);
        ASSERT_TRUE(part) << zoom << " " << scroll_x << "," << scroll_y;
        // The drawn size is exactly what the view shows of the picture.
        EXPECT_EQ(part->dest.width, std::min(120, image.width - scroll_x));
        EXPECT_EQ(part->dest.height, std::min(90, image.height - scroll_y));
        // Within the bitmap, up to the one sample two rounded halves may add.
        EXPECT_GE(part->source.x, 0);
        EXPECT_GE(part->source.y, 0);
        EXPECT_LE(part->source.x + part->source.width, bitmap.width + 1);
        EXPECT_LE(part->source.y + part->source.height, bitmap.height + 1);
        // The scale is the zoom's, within a sample of rounding.
        EXPECT_NEAR(part->source.width, part->dest.width * 100.0 / zoom, 1.0 + 100.0 / zoom);
        // At 100 % the copy must be one to one, with no rounding.
        if (zoom == 100) {
          EXPECT_EQ(part->source,
                    (ViewRect{scroll_x, scroll_y, part->dest.width, part->dest.height}));
        }
      }
    }
  }
}

// The zoom is appended after two spaces, and even an empty path gets it.
TEST(DocumentTitle, AppendsTheZoom) {
  EXPECT_EQ(DocumentTitle("/home/ann/photo.jpg", 100), "/home/ann/photo.jpg  [zoom:100%]");
  EXPECT_EQ(DocumentTitle("", 9), "  [zoom:9%]");
}

}  // namespace
}  // namespace qvx
