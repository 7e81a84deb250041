/*
 * These tests pin Round, RoundToInt and RoundNonNegativeToInt to round-to-nearest with ties to
 * even for float, double and long double, comparing them with literal cases and with a branchy
 * textbook version.
 */
#include "imaging/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qvx {
namespace {

// Ties go to the even neighbour on both signs: 2.5 → 2, 3.5 → 4, −1.5 → −2, and −0.5 gives 0.
TEST(RoundTest, NearestWithTiesToEven) {
  struct Case {
    double in;
    int64_t out;
  };
  for (const Case& c :
       {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{3.5, 4}, Case{-0.5, 0}, Case{-1.5, -2},
        Case{-2.5, -2}, Case{2.4999, 2}, Case{2.5001, 3}, Case{-2.6, -3}, Case{7.0, 7}}) {
    EXPECT_EQ(Round(c.in), c.out) << c.in;
    EXPECT_EQ(Round(static_cast<long double>(c.in)), c.out) << c.in;
  }
  EXPECT_EQ(Round(0.5f), 0);
  EXPECT_EQ(RoundToInt(28.5), 28);
}

// Includes the double just below 255.5, a value just above 3, a tiny positive value and ties near
// 2^31; the loop adds offsets of about 1e-13 to a fine grid.
TEST(RoundTest, NonNegativeShortcutAgreesWithTheRule) {
  for (double v : {0.0, 0.5, 1.5, 2.5, 254.5, 255.49999999999997, 3.0000000000000004, 1e-300,
                   2147483646.5, 2147483645.5})
    EXPECT_EQ(RoundNonNegativeToInt(v), RoundToInt(v)) << v;
  for (int i = 0; i < 100000; ++i) {
    double v = i * 0.0025 + (i % 7) * 1e-13;
    EXPECT_EQ(RoundNonNegativeToInt(v), RoundToInt(v)) << v;
  }
}

// i/8 in float hits exact halves and quarters. The second loop goes near 2^22, 2^23 and 2^24,
// where float spacing reaches 0.5 and 1, and also checks the same values shifted by 1e9 in double.
TEST(RoundTest, EqualsTheTextbookRuleOverManyFractions) {
  // The textbook rule with branches and fmod, which the helper must equal.
  auto textbook = [](double v) {
    double f = std::floor(v), d = v - f;
    if (d < 0.5) return f;
    if (d > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
  };
  for (int i = -4000; i <= 4000; ++i) {
    float v = static_cast<float>(i) / 8.0f;
    EXPECT_EQ(Round(v), static_cast<int64_t>(textbook(v))) << v;
    EXPECT_EQ(Round(v * 1e-3), static_cast<int64_t>(textbook(v * 1e-3))) << v;
  }
  for (float v : {4194304.5f, 4194305.5f, 8388607.5f, 16777215.0f, -8388607.5f}) {
    EXPECT_EQ(Round(v), static_cast<int64_t>(textbook(v))) << v;
    EXPECT_EQ(Round(static_cast<double>(v) + 1e9), static_cast<int64_t>(textbook(v + 1e9))) << v;
  }
}

}  // namespace
}  // namespace qvx
