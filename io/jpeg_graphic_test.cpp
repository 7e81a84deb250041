/*
 * Tests the JPEG graphic using pictures built by the test helpers and hand-made header bytes.
 * ReadJpegHeaderFacts is checked on its own, both for the facts it reports and for the fault each
 * broken header gets. TJpegGraphic is checked for what LoadFromBytes keeps and what Bitmap
 * decodes. DecodeJpegBytes is checked for failures that come from the decoder rather than from the
 * header walk. Header faults arrive as EInvalidGraphic and decode faults as EJPEG, so each test
 * catches only the type it expects and lets any other escape as an error.
 */
#include "io/jpeg_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

TEST(JpegGraphicTest, HeaderFactsComeFromTheFrameHeader) {
  struct Case {
    int width, height, components;
    bool progressive;
  };
  // The cases cover odd and even sizes, one gray file and one progressive file. The trace carries
  // the width, which differs in every case.
  for (const Case& c : {Case{17, 9, 3, false}, Case{8, 33, 1, false}, Case{40, 30, 3, true}}) {
    SCOPED_TRACE(c.width);
    JpegHeaderFacts facts =
        ReadJpegHeaderFacts(test::MakeJpeg(c.width, c.height, c.components, c.progressive));
    EXPECT_EQ(facts.width, c.width);
    EXPECT_EQ(facts.height, c.height);
    EXPECT_EQ(facts.components, c.components);
    // MakeJpeg takes no precision argument, so every case expects 8-bit samples.
    EXPECT_EQ(facts.precision, 8);
    EXPECT_EQ(facts.progressive, c.progressive);
  }
}

// Header bytes: SOI, then `segments`.
std::vector<uint8_t> Jpeg(std::initializer_list<uint8_t> segments) {
  // The vector is two bytes longer than the segments to hold the FF D8 start-of-image marker, so
  // Jpeg({}) is just that marker, which the walk reports as kTruncated.
  std::vector<uint8_t> d(segments.size() + 2);
  d[0] = 0xFF;
  d[1] = 0xD8;
  std::copy(segments.begin(), segments.end(), d.begin() + 2);
  return d;
}

TEST(JpegGraphicTest, BrokenHeadersAreRefusedWithTheirFault) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    GraphicFault fault;
  };
  // Each frame header below is FF C0, a two-byte length, the precision, a two-byte height, a
  // two-byte width, the component count and three bytes per component. A length of 0x0B = 2 + 6 +
  // 3 fits exactly one component, so declaring 3 with it is "components missing". A zero height is
  // refused as kUnsupported rather than kCorrupt.
  const Case cases[] = {
      {"empty", {}, GraphicFault::kCorrupt},
      {"no SOI", {0xFF, 0xD9, 0xFF, 0xC0}, GraphicFault::kCorrupt},
      {"only SOI", Jpeg({}), GraphicFault::kTruncated},
      {"fill bytes to the end", Jpeg({0xFF, 0xFF, 0xFF}), GraphicFault::kTruncated},
      {"garbage between segments", Jpeg({0x12, 0x34}), GraphicFault::kCorrupt},
      {"segment past the end", Jpeg({0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}), GraphicFault::kTruncated},
      {"length below 2", Jpeg({0xFF, 0xE0, 0x00, 0x01}), GraphicFault::kCorrupt},
      {"scan before frame", Jpeg({0xFF, 0xDA, 0x00, 0x02}), GraphicFault::kCorrupt},
      {"frame too short", Jpeg({0xFF, 0xC0, 0x00, 0x05, 8, 0, 1}), GraphicFault::kCorrupt},
      {"components missing", Jpeg({0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 1, 3, 1, 0x11, 0}),
       GraphicFault::kCorrupt},
      {"zero width", Jpeg({0xFF, 0xC0, 0x00, 0x0B, 8, 0, 1, 0, 0, 1, 1, 0x11, 0}),
       GraphicFault::kCorrupt},
      {"height from DNL", Jpeg({0xFF, 0xC0, 0x00, 0x0B, 8, 0, 0, 0, 1, 1, 1, 0x11, 0}),
       GraphicFault::kUnsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only EInvalidGraphic is caught. A return reaches ADD_FAILURE, which does not stop the loop,
    // so the remaining cases still run.
    try {
      ReadJpegHeaderFacts(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.fault(), c.fault) << e.what();
    }
  }
  // Restart markers and fill bytes between segments are stepped over.
  JpegHeaderFacts facts = ReadJpegHeaderFacts(
      Jpeg({0xFF, 0xD0, 0xFF, 0xFF, 0xC2, 0x00, 0x0B, 8, 0, 2, 0, 3, 1, 1, 0x11, 0}));
  // After the RST0 marker and one FF fill byte comes an SOF2 frame. Its height bytes 0 2 give 2,
  // its width bytes 0 3 give 3, and SOF2 sets the progressive flag.
  EXPECT_EQ(facts.width, 3);
  EXPECT_EQ(facts.height, 2);
  EXPECT_TRUE(facts.progressive);
}

