/*
 * Tests the reader pattern of TFormatGraphic through the test reader: a full load with its
 * progress reports, failures at the header, at the shared header check and during the pixels, a
 * stop raised from the progress callback, Assign, the texts of the shared failure helpers, and
 * DecodingScope's pairing of BeginDecoding and EndDecoding. Every failure case is checked for
 * leaving the graphic without pixels.
 */
#include "io/formats/format_graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/formats/decoder.h"
#include "io/formats/reader_errors.h"
#include "io/formats/test_reader.h"

namespace qvx {
namespace {

using test::MakeTestGraphicFile;
using test::TTestGraphic;

// One progress report as the callback saw it. The text is copied into a string so the record keeps
// it after the callback returns, and the defaulted equality lets a whole recorded list be compared
// with an expected one.
struct Recorded {
  LoadStage stage;
  TProgressStage state;
  int percent;
  std::string text;
  bool operator==(const Recorded&) const = default;
};

TEST(FormatGraphicTest, ReaderPatternLoadsPixelsAndReportsStages) {
  std::vector<Recorded> reports;
  GraphicLoadOptions options;
  // Records every report in the order the load sends them.
  options.progress = [&](const LoadProgressReport& r) {
    reports.push_back({r.stage, r.state, r.percent, std::string(r.text)});
  };
  TTestGraphic graphic;
  graphic.LoadFromBytes(MakeTestGraphicFile(5, 3), options);

  ASSERT_EQ(graphic.Width(), 5);
  ASSERT_EQ(graphic.Height(), 3);
  EXPECT_EQ(graphic.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(graphic.RawPixel(4, 2), 6u);
  EXPECT_EQ(graphic.ImageBitsPerPixel(), 8);
  EXPECT_EQ(graphic.Properties().color_scheme, ColorScheme::kGray);
  EXPECT_EQ(&graphic.Bitmap(), static_cast<const TBitmap*>(&graphic));

  using P = LoadStage;
  using S = TProgressStage;
  // Preparing has no rows, so it only starts and ends; the Preparing end comes from starting
  // Transferring. Transferring reports row × 100 ÷ 3 for the three rows: 1 → 33, 2 → 66, 3 → 100,
  // then ends at 100. The texts are compared exactly.
  const std::vector<Recorded> expected = {
      {P::kPreparing, S::kStarting, 0, "Preparing..."},
      {P::kPreparing, S::kEnding, 100, "Preparing..."},
      {P::kTransferring, S::kStarting, 0, "Transfering..."},
      {P::kTransferring, S::kRunning, 33, "Transfering..."},
      {P::kTransferring, S::kRunning, 66, "Transfering..."},
      {P::kTransferring, S::kRunning, 100, "Transfering..."},
      {P::kTransferring, S::kEnding, 100, "Transfering..."},
  };
  EXPECT_EQ(reports, expected);
}

TEST(FormatGraphicTest, FailuresLeaveNoPixels) {
  // pixels_tried tells whether the load should have reached LoadPixels; the test reader counts
  // those calls in pixel_loads.
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    GraphicFault fault;
    const char* message;  // nullptr: any
    bool pixels_tried;
  };
  std::vector<uint8_t> bad_magic = MakeTestGraphicFile(4, 4);
  bad_magic[0] = 'X';
  std::vector<uint8_t> cut = MakeTestGraphicFile(4, 4);
  // Dropping the last two bytes leaves a header that passes, so the shortfall shows up only while
  // the rows are read, as the case's pixels_tried of true expects.
  cut.resize(cut.size() - 2);
  const Case cases[] = {
      {"header refused", bad_magic, GraphicFault::kCorrupt,
       "Cannot load image. Invalid or unexpected QVXT image format.", false},
      // The shared check stops both before any pixel is allocated.
      {"too large", MakeTestGraphicFile(2, 2, 65535, 65535), GraphicFault::kTooLarge, nullptr,
       false},
      {"too short for its size", MakeTestGraphicFile(2, 2, 300, 300), GraphicFault::kTruncated,
       nullptr, false},
      {"rows cut short", cut, GraphicFault::kTruncated, "Stream read error in QVXT file.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestGraphic graphic;
    // A picture loaded first, so Empty() afterwards shows that the failed load released the old
    // pixels, not just that nothing was loaded.
    graphic.LoadFromBytes(MakeTestGraphicFile(2, 2), {});  // a previous picture
    // Cleared after the successful load so only the failing load's LoadPixels call is counted.
    graphic.pixel_loads = 0;
    try {
      graphic.LoadFromBytes(c.data, {});
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.fault(), c.fault) << e.what();
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
    EXPECT_TRUE(graphic.Empty());
    EXPECT_EQ(graphic.pixel_loads, c.pixels_tried ? 1 : 0);
  }
}

// The callback throws EAbort at the first running report of 50 or more. With 4 rows that is row 2
// (2 × 100 ÷ 4 = 50), in the middle of Transferring.
TEST(FormatGraphicTest, UserStopEndsTheLoadAndTheStage) {
  int endings = 0;
  GraphicLoadOptions options;
  options.progress = [&](const LoadProgressReport& r) {
    if (r.state == TProgressStage::kEnding) ++endings;
    if (r.state == TProgressStage::kRunning && r.percent >= 50) throw EAbort();
  };
  TTestGraphic graphic;
  EXPECT_THROW(graphic.LoadFromBytes(MakeTestGraphicFile(4, 4), options), EAbort);
  EXPECT_TRUE(graphic.Empty());
  // The test expects the Transferring stage to send its ending report even though the load leaves
  // by the exception.
  EXPECT_EQ(endings, 2);  // Preparing, and Transfering on the way out
}

TEST(FormatGraphicTest, AssignCopiesPixelsAndProperties) {
  TTestGraphic source;
  source.LoadFromBytes(MakeTestGraphicFile(3, 2), {});
  // Changed after the load, so the copy can only have 2.5 if Assign copies the properties record
  // rather than rebuilding it from the pixels.
  source.Properties().file_gamma = 2.5f;
  TTestGraphic copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.RawPixel(2, 1), 3u);
  EXPECT_EQ(copy.Properties().file_gamma, 2.5f);
  EXPECT_EQ(copy.Properties().color_scheme, ColorScheme::kGray);
}

// Each helper builds its message from the format name it is given and throws EInvalidGraphic with
// a fault kind that depends on the helper.
TEST(FormatGraphicTest, ReaderFailureTexts) {
  struct Case {
    void (*raise)(std::string_view);
    const char* text;
    GraphicFault fault;
  };
  const Case cases[] = {
      {&RaiseInvalidFormat, "Cannot load image. Invalid or unexpected PNG image format.",
       GraphicFault::kCorrupt},
      {&RaiseInvalidColorFormat, "Invalid color format in PNG file.", GraphicFault::kUnsupported},
      {&RaiseStreamReadError, "Stream read error in PNG file.", GraphicFault::kTruncated},
      {&RaiseUnsupportedCompression,
       "Cannot load image. The compression scheme is not supported for PNG files.",
       GraphicFault::kUnsupported},
      {&RaiseCrcError, "Cannot load image. CRC error found in PNG file.", GraphicFault::kCorrupt},
      {&RaiseCompressionError, "Cannot load image. Compression error found in PNG file.",
       GraphicFault::kCorrupt},
      {&RaiseExtraCompressedData, "Cannot load image. Extra compressed data found in PNG file.",
       GraphicFault::kCorrupt},
      {&RaiseInvalidPalette, "Cannot load image. Palette in PNG file is invalid.",
       GraphicFault::kCorrupt},
  };
  for (const Case& c : cases) {
    try {
      c.raise("PNG");
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), c.text);
      EXPECT_EQ(e.fault(), c.fault);
    }
  }
  EXPECT_THROW(RaiseUnexpectedCriticalChunk(), EInvalidGraphic);
  EXPECT_THROW(RaiseDecoderError("LZ77 decompression error."), EGraphicCompression);
}

