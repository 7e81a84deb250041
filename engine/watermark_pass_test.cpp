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

std::vector<uint8_t> CompressPlain(const TBitmap& picture) {
  TJPEGImage engine;
  engine.AssignBitmap(picture);
  engine.CompressHeld();
  return engine.JPEGBytes();
}

TBitmap Blended(const TBitmap& picture, TOverlay& watermark) {
  TBitmap out = picture;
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
  TJPEGImage engine;
  engine.SetPreparedSource(&source);
  MakeSmallText(engine.AddWatermark());
  engine.CompressHeld();
  ASSERT_GT(engine.CompressedSize(), 0) << (engine.MessageList.empty() ? "" : engine.MessageList.back());

  TOverlay expected_mark(80, 48);
  MakeSmallText(expected_mark);
  EXPECT_EQ(engine.JPEGBytes(), CompressPlain(Blended(source, expected_mark)));
  EXPECT_NE(engine.JPEGBytes(), CompressPlain(source));
  EXPECT_TRUE(std::equal(source.Bits(), source.Bits() + source.SizeInBytes(), before.Bits()));
}

TEST(WatermarkPassTest, PrefilterThenWatermark) {
  TBitmap source = MakePhotoLike(40, 20);
  TJPEGImage engine;
  engine.AssignBitmap(source);
  engine.settings.ActiveFilter = 5;
  engine.settings.FilterLevels[5] = 70;
  engine.settings.FilterRadius = 1;
  MakeSmallText(engine.AddWatermark());
  engine.CompressHeld();
  TOverlay mark(40, 20);
  MakeSmallText(mark);
  TBitmap expected = Blended(PrefilterBitmap(source, TPrefilterKind::pkSmoothing, 70, 1), mark);
  EXPECT_EQ(engine.JPEGBytes(), CompressPlain(expected));
}

TEST(WatermarkPassTest, PictureThatFailsToLoadFailsThePass) {
  TJPEGImage engine;
  engine.AssignBitmap(MakePhotoLike(16, 16));
  TOverlay& w = engine.AddWatermark();
  w.Type = kOverlayGraphic;
  w.ImageFileName = "/nonexistent/logo.bmp";
  w.DirtyFlags |= TOverlay::kDirtyPicture;
  engine.CompressHeld();
  EXPECT_EQ(engine.CompressedSize(), 0);
  EXPECT_TRUE(engine.WatermarkList[0]->DirtyFlags & TOverlay::kDirtyPicture) << "tried again next time";
}

}  // namespace
}  // namespace qvx
