/*
 * Tests TJPEGImage both as a JPEG source and as the compressor of a held bitmap. Most tests build
 * a file with MakeJpeg, then load and decode it as a source. They copy its bitmap and settings
 * into a result with AdoptSourceSettings, set bits of KeepJPEGDataMask, and read the output of
 * CompressHeld back with ReadJPEGHeader or the helpers below. The other tests check header-only
 * loading, density normalisation, restart intervals, palette decodes, preview scales and warnings
 * that are kept once.
 */
#include <gtest/gtest.h>

#pragma GCC diagnostic ignored \
    "-Wmissing-field-initializers"  // designated initializers of test layouts

#include <cstring>
#include <string>
#include <vector>

#include "engine/codec/jpeg_compressor.h"
#include "engine/codec/jpeg_decoder.h"
#include "engine/exif.h"
#include "engine/icc_profile.h"
#include "engine/jpeg_image.h"
#include "engine/test_icc_profiles.h"
#include "engine/test_pictures.h"

namespace qvx {
namespace {

using testing::MakeJpeg;
using testing::MakePhotoLike;

// The marker codes of the segments before the first DQT, in file order.
std::vector<int> LeadingMarkers(const std::vector<uint8_t>& jpeg) {
  // Holds each marker's second byte, for example 0xE1 for APP1.
  std::vector<int> codes;
  // Position 2 skips the two SOI bytes.
  size_t pos = 2;
  // The walk stops at the first DQT, at a byte that is not 0xFF, or when fewer than four bytes
  // remain for a marker and its length.
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDB) {
    codes.push_back(jpeg[pos + 1]);
    // The big-endian length counts itself but not the 0xFF and code bytes. An APP0 at position 2
    // with length 16 therefore moves the walk to position 20.
    pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
  }
  return codes;
}

TEST(JpegSourceTest, LoadingReadsTheHeaderOnly) {
  TJPEGImage image;
  image.LoadFromBytes(MakeJpeg({.width = 40, .height = 24, .progressive = true}));
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 24);
  EXPECT_TRUE(image.settings.ProgressiveEncoding);
  // LoadFromBytes resets the bitmap, so nothing is decoded until DecodeResult runs.
  EXPECT_TRUE(image.Bitmap().Empty());
  image.DecodeResult();
  EXPECT_EQ(image.Bitmap().Width(), 40);
  EXPECT_EQ(image.Bitmap().PixelFormat(), TPixelFormat::pf24bit);

