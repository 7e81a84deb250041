/*
 * Builds synthetic test pictures and runs three paths through libjpeg: our own compressor, the
 * library's own scanline compressor given the same parameters, and decoding back to quantized
 * coefficients or to pixels. Each library path gives its codec object a TCodecErrorManager. It
 * makes all of its library calls inside one Guarded lambda, so that a fatal library error comes
 * back as an exception. When the lambda returns normally, the path destroys the codec object and
 * returns what it collected.
 */
#include "engine/codec/codec_test_support.h"

#include <cmath>
#include <random>

#include "engine/codec/codec_errors.h"

namespace qvx::testing {

TTestImage MakePhotoImage(int width, int height, uint32_t seed, size_t stride) {
  TTestImage image;
  image.width = width;
  image.height = height;
  // A zero stride means packed rows: width 10 gives 30 bytes per row. A larger stride leaves the
  // trailing bytes of each row at zero.
  image.stride = stride ? stride : static_cast<size_t>(width) * 3;
  image.pixels.assign(image.stride * height, 0);
  // The generator is seeded, so the same seed gives the same picture on every run.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> noise(-12, 12);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.pixels.data() + y * image.stride;
    for (int x = 0; x < width; ++x) {
      // Position scaled to 0..1; a single column or row maps to 0 instead of dividing by zero.
      const double fx = width > 1 ? double(x) / (width - 1) : 0.0;
      const double fy = height > 1 ? double(y) / (height - 1) : 0.0;
      const double wave = 40 * std::sin(x * 0.21) * std::cos(y * 0.13);
      // Tiles of 23x17 pixels whose index sum is a multiple of 5 get 70 more green, giving sharp
      // edges. Tile (0,0) qualifies; tile (1,0) does not.
      const bool edge = ((x / 23) + (y / 17)) % 5 == 0;
      int b = static_cast<int>(30 + 180 * fy + wave) + noise(random);
      int g = static_cast<int>(60 + 150 * fx * fy - wave) + noise(random) + (edge ? 70 : 0);
      int r = static_cast<int>(220 - 190 * fx + wave / 2) + noise(random);
      // Stored in blue, green, red order after clamping to the byte range.
      row[3 * x + 0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
    }
  }
  return image;
}

std::vector<uint8_t> CompressWithUs(const TCompressParams& params, const TTestImage& image,
                                    int rows_per_call, bool keep_coefficients) {
  TJPEGCompressor compressor(params);
  compressor.Start();
  if (!keep_coefficients) compressor.CodeWithoutKeepingCoefficients();
  // With height 100 and rows_per_call 16, the calls write 16 rows six times and then the last 4,
  // through std::min(step, height - y).
  const int step = rows_per_call > 0 ? rows_per_call : image.height;
  // The position is read again on each pass, so a call that accepts fewer rows is followed by
  // another from where it stopped.
  while (compressor.NextScanline() < image.height) {
    const int y = compressor.NextScanline();
    compressor.WriteScanlines(image.Row(y), static_cast<ptrdiff_t>(image.stride),
                              std::min(step, image.height - y));
  }
  return compressor.Finish();
}

namespace {

// Owns the buffer that jpeg_mem_dest allocates and grows; the destructor frees it when the
// function returns.
struct TMemoryOut {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~TMemoryOut() { free(buffer); }
};

}  // namespace

std::vector<uint8_t> CompressWithLibrary(const TCompressParams& params, const TTestImage& image) {
  TCodecErrorManager errors;
  jpeg_compress_struct cinfo{};
  cinfo.err = &errors.base;
  TMemoryOut out;
  Guarded(errors, [&] {
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out.buffer, &out.size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = 3;
    // Rows are passed as BGR bytes, the layout MakePhotoImage writes.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    if (params.grayscale) jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    for (int slot = 0; slot < 2; ++slot) {
      const auto& table = params.QuantTable(slot);
      if (!table) continue;
      unsigned values[64];
      for (int k = 0; k < 64; ++k) values[k] = (*table)[k];
      // A scale of 100 keeps each value as given; force_baseline caps it at 255. A missing slot
      // keeps the table from jpeg_set_defaults.
      jpeg_add_quant_table(&cinfo, slot, values, 100, TRUE);
    }
    // Sampling factors apply only to color, since grayscale has a single component.
    if (!params.grayscale) {
      for (int c = 0; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = params.sampling[c].h;
        cinfo.comp_info[c].v_samp_factor = params.sampling[c].v;
      }
    }
    cinfo.optimize_coding = params.optimize_coding;
    // No smoothing and the integer DCT, the same settings the coefficient writer uses.
    cinfo.smoothing_factor = 0;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.restart_interval = params.restart_interval;
    cinfo.write_JFIF_header = params.write_jfif_header;
    cinfo.density_unit = params.density_unit;
    cinfo.X_density = params.x_density;
    cinfo.Y_density = params.y_density;
    if (params.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      // JSAMPROW is non-const; jpeg_write_scanlines only reads input rows.
      JSAMPROW row = const_cast<JSAMPROW>(image.Row(static_cast<int>(cinfo.next_scanline)));
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
  });
  jpeg_destroy_compress(&cinfo);
  // Copies the bytes out before TMemoryOut frees the buffer.
  return std::vector<uint8_t>(out.buffer, out.buffer + out.size);
}

TDecodedCoefficients ReadCoefficients(const std::vector<uint8_t>& jpeg) {
  TCodecErrorManager errors;
  jpeg_decompress_struct dinfo{};
  dinfo.err = &errors.base;
  TDecodedCoefficients result;
  Guarded(errors, [&] {
    jpeg_create_decompress(&dinfo);
    jpeg_mem_src(&dinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&dinfo, TRUE);
    // One virtual block array per component, holding quantized coefficients with no inverse DCT.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&dinfo);
    for (int c = 0; c < dinfo.num_components; ++c) {
      const jpeg_component_info& comp = dinfo.comp_info[c];
      TDecodedCoefficients::TPlane plane;
      plane.width_in_blocks = static_cast<int>(comp.width_in_blocks);
      plane.height_in_blocks = static_cast<int>(comp.height_in_blocks);
      // Block rows are fetched one at a time, read-only, and appended in raster order at 64
      // coefficients each, matching TPlane::At. For example, in a plane 10 blocks wide, block (2,
      // 3) starts at (2*10+3)*64.
      for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
        JBLOCKARRAY rows = (*dinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&dinfo),
                                                            arrays[c], row, 1, FALSE);
        for (JDIMENSION col = 0; col < comp.width_in_blocks; ++col)
          plane.blocks.insert(plane.blocks.end(), rows[0][col], rows[0][col] + 64);
      }
      result.planes.push_back(std::move(plane));
    }
    jpeg_finish_decompress(&dinfo);
  });
  jpeg_destroy_decompress(&dinfo);
  return result;
}

