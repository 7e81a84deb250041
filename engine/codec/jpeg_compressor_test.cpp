/*
 * Checks TJPEGCompressor mostly by comparing bytes. The same picture coded in one call, in row
 * pieces, on one thread, from bottom-up rows, from cached coefficients or without kept
 * coefficients must give exactly the file CompressWithUs gives for the same parameters. Other
 * tests decode the output or read its coefficients back to check the chroma DC rule and the
 * selective block map. The rest check the exact error texts at Start, where a COM marker lands,
 * the extra-row warning, the pass counts reported to progress, and that an EAbort thrown from
 * progress reaches the caller.
 */
#include "engine/codec/jpeg_compressor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/codec/codec_test_support.h"
#include "imaging/errors.h"

namespace qvx {
namespace {

using testing::CompressWithUs;
using testing::MakePhotoImage;
using testing::TTestImage;

// The size is set first because SetDefaults keeps it, so the defaults (YCbCr 2x2/1x1/1x1, quality
// 75, sequential) then apply to this picture.
TCompressParams ParamsFor(const TTestImage& image) {
  TCompressParams p;
  p.image_width = image.width;
  p.image_height = image.height;
  p.SetDefaults();
  return p;
}

// Runs only Start on a fresh compressor and returns the EJPEG text, or "no error" when Start
// passes, so tests can compare exact messages; any other exception type propagates.
std::string StartError(const TCompressParams& p) {
  try {
    TJPEGCompressor(p).Start();
  } catch (const EJPEG& e) {
    return e.what();
  }
  return "no error";
}

TEST(JPEGCompressorTest, OneCallAndRowByRowGiveTheSameFile) {
  const TTestImage image = MakePhotoImage(77, 45, 2, 77 * 3 + 5);
  for (bool progressive : {false, true}) {
    TCompressParams p = ParamsFor(image);
    p.progressive = progressive;
    const std::vector<uint8_t> whole = CompressWithUs(p, image);
    EXPECT_EQ(CompressWithUs(p, image, 1), whole);
    // With the default 2x2 luma sampling an iMCU row is 16 pixel rows, so pieces of 7 rows (0..6,
    // 7..13, 14..20) end inside them and the third one straddles row 16.
    EXPECT_EQ(CompressWithUs(p, image, 7), whole);  // pieces across iMCU rows
  }
}

// Large enough for the two-thread front end and quantization.
TEST(JPEGCompressorTest, OneThreadGivesTheSameFile) {
  const TTestImage image = MakePhotoImage(640, 520, 3);
  TCompressParams p = ParamsFor(image);
  const std::vector<uint8_t> default_threads = CompressWithUs(p, image);
  // One thread takes the single-threaded front end and quantization; the output must still match
  // the default run byte for byte.
  p.max_threads = 1;
  EXPECT_EQ(CompressWithUs(p, image), default_threads);
}

TEST(JPEGCompressorTest, BottomUpRowsEqualTopDownRows) {
  const TTestImage image = MakePhotoImage(40, 23, 8);
  TTestImage flipped = image;
  // Image row y goes to flipped row height-1-y, so flipped's last row holds image row 0.
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.Row(y), image.stride,
                flipped.pixels.data() + (image.height - 1 - y) * image.stride);
  const TCompressParams p = ParamsFor(image);
  TJPEGCompressor compressor(p);
  compressor.Start();
  // Starting at flipped's last row and stepping back one stride per row delivers image rows 0, 1,
  // 2… in top-down order; all 23 are taken in one call.
  EXPECT_EQ(compressor.WriteScanlines(flipped.Row(image.height - 1),
                                      -static_cast<ptrdiff_t>(image.stride), image.height),
            image.height);
  EXPECT_EQ(compressor.Finish(), CompressWithUs(p, image));
}

TEST(JPEGCompressorTest, CachedCoefficientsNeedOnlyRequantizing) {
  const TTestImage image = MakePhotoImage(64, 50, 1);
  TCompressParams p = ParamsFor(image);
  TJPEGCompressor first(p);
  first.Start();
  first.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), image.height);
  // CodeWithoutKeepingCoefficients was not called, so the unquantized coefficients are kept, and
  // the shared pointer holds them after first has finished.
  const auto cached = first.Coefficients();
  ASSERT_TRUE(cached);
  first.Finish();

  // A new quality and optimized Huffman tables leave the unquantized coefficients unchanged, so
  // the second file must equal a full compression from pixels with these settings.
  p.SetQuality(30, 20, true);
  p.optimize_coding = true;
  TJPEGCompressor second(p);
  second.Start();
  second.WriteCoefficients(cached);
  // Giving coefficients counts as giving every row.
  EXPECT_EQ(second.NextScanline(), image.height);
  EXPECT_EQ(second.Finish(), CompressWithUs(p, image));

  // 1x1 luma sampling changes the block grids: Start still succeeds, but the cached coefficients
  // no longer match the geometry.
  p.sampling[0] = {1, 1};
  TJPEGCompressor other_geometry(p);
  other_geometry.Start();
  EXPECT_THROW(other_geometry.WriteCoefficients(cached), EInvalidGraphicOperation);
}

