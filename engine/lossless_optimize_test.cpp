/*
 * Builds JPEG sources with MakeJpeg, runs them through OptimizeJpeg (or TranscodeJpeg directly)
 * and checks the result in two ways: TJPEGDecoder decodes source and result and compares them row
 * by row, and ReadJPEGHeader reports the result's scan mode, restart interval, density and saved
 * segments. Table-driven cases cover scan and restart settings and every marker choice, and single
 * checks cover a truncated source, bytes after the end, input that is not a JPEG stream, and the
 * pixel limit.
 */
#include "engine/lossless_optimize.h"

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored \
    "-Wmissing-field-initializers"  // designated initializers of test layouts

#include <cstring>
#include <string>
#include <vector>

#include "engine/codec/jpeg_decoder.h"
#include "engine/test_icc_profiles.h"
#include "engine/test_pictures.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::MakeJpeg;
using testing::SourceLayout;

// Every decoded sample of the two files, compared.
void ExpectSamePixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  TJPEGDecoder da(a), db(b);
  const TBitmap pa = da.Decode({}), pb = db.Decode({});
  ASSERT_EQ(pa.Width(), pb.Width());
  ASSERT_EQ(pa.Height(), pb.Height());
  ASSERT_EQ(pa.PixelFormat(), pb.PixelFormat());
  // Three bytes per pixel for 24-bit output and one for every other format, so a 61-pixel colour
  // row compares 183 bytes; memcmp fails on the first differing sample and the message names the
  // row.
  const size_t row_bytes = static_cast<size_t>(pa.Width()) * (pa.PixelFormat() == TPixelFormat::pf24bit ? 3 : 1);
  for (int y = 0; y < pa.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(pa.ScanLine(y), pb.ScanLine(y), row_bytes)) << "row " << y;
}

TEST(LosslessOptimize, KeepsEveryPixelAndWritesTheScansAsked) {
  struct Case {
    const char* name;
    SourceLayout source;
    TLosslessSettings settings;
    bool progressive;   // the result's
    unsigned restart;   // the result's
    // Only true cases assert a size drop; false cases make no claim about size either way.
    bool smaller;       // standard tables give way to optimized ones
  };
  const Case cases[] = {
      {"baseline", {.width = 61, .height = 37}, {}, false, 0, true},
      {"gray", {.gray = true}, {}, false, 0, true},
      {"progressive source stays progressive", {.progressive = true}, {}, true, 0, false},
      {"made progressive", {.width = 64, .height = 40}, {.scans = TTranscodeScans::kProgressive}, true, 0, true},
      {"made sequential", {.progressive = true}, {.scans = TTranscodeScans::kSequential}, false, 0, false},
      {"restart kept", {.restart = 2}, {}, false, 2, true},
      {"restart set", {}, {.restart_interval = 3}, false, 3, true},
      {"restart removed", {.restart = 2}, {.restart_interval = 0}, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> source = MakeJpeg(c.source);
    const TTranscodeResult result = OptimizeJpeg(source, c.settings);
    // Whole generated files must convert with no warnings and nothing counted after the end.
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.trailing_bytes, 0u);
    ExpectSamePixels(source, result.bytes);
    const TJPEGHeaderInfo header = ReadJPEGHeader(result.bytes);
    EXPECT_EQ(header.progressive, c.progressive);
    EXPECT_EQ(header.restart_interval, c.restart);
    if (c.smaller) {
      EXPECT_LT(result.bytes.size(), source.size());
    }
  }
}

