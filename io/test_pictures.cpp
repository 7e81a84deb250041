/*
 * Builds JPEG and BMP test pictures in memory with libjpeg and the program's bitmap encoder, and
 * gives tests a private folder to write them into. MakeJpeg and MakeJpegWithManyScans both go
 * through Compress, which draws the same horizontal ramp in every row and component; the second
 * also hands it a scan script from ManyScans, which must stay alive until the compression has
 * finished.
 */
#include "io/test_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <jpeglib.h>

#include "imaging/bitmap.h"
#include "io/bmp_file.h"

namespace qvx::test {

namespace {

// Fills `scans` with one interleaved DC scan, then for every component and
// every AC coefficient k a first scan at Al 2 and refinements to Al 1 and 0.
std::vector<jpeg_scan_info> ManyScans() {
  std::vector<jpeg_scan_info> scans;
  // Value-initialised, so Ss, Se, Ah and Al are all 0: the whole DC of the three components goes
  // in this one scan.
  jpeg_scan_info dc{};
  dc.comps_in_scan = 3;
  for (int c = 0; c < 3; ++c) dc.component_index[c] = c;
  scans.push_back(dc);
  for (int c = 0; c < 3; ++c)
    for (int k = 1; k < 64; ++k)
      for (int step = 0; step < 3; ++step) {
        jpeg_scan_info s{};
        s.comps_in_scan = 1;
        s.component_index[0] = c;
        s.Ss = s.Se = k;
        // For a fixed k the three steps give Ah 0 Al 2, then Ah 2 Al 1, then Ah 1 Al 0, each
        // refinement starting from the last Al; 1 + 3 × 63 × 3 = 568 scans.
        s.Ah = step == 0 ? 0 : 3 - step;
        s.Al = 2 - step;
        scans.push_back(s);
      }
  return scans;
}

std::vector<uint8_t> Compress(int width, int height, int components, bool progressive,
                              const std::vector<jpeg_scan_info>* script) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // libjpeg's standard error handler ends the process on an error, so nothing here returns a
  // failure.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  // The library allocates `out` itself and sets `out_size` when compression finishes, hence the
  // std::free below.
  jpeg_mem_dest(&cinfo, &out, &out_size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after it; it also clears scan_info,
  // which is why a script is set only afterwards.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  if (script != nullptr) {
    // The library reads the scans straight from the caller's vector, which must outlive
    // jpeg_finish_compress.
    cinfo.scan_info = script->data();
    cinfo.num_scans = static_cast<int>(script->size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(width) * components);
  while (cinfo.next_scanline < cinfo.image_height) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        row[static_cast<size_t>(x) * components + c] =
            static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied out before the compressor and its buffer are released.
  std::vector<uint8_t> bytes(out, out + out_size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<uint8_t> MakeJpeg(int width, int height, int components, bool progressive) {
  return Compress(width, height, components, progressive, nullptr);
}

std::vector<uint8_t> MakeJpegWithManyScans(int width, int height) {
  const std::vector<jpeg_scan_info> scans = ManyScans();
  return Compress(width, height, 3, false, &scans);
}

std::vector<uint8_t> MakeBmp(int width, int height) {
  TBitmap bitmap(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      bitmap.SetRawPixel(x, y, static_cast<uint32_t>(x * 10 + y) & 0xFF);
  return EncodeBmp(bitmap);
}

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the six X's in place, so it needs the string's own writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "qvx_io_test_XXXXXX").string();
  // Without a folder no test can go on.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing when the folder is already gone.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::string& name,
                                           std::span<const uint8_t> bytes) const {
  std::filesystem::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return file;
}

}  // namespace qvx::test
