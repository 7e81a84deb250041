/*
 * Encodes a bitmap as an 8-bit RGB PNG in memory, and saves it through an atomic file write.
 * EncodePng brings the bitmap to 24 bits and copies its rows into one tight buffer with blue and
 * red swapped. It then builds a table of row pointers and passes both to WriteRows, whose libpng
 * write callback appends each chunk to a byte vector. The libpng structures are destroyed once
 * WriteRows returns, whether it finished or jumped out.
 */
#include "io/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {
namespace {

// The io pointer is the vector passed to png_set_write_fn, so chunks are appended in the order
// libpng writes them.
void AppendToVector(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// Runs libpng over prepared top-down RGB rows. Kept free of objects with
// destructors, since libpng leaves through longjmp on failure; false then.
bool WriteRows(png_structp png, png_infop info, int width, int height, png_bytepp rows,
               std::vector<uint8_t>* out) {
  // A libpng error longjmps back here with a nonzero value, so any later step that fails makes
  // this return false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const TBitmap& bitmap) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0)
    throw EInvalidGraphicOperation("Cannot write an empty picture");
  const TBitmap rgb_source = bitmap.To24Bit();
  const int width = rgb_source.Width(), height = rgb_source.Height();
  // Rows carry no padding: a width of 5 gives 15 bytes.
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  // The bitmap's rows are B, G, R; PNG wants R, G, B.
  std::vector<uint8_t> pixels(row_bytes * static_cast<size_t>(height));
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = rgb_source.ScanLine(y);
    uint8_t* row = pixels.data() + row_bytes * static_cast<size_t>(y);
    for (size_t x = 0; x < row_bytes; x += 3) {
      row[x] = in[x + 2];
      row[x + 1] = in[x + 1];
      row[x + 2] = in[x];
    }
    rows[static_cast<size_t>(y)] = row;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw EInvalidGraphicOperation("The PNG writer could not start");
  }
  std::vector<uint8_t> out;
  const bool written = WriteRows(png, info, width, height, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  if (!written) throw EInvalidGraphicOperation("The PNG file could not be written");
  return out;
}

void SavePngFile(const TBitmap& bitmap, const std::filesystem::path& path) {
  WriteFileAtomically(path, EncodePng(bitmap));
}

}  // namespace qvx
