/*
 * Tests selective compression end to end. Pixel rectangles become unit records, BuildSelectionMask
 * turns the finished ones into a 1-bit mask, and BuildBlockMaps turns that mask into per-component
 * block maps. Full compressions through TJPEGImage then check that the selected area's quality and
 * prefilter reach only its blocks. The expected maps are traced by hand from the block grids.
 */
#include "engine/selective.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/codec/jpeg_decoder.h"
#include "engine/jpeg_image.h"
#include "engine/test_pictures.h"
#include "imaging/prefilter.h"

namespace qvx {
namespace {

using testing::MakePhotoLike;

// The corners are converted with the same width and height the mask is later built with, so they
// map back to the same pixels; finished is set because BuildSelectionMask skips unfinished
// records.
TSelectionRecord UnitRect(int x1, int y1, int x2, int y2, int w, int h) {
  TSelectionRecord r;
  r.shape = kSelRectangle;
  r.start = PixelToUnits(x1, y1, w, h);
  r.end = PixelToUnits(x2, y2, w, h);
  r.finished = true;
  return r;
}

TCompressParams ParamsFor(int w, int h, std::array<TComponentSampling, 3> sampling,
                          bool gray = false) {
  TCompressParams p;
  p.image_width = w;
  p.image_height = h;
  // Sampling and gray are assigned after SetDefaults so the defaults cannot replace them.
  p.SetDefaults();
  p.sampling = sampling;
  p.grayscale = gray;
  return p;
}

constexpr std::array<TComponentSampling, 3> kNormal{{{2, 2}, {1, 1}, {1, 1}}};
constexpr std::array<TComponentSampling, 3> kHigh{{{1, 1}, {1, 1}, {1, 1}}};
constexpr std::array<TComponentSampling, 3> kLow{{{1, 1}, {2, 2}, {2, 2}}};

TEST(SelectionMaskTest, CoversFinishedShapesOnly) {
  std::vector<TSelectionRecord> sel{UnitRect(2, 1, 5, 3, 20, 10), UnitRect(10, 0, 12, 2, 20, 10)};
  sel[1].finished = false;
  TBitmap mask = BuildSelectionMask(sel, 20, 10);
  // 20×10 rounds up to the next multiples of 8, 24×16.
  EXPECT_EQ(mask.Width(), 24);
  EXPECT_EQ(mask.Height(), 16);
  EXPECT_EQ(mask.RawPixel(2, 1), 0u);
  EXPECT_EQ(mask.RawPixel(4, 2), 0u);
  EXPECT_EQ(mask.RawPixel(5, 2), 1u) << "the right column is not covered";
  EXPECT_EQ(mask.RawPixel(10, 0), 1u) << "an unfinished shape does not count";
}

TEST(BlockMapsTest, FortyPixelsWideNormalPrecision) {
  // Everything selected: luma has 5 block columns, chroma 3, and the third
  // chroma column covers one luma column only, so it is never selected.
  std::vector<TSelectionRecord> sel{UnitRect(0, 0, 40, 16, 40, 16)};
  TBitmap mask = BuildSelectionMask(sel, 40, 16);
  TBlockMaps maps;
  // Threshold 100 gives n = 64, so a luma block needs all its pixels, and each chroma block covers
  // 2×2 luma blocks and needs a sum of 4. Chroma column 2 covers only luma column 4, a sum of 2,
  // so it gets 0. The third component has the second's geometry and reads map 1.
  ASSERT_TRUE(BuildBlockMaps(mask, 100, ParamsFor(40, 16, kNormal), maps));
  EXPECT_EQ(maps.maps[0], std::vector<uint8_t>(10, 1));
  EXPECT_EQ(maps.maps[1], (std::vector<uint8_t>{1, 1, 0}));
  EXPECT_EQ(maps.map_of, (std::array<int, 3>{0, 1, 1}));
}

TEST(BlockMapsTest, ThresholdDecidesPartlySelectedBlocks) {
  // The selection covers half of the first 8x8 block.
  std::vector<TSelectionRecord> sel{UnitRect(0, 0, 4, 8, 16, 8)};
  TBitmap mask = BuildSelectionMask(sel, 16, 8);
  struct Case {
    int threshold;
    std::vector<uint8_t> map;
  };
  // The first block has 32 selected pixels (x 0..3 over 8 rows), the second none. With n =
  // Round(t·64·0.01), 0 gives 0 so even the empty block passes, 50 gives 32, just met, and 51
  // gives Round(32.64) = 33, missed.
  for (const Case& c : {Case{0, {1, 1}}, Case{50, {1, 0}}, Case{51, {0, 0}}, Case{100, {0, 0}}}) {
    TBlockMaps maps;
    ASSERT_TRUE(BuildBlockMaps(mask, c.threshold, ParamsFor(16, 8, kHigh), maps));
    EXPECT_EQ(maps.maps[0], c.map) << c.threshold;
  }
}

TEST(BlockMapsTest, SharedAndDerivedMapsPerPrecision) {
  TBitmap mask = BuildSelectionMask({UnitRect(0, 0, 32, 32, 32, 32)}, 32, 32);
  TBlockMaps maps;
  // All factors 1 leave hmax = vmax = 1, so every component reads the single map.
  ASSERT_TRUE(BuildBlockMaps(mask, 50, ParamsFor(32, 32, kHigh), maps));
  EXPECT_EQ(maps.maps.size(), 1u);
  EXPECT_EQ(maps.map_of, (std::array<int, 3>{0, 0, 0}));

  // Reusing maps works because BuildBlockMaps clears it first.
  ASSERT_TRUE(BuildBlockMaps(mask, 50, ParamsFor(32, 32, kNormal, true), maps));
  EXPECT_EQ(maps.map_of, (std::array<int, 3>{0, -1, -1})) << "gray has one component";

  // Low precision: chroma is the main component; luma gets the derived map
  // and the second chroma component reads the first one's.
  ASSERT_TRUE(BuildBlockMaps(mask, 50, ParamsFor(32, 32, kLow), maps));
  // Chroma's grid (16 blocks) outnumbers luma's (4), so chroma's map is built first, and luma's
  // 4-entry map is derived from it.
  EXPECT_EQ(maps.maps[0].size(), 16u);
  EXPECT_EQ(maps.maps[1].size(), 4u);
  EXPECT_EQ(maps.map_of, (std::array<int, 3>{1, 0, 0}));

  // This mask has one block row where the kHigh grid at 32×32 has four, so the row check fails.
  TBitmap wrong(8, 8, TPixelFormat::pf1bit);
  EXPECT_FALSE(BuildBlockMaps(wrong, 50, ParamsFor(32, 32, kHigh), maps));
}

// Mean absolute error of the decoded result against the source, per half.
std::pair<double, double> HalfErrors(const TJPEGImage& image, const TBitmap& source) {
  // Sums absolute differences over the three bytes of every pixel, split at the middle column.
  TJPEGDecoder decoder(image.JPEGBytes());
  TBitmap out = decoder.Decode({});
  double left = 0, right = 0;
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c)
        d += std::abs(out.ScanLine(y)[3 * x + c] - source.ScanLine(y)[3 * x + c]);
      (x < source.Width() / 2 ? left : right) += d;
    }
  return {left, right};
}

