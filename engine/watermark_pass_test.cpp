// Watermarks in the compression pass: the pass writes exactly what blending
// the watermarks over the (prefiltered) rows gives, and leaves the source alone.
#include <gtest/gtest.h>

#include "engine/jpeg_image.h"
#include "engine/test_pictures.h"
#include "imaging/overlay.h"
#include "imaging/prefilter.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

// Compresses with default settings and no watermark, so any difference comes from the pixels
// passed in.
std::vector<uint8_t> CompressPlain(const TBitmap& picture) {
  TJPEGImage image;
  image.AssignBitmap(picture);
  image.CompressHeld();
  return image.JPEGBytes();
}

TBitmap Blended(const TBitmap& picture, TOverlay& watermark) {
  TBitmap out = picture;
  // The overlay is prepared for the picture's size, then every row is blended in place, with y
  // passed as the row index.
  PrepareOverlay(watermark, picture.Width(), picture.Height(), TOverlayContext{});
  for (int y = 0; y < out.Height(); ++y)
    BlendOverlayRow(watermark, out.ScanLine(y), out.ScanLine(y), y, out.Width());
  return out;
}

void MakeSmallText(TOverlay& w) {
  w.Lines = {"Hi"};
  w.FontSize = 10;
  w.VPos = 0;  // top rows only
  w.Opacity = 60;
}

TEST(WatermarkPassTest, TextWatermarkIsBlendedAndTheSourceKept) {
  TBitmap source = MakePhotoLike(80, 48);
  TBitmap before = source;
  TJPEGImage image;
  // The image gets a pointer to source, and the last check confirms that compression did not blend
  // into source's rows.
  image.SetPreparedSource(&source);
  MakeSmallText(image.AddWatermark());
  image.CompressHeld();
  ASSERT_GT(image.CompressedSize(), 0)
      << (image.MessageList.empty() ? "" : image.MessageList.back());

  // A fresh overlay with the same text stands for the image's watermark. The next check shows the
  // watermark really changed the pixels.
  TOverlay expected_mark(80, 48);
  MakeSmallText(expected_mark);
  EXPECT_EQ(image.JPEGBytes(), CompressPlain(Blended(source, expected_mark)));
  EXPECT_NE(image.JPEGBytes(), CompressPlain(source));
  EXPECT_TRUE(std::equal(source.Bits(), source.Bits() + source.SizeInBytes(), before.Bits()));
}

TEST(WatermarkPassTest, PrefilterThenWatermark) {
  TBitmap source = MakePhotoLike(40, 20);
  TJPEGImage image;
  image.AssignBitmap(source);
  image.settings.ActiveFilter = 5;
  image.settings.FilterLevels[5] = 70;
  image.settings.FilterRadius = 1;
  MakeSmallText(image.AddWatermark());
  image.CompressHeld();
  TOverlay mark(40, 20);
  MakeSmallText(mark);
  // The pass blends over prefiltered rows, so the expected picture is filtered first and blended
  // second.
  TBitmap expected = Blended(PrefilterBitmap(source, TPrefilterKind::pkSmoothing, 70, 1), mark);
  EXPECT_EQ(image.JPEGBytes(), CompressPlain(expected));
}

TEST(WatermarkPassTest, PictureThatFailsToLoadFailsThePass) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(16, 16));
  TOverlay& w = image.AddWatermark();
  w.Type = kOverlayGraphic;
  w.ImageFileName = "/nonexistent/logo.bmp";
  // Marking the picture dirty makes the pass try to load the missing file, and that failure leaves
  // no compressed output.
  w.DirtyFlags |= TOverlay::kDirtyPicture;
  image.CompressHeld();
  EXPECT_EQ(image.CompressedSize(), 0);
  EXPECT_TRUE(image.WatermarkList[0]->DirtyFlags & TOverlay::kDirtyPicture)
      << "tried again next time";
}

}  // namespace
}  // namespace qvx
