#include "io/scan_image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/bmp_file.h"

namespace qvx {
namespace {

using F = ScanFrameFormat;

uint32_t U32(const std::vector<uint8_t>& v, size_t at) {
  return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | uint32_t{v[at + 3]} << 24;
}

std::filesystem::path TempFile(const std::string& name) {
  return std::filesystem::path(::testing::TempDir()) / name;
}

// A file name of this process's own: ctest runs these tests side by side, each in its own
// process, and other build folders' runs share the temporary folder.
std::filesystem::path ProcessTempFile(const std::string& stem) {
  return TempFile(stem + "_" + std::to_string(::getpid()) + ".bmp");
}

// The packed bitmap written as a file and read back by the BMP reader.
TBitmap WrittenAndRead(const std::vector<uint8_t>& packed, std::vector<uint8_t>* file = nullptr) {
  const std::filesystem::path path = ProcessTempFile("scan_image_test");
  WriteNativeImageToFile(packed, path);
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  std::filesystem::remove(path);
  TBitmap bitmap = ReadBmp(bytes).To24Bit();
  if (file) *file = std::move(bytes);
  return bitmap;
}

// Blue, green, red of a pixel of a 24-bit bitmap.
std::array<uint8_t, 3> Pixel(const TBitmap& b, int x, int y) {
  const uint8_t* p = b.ScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

struct Frame {
  ScanFrameParameters p;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Assemble(const std::vector<Frame>& frames, int dpi = 0,
                              const ImageLimits& limits = {}) {
  ScanImageAssembler a(limits);
  for (const Frame& f : frames) {
    a.BeginFrame(f.p);
    // In two pieces, as a driver's reads split lines anywhere.
    const size_t half = f.data.size() / 2;
    a.Append(std::span(f.data).first(half));
    a.Append(std::span(f.data).subspan(half));
    a.EndFrame();
  }
  EXPECT_TRUE(a.Complete());
  return a.TakePackedBitmap(dpi);
}

TEST(ScanImage, GreyScanBecomesAnEightBitBitmapWithAFullPalette) {
  // 3 x 2 pixels; the driver pads its lines to 4 bytes, and the padding is not picture.
  const std::vector<uint8_t> packed =
      Assemble({{{F::kGray, true, 4, 3, 2, 8}, {10, 20, 30, 99, 40, 50, 60, 99}}}, 300);
  EXPECT_EQ(U32(packed, 32), 0u);  // colours used: 0, the writer counts 256
  EXPECT_EQ(U32(packed, 24), 11811u);  // 300 dpi in pixels per metre
  std::vector<uint8_t> file;
  const TBitmap b = WrittenAndRead(packed, &file);
  EXPECT_EQ(U32(file, 10), 1078u);  // 14 + 40 + 256 × 4
  EXPECT_EQ(U32(file, 2), 1078u + 2 * 4);
  EXPECT_EQ(U32(file, 14 + 20), 8u);  // the image size the writer computed
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(Pixel(b, 0, 0), (std::array<uint8_t, 3>{10, 10, 10}));
  EXPECT_EQ(Pixel(b, 2, 1), (std::array<uint8_t, 3>{60, 60, 60}));
}

// Every frame layout against what each pixel must become (blue, green, red).
TEST(ScanImage, FrameLayoutsGiveTheSamePicture) {
  // Two pixels: (red 200, green 100, blue 0) and (red 1, green 2, blue 255).
  std::vector<uint8_t> rgb16(12);
  const uint16_t samples[6] = {200 << 8, 100 << 8, 0, 1 << 8 | 0xFF, 2 << 8, 255 << 8};
  std::memcpy(rgb16.data(), samples, sizeof samples);
  const std::vector<std::vector<Frame>> layouts = {
      {{{F::kRgb, true, 6, 2, 1, 8}, {200, 100, 0, 1, 2, 255}}},
      {{{F::kRgb, true, 12, 2, 1, 16}, rgb16}},
      // One frame per colour, in any order.
      {{{F::kBlue, false, 2, 2, 1, 8}, {0, 255}},
       {{F::kRed, false, 2, 2, 1, 8}, {200, 1}},
       {{F::kGreen, true, 2, 2, 1, 8}, {100, 2}}},
  };
  for (const std::vector<Frame>& layout : layouts) {
    const TBitmap b = WrittenAndRead(Assemble(layout));
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(Pixel(b, 0, 0), (std::array<uint8_t, 3>{0, 100, 200}));
    EXPECT_EQ(Pixel(b, 1, 0), (std::array<uint8_t, 3>{255, 2, 1}));
  }
}

TEST(ScanImage, LineArtAndOneBitColour) {
  // Line art: a set bit is black. 10 pixels, 2 bytes a line.
  const TBitmap art =
      WrittenAndRead(Assemble({{{F::kGray, true, 2, 10, 1, 1}, {0b10000000, 0b01000000}}}));
  EXPECT_EQ(Pixel(art, 0, 0), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(art, 1, 0), (std::array<uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(Pixel(art, 9, 0), (std::array<uint8_t, 3>{0, 0, 0}));
  // One-bit colour: a set bit is the full colour. Pixel 0 red, pixel 1 blue.
  const TBitmap colour = WrittenAndRead(Assemble({{{F::kRgb, true, 1, 2, 1, 1}, {0b10000100}}}));
  EXPECT_EQ(Pixel(colour, 0, 0), (std::array<uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(Pixel(colour, 1, 0), (std::array<uint8_t, 3>{255, 0, 0}));
}

TEST(ScanImage, LinesOfUnknownOrShortFramesAreKeptWhole) {
  // Unknown length: 2 whole lines and half of a third.
  const TBitmap hand = WrittenAndRead(Assemble({{{F::kGray, true, 2, 2, -1, 8}, {1, 2, 3, 4, 5}}}));
  EXPECT_EQ(hand.Height(), 2);
  // A frame that ends early keeps what came; one that sends more drops the rest.
  ScanImageAssembler a;
  a.BeginFrame({F::kGray, true, 1, 1, 5, 8});
  a.Append(std::vector<uint8_t>{7, 8});
  a.EndFrame();
  EXPECT_EQ(WrittenAndRead(a.TakePackedBitmap(0)).Height(), 2);
  ScanImageAssembler b;
  b.BeginFrame({F::kGray, true, 1, 1, 2, 8});
  b.Append(std::vector<uint8_t>(1000, 9));
  EXPECT_EQ(b.ReceivedBytes(), 2u);
  b.EndFrame();
  EXPECT_EQ(WrittenAndRead(b.TakePackedBitmap(0)).Height(), 2);
}

TEST(ScanImage, RefusesWhatTheLimitsDoNotAdmit) {
  ImageLimits small;
  small.max_pixels = 10'000;
  struct Case {
    const char* what;
    std::vector<ScanFrameParameters> frames;  // all but the last are begun and ended with data
  };
  const Case cases[] = {
      {"depth 4", {{F::kGray, true, 2, 4, 1, 4}}},
      {"no pixels", {{F::kGray, true, 1, 0, 1, 8}}},
      {"no lines", {{F::kGray, true, 1, 1, 0, 8}}},
      {"lines shorter than the pixels", {{F::kRgb, true, 5, 2, 1, 8}}},
      {"negative line bytes", {{F::kGray, true, -1, 1, 1, 8}}},
      {"too many lines", {{F::kGray, true, 1, 1, 70000, 8}}},
      {"too many pixels", {{F::kGray, true, 200, 200, 200, 8}}},
      {"too much data", {{F::kGray, true, 1 << 30, 1, 2, 8}}},
      {"a colour twice", {{F::kRed, false, 1, 1, 1, 8}, {F::kRed, true, 1, 1, 1, 8}}},
      {"colours of two widths", {{F::kRed, false, 1, 1, 1, 8}, {F::kGreen, true, 2, 2, 1, 8}}},
      {"grey after a colour", {{F::kRed, false, 1, 1, 1, 8}, {F::kGray, true, 1, 1, 1, 8}}},
      {"grey that is not the last", {{F::kGray, false, 1, 1, 1, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanImageAssembler a(small);
    EXPECT_THROW(
        {
          for (const ScanFrameParameters& p : c.frames) {
            a.BeginFrame(p);
            a.Append(std::vector<uint8_t>(static_cast<size_t>(std::max(p.bytes_per_line, 0)), 1));
            a.EndFrame();
          }
        },
        EInvalidGraphic);
  }
  // A frame of unknown length cannot grow beyond the largest picture.
  ScanImageAssembler a(small);
  a.BeginFrame({F::kGray, true, 100, 100, -1, 8});
  EXPECT_THROW(a.Append(std::vector<uint8_t>(100 * 101, 0)), EInvalidGraphic);
  // The last colour frame must complete the picture.
  ScanImageAssembler b;
  b.BeginFrame({F::kRed, true, 1, 1, 1, 8});
  b.Append(std::vector<uint8_t>{1});
  EXPECT_THROW(b.EndFrame(), EInvalidGraphic);
  EXPECT_FALSE(b.Complete());
  EXPECT_THROW(b.TakePackedBitmap(0), EInvalidGraphic);
}

// A packed bitmap made by hand, as other scanner interfaces deliver them.
std::vector<uint8_t> PackedHeader(int width, int height, int bits, uint32_t compression,
                                  uint32_t image_size, uint32_t colours_used) {
  std::vector<uint8_t> h(40, 0);
  auto put = [&h](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, static_cast<uint32_t>(width));
  put(8, static_cast<uint32_t>(height));
  h[12] = 1;
  h[14] = static_cast<uint8_t>(bits);
  put(16, compression);
  put(20, image_size);
  put(32, colours_used);
  return h;
}

TEST(ScanImage, WritingANativeImage) {
  const std::filesystem::path path = ProcessTempFile("native_image_test");
  // 24 bits, image size 0: computed as ((5 × 24 + 31) ÷ 32) × 4 × 3 = 48.
  std::vector<uint8_t> rgb = PackedHeader(5, 3, 24, 0, 0, 0);
  rgb.resize(40 + 48, 0x55);
  WriteNativeImageToFile(rgb, path);
  std::vector<uint8_t> file = ReadWholeFile(path);
  EXPECT_EQ(file.size(), 14u + 40 + 48);
  EXPECT_EQ(U32(file, 2), 14u + 40 + 48);
  EXPECT_EQ(U32(file, 10), 54u);
  EXPECT_EQ(U32(file, 14 + 20), 48u);
  EXPECT_EQ(ReadBmp(file).Width(), 5);
  // Four colours used by a 4-bit bitmap: a table of 4, not 16.
  std::vector<uint8_t> four = PackedHeader(1, 1, 4, 0, 4, 4);
  four.resize(40 + 16 + 4, 0);
  WriteNativeImageToFile(four, path);
  EXPECT_EQ(U32(ReadWholeFile(path), 10), 54u + 16);
  // Refused: compressed without a size, shorter than the header says, no header.
  std::vector<uint8_t> rle = PackedHeader(1, 1, 8, 1, 0, 0);
  rle.resize(40 + 1024 + 8, 0);
  EXPECT_THROW(WriteNativeImageToFile(rle, path), EInvalidGraphic);
  std::vector<uint8_t> short_one = PackedHeader(100, 100, 24, 0, 0, 0);
  short_one.resize(1000, 0);
  EXPECT_THROW(WriteNativeImageToFile(short_one, path), EInvalidGraphic);
  EXPECT_THROW(WriteNativeImageToFile(std::vector<uint8_t>(10, 0), path), EInvalidGraphic);
  // A folder that cannot take the file.
  EXPECT_THROW(WriteNativeImageToFile(rgb, TempFile("missing/x.bmp")), EFileError);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace qvx