TDecodedImage Decode(const std::vector<uint8_t>& jpeg) {
  TCodecErrorManager errors;
  jpeg_decompress_struct dinfo{};
  dinfo.err = &errors.base;
  TDecodedImage image;
  Guarded(errors, [&] {
    jpeg_create_decompress(&dinfo);
    jpeg_mem_src(&dinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&dinfo, TRUE);
    jpeg_start_decompress(&dinfo);
    image.width = static_cast<int>(dinfo.output_width);
    image.height = static_cast<int>(dinfo.output_height);
    image.components = dinfo.output_components;
    // Sized only after jpeg_start_decompress, which sets the output dimensions: 3 samples per
    // pixel for color, 1 for gray.
    image.samples.resize(static_cast<size_t>(image.width) * image.height * image.components);
    while (dinfo.output_scanline < dinfo.output_height) {
      // Row y starts at y * width * components.
      JSAMPROW row = image.samples.data() +
                     static_cast<size_t>(dinfo.output_scanline) * image.width * image.components;
      jpeg_read_scanlines(&dinfo, &row, 1);
    }
    jpeg_finish_decompress(&dinfo);
    // Read after finishing, so it also counts warnings raised at the end of the data.
    image.warnings = dinfo.err->num_warnings;
  });
  jpeg_destroy_decompress(&dinfo);
  return image;
}

}  // namespace qvx::testing
