#include "imaging/orientation.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// A 3 × 2 picture whose pixels are numbered 0..5 in reading order:
//   0 1 2
//   3 4 5
TBitmap Numbered(TPixelFormat format) {
  TBitmap bitmap(3, 2, format);
  const int bytes = bitmap.BitsPerPixel() / 8;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) bitmap.ScanLine(y)[x * bytes] = static_cast<uint8_t>(y * 3 + x);
  return bitmap;
}

std::vector<int> ReadingOrder(const TBitmap& bitmap) {
  std::vector<int> numbers;
  const int bytes = bitmap.BitsPerPixel() / 8;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) numbers.push_back(bitmap.ScanLine(y)[x * bytes]);
  return numbers;
}

// Each orientation's upright picture, worked out by hand from the tag's
// meaning (where the stored rows and columns belong when shown).
TEST(Orientation, EveryTagTurnsThePictureUpright) {
  struct Case {
    int orientation, width, height;
    std::vector<int> upright;
  };
  const Case cases[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}}, {9, 3, 2, {0, 1, 2, 3, 4, 5}},
  };
  for (TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    for (const Case& c : cases) {
      TBitmap upright = OrientedBitmap(Numbered(format), c.orientation);
      EXPECT_EQ(upright.Width(), c.width) << c.orientation;
      EXPECT_EQ(upright.Height(), c.height) << c.orientation;
      EXPECT_EQ(ReadingOrder(upright), c.upright) << c.orientation;
      EXPECT_EQ(upright.PixelFormat(), format);
    }
  }
}

}  // namespace
}  // namespace qvx
