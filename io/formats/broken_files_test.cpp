// The one rule for damaged files, over every reader: each file kept under
// tests/data/formats/<format>/ (named after its fault; "fuzz_" files once
// crashed a reader) and each format's good file cut inside its pixel data,
// with the message its load must fail with, or "loads" where loading it is
// right. A failed load leaves the graphic without pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imaging/errors.h"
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
#include "io/formats/reader_fixtures.h"
#include "io/formats/rla_reader.h"
#include "io/formats/sgi_reader.h"
#include "io/formats/targa_reader.h"
#include "io/formats/tiff_reader.h"

namespace qvx {
namespace {

// Stands for a load that threw nothing; a reader message equal to this text would be read as
// success.
constexpr const char* kLoads = "loads";

// What loading `bytes` with `graphic_class` ends in: kLoads or the message.
std::string OutcomeOf(const TGraphicClass& graphic_class, const std::vector<uint8_t>& bytes) {
  // A fresh graphic from the descriptor's factory on every call, so no state carries over from one
  // file to the next.
  std::unique_ptr<TGraphic> graphic = graphic_class.create();
  GraphicLoadOptions options;
  // The 65000 × 65000 PPM row in the table is expected to go beyond this four-million-pixel cap
  // and end in "Picture too large".
  options.limits.max_pixels = 4'000'000;
  // Only EQvxError and the types derived from it count as an outcome. Any other exception leaves
  // OutcomeOf, and gtest reports it as a failure of the calling test.
  try {
    graphic->LoadFromBytes(bytes, options);
  } catch (const EQvxError& e) {
    // Whatever the message, a failed load must leave no pixels. The check does not stop the test,
    // so the message is still returned and compared.
    EXPECT_TRUE(graphic->Empty()) << "pixels left after: " << e.what();
    return e.what();
  }
  return kLoads;
}

// One row of the table: the file's path, the class that reads it, and either the exact message or
// kLoads. The class is held by reference to the descriptor its accessor returns.
struct KeptFile {
  const char* path;  // under tests/data/formats/
  const TGraphicClass& graphic_class;
  const char* outcome;
};

// A function-local static built on the first call and shared by both tests that use it; the rows
// are sorted by folder, then by name.
const std::vector<KeptFile>& KeptFiles() {
  static const std::vector<KeptFile> files = {
      {"bmp/pixel_offset_past_end.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: pixel data at offset 100000 lies past the end of the file "
       "(102 bytes)"},
      {"bmp/rle4_delta_past_top.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: a run-length delta moves outside the picture"},
      {"bmp/rle8_run_past_row.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: a run-length run goes past the end of row 0"},
      {"bmp/top_down_rle8.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: run-length data cannot be top-down"},
      {"bmp/truncated_24bit.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: the pixel data is cut short (668 of 768 bytes)"},
      {"bmp/truncated_rle8.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: the run-length data ends before the picture is complete"},
      {"bmp/two_planes.bmp", BitmapGraphicClass(),
       "Invalid Windows bitmap: 2 colour planes instead of 1"},
      {"bmp/zero_width.bmp", BitmapGraphicClass(), "Invalid Windows bitmap: picture size 0 x 4"},
      {"cel/indexed_24x16.cel", AutodeskGraphicClass(), kLoads},
      {"cel/truncated_palette.cel", AutodeskGraphicClass(), "Stream read error in Autodesk file."},
      {"cel/truncated_pixels.cel", AutodeskGraphicClass(), "Stream read error in Autodesk file."},
      {"cut/row_past_end.cut", CUTGraphicClass(), "Stream read error in CUT file."},
      {"cut/runs_3x2.cut", CUTGraphicClass(), kLoads},
      {"cut/short_row.cut", CUTGraphicClass(),
       "Cannot load image. Compression error found in CUT file."},
      {"gif/indexed_24x16.gif", GIFGraphicClass(), kLoads},
      {"gif/undefined_lzw_code.gif", GIFGraphicClass(),
       "Cannot load image. Compression error found in GIF file."},
      {"pcd/truncated_base.pcd", PCDGraphicClass(), "Stream read error in PCD file."},
      {"pcx/rgb_rle_24x16.pcx", PCXGraphicClass(), kLoads},
      {"pcx/truncated_raw.pcx", PCXGraphicClass(), "Stream read error in PCX file."},
      {"pcx/two_planes_of_8_bits.pcx", PCXGraphicClass(), "Invalid color format in PCX file."},
      {"png/bad_crc.png", PNGGraphicClass(), "Cannot load image. CRC error found in PNG file."},
      {"png/corrupt_deflate.png", PNGGraphicClass(), "LZ77 decompression error."},
      {"png/palette_not_multiple_of_3.png", PNGGraphicClass(),
       "Cannot load image. Palette in PNG file is invalid."},
      {"png/rgb8_24x16.png", PNGGraphicClass(), kLoads},
      {"png/truncated_image_data.png", PNGGraphicClass(), "Stream read error in PNG file."},
      {"png/unknown_critical_chunk.png", PNGGraphicClass(),
       "Cannot load PNG image. Unexpected but critical chunk detected."},
      {"pnm/huge_maxval.pgm", PPMGraphicClass(),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"pnm/huge_size.ppm", PPMGraphicClass(), "Picture too large: 65000 x 65000 pixels"},
      {"pnm/rgb_24x16.ppm", PPMGraphicClass(), kLoads},
      {"pnm/truncated_plain.pgm", PPMGraphicClass(), "Stream read error in PPM file."},
      {"pnm/truncated_raw.ppm", PPMGraphicClass(), "Stream read error in PPM file."},
      {"pnm/zero_width.pgm", PPMGraphicClass(),
       "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format."},
      {"psd/rgb_raw_24x16.psd", PSDGraphicClass(), kLoads},
      {"psd/truncated_packbits.psd", PSDGraphicClass(), "Stream read error in PSD or PDD file."},
      {"psp/fuzz_channels_of_different_row_lengths.psp", PSPGraphicClass(), kLoads},
      {"psp/rgb_3x2_layer.psp", PSPGraphicClass(), kLoads},
      {"psp/truncated_rle.psp", PSPGraphicClass(), "Stream read error in PSP file."},
      {"rla/line_offset_past_end.rla", RLAGraphicClass(), "Stream read error in RLA file."},
      {"rla/offset_table_past_end.rla", RLAGraphicClass(), "Stream read error in RLA file."},
      {"rla/rgb_2x2.rla", RLAGraphicClass(), kLoads},
      {"rla/sixteen_bit_channels.rla", RLAGraphicClass(), "Invalid color format in RLA file."},
      {"rla/xyz_space.rla", RLAGraphicClass(), "Invalid color format in RLA file."},
      {"sgi/no_channels.sgi", SGIGraphicClass(),
       "Cannot load image. Invalid or unexpected sgi, bw or rgb(a) image format."},
      {"sgi/row_offset_past_end.sgi", SGIGraphicClass(),
       "Stream read error in sgi, bw or rgb(a) file."},
      {"sgi/row_table_past_end.sgi", SGIGraphicClass(),
       "Stream read error in sgi, bw or rgb(a) file."},
      {"sgi/truncated_verbatim.sgi", SGIGraphicClass(),
       "Stream read error in sgi, bw or rgb(a) file."},
      {"tga/color_map_past_end.tga", TargaGraphicClass(), "Stream read error in TGA file."},
      {"tga/id_past_end.tga", TargaGraphicClass(), "Stream read error in TGA file."},
      {"tga/truncated_rle.tga", TargaGraphicClass(), "Stream read error in TGA file."},
      {"tga/zero_height.tga", TargaGraphicClass(),
       "Cannot load image. Invalid or unexpected TGA image format."},
      {"tiff/broken_strip_offsets.tif", TIFFGraphicClass(), "Stream read error in TIF/TIFF file."},
      {"tiff/broken_unknown_type_huge_count.tif", TIFFGraphicClass(),
       "Stream read error in TIF/TIFF file."},
      {"tiff/crash_jpeg_tables_leak.tif", TIFFGraphicClass(), "Bogus JPEG tables field."},
      {"tiff/truncated_lzw_strips.tif", TIFFGraphicClass(), "Stream read error in TIF/TIFF file."},
  };
  return files;
}

// Each row's file is read from the data folder given by the QVX_TEST_DATA_DIR macro, and the whole
// message is compared, so any change in a reader's wording or in the numbers it reports shows up
// here.
TEST(BrokenFilesTest, KeptFilesEndAsTheTableSays) {
  const std::filesystem::path root = std::filesystem::path(QVX_TEST_DATA_DIR) / "formats";
  for (const KeptFile& f : KeptFiles()) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(OutcomeOf(f.graphic_class, ReadWholeFile(root / f.path)), f.outcome);
  }
}

// A file put beside the others needs its row in the table. The TIFF folder
// also holds the reader's good fixtures, named after their layout.
TEST(BrokenFilesTest, EveryKeptFileHasItsRow) {
  // Counts each path in the table, so a path listed twice reaches 2 and fails the check below just
  // as an unlisted file does at 0.
  std::map<std::string, int> listed;
  for (const KeptFile& f : KeptFiles()) ++listed[f.path];
  const std::filesystem::path root = std::filesystem::path(QVX_TEST_DATA_DIR) / "formats";
  // Only the folders directly under formats/ are scanned; plain files lying in formats/ itself are
  // skipped by the directory check.
  for (const auto& folder : std::filesystem::directory_iterator(root)) {
    if (!folder.is_directory()) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      const std::string path = folder.path().filename().string() + "/" + name;
      // These name prefixes mark damaged files. Only the tiff folder uses the split; in every
      // other folder each entry needs a row whatever its name.
      const bool damaged = name.starts_with("broken_") || name.starts_with("crash_") ||
                           name.starts_with("truncated_") || name.starts_with("fuzz_");
      if (folder.path().filename() == "tiff" && !damaged) continue;
      // For an unlisted path, listed[path] inserts 0, and the message names the file that lacks
      // its row.
      EXPECT_EQ(listed[path], 1) << path;
    }
  }
}

