#include "imaging/rounding.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(RoundTest, NearestWithTiesToEven) {
  struct Case {
    double in;
    int64_t out;
  };
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0},
                        Case{-1.5, -2}, Case{-2.5, -2}, Case{2.4999, 2}, Case{2.5001, 3},
                        Case{-2.6, -3}, Case{7.0, 7}}) {
    EXPECT_EQ(Round(c.in), c.out) << c.in;
    EXPECT_EQ(Round(static_cast<long double>(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(Round(0.5f), 0);
  EXPECT_EQ(RoundToInt(28.5), 28);
}

}  // namespace
}  // namespace qvx