// Without kept coefficients the blocks are computed and quantized inside
// the library's arrays: the same file, in every mode that reads them.
TEST(JPEGCompressorTest, CodingWithoutKeepingCoefficientsGivesTheSameFile) {
  const TTestImage image = MakePhotoImage(640, 520, 5);
  struct Case {
    bool progressive, optimize, gray, selective;
    int threads;
  };
  const Case cases[] = {{false, false, false, false, 2}, {false, true, false, false, 2},
                        {true, false, false, false, 2},  {false, true, true, false, 1},
                        {false, true, false, true, 2},   {true, true, false, true, 1}};
  // 640/8 = 80 by 520/8 = 65 blocks, one grid per component in the 4:4:4 selective cases.
  std::vector<uint8_t> map(80 * 65);
  // Runs of seven 0s then seven 1s; 80 is not a multiple of 7, so the runs do not line up with
  // block rows.
  for (size_t i = 0; i < map.size(); ++i) map[i] = (i / 7) % 2;
  for (const Case& c : cases) {
    TCompressParams p = ParamsFor(image);
    p.progressive = c.progressive;
    p.optimize_coding = c.optimize;
    p.max_threads = c.threads;
    p.grayscale = c.gray;
    if (c.selective) {
      p.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
      p.selective = true;
      std::array<unsigned, 64> fine, coarse;
      fine.fill(2);
      coarse.fill(40);
      // Fine steps in the written slots 0 and 1 and in 4 and 5, coarse ones in 2 and 3; the map
      // decides per block which steps the selective rule applies.
      for (int slot : {0, 1, 4, 5}) p.AddQuantTable(slot, fine, 100, false);
      for (int slot : {2, 3}) p.AddQuantTable(slot, coarse, 100, false);
      p.block_maps = {map.data(), map.data(), map.data()};
    }
    // The first call codes without kept coefficients; the streamed flags name the failing case.
    EXPECT_EQ(CompressWithUs(p, image, 0, false), CompressWithUs(p, image))
        << c.progressive << c.optimize << c.gray << c.selective << c.threads;
  }
  TCompressParams p = ParamsFor(image);
  TJPEGCompressor direct(p);
  direct.Start();
  // Called after Start and before any row, as the header requires; Coefficients then stays null
  // even once all rows are in.
  direct.CodeWithoutKeepingCoefficients();
  direct.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), image.height);
  EXPECT_EQ(direct.Coefficients(), nullptr);
}

