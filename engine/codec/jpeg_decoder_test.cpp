#include "engine/codec/jpeg_decoder.h"

#include <gtest/gtest.h>

#include "engine/codec/codec_test_support.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

// A small gray progressive stream whose frame header then claims `side` ×
// `side` pixels; the scans stay those of the small picture.
std::vector<uint8_t> ProgressiveGrayClaiming(int side) {
  const testing::TTestImage image = testing::MakePhotoImage(16, 16, 7);
  TCompressParams p;
  p.image_width = image.width;
  p.image_height = image.height;
  p.grayscale = true;
  p.SetDefaults();
  p.progressive = true;
  std::vector<uint8_t> jpeg = testing::CompressWithUs(p, image);
  size_t sof = 2;
  while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC2)) ++sof;
  // Y at +5, X at +7, both big-endian.
  for (size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<uint8_t>(side >> 8);
    jpeg[at + 1] = static_cast<uint8_t>(side);
  }
  return jpeg;
}

// A progressive frame is buffered whole as coefficients, whatever the output
// scale: 30000 × 30000 needs 1.8 GB of them although its eighth-size output
// is a 14 MB bitmap the picture limits admit. The decoder's memory limit
// refuses it instead of allocating.
TEST(JPEGDecoderTest, ProgressiveFrameBeyondTheMemoryLimitIsRefused) {
  const std::vector<uint8_t> jpeg = ProgressiveGrayClaiming(30000);
  TJPEGDecoder decoder(jpeg);
  TDecodeOptions options;
  options.scale_shift = 3;
  EXPECT_THROW(decoder.Decode(options), EJPEG);
}

TEST(JPEGDecoderTest, SmallProgressiveFrameDecodes) {
  const std::vector<uint8_t> jpeg = ProgressiveGrayClaiming(16);
  TJPEGDecoder decoder(jpeg);
  const TBitmap bitmap = decoder.Decode({});
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 16);
}

}  // namespace
}  // namespace qvx
