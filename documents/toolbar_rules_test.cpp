/*
 * Checks the toolbar rules at their boundaries: docked overlap one pixel either side of the
 * threshold, the ten-pixel overhang across two screens, no screens at all, and the centred return
 * place.
 */
#include "documents/toolbar_rules.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(ToolbarRules, ADockedBarNeedsHalfItsWidthAndFiftyPixelsInside) {
  const TRect window{100, 100, 900, 700};
  struct Case {
    TRect bar;
    bool outside;
  };
  const Case cases[] = {
      {{200, 100, 500, 130}, false},   // wholly inside
      {{700, 100, 1000, 130}, false},  // 200 inside, needs 150 + 50 = 200: not less
      {{701, 100, 1001, 130}, true},   // 199 inside
      {{2000, 0, 2300, 30}, true},     // left behind on another screen
      {{860, 100, 900, 130}, false},   // a narrow bar wholly inside
  };
  // No screens are passed, since a docked bar is judged against the window alone.
  for (const Case& c : cases)
    EXPECT_EQ(ToolbarMostlyOutside(false, c.bar, window, {}), c.outside)
        << c.bar.left << ".." << c.bar.right;
}

TEST(ToolbarRules, AFloatingBarMayReachTenPixelsBeyondAScreen) {
  const std::vector<TRect> screens{{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  const TRect window{100, 100, 900, 700};
  EXPECT_FALSE(ToolbarMostlyOutside(true, {-10, 500, 290, 530}, window, screens));
  EXPECT_TRUE(ToolbarMostlyOutside(true, {-11, 500, 289, 530}, window, screens));
  // The second screen ends at 1024, so a bottom of 1034 is exactly the allowed overhang; 1040
  // reaches past it.
  EXPECT_FALSE(ToolbarMostlyOutside(true, {2000, 1000, 2300, 1034}, window, screens));
  EXPECT_TRUE(ToolbarMostlyOutside(true, {2000, 1010, 2300, 1040}, window, screens));
  EXPECT_TRUE(ToolbarMostlyOutside(true, {100, 100, 400, 130}, window, {}));  // no screen at all
}

TEST(ToolbarRules, ABarComesBackCentredAboveTheBottomDock) {
  // Left = 100 + (800 − 300) / 2 = 350; bottom = 640 − 10 = 630; top = 630 − 30 = 600.
  EXPECT_EQ(FloatingToolbarPlace({5000, 0, 5300, 30}, {100, 100, 900, 700}, 640),
            (TRect{350, 600, 650, 630}));
}

}  // namespace
}  // namespace qvx
