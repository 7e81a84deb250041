#include "io/header_check.h"

#include <cmath>
#include <string>

#include "imaging/errors.h"

namespace qvx {
namespace {

// Bytes of the stored pixel data: whole bytes per row, no padding.
uint64_t UnpackedBytes(const PictureHeaderFacts& f) {
  // CheckPictureSize has bounded width and height, so this cannot overflow.
  uint64_t row_bits =
      static_cast<uint64_t>(f.width) * static_cast<uint64_t>(f.stored_bits_per_pixel);
  return (row_bits + 7) / 8 * static_cast<uint64_t>(f.height);
}

}  // namespace

void CheckPictureHeader(const PictureHeaderFacts& facts, const ImageLimits& limits) {
  CheckPictureSize(facts.width, facts.height, facts.bitmap_bits_per_pixel, limits);
  if (facts.stored_bits_per_pixel <= 0 || facts.stored_bits_per_pixel > 128)
    throw EInvalidGraphic("Invalid picture depth of " +
                          std::to_string(facts.stored_bits_per_pixel) + " bits per pixel");
  if (facts.max_compression_ratio <= 0) return;
  const double needed = static_cast<double>(UnpackedBytes(facts));
  const double possible = static_cast<double>(facts.available_bytes) * facts.max_compression_ratio;
  if (needed > possible)
    throw EInvalidGraphic("The file is too short for a picture of " + std::to_string(facts.width) +
                              " x " + std::to_string(facts.height) + " pixels",
                          GraphicFault::kTruncated);
}

}  // namespace qvx
