#include "documents/batch_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace qvx {
namespace {

TEST(BatchAnimationLayout, FoldersAtTheBottomCornersProductAtTheTop) {
  TAnimationLayout layout = BatchAnimationLayout();
  EXPECT_EQ(layout.SourceFolder, (TAnimationPoint{0, 34}));
  EXPECT_EQ(layout.DestinationFolder, (TAnimationPoint{294, 34}));
  EXPECT_EQ(layout.Product, (TAnimationPoint{149, 0}));
}

// A flight with the random draws given in order; counts the draws.
struct Draws {
  std::vector<int> values;
  std::vector<int> limits;
  TBatchFlight Flight() {
    return TBatchFlight([this](int n) {
      limits.push_back(n);
      int v = values.at(limits.size() - 1);
      return v;
    });
  }
};

TEST(BatchFlight, PathFromTheSourceFolderOverTheTopIntoTheDestination) {
  Draws draws{{3, 2}, {}};
  TBatchFlight flight = draws.Flight();
  flight.Start();
  EXPECT_EQ(flight.Travel(), 293);  // 330 + 3 − 40
  EXPECT_EQ(flight.Height(), 34);   // 61 − 32 + 5
  struct Case {
    double a;
    TAnimationPoint offset;
  };
  // The rise starts at the folder's height, the middle stays at the top
  // (146.5 rounds to even), the fall ends at the landing place.
  const Case cases[] = {{0.0, {3, 34}},  {0.3, {91, 5}},  {0.4, {120, 0}},
                        {0.5, {149, 0}}, {0.7, {208, 3}}, {1.0, {296, 28}}};
  for (const Case& c : cases) EXPECT_EQ(flight.FrameOffset(c.a, 29), c.offset) << c.a;
  EXPECT_TRUE(flight.Descending());
  EXPECT_EQ(flight.Height(), 28);  // 61 + 2 − 29 − 6
  EXPECT_EQ(flight.LandingOffset(), (TAnimationPoint{296, 28}));
  // One draw of 0..7 for the start, one of 0..4 for the descent.
  EXPECT_EQ(draws.limits, (std::vector<int>{7, 4}));

  // The next flight starts low and rises again.
  draws.values.push_back(0);
  flight.Start();
  EXPECT_FALSE(flight.Descending());
  EXPECT_EQ(flight.FrameOffset(0.0, 29), (TAnimationPoint{3, 34}));
}

}  // namespace
}  // namespace qvx