  TJPEGImage gray;
  gray.LoadFromBytes(MakeJpeg({.gray = true}));
  EXPECT_TRUE(gray.DataIsGray());
  gray.DecodeResult();
  // A single-component frame decodes to an 8-bit bitmap, and DecodeResult also sets Grayscale from
  // the header.
  EXPECT_EQ(gray.Bitmap().PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(gray.settings.Grayscale);

  TJPEGImage broken;
  std::vector<uint8_t> junk{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
  // The second marker byte is 0x00, which ReadJPEGHeader refuses with EJPEG, so loading already
  // fails at the header.
  EXPECT_THROW(broken.LoadFromBytes(junk), EJPEG);
}

TEST(JpegSourceTest, CommentsJoinAndAreWrittenBackAsOne) {
  TJPEGImage image;
  image.LoadFromBytes(MakeJpeg({.markers = {{0xFE, "a"}, {0xFE, "b"}}}));
  image.DecodeResult();
  // ReadMarkerTexts joins successive COM segments with CRLF in file order.
  EXPECT_EQ(image.GetComment(), "a\r\nb");
  image.AssignBitmap(image.Bitmap());
  image.MarkerTextsNeedReading = false;
  image.CompressHeld();
  TJPEGHeaderInfo out = ReadJPEGHeader(image.JPEGBytes());
  std::vector<std::string> comments;
  for (const TSavedMarker& m : out.markers)
    if (m.marker == 0xFE) comments.push_back(m.data);
  // The joined text comes out as a single COM segment, not as the two it was read from.
  EXPECT_EQ(comments, std::vector<std::string>{"a\r\nb"});
}

TEST(JpegSourceTest, ResolutionIsNormalisedToDotsPerInch) {
  struct Case {
    uint8_t unit;
    uint16_t x, y;
    int dpi_x, dpi_y;
  };
  // Traced through NormaliseDensity, unit 2 means dots per cm, so 28 × 2.54 = 71.12 rounds to 71.
  // Unit 0 falls back to 96. Unit 1 with a zero Y also gives 96 on both axes. Unit 1 at 300 × 150
  // is kept as it is.
  for (const Case& c : {Case{2, 28, 28, 71, 71}, Case{0, 1, 1, 96, 96}, Case{1, 300, 0, 96, 96},
                        Case{1, 300, 150, 300, 150}}) {
    TJPEGImage image;
    image.LoadFromBytes(MakeJpeg({.density_unit = c.unit, .x_density = c.x, .y_density = c.y}));
    image.DecodeResult();
    // Whatever the input unit, the normalised unit is always 1.
    EXPECT_EQ(image.settings.DensityUnit, 1);
    EXPECT_EQ(image.settings.XDensity, c.dpi_x) << int(c.unit) << " " << c.x;
    EXPECT_EQ(image.settings.YDensity, c.dpi_y);
  }
}

TEST(JpegSourceTest, KeptExifReplacesJfifAndCarriesTheOutputResolution) {
  TJPEGImage source;
  source.LoadFromBytes(
      MakeJpeg({.markers = {{0xE1, testing::MakeExifWithResolution(72, 72, 2)}}}));
  source.DecodeResult();
  EXPECT_EQ(source.settings.XDensity, 72);

  TJPEGImage result;
  result.AssignBitmap(source.Bitmap());
  AdoptSourceSettings(result, source, true);
  // The result's own density replaces the source's before writing.
  result.settings.XDensity = 200;
  result.settings.YDensity = 100;
  result.settings.KeepJPEGDataMask |= kKeepExif;
  result.CompressHeld();
  // With EXIF kept, the output opens with that APP1 and has no JFIF APP0.
  EXPECT_EQ(LeadingMarkers(result.JPEGBytes()), (std::vector<int>{0xE1}));
  TJPEGHeaderInfo out = ReadJPEGHeader(result.JPEGBytes());
  TExifResolution r = ReadExifResolution(out.markers[0].data);
  EXPECT_EQ(r.X, 200);
  EXPECT_EQ(r.Y, 100);
  // The kept EXIF block is rewritten to state the result's 200 × 100, not the source's 72 × 72.
  EXPECT_EQ(r.Unit, 2);

  result.settings.KeepJPEGDataMask &= ~kKeepExif;
  result.CompressHeld();
  // Without the EXIF bit, the output opens with a JFIF APP0 instead.
  EXPECT_EQ(LeadingMarkers(result.JPEGBytes()), (std::vector<int>{0xE0}));
}

TEST(JpegSourceTest, KeptApp0FollowsTheNewJfifHeader) {
  TJPEGImage source;
  source.LoadFromBytes(MakeJpeg({.markers = {{0xE0, "custom app0"}}}));
  source.DecodeResult();
  TJPEGImage result;
  result.AssignBitmap(source.Bitmap());
  AdoptSourceSettings(result, source, true);
  result.settings.KeepJPEGDataMask |= KeepMarkerBit(0);  // APP0
  result.CompressHeld();
  TJPEGHeaderInfo out = ReadJPEGHeader(result.JPEGBytes());
  // The output holds the new JFIF header first and the kept APP0 after it.
  ASSERT_EQ(out.markers.size(), 2u);
  EXPECT_EQ(out.markers[0].data.substr(0, 4), "JFIF");
  EXPECT_EQ(out.markers[1].data, "custom app0");
}

// The data of the APP2 segments of a JPEG file, in file order.
std::vector<std::string> App2Segments(const std::vector<uint8_t>& jpeg) {
  std::vector<std::string> segments;
  // Collects the segments whatever their content, so ICC pieces and other APP2 data alike.
  for (const TSavedMarker& m : ReadJPEGHeader(jpeg).markers)
    if (m.marker == 0xE2) segments.push_back(m.data);
  return segments;
}

// A result engine that adopted the markers of a decoded JPEG source.
void AdoptFromJpeg(TJPEGImage& result, TJPEGImage& source, std::vector<uint8_t> jpeg) {
  // The source is decoded first so that ReadMarkerTexts fills MarkerTexts, IccProfile and
  // MetadataSegments before AdoptSourceSettings copies them over with adopt set.
  source.LoadFromBytes(std::move(jpeg));
  source.DecodeResult();
  result.AssignBitmap(source.Bitmap());
  AdoptSourceSettings(result, source, true);
}

TEST(JpegSourceTest, KeptIccProfileOfTwoSegmentsComesOutSegmentForSegment) {
  using testing::IccSegment;
  // At 70000 bytes the profile exceeds kMaxIccPieceBytes and is split into pieces numbered 1 and 2
  // of 2.
  const std::string profile = testing::MakeTestIccProfile("Display P3", 70000);
  const std::vector<std::string> segments = {IccSegment(1, 2, profile.substr(0, kMaxIccPieceBytes)),
                                             IccSegment(2, 2, profile.substr(kMaxIccPieceBytes))};
  // Another kind of APP2 data between the pieces, and the pieces in either
  // file order: the result has the profile's pieces in sequence, then that.
  for (bool reversed : {false, true}) {
    TJPEGImage source, result;
    AdoptFromJpeg(result, source,
                  MakeJpeg({.markers = {{0xE2, segments[reversed ? 1 : 0]},
                                        {0xE2, "FPXR other data"},
                                        {0xE2, segments[reversed ? 0 : 1]}}}));
    // The profile is assembled by sequence number, so the reversed file order still gives the
    // whole profile.
    EXPECT_EQ(source.IccProfile, profile);
    result.settings.KeepJPEGDataMask |= kKeepIcc;
    result.CompressHeld();
    EXPECT_EQ(App2Segments(result.JPEGBytes()),
              (std::vector<std::string>{segments[0], segments[1], "FPXR other data"}))
        << reversed;
    // Because the pieces fit together, no damaged-profile warning is recorded.
    EXPECT_TRUE(result.MessageList.empty());

    result.settings.KeepJPEGDataMask &= ~kKeepIcc;
    result.CompressHeld();
    // Clearing the ICC bit drops every APP2 segment, including the non-ICC one.
    EXPECT_TRUE(App2Segments(result.JPEGBytes()).empty());
  }
}

TEST(JpegSourceTest, AMultiPictureIndexIsNeverWritten) {
  // Its offsets point at pictures behind the source's own, which the new
  // file does not carry.
  const std::string mpf = std::string("MPF\0MM\0\x2a\0\0\0\x08", 12);
  TJPEGImage source, result;
  AdoptFromJpeg(result, source,
                MakeJpeg({.markers = {{0xE2, testing::IccSegment(1, 1, "profile")}, {0xE2, mpf}}}));
  result.settings.KeepJPEGDataMask |= kKeepIcc;
  result.CompressHeld();
  // Only the ICC piece is written, even though the ICC bit is set.
  EXPECT_EQ(App2Segments(result.JPEGBytes()),
            (std::vector<std::string>{testing::IccSegment(1, 1, "profile")}));
}

TEST(JpegSourceTest, IccSegmentsThatDoNotFitTogetherAreDroppedWithAWarning) {
  using testing::IccSegment;
  TJPEGImage source, result;
  AdoptFromJpeg(
      result, source,
      MakeJpeg({.markers = {{0xE2, IccSegment(1, 3, "abc")}, {0xE2, IccSegment(3, 3, "ghi")}}}));
  // Pieces 1 and 3 of 3 leave a gap, so assembly fails and IccProfile stays empty.
  EXPECT_EQ(source.IccProfile, "");
  // ReadIccProfile records kDamagedIccProfile through KeepDecoderWarnings.
  EXPECT_EQ(source.MessageList, (std::vector<std::string>{std::string(kDamagedIccProfile)}));
  result.settings.KeepJPEGDataMask |= kKeepIcc;
  result.CompressHeld();
  // With no assembled profile there is nothing to write, even with the ICC bit set.
  EXPECT_TRUE(App2Segments(result.JPEGBytes()).empty());
}

// The APP1 and APP13 segments of a JPEG file, in file order.
std::vector<std::pair<int, std::string>> PictureMetadataOf(const std::vector<uint8_t>& jpeg) {
  std::vector<std::pair<int, std::string>> segments;
  for (const TSavedMarker& m : ReadJPEGHeader(jpeg).markers)
    if (m.marker == 0xE1 || m.marker == 0xED) segments.emplace_back(m.marker, m.data);
  return segments;
}

TEST(JpegSourceTest, KeptExifXmpAndIptcComeOutAsInTheSource) {
  // The EXIF block states the resolution the result takes over, so it
  // comes out byte for byte.
  const std::pair<int, std::string> exif{0xE1, testing::MakeExifWithResolution(96, 96, 2)};
  const std::pair<int, std::string> xmp{
      0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)};
  const std::pair<int, std::string> extended_xmp{
      0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'A') +
                std::string("\0\0\0\x10\0\0\0\0<rdf:RDF/>", 18)};
  const std::pair<int, std::string> iptc{
      0xED, std::string("Photoshop 3.0\0008BIM\x04\x04\0\0\0\0\0\x05\x1c\x02\x05\0\0", 31)};
  // The orders differ from case to case, and MetadataSegments keeps the first EXIF block in its
  // place among the others, so each list must come out in the same order.
  const std::vector<std::vector<std::pair<int, std::string>>> sources = {
      {exif, iptc, xmp, extended_xmp},
      {xmp, exif},
      {iptc, xmp},
      {exif},
  };
  for (const auto& markers : sources) {
    TJPEGImage source, result;
    AdoptFromJpeg(result, source, MakeJpeg({.markers = markers}));
    result.settings.KeepJPEGDataMask |= kKeepExif;
    result.CompressHeld();
    // The EXIF block states 96 × 96 in inches, which normalises to the same 96 × 96, so its
    // rewrite is byte for byte the source block.
    EXPECT_EQ(PictureMetadataOf(result.JPEGBytes()), markers) << markers.size();

    result.settings.KeepJPEGDataMask &= ~kKeepExif;
    result.CompressHeld();
    // The single EXIF bit governs all of EXIF, XMP and IPTC together.
    EXPECT_TRUE(PictureMetadataOf(result.JPEGBytes()).empty()) << markers.size();
  }
}

