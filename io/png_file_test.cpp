/*
 * Checks EncodePng by decoding its output with libpng's simplified reader and comparing every
 * pixel with the source bitmap in both row orders, and checks that an empty bitmap is refused.
 */
#include "io/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "imaging/errors.h"

namespace qvx {
namespace {

// libpng's own reader is the oracle: the file decodes to the bitmap's
// pixels as R, G, B, top row first.
std::vector<uint8_t> DecodeWithLibpng(const std::vector<uint8_t>& file, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A failed read returns an empty vector and leaves width and height at 0, so the size assertions
  // fail before any pixel is indexed.
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST(PngFile, KeepsEveryPixelInEitherRowOrder) {
  for (RowOrder order : {RowOrder::kTopDown, RowOrder::kBottomUp}) {
    TBitmap bitmap(5, 3, TPixelFormat::pf24bit, order);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        uint8_t* bgr = bitmap.ScanLine(y) + x * 3;
        bgr[0] = static_cast<uint8_t>(x * 50);  // blue
        bgr[1] = static_cast<uint8_t>(y * 100);
        // Each channel follows a different formula, so swapped channels show: at x=1, y=2 the
        // pixel is B 50, G 200, R 188.
        bgr[2] = static_cast<uint8_t>(200 - x * 10 - y);
      }
    int width = 0, height = 0;
    std::vector<uint8_t> rgb = DecodeWithLibpng(EncodePng(bitmap), width, height);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        const uint8_t* px = &rgb[static_cast<size_t>((y * 5 + x) * 3)];
        const uint8_t* bgr = bitmap.ScanLine(y) + x * 3;
        // Decoded R must equal the bitmap's third byte and decoded B its first.
        EXPECT_EQ(px[0], bgr[2]) << x << "," << y;
        EXPECT_EQ(px[1], bgr[1]) << x << "," << y;
        EXPECT_EQ(px[2], bgr[0]) << x << "," << y;
      }
  }
}

TEST(PngFile, RefusesAnEmptyBitmap) {
  EXPECT_THROW(EncodePng(TBitmap()), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace qvx