TEST(JpegGraphicTest, LoadKeepsTheBytesAndDecodesOnlyWhenAsked) {
  const std::vector<uint8_t> gray = test::MakeJpeg(16, 8, 1);
  TJpegGraphic graphic;
  graphic.LoadFromBytes(gray, {});
  EXPECT_EQ(graphic.Width(), 16);
  EXPECT_EQ(graphic.Height(), 8);
  EXPECT_TRUE(graphic.Grayscale());
  EXPECT_EQ(graphic.ImageBitsPerPixel(), 8);
  // The kept bytes are compared whole, not only by size, so LoadFromBytes must keep the input
  // unchanged.
  EXPECT_EQ(std::vector<uint8_t>(graphic.Bytes().begin(), graphic.Bytes().end()), gray);

  // The decode happens here, after the facts above were already answered from the header alone.
  const TBitmap& bitmap = graphic.Bitmap();
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit) << "gray files decode to a gray palette";
  EXPECT_EQ(bitmap.Width(), 16);
  // A gray ramp: equal channels, dark on the left, light on the right.
  TColor left = bitmap.PixelColor(0, 4), right = bitmap.PixelColor(15, 4);
  EXPECT_EQ(RedOf(left), BlueOf(left));
  // The wide margins (below 20, above 235) leave room for the lossy compression of the ramp's
  // ends.
  EXPECT_LT(RedOf(left), 20);
  EXPECT_GT(RedOf(right), 235);

  // Loading again into the same graphic must replace both the facts and the decoded pixels, so the
  // width now comes from the 5-pixel colour file, not the earlier 16-pixel gray one.
  graphic.LoadFromBytes(test::MakeJpeg(5, 4, 3, true), {});
  EXPECT_FALSE(graphic.Grayscale());
  EXPECT_TRUE(graphic.ProgressiveEncoding());
  EXPECT_EQ(graphic.ImageBitsPerPixel(), 24);
  EXPECT_EQ(graphic.Bitmap().Width(), 5);
}

TEST(JpegGraphicTest, LimitsAreCheckedBeforeAnythingIsKept) {
  ImageLimits small;
  small.max_pixels = 100;
  TJpegGraphic graphic;
  try {
    // 20 x 20 = 400 pixels is over the limit of 100, so the load must fail with kTooLarge.
    graphic.LoadFromBytes(test::MakeJpeg(20, 20, 3), {small, {}});
    FAIL() << "accepted";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.fault(), GraphicFault::kTooLarge);
  }
  // The refusal must leave no state behind: the graphic has no content and keeps no bytes.
  EXPECT_TRUE(graphic.Empty());
  EXPECT_TRUE(graphic.Bytes().empty());
}

TEST(JpegGraphicTest, UndecodableDataRaisesTheLibraryText) {
  std::vector<uint8_t> jpeg = test::MakeJpeg(16, 16, 3);
  // Cut before the first scan: the header is readable, the image is not there.
  size_t sos = 2;
  while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  // The cut stops at the FF DA start-of-scan marker, found by scanning from just past SOI. The
  // frame and tables survive, so the failure has to come from the decoder as EJPEG.
  std::vector<uint8_t> no_scan(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(sos));
  EXPECT_THROW(DecodeJpegBytes(no_scan), EJPEG);

  // An unknown Huffman table class in the DHT segment.
  size_t dht = 2;
  while (!(jpeg[dht] == 0xFF && jpeg[dht + 1] == 0xC4)) ++dht;
  std::vector<uint8_t> bad_table = jpeg;
  // dht + 4 skips the marker and the two length bytes and lands on the table's class-and-id byte.
  // 0x75 gives class 7, while T.81 allows only 0 (DC) and 1 (AC).
  bad_table[dht + 4] = 0x75;
  EXPECT_THROW(DecodeJpegBytes(bad_table), EJPEG);
}

TEST(JpegGraphicTest, ProgressiveFilesWithTooManyScansAreRefused) {
  std::vector<uint8_t> jpeg = test::MakeJpegWithManyScans(16, 16);
  // This is checked first so that a failure below is about the scan count, not about a file that
  // is not progressive.
  ASSERT_TRUE(ReadJpegHeaderFacts(jpeg).progressive);
  try {
    DecodeJpegBytes(jpeg);
    FAIL() << "decoded";
  } catch (const EJPEG& e) {
    // Only a piece of the message text is matched, so the rest of the library's wording may vary.
    EXPECT_NE(std::string(e.what()).find("Too many scans"), std::string::npos);
  }
}

}  // namespace
}  // namespace qvx