TEST(JpegSourceTest, AKeptIccProfileOfAnotherColourSpaceIsLeftOut) {
  struct Case {
    const char* space;  // header bytes 16..19
    bool gray_result;
    bool written;
  } cases[] = {
      {"RGB ", false, true},  {"CMYK", false, false}, {"GRAY", false, false},
      {"GRAY", true, true},   {"RGB ", true, false},  {"Lab ", false, false},
      {"\0\0\0\0", false, true},  // a profile that does not say
  };
  for (const Case& c : cases) {
    std::string profile = testing::MakeTestIccProfile("Some profile", 400);
    // Overwrites the colour-space field of the profile header, bytes 16 to 19, with the case's
    // tag.
    profile.replace(16, 4, std::string(c.space, 4));
    TJPEGImage source, result;
    AdoptFromJpeg(result, source,
                  MakeJpeg({.markers = {{0xE2, testing::IccSegment(1, 1, profile)}}}));
    // The result's Grayscale setting decides which colour space a kept profile must match.
    result.settings.Grayscale = c.gray_result;
    result.settings.KeepJPEGDataMask |= kKeepIcc;
    result.CompressHeld();
    // Leaving the profile out does not stop compression.
    ASSERT_TRUE(result.HasJPEGData());
    EXPECT_EQ(App2Segments(result.JPEGBytes()).size(), c.written ? 1u : 0u)
        << c.space << " gray " << c.gray_result;
  }
}