TEST(JPEGCompressorTest, ChromaDcStep255GivesNeutralChroma) {
  const TTestImage image = MakePhotoImage(48, 32, 6);
  TCompressParams p = ParamsFor(image);
  std::array<unsigned, 64> table;
  table.fill(4);
  // A DC step of 255, the largest force_baseline allows, in slot 1, which is the chroma table
  // under SetDefaults.
  table[0] = 255;
  p.AddQuantTable(1, table, 100, true);
  const testing::TDecodedImage decoded = testing::Decode(CompressWithUs(p, image));
  ASSERT_EQ(decoded.components, 3);
  for (size_t i = 0; i < decoded.samples.size(); i += 3) {
    // Every decoded pixel must have equal blue, green and red, so no colour survives.
    ASSERT_EQ(decoded.samples[i], decoded.samples[i + 1]) << i / 3;
    ASSERT_EQ(decoded.samples[i], decoded.samples[i + 2]) << i / 3;
  }
  // The same table as luma quantizes normally: the picture keeps detail.
  p.AddQuantTable(0, table, 100, true);
  // Gray output uses slot 0 alone, so the same table now quantizes luma, and some coefficients
  // must stay non-zero.
  p.grayscale = true;
  const testing::TDecodedCoefficients luma = testing::ReadCoefficients(CompressWithUs(p, image));
  EXPECT_TRUE(std::any_of(luma.planes[0].blocks.begin(), luma.planes[0].blocks.end(),
                          [](int16_t v) { return v != 0; }));
}

TEST(JPEGCompressorTest, SelectiveBlocksReadTheirOwnMapEntry) {
  // 4:4:4, 3 × 2 blocks; only block (1, 2) is selected. The base area drops
  // everything, the selected area nothing.
  const TTestImage image = MakePhotoImage(24, 16, 3);
  for (bool progressive : {false, true}) {
    TCompressParams p = ParamsFor(image);
    p.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
    p.progressive = progressive;
    p.selective = true;
    std::array<unsigned, 64> fine, coarse;
    fine.fill(1);
    // force_baseline is false, so the step may exceed 255; 32767 is far above the coefficients'
    // range and zeroes every block it applies to.
    coarse.fill(32767);
    for (int slot : {0, 1, 4, 5}) p.AddQuantTable(slot, fine, 100, false);
    for (int slot : {2, 3}) p.AddQuantTable(slot, coarse, 100, false);
    // Top row first: index 5 is row 1, column 2, the bottom-right block; all three components
    // share the map because their grids match at 4:4:4.
    const uint8_t map[6] = {0, 0, 0, 0, 0, 1};
    p.block_maps = {map, map, map};
    const auto coefficients = testing::ReadCoefficients(CompressWithUs(p, image));
    for (const auto& plane : coefficients.planes)
      for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
          int nonzero = 0;
          for (int k = 0; k < 64; ++k) nonzero += plane.At(row, col, k) != 0;
          if (row == 1 && col == 2)
            EXPECT_GT(nonzero, 0);
          else
            EXPECT_EQ(nonzero, 0) << row << "," << col;
        }
  }
}

TEST(JPEGCompressorTest, ParameterErrorsAtStart) {
  const TTestImage image = MakePhotoImage(8, 8, 1);
  TCompressParams p = ParamsFor(image);
  // Only the slow integer DCT is accepted; both other methods fail at Start with the library's
  // message.
  p.dct_method = TDctMethod::kFloat;
  EXPECT_EQ(StartError(p), "Requested feature was omitted at compile time");
  p.dct_method = TDctMethod::kIntegerFast;
  EXPECT_EQ(StartError(p), "Requested feature was omitted at compile time");

  TCompressParams no_tables;
  no_tables.image_width = no_tables.image_height = 8;
  // SetDefaults is never called, so only slot 0 is defined; colour output also needs slot 1, hence
  // the error naming table 0x01.
  no_tables.AddQuantTable(0, {}, 100, true);
  EXPECT_EQ(StartError(no_tables), "Quantization table 0x01 was not defined");
  no_tables.grayscale = true;  // gray needs slot 0 only
  EXPECT_EQ(StartError(no_tables), "no error");

  p = ParamsFor(image);
  // The largest horizontal factor becomes 3 and luma's 2 does not divide it, so sampling is
  // fractional; 5 is above the library's limit of 4 and is reported as bogus.
  p.sampling[1] = {3, 1};
  EXPECT_EQ(StartError(p), "Fractional sampling not implemented yet");
  p.sampling[1] = {5, 1};
  EXPECT_EQ(StartError(p), "Bogus sampling factors");
  p = ParamsFor(image);
  p.image_height = 0;
  EXPECT_EQ(StartError(p), "Empty JPEG image (DNL not supported)");
}

