/*
 * Checks QualityScale on both curves at each segment boundary, and with qualities outside 1..100.
 */
#include "engine/codec/quality_scale.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(QualityScaleTest, BothCurves) {
  struct Case {
    int q, luma, chroma;
  };
  // Quality 0 is clamped to 1 and 250 to 100; at 19, luma gives 4000 / 19 = 210 and chroma 4800 /
  // 24 = 200.
  for (const Case& c :
       {Case{1, 2500, 2100}, Case{4, 1000, 525}, Case{5, 800, 480}, Case{19, 210, 200},
        Case{20, 200, 200}, Case{50, 125, 125}, Case{75, 62, 62}, Case{99, 2, 2}, Case{100, 0, 0},
        Case{0, 2500, 2100}, Case{250, 0, 0}}) {
    EXPECT_EQ(QualityScale(c.q, true), c.luma) << c.q;
    EXPECT_EQ(QualityScale(c.q, false), c.chroma) << c.q;
  }
}

}  // namespace
}  // namespace qvx