TEST(JpegSourceTest, RestartMarkersEveryIntervalOfMcus) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(320, 240));
  image.settings.RestartInterval = 24;
  image.CompressHeld();
  const auto& bytes = image.JPEGBytes();
  // Entropy-coded data stuffs 0x00 after every 0xFF, so only real RST0 to RST7 markers match this
  // test.
  int restarts = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7) ++restarts;
  // 12 matches 16×16 MCUs. The 320 × 240 image then has 20 × 15 = 300 MCUs, which form 13
  // intervals of 24, the last one partial, with a marker between each pair.
  EXPECT_EQ(restarts, 12);
  image.DecodeResult();
  // DecodeResult reads the interval back from the header of the written file.
  EXPECT_EQ(image.settings.RestartInterval, 24u);
}

TEST(JpegSourceTest, EightBitDisplaysGetAPaletteDecode) {
  TJPEGImage image;
  image.AssignBitmap(MakePhotoLike(64, 40));
  image.CompressHeld();
  image.DisplayBitsPerPixel = 8;
  // DisplayBitsPerPixel of 8 or less sets the decoder's eight_bit option.
  image.DecodeResult();
  EXPECT_EQ(image.Bitmap().PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_LE(image.Bitmap().Palette().size(), 256u);
}

TEST(JpegSourceTest, PreviewScaleFitsTheBox) {
  struct Case {
    int w, h, box, scale;
  };
  // Traced through ChoosePreviewScale. For 1600 × 1200 the width share is 1 and the height share
  // 0.75, so at 0.15 the width is still 240 > 100 and the scale is 3. For 400 × 300 in 100, only
  // 0.15 fits (60 and 34), giving 2. In 500, 0.6 fits (240 and 135), giving 0. In 200, 0.3 fits
  // (120 and 68), giving 1.
  for (const Case& c : {Case{1600, 1200, 100, 3}, Case{400, 300, 100, 2}, Case{400, 300, 500, 0},
                        Case{400, 300, 200, 1}}) {
    TJPEGImage image;
    image.AssignBitmap(TBitmap(c.w, c.h, TPixelFormat::pf24bit));
    EXPECT_EQ(image.ChoosePreviewScale(c.box, c.box), c.scale > 0);
    EXPECT_EQ(image.DecodeScale, c.scale) << c.w << "x" << c.h << " in " << c.box;
  }
  TJPEGImage empty;
  // With no picture, the width and height are not positive, so the method returns false before
  // changing DecodeScale.
  EXPECT_FALSE(empty.ChoosePreviewScale(10, 10));
}

TEST(JpegSourceTest, ReducedDecodeScales) {
  TJPEGImage image;
  image.LoadFromBytes(MakeJpeg({.width = 64, .height = 48}));
  // DecodeScale is a shift, so 2 divides each side by four: 64 becomes 16 and 48 becomes 12.
  image.DecodeScale = 2;
  image.DecodeResult();
  EXPECT_EQ(image.Bitmap().Width(), 16);
  EXPECT_EQ(image.Bitmap().Height(), 12);
}

TEST(JpegSourceTest, DecodeWarningsAreKeptOnce) {
  std::vector<uint8_t> jpeg = MakeJpeg({.width = 128, .height = 128});
  size_t scan = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  jpeg.resize(scan + (jpeg.size() - scan) / 2);  // cut inside the image data
  TJPEGImage image;
  image.LoadFromBytes(jpeg);
  image.DecodeResult();
  ASSERT_FALSE(image.MessageList.empty());
  EXPECT_EQ(image.MessageList[0], "Premature end of JPEG file");
  const std::vector<std::string> first = image.MessageList;
  // For 128 × 128 in a 20 box, only the 0.15 share fits (19 < 20), so the scale changes from 0 to
  // 2 and the bitmap is dropped.
  image.ChoosePreviewScale(20, 20);  // decoding again at another scale says the same
  image.DecodeResult();
  // KeepDecoderWarnings adds only warnings not yet in MessageList, so the repeated decode leaves
  // the list unchanged.
  EXPECT_EQ(image.MessageList, first);
}

TEST(JpegSourceTest, AGrayResultKeepsTheColourPrecision) {
  // Decoding its own gray result must not take a high-precision image's
  // sampling away, or switching gray off again would lose it.
  TJPEGImage image;
  // All components at 1×1 stand for high precision.
  image.settings.Sampling = {{{1, 1}, {1, 1}, {1, 1}}};
  image.settings.Grayscale = true;
  image.AssignBitmap(MakePhotoLike(32, 16));
  image.CompressHeld();
  image.DecodeResult();
  EXPECT_TRUE(image.DataIsGray());
  // DecodeResult skips SetPrecision when the header is gray, so the 1×1 luma sampling survives.
  EXPECT_EQ(image.settings.Sampling[0], (TSamplingFactor{1, 1}));
}

}  // namespace
}  // namespace qvx
