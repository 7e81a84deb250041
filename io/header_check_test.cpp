/*
 * Runs CheckPictureHeader through FaultOf over one set of facts. It checks the byte bound at ratio
 * 1 and at the PackBits ratio, the skip for unbounded codings, and the size, pixel-limit and depth
 * faults.
 */
#include "io/header_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "imaging/errors.h"

namespace qvx {
namespace {

// The fault CheckPictureHeader raises, or nullopt when it accepts.
std::optional<GraphicFault> FaultOf(const PictureHeaderFacts& facts,
                                    const ImageLimits& limits = {}) {
  try {
    CheckPictureHeader(facts, limits);
    return std::nullopt;
  } catch (const EInvalidGraphic& e) {
    return e.fault();
  }
}

TEST(HeaderCheckTest, SizeLimitsAndCompressionRatio) {
  // 100 × 10 pixels at 12 bits: 150 bytes per row, 1,500 bytes in all.
  PictureHeaderFacts f{100, 10, 24, 12, 1500, kRatioUncompressed};
  EXPECT_EQ(FaultOf(f), std::nullopt);
  f.available_bytes = 1499;
  EXPECT_EQ(FaultOf(f), GraphicFault::kTruncated);
  f.max_compression_ratio = kRatioPackBits;
  EXPECT_EQ(FaultOf(f), std::nullopt);
  f.available_bytes = 11;  // 11 × 128 = 1,408
  EXPECT_EQ(FaultOf(f), GraphicFault::kTruncated);
  // An unbounded ratio skips the byte check, so even 0 available bytes pass.
  f.max_compression_ratio = kRatioUnbounded;
  f.available_bytes = 0;
  EXPECT_EQ(FaultOf(f), std::nullopt);

  // A zero width is corrupt.
  EXPECT_EQ(FaultOf({0, 10, 24, 24, 1 << 20, 1}), GraphicFault::kCorrupt);
  // Under the default limits a width of 65501 is too large.
  EXPECT_EQ(FaultOf({65501, 1, 8, 8, 1 << 20, 1}), GraphicFault::kTooLarge);
  ImageLimits small;
  small.max_pixels = 999;
  // f is 100 × 10 = 1,000 pixels, one more than this limit allows.
  EXPECT_EQ(FaultOf(f, small), GraphicFault::kTooLarge);
  // Zero stored bits per pixel fails the depth check as corrupt.
  EXPECT_EQ(FaultOf({1, 1, 8, 0, 100, 1}), GraphicFault::kCorrupt);
}

}  // namespace
}  // namespace qvx