TEST(LosslessOptimize, KeepsOrStripsMarkersByKind) {
  const std::string exif = testing::MakeExifWithResolution(72, 72, 2);
  // The explicit length keeps the embedded NUL, which the const char* constructor alone would stop
  // at.
  const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 34);
  const std::string iptc = std::string("Photoshop 3.0\0", 14) + "8BIM";
  const std::string icc = testing::IccSegment(1, 1, "profile");
  const std::string mpf = std::string("MPF\0", 4) + "II*";
  // Two APP1 and two APP2 segments of different kinds, so the choice must go by content and not by
  // marker number alone.
  const std::vector<std::pair<int, std::string>> markers = {
      {0xE1, exif}, {0xE1, xmp}, {0xED, iptc}, {0xE2, icc},
      {0xE2, mpf},  {0xFE, "a comment"},       {0xEB, "other APP11"}};
  const std::vector<uint8_t> source = MakeJpeg({.markers = markers});
  struct Case {
    const char* name;
    TMarkerChoice choice;
    std::vector<std::pair<int, std::string>> kept;
  };
  // The expected lists follow source order, so the vector comparison also checks that kept
  // segments keep their order.
  const Case cases[] = {
      {"all but the multi-picture index",
       {},
       {{0xE1, exif}, {0xE1, xmp}, {0xED, iptc}, {0xE2, icc}, {0xFE, "a comment"}, {0xEB, "other APP11"}}},
      {"stripped", {.strip = true}, {}},
      {"picture metadata kept", {.strip = true, .keep_exif = true}, {{0xE1, exif}, {0xE1, xmp}, {0xED, iptc}}},
      {"ICC profile kept", {.strip = true, .keep_icc = true}, {{0xE2, icc}}},
      {"comment kept", {.strip = true, .keep_comment = true}, {{0xFE, "a comment"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTranscodeResult result = OptimizeJpeg(source, {.markers = c.choice});
    ExpectSamePixels(source, result.bytes);
    const TJPEGHeaderInfo header = ReadJPEGHeader(result.bytes);
    // The JFIF header is the library's own, written once with the source's density.
    std::vector<std::pair<int, std::string>> got;
    // The JFIF APP0 is counted, not compared, since the optimizer writes its own instead of
    // copying the source's.
    int jfif = 0;
    for (const TSavedMarker& m : header.markers) {
      if (m.marker == 0xE0 && m.data.starts_with(std::string_view("JFIF\0", 5))) {
        ++jfif;
        continue;
      }
      got.emplace_back(m.marker, m.data);
    }
    EXPECT_EQ(jfif, 1);
    // In JFIF a density unit of 1 means dots per inch.
    EXPECT_EQ(header.density_unit, 1);
    EXPECT_EQ(header.x_density, 96);
    EXPECT_EQ(got, c.kept);
  }
}

TEST(LosslessOptimize, TellsDamageAndDataAfterThePicture) {
  const std::vector<uint8_t> whole = MakeJpeg({.width = 64, .height = 64});
  // Cut short: the library fills in the rest and warns.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * 2 / 3));
  EXPECT_FALSE(OptimizeJpeg(cut, {}).warnings.empty());
  // A second picture after the end is counted; padding is not.
  std::vector<uint8_t> two = whole;
  two.insert(two.end(), whole.begin(), whole.end());
  // The second copy, every byte of it, counts as trailing data.
  EXPECT_EQ(OptimizeJpeg(two, {}).trailing_bytes, whole.size());
  std::vector<uint8_t> padded = whole;
  padded.insert(padded.end(), 100, 0);
  // Zero bytes after the end are not counted.
  EXPECT_EQ(OptimizeJpeg(padded, {}).trailing_bytes, 0u);
  // Not a JPEG stream at all.
  const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
  EXPECT_THROW(OptimizeJpeg(text, {}), EJPEG);
  // An empty span also throws EJPEG.
  EXPECT_THROW(OptimizeJpeg({}, {}), EJPEG);
}

TEST(LosslessOptimize, RefusesAFrameAboveThePictureLimitBeforeReadingIt) {
  const std::vector<uint8_t> source = MakeJpeg({.width = 64, .height = 64});
  TTranscodeOptions options;
  // 64 × 64 is 4096 pixels, so 4095 is one short and must throw EInvalidGraphic.
  options.limits.max_pixels = 64 * 64 - 1;
  EXPECT_THROW(TranscodeJpeg(source, options), EInvalidGraphic);
  // Exactly 4096 passes: the limit includes its own value.
  options.limits.max_pixels = 64 * 64;
  EXPECT_NO_THROW(TranscodeJpeg(source, options));
}

}  // namespace
}  // namespace qvx
