/*
 * Tests the CUT reader by loading through TPicture from a scratch folder, with and without a
 * sibling ".pal" file, and by calling LoadFromBytes directly on broken data and on a truncated
 * palette. MakeCut and MakeHaloPalette build the byte streams these tests feed in.
 */
#include "io/formats/cut_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/standard_formats.h"
#include "io/picture_loader.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

// 3 × 2: a run of three 5s; literals 1, 2 then a run of one 3.
std::vector<uint8_t> MakeCut() {
  // Width 3, height 2, a reserved word, then rows: length 3 with 0x83,5 and a closing 0; length 6
  // with 0x02,1,2, then 0x81,3 and a closing 0.
  return {3, 0, 2, 0, 0, 0, 3, 0, 0x83, 5, 0, 6, 0, 0x02, 1, 2, 0x81, 3, 0};
}

// A Dr. Halo palette of `count` entries whose entry i is (i, 2i, 3i).
std::vector<uint8_t> MakeHaloPalette(int count) {
  std::vector<uint8_t> d(40, 0);
  d[0] = 'A';
  d[1] = 'H';
  // Only the low byte of the largest index is written, so `count` must be at most 256.
  d[12] = static_cast<uint8_t>(count - 1);
  for (int i = 0; i < count; ++i) {
    // An entry never straddles a 512-byte block.
    if (d.size() % 512 + 6 > 512) d.resize(d.size() + 512 - d.size() % 512, 0xEE);
    for (int k = 1; k <= 3; ++k) {
      d.push_back(static_cast<uint8_t>(i * k));
      // Each channel's high byte is zero.
      d.push_back(0);
    }
  }
  return d;
}

TEST(CutReaderTest, WithoutAPaletteFileThePictureIsGray) {
  test::ScratchFolder folder;
  const auto file = folder.Write("halo.cut", MakeCut());
  TPicture picture;
  picture.LoadFromFile(file, MakeStandardFormatList().PictureFormats());
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TCUTGraphic");
  const TBitmap& b = picture.Graphic()->Bitmap();
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.RawPixel(2, 0), 5u);
  EXPECT_EQ(b.RawPixel(0, 1), 1u);
  EXPECT_EQ(b.RawPixel(2, 1), 3u);
  // With the gray palette, index 5 shows as (5, 5, 5).
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(5, 5, 5));
}

TEST(CutReaderTest, ThePaletteFileBesideItGivesTheColors) {
  test::ScratchFolder folder;
  const auto file = folder.Write("halo.cut", MakeCut());
  folder.Write("halo.pal", MakeHaloPalette(100));
  TPicture picture;
  picture.LoadFromFile(file, MakeStandardFormatList().PictureFormats());
  const TBitmap& b = picture.Graphic()->Bitmap();
  // Index 5 becomes entry 5, which is (5, 10, 15).
  EXPECT_EQ(b.PixelColor(0, 0), RGBColor(5, 10, 15));
  EXPECT_EQ(b.PixelColor(2, 1), RGBColor(3, 6, 9));
  // Entry 78 is the first of the second 512-byte block.
  EXPECT_EQ(ReadHaloPalette(MakeHaloPalette(100))[78], RGBColor(78, 156, 234));
}

TEST(CutReaderTest, AWrongExtensionIsNotRecognisedByContent) {
  test::ScratchFolder folder;
  const auto file = folder.Write("halo.bmp", MakeCut());
  const TFileFormatList formats = MakeStandardFormatList();
  // No content test is registered for CUT, so the bytes alone match no class.
  EXPECT_EQ(formats.ClassForStream(MakeCut()), nullptr);
  TPicture picture;
  TImageFileInfo info;
  EXPECT_THROW(LoadPictureFile(formats, picture, file, info), EQvxError);
}

TEST(CutReaderTest, BrokenFilesFail) {
  std::vector<uint8_t> short_row = MakeCut();
  short_row[8] = 0x82;  // the first row holds two pixels only
  std::vector<uint8_t> past_end = MakeCut();
  // Byte 11 is the low byte of the second row's length; 40 is asked for but only 6 bytes remain.
  past_end[11] = 40;  // the second row claims more bytes than are left
  struct Case {
    std::vector<uint8_t> file;
    const char* message;
  };
  const std::vector<Case> cases = {
      {short_row, "Cannot load image. Compression error found in CUT file."},
      {past_end, "Stream read error in CUT file."},
      {{0, 0, 2, 0, 0, 0, 1, 0}, "Cannot load image. Invalid or unexpected CUT image format."},
  };
  for (const Case& c : cases) {
    TCUTGraphic g;
    try {
      g.LoadFromBytes(c.file, {});
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // A failed load releases the pixels, so the graphic stays empty.
    EXPECT_TRUE(g.Empty());
  }
  GraphicLoadOptions short_palette;
  short_palette.sibling_file = [](std::string_view extension) {
    EXPECT_EQ(extension, "pal");
    std::vector<uint8_t> palette = MakeHaloPalette(10);
    // 50 bytes hold the 40-byte header and one 6-byte entry; the second entry would need bytes 46
    // to 51.
    palette.resize(50);
    return std::optional<std::vector<uint8_t>>(palette);
  };
  TCUTGraphic g;
  try {
    g.LoadFromBytes(MakeCut(), short_palette);
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Cannot load image. Palette in CUT file is invalid.");
  }
}

}  // namespace
}  // namespace qvx