// Copies bytes and counts the calls around it.
class CountingDecoder : public TDecoder {
 public:
  // Copies as much as both spans allow and advances both by that count, so on return the spans
  // hold only what is unused. When fail is set the error is raised after the spans have moved.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override {
    size_t n = std::min(source.size(), target.size());
    std::copy_n(source.begin(), n, target.begin());
    source = source.subspan(n);
    target = target.subspan(n);
    if (fail) RaiseDecoderError("broken");
  }
  void BeginDecoding() override { ++begins; }
  void EndDecoding() override { ++ends; }
  int begins = 0, ends = 0;
  bool fail = false;
};

// The second scope is left by an exception, and ends still reaches 2, so DecodingScope calls
// EndDecoding during unwinding too.
TEST(FormatGraphicTest, DecodingScopeEndsDecodingWhateverHappens) {
  CountingDecoder decoder;
  std::vector<uint8_t> packed = {1, 2, 3, 4, 5}, unpacked(3);
  {
    DecodingScope scope(decoder);
    std::span<const uint8_t> source = packed;
    std::span<uint8_t> target = unpacked;
    decoder.DecodeBlock(source, target);
    // 5 bytes into a 3-byte target: 3 copied and 2 left in the source.
    EXPECT_EQ(source.size(), 2u);
    EXPECT_TRUE(target.empty());
  }
  decoder.fail = true;
  try {
    DecodingScope scope(decoder);
    std::span<const uint8_t> source = packed;
    std::span<uint8_t> target = unpacked;
    decoder.DecodeBlock(source, target);
  } catch (const EGraphicCompression&) {
  }
  EXPECT_EQ(decoder.begins, 2);
  EXPECT_EQ(decoder.ends, 2);
  std::span<const uint8_t> source = packed;
  std::span<uint8_t> target = unpacked;
  // CountingDecoder does not override EncodeBlock; the call shows it throws
  // EInvalidGraphicOperation.
  EXPECT_THROW(decoder.EncodeBlock(source, target), EInvalidGraphicOperation);
}

}  // namespace
}  // namespace qvx
