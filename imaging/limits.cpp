/*
 * Overflow-checked size arithmetic and the size check readers run before allocating pixels.
 * CheckPictureSize tests the sides, then the pixel count against the caller's limit, then the
 * padded pixel bytes against the allocation cap. Each step goes through CheckedMul and CheckedAdd,
 * so a product that would wrap counts as too large.
 */
#include "imaging/limits.h"

#include <string>

#include "imaging/errors.h"

namespace qvx {

std::optional<uint64_t> CheckedMul(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<uint64_t> CheckedAdd(uint64_t a, uint64_t b) {
  uint64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<uint64_t> PaddedRowBytes(int64_t width, int bits_per_pixel) {
  if (width < 0 || bits_per_pixel <= 0) return std::nullopt;
  auto bits = CheckedMul(static_cast<uint64_t>(width), static_cast<uint64_t>(bits_per_pixel));
  if (!bits) return std::nullopt;
  auto padded_bits = CheckedAdd(*bits, 31);
  if (!padded_bits) return std::nullopt;
  // Rounds the bits up to whole 32-bit words of four bytes each: 3 pixels of 24 bits are 72 bits,
  // 103 after adding 31, 3 words, 12 bytes.
  return (*padded_bits / 32) * 4;
}

namespace {

[[noreturn]] void RaiseTooLarge(int64_t width, int64_t height) {
  throw EInvalidGraphic(std::string(messages::kPictureTooLarge) + ": " + std::to_string(width) +
                            " x " + std::to_string(height) + " pixels",
                        GraphicFault::kTooLarge);
}

}  // namespace

void CheckPictureSize(int64_t width, int64_t height, int bits_per_pixel,
                      const ImageLimits& limits) {
  // Zero or negative sides are reported as an invalid size, not as too large.
  if (width <= 0 || height <= 0)
    throw EInvalidGraphic("Invalid picture size " + std::to_string(width) + " x " +
                          std::to_string(height));
  if (width > ImageLimits::kMaxSide || height > ImageLimits::kMaxSide) RaiseTooLarge(width, height);
  auto pixels = CheckedMul(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (!pixels || *pixels > static_cast<uint64_t>(limits.max_pixels)) RaiseTooLarge(width, height);
  auto row = PaddedRowBytes(width, bits_per_pixel);
  auto total = row ? CheckedMul(*row, static_cast<uint64_t>(height)) : std::nullopt;
  if (!total || *total > ImageLimits::kMaxAllocation) RaiseTooLarge(width, height);
}

}  // namespace qvx
