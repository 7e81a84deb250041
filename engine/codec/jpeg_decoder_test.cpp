#include "engine/codec/jpeg_decoder.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

std::vector<uint8_t> ColourJpeg(int width, int height, int seed) {
  const testing::TTestImage image = testing::MakePhotoImage(width, height, seed);
  TCompressParams p;
  p.image_width = image.width;
  p.image_height = image.height;
  p.SetDefaults();
  return testing::CompressWithUs(p, image);
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowBytes()) != 0) return false;
  return true;
}

// Decoding into a bitmap that already holds a picture of the same size
// writes over it; one of another size or format is replaced. Either way the
// pixels are those of a fresh decode.
TEST(JPEGDecoderTest, DecodingIntoAUsedBitmapEqualsAFreshDecode) {
  const std::vector<uint8_t> first = ColourJpeg(40, 24, 1), second = ColourJpeg(40, 24, 2),
                             other_size = ColourJpeg(24, 40, 3);
  TBitmap target = TJPEGDecoder(first).Decode({});
  const uint8_t* storage = target.Bits();
  TJPEGDecoder(second).Decode({}, target);
  EXPECT_EQ(target.Bits(), storage);
  EXPECT_TRUE(SamePixels(target, TJPEGDecoder(second).Decode({})));
  TJPEGDecoder(other_size).Decode({}, target);
  EXPECT_TRUE(SamePixels(target, TJPEGDecoder(other_size).Decode({})));
}

// A stop raised from the progress callback ends the decode with that stop.
// It is run on a thread of its own, as the desktop's jobs run it: a stop that
// was jumped out of its handler stayed caught for ever, and the leak checker
// finds that once the thread has gone.
TEST(JPEGDecoderTest, AStopFromTheProgressCallbackEndsTheDecodeAndIsFreed) {
  const std::vector<uint8_t> jpeg = ColourJpeg(64, 64, 1);
  bool stopped = false;
  std::thread worker([&] {
    TDecodeOptions options;
    options.progress = [](const TDecodeProgress&) { throw EAbort(); };
    try {
      TJPEGDecoder(jpeg).Decode(options);
    } catch (const EAbort&) {
      stopped = true;
    }
  });
  worker.join();
  EXPECT_TRUE(stopped);
}

TEST(JPEGDecoderTest, AFailedDecodeLeavesTheTargetEmpty) {
  const std::vector<uint8_t> jpeg = ColourJpeg(40, 24, 1);
  TBitmap target = TJPEGDecoder(jpeg).Decode({});
  TDecodeOptions small;
  small.limits.max_pixels = 100;  // refused although the target has the size
  EXPECT_THROW(TJPEGDecoder(jpeg).Decode(small, target), EInvalidGraphic);
  EXPECT_TRUE(target.Empty());
  std::vector<uint8_t> broken(jpeg.begin(), jpeg.begin() + 30);
  target = TJPEGDecoder(jpeg).Decode({});
  EXPECT_ANY_THROW(TJPEGDecoder(broken).Decode({}, target));
  EXPECT_TRUE(target.Empty());
}

// A flat 16 × 16 four-ink picture written by the library as Adobe's
// programs do (inverted inks, Adobe marker), in CMYK or YCCK.
std::vector<uint8_t> FlatInkJpeg(J_COLOR_SPACE space, std::array<uint8_t, 4> inks) {
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = c.image_height = 16;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, space);
  jpeg_set_quality(&c, 100, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(16 * 4);
  for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(255 - inks[i % 4]);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> jpeg(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return jpeg;
}

TEST(JPEGDecoderTest, FourInkFramesBecomeColour) {
  struct Case {
    std::array<uint8_t, 4> inks;  // C, M, Y, K
    std::array<int, 3> bgr;
  };
  const Case cases[] = {
      {{0, 255, 255, 0}, {0, 0, 255}},    // magenta and yellow: red
      {{255, 0, 0, 0}, {255, 255, 0}},    // cyan
      {{0, 0, 0, 128}, {127, 127, 127}},  // half black
  };
  for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    for (const Case& k : cases) {
      const std::vector<uint8_t> jpeg = FlatInkJpeg(space, k.inks);
      for (bool eight_bit : {false, true}) {
        TJPEGDecoder decoder(jpeg);
        TDecodeOptions options;
        options.eight_bit = eight_bit;
        TBitmap bitmap = decoder.Decode(options);
        ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
        const uint8_t* px = bitmap.ScanLine(8) + 8 * 3;
        for (int n = 0; n < 3; ++n) EXPECT_NEAR(px[n], k.bgr[n], 2) << space << " channel " << n;
      }
    }
  }
}

}  // namespace
}  // namespace qvx