TEST(SelectiveCompressionTest, SelectedAreaKeepsItsQuality) {
  TBitmap source = MakePhotoLike(64, 32);
  TJPEGImage image;
  image.AssignBitmap(source);
  image.settings.Sampling = {{{1, 1}, {1, 1}, {1, 1}}};  // no chroma subsampling error
  // Base quality 5 against selected quality 95 makes the two halves' errors differ.
  image.settings.LumQuality = image.settings.ChromQuality = 5;
  image.settings.SelectiveCompression = true;
  image.settings.SelLumQuality = image.settings.SelChromQuality = 95;
  // The end x = 32 is exclusive, so exactly the left four block columns are selected.
  image.Selections.push_back(UnitRect(0, 0, 32, 32, 64, 32));
  image.CompressHeld();
  ASSERT_GT(image.CompressedSize(), 0);
  auto [left, right] = HalfErrors(image, source);
  EXPECT_LT(left * 2, right) << "the selected left half is finer";

  // No selection: every block is in the base area.
  image.Selections.clear();
  // Without selections the left half falls to base quality, so its error rises above twice the
  // selected-quality error.
  image.CompressHeld();
  auto [l2, r2] = HalfErrors(image, source);
  EXPECT_GT(l2, left * 2);
}

std::vector<uint8_t> CompressPlain(const TBitmap& picture) {
  TJPEGImage image;
  image.AssignBitmap(picture);
  image.CompressHeld();
  return image.JPEGBytes();
}

TEST(SelectiveCompressionTest, PrefiltersRunInBandsWithTheCopyRule) {
  // A width of 23 with heights 1, 7 and 20 gives pictures not aligned to 8. Equal bytes mean the
  // pass filters exactly as PrefilterBitmap does over the whole picture.
  for (int height : {1, 7, 20}) {
    TBitmap source = MakePhotoLike(23, height);
    TJPEGImage image;
    image.AssignBitmap(source);
    image.settings.ActiveFilter = 5;  // smoothing
    image.settings.FilterLevels[5] = 60;
    image.settings.FilterRadius = 2;
    image.CompressHeld();
    TBitmap expected = PrefilterBitmap(source, TPrefilterKind::pkSmoothing, 60, 2);
    EXPECT_EQ(image.JPEGBytes(), CompressPlain(expected)) << height;
  }

  // Only the selected area's prefilter: base pixels reach the codec unfiltered.
  TBitmap source = MakePhotoLike(32, 16);
  TJPEGImage image;
  image.AssignBitmap(source);
  image.settings.SelectiveCompression = true;
  // Equal base and selected qualities leave the selected prefilter as the only difference.
  image.settings.SelLumQuality = image.settings.LumQuality;
  image.settings.SelChromQuality = image.settings.ChromQuality;
  image.Selections.push_back(UnitRect(0, 0, 16, 16, 32, 16));
  image.settings.SelActiveFilter = 3;  // noise removing
  image.settings.SelFilterLevels[3] = 80;
  image.settings.SelFilterRadius = 1;
  image.CompressHeld();
  TBitmap mask = BuildSelectionMask(image.Selections, 32, 16);
  TBitmap expected =
      PrefilterBitmap(source, TPrefilterKind::pkNoiseRemoving, 80, 1, &mask, 255, true);
  // The check compresses the expected pixels with the same selections and no prefilter, so equal
  // bytes show the pass filtered only under the mask.
  TJPEGImage check;
  check.AssignBitmap(expected);
  check.settings.SelectiveCompression = true;
  check.Selections = image.Selections;
  check.CompressHeld();
  EXPECT_EQ(image.JPEGBytes(), check.JPEGBytes());
}

}  // namespace
}  // namespace qvx
