/*
 * Builds the list of one good file per format that the tests over all readers walk through. Most
 * fixtures are read from the test data directory; the bitmap, JPEG, TIFF, EPS and Photo CD ones
 * are generated here. Each entry pairs the bytes with the class that must read them and a length
 * that ends inside the pixel data.
 */
#include "io/formats/reader_fixtures.h"

#include <cstring>
#include <filesystem>

#include "imaging/files.h"
#include "io/bitmap_graphic.h"
#include "io/formats/autodesk_reader.h"
#include "io/formats/cut_reader.h"
#include "io/formats/gif_reader.h"
#include "io/formats/pcd_reader.h"
#include "io/formats/pcx_reader.h"
#include "io/formats/png_reader.h"
#include "io/formats/pnm_reader.h"
#include "io/formats/psd_reader.h"
#include "io/formats/psp_reader.h"
#include "io/formats/rla_reader.h"
#include "io/formats/sgi_reader.h"
#include "io/formats/targa_reader.h"
#include "io/formats/tiff_reader.h"
#include "io/formats/tiff_test_files.h"
#include "io/jpeg_graphic.h"
#include "io/test_pictures.h"

namespace qvx::test {
namespace {

// Paths are relative to the directory named by the QVX_TEST_DATA_DIR macro.
std::vector<uint8_t> DataFile(const std::string& relative) {
  return ReadWholeFile(std::filesystem::path(QVX_TEST_DATA_DIR) / relative);
}

// Appends the low `bytes` bytes of value, lowest first.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A Photo CD image pack: the header sectors and the base resolution, luma
// 100 and neutral chroma.
std::vector<uint8_t> MakePcdPack() {
  // Image data starts after 96 sectors of 2048 bytes. Each pair is two 768-byte luma rows followed
  // by one 384-byte row for each chroma plane, so 256 pairs give 512 luma rows.
  constexpr size_t kBase = 96 * 2048;
  constexpr size_t kPairBytes = 768 * 2 + 384 * 2;
  std::vector<uint8_t> d(kBase + 256 * kPairBytes, 0);
  // The signature opens the second sector.
  std::memcpy(&d[2048], "PCD_IPI", 7);
  d[11] = 1;  // one image
  for (size_t pair = 0; pair < 256; ++pair) {
    uint8_t* p = &d[kBase + pair * kPairBytes];
    std::memset(p, 100, 2 * 768);
    std::memset(p + 2 * 768, 156, 384);
    std::memset(p + 2 * 768 + 384, 137, 384);
  }
  return d;
}

}  // namespace

std::vector<uint8_t> MakeTiffWithLeadingDirectory(int width, int height, int rows_per_strip) {
  // Strips round up: 16 rows at 4 per strip give 4 strips, and 17 rows would give 5, the last
  // holding one row.
  const int strips = (height + rows_per_strip - 1) / rows_per_strip;
  constexpr int kEntries = 9;
  // The directory takes 122 bytes: an 8-byte header, a 2-byte entry count, nine 12-byte entries
  // and a 4-byte next offset. The offset and count arrays follow at 122, and pixels start at 122 +
  // 8 × strips, which is 154 for 4 strips.
  const uint32_t directory_end = 8 + 2 + kEntries * 12 + 4;
  const uint32_t arrays = directory_end;  // strip offsets, then strip byte counts
  const uint32_t pixels = arrays + 8u * static_cast<uint32_t>(strips);
  std::vector<uint8_t> d = {'I', 'I', 42, 0};
  PutLE(d, 8, 4);
  PutLE(d, kEntries, 2);
  auto entry = [&d](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    PutLE(d, tag, 2);
    PutLE(d, type, 2);
    PutLE(d, count, 4);
    PutLE(d, value, 4);
  };
  // With one strip, the offset and byte count fit inside the entries themselves. Otherwise the
  // entries point at the arrays, which the loop below fills.
  const bool one = strips == 1;
  entry(256, 4, 1, static_cast<uint32_t>(width));
  entry(257, 4, 1, static_cast<uint32_t>(height));
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 1);  // no compression
  entry(262, 3, 1, 1);  // black is zero
  entry(273, 4, static_cast<uint32_t>(strips), one ? pixels : arrays);
  entry(277, 3, 1, 1);
  entry(278, 4, 1, static_cast<uint32_t>(rows_per_strip));
  entry(279, 4, static_cast<uint32_t>(strips),
        one ? static_cast<uint32_t>(width * height) : arrays + 4u * static_cast<uint32_t>(strips));
  PutLE(d, 0, 4);  // no next directory
  // Zero-fills up to the pixels so the array slots exist before memcpy writes into them.
  d.resize(pixels, 0);
  for (int s = 0; s < strips; ++s) {
    const int rows = std::min(rows_per_strip, height - s * rows_per_strip);
    const uint32_t offset = pixels + static_cast<uint32_t>(s * rows_per_strip * width);
    std::memcpy(&d[arrays + 4 * s], &offset, 4);
    const uint32_t count = static_cast<uint32_t>(rows * width);
    std::memcpy(&d[arrays + 4 * (strips + s)], &count, 4);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) d.push_back(static_cast<uint8_t>(x + y));
  return d;
}