// Data that ends before the picture is complete fails with the reader's
// stream-read message (Windows bitmaps say it their own way). The one
// exception is a TIFF strip that starts inside the file but ends past it
// (TiffPixelLoader::DecodeStrip says why); the cut TIFF here loses a
// whole strip as well.
TEST(BrokenFilesTest, EveryFormatCutInsideItsPixelsFailsAsCutShort) {
  // Keyed by fixture file name. A fixture that has a cut point but no entry here stops at the
  // ASSERT_NE below.
  const std::map<std::string, std::string> expected = {
      {"ramp.bmp", "Invalid Windows bitmap: the pixel data is cut short (546 of 1152 bytes)"},
      {"gray_strips.tif", "Stream read error in TIF/TIFF file."},
      {"rgb.pcx", "Stream read error in PCX file."},
      {"rgb.psd", "Stream read error in PSD or PDD file."},
      {"indexed.gif", "Stream read error in GIF file."},
      {"rgb.png", "Stream read error in PNG file."},
      {"base.pcd", "Stream read error in PCD file."},
      {"raw.tga", "Stream read error in TGA file."},
      {"rle.tga", "Stream read error in TGA file."},
      {"layer.psp", "Stream read error in PSP file."},
      {"runs.cut", "Stream read error in CUT file."},
      {"rgb.ppm", "Stream read error in PPM file."},
      {"verbatim.sgi", "Stream read error in sgi, bw or rgb(a) file."},
      {"rle16.sgi", "Stream read error in sgi, bw or rgb(a) file."},
      {"rgb.rla", "Stream read error in RLA file."},
      {"indexed.cel", "Stream read error in Autodesk file."},
  };
  // The fixtures supply each reader's good files with their bytes and, for some, an offset that
  // lies inside the pixel data.
  for (const test::ReaderFixture& f : test::ReaderFixtures()) {
    // A cut offset of zero marks a fixture that takes no part in this test.
    if (f.cut_inside_pixels == 0) continue;
    SCOPED_TRACE(f.file_name);
    // The uncut file must load first, so a failure after the cut comes from the cut and not from
    // the file itself.
    ASSERT_EQ(OutcomeOf(*f.graphic_class, f.bytes), kLoads);
    // Keeps the first cut_inside_pixels bytes; the offset has to be no larger than the file.
    const std::vector<uint8_t> cut(f.bytes.begin(),
                                   f.bytes.begin() + static_cast<ptrdiff_t>(f.cut_inside_pixels));
    const auto message = expected.find(f.file_name);
    ASSERT_NE(message, expected.end());
    EXPECT_EQ(OutcomeOf(*f.graphic_class, cut), message->second);
  }
}

TEST(BrokenFilesTest, ATiffStripCutShortIsDecodedAsFarAsItGoes) {
  // Four rows of 24 bytes (96 bytes) are removed from the end, so the single strip still starts
  // inside the data but runs past its end.
  std::vector<uint8_t> one_strip = test::MakeTiffWithLeadingDirectory(24, 16, 16);
  one_strip.resize(one_strip.size() - 24 * 4);  // the last four rows
  TTIFFGraphic g;
  g.LoadFromBytes(one_strip, {});
  ASSERT_EQ(g.Height(), 16);
  // Row 11 lies before the cut and keeps its decoded value 16, while row 12, the first row
  // removed, reads 0. The load succeeds, and the rows past the data stay at zero.
  EXPECT_EQ(g.RawPixel(5, 11), 16u);
  EXPECT_EQ(g.RawPixel(5, 12), 0u);
}

}  // namespace
}  // namespace qvx