TEST(JPEGCompressorTest, MarkersFollowTheJfifHeader) {
  const TTestImage image = MakePhotoImage(9, 9, 1);
  TCompressParams p = ParamsFor(image);
  TJPEGCompressor compressor(p);
  compressor.Start();
  const uint8_t text[] = {'h', 'i'};
  compressor.WriteMarker(0xFE, text);
  compressor.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), image.height);
  const std::vector<uint8_t> file = compressor.Finish();
  ASSERT_GT(file.size(), 30u);
  EXPECT_EQ(file[2], 0xFF);
  // SOI takes bytes 0..1 and APP0 starts at byte 2: 2 marker bytes plus its 16-byte length put the
  // COM marker at byte 20, with length 4 (2 length bytes plus "hi").
  EXPECT_EQ(file[3], 0xE0);  // JFIF APP0, 16 bytes long
  const std::vector<uint8_t> com(file.begin() + 20, file.begin() + 26);
  EXPECT_EQ(com, (std::vector<uint8_t>{0xFF, 0xFE, 0, 4, 'h', 'i'}));
  // Once rows are in and the file is finished, a marker is refused with EJPEG.
  EXPECT_THROW(compressor.WriteMarker(0xFE, text), EJPEG);
}

TEST(JPEGCompressorTest, ExtraRowsAreAWarning) {
  const TTestImage image = MakePhotoImage(8, 4, 1);
  TJPEGCompressor compressor(ParamsFor(image));
  compressor.Start();
  compressor.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), 4);
  // The fifth row of a 4-row picture is not taken (0 returned) and only becomes a warning; Finish
  // still produces a file.
  EXPECT_EQ(compressor.WriteScanlines(image.Row(0), 0, 1), 0);
  ASSERT_EQ(compressor.Messages().size(), 1u);
  EXPECT_EQ(compressor.Messages()[0], "Application transferred too many scanlines");
  EXPECT_FALSE(compressor.Finish().empty());
}

TEST(JPEGCompressorTest, ProgressCountsOurPassAndTheLibrarys) {
  const TTestImage image = MakePhotoImage(100, 90, 1);
  for (bool progressive : {false, true}) {
    TCompressParams p = ParamsFor(image);
    p.optimize_coding = true;
    p.progressive = progressive;
    std::vector<TCodecProgress> reports;
    TJPEGCompressor compressor(p, [&](const TCodecProgress& r) { reports.push_back(r); });
    compressor.Start();
    compressor.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride), image.height);
    compressor.Finish();
    ASSERT_FALSE(reports.empty());
    // The first report comes from the row-taking pass, whose limit is the picture's 90 rows;
    // total_passes is the same in every report.
    const int total = progressive ? 21 : 3;
    EXPECT_EQ(reports.front().completed_passes, 0);
    EXPECT_EQ(reports.front().pass_limit, image.height);
    EXPECT_EQ(reports.back().completed_passes, total - 1);
    for (const TCodecProgress& r : reports) EXPECT_EQ(r.total_passes, total);
  }
}

TEST(JPEGCompressorTest, AbortFromProgressReachesTheCaller) {
  const TTestImage image = MakePhotoImage(64, 64, 1);
  const TCompressParams p = ParamsFor(image);
  // Pass 0 stops while rows are being taken, pass 1 in a later pass; either way the caller gets
  // EAbort itself, not a codec error.
  for (int stop_pass : {0, 1}) {
    TJPEGCompressor compressor(p, [&](const TCodecProgress& r) {
      if (r.completed_passes == stop_pass) throw EAbort();
    });
    EXPECT_THROW(
        {
          compressor.Start();
          compressor.WriteScanlines(image.Row(0), static_cast<ptrdiff_t>(image.stride),
                                    image.height);
          compressor.Finish();
        },
        EAbort)
        << stop_pass;
  }
}

}  // namespace
}  // namespace qvx