std::vector<ReaderFixture> ReaderFixtures() {
  // 24 × 16 gives 384 pixel bytes from offset 154 and a 538-byte file. A cut 200 bytes before the
  // end, at 338, falls in the second strip.
  const std::vector<uint8_t> tiff = MakeTiffWithLeadingDirectory(24, 16, 4);
  // A cut of 0 stands where a fixture sets no length inside its pixels. The Photo CD cut at 96 ×
  // 2048 + 100000 falls within its 589824 bytes of row pairs.
  return {
      {"ramp.bmp", &BitmapGraphicClass(), MakeBmp(24, 16), 600},
      {"colour.jpg", &JpegGraphicClass(), MakeJpeg(24, 16, 3), 0},
      {"gray.jpg", &JpegGraphicClass(), MakeJpeg(24, 16, 1), 0},
      {"gray_strips.tif", &TIFFGraphicClass(), tiff, tiff.size() - 200},
      {"rgb_lzw.tif", &TIFFGraphicClass(), DataFile("formats/tiff/rgb_lzw.tif"), 0},
      {"tiled.tif", &TIFFGraphicClass(), DataFile("formats/tiff/rgb_tiled.tif"), 0},
      {"preview.eps", &EPSGraphicClass(), WrapInEps(tiff), 0},
      {"rgb.pcx", &PCXGraphicClass(), DataFile("formats/pcx/rgb_rle_24x16.pcx"), 800},
      {"rgb.psd", &PSDGraphicClass(), DataFile("formats/psd/rgb_raw_24x16.psd"), 600},
      {"indexed.gif", &GIFGraphicClass(), DataFile("formats/gif/indexed_24x16.gif"), 1100},
      {"rgb.png", &PNGGraphicClass(), DataFile("formats/png/rgb8_24x16.png"), 250},
      {"base.pcd", &PCDGraphicClass(), MakePcdPack(), 96 * 2048 + 100'000},
      {"raw.tga", &TargaGraphicClass(), DataFile("netpbm/raw24.tga"), 40},
      {"rle.tga", &TargaGraphicClass(), DataFile("netpbm/rle24.tga"), 40},
      {"layer.psp", &PSPGraphicClass(), DataFile("formats/psp/rgb_3x2_layer.psp"), 258},
      {"runs.cut", &CUTGraphicClass(), DataFile("formats/cut/runs_3x2.cut"), 14},
      {"rgb.ppm", &PPMGraphicClass(), DataFile("formats/pnm/rgb_24x16.ppm"), 600},
      {"verbatim.sgi", &SGIGraphicClass(), DataFile("netpbm/verbatim8.sgi"), 530},
      {"rle16.sgi", &SGIGraphicClass(), DataFile("netpbm/rle16.sgi"), 640},
      {"rgb.rla", &RLAGraphicClass(), DataFile("formats/rla/rgb_2x2.rla"), 760},
      {"indexed.cel", &AutodeskGraphicClass(), DataFile("formats/cel/indexed_24x16.cel"), 1000},
  };
}

}  // namespace qvx::test
