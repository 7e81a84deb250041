// Limits that keep untrusted files from exhausting the machine, all in one
// place. Every reader checks a picture's size here before it allocates pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qvx {

struct ImageLimits {
  // Each side of a picture; also the largest size a JPEG can carry.
  static constexpr int64_t kMaxSide = 65500;
  // No single buffer may be larger than this.
  static constexpr uint64_t kMaxAllocation = 512ull << 20;
  // Largest number of scans a progressive JPEG may have before we refuse it.
  static constexpr int kMaxJpegScans = 500;
  // Working memory of one JPEG decoder (libjpeg's max_memory_to_use). A
  // progressive frame is buffered whole as coefficients: three full-size
  // components of 2-byte coefficients for the largest picture max_pixels
  // admits take about 600 MB, so this refuses only frames no admitted
  // picture can have.
  static constexpr long kMaxJpegDecoderMemory = 1L << 30;

  // TIFF and EXIF directory walks. A real file has a handful of directories
  // with a few dozen entries each; these bounds only stop hostile files from
  // looping or fanning out.
  static constexpr size_t kMaxTiffDirectories = 64;
  static constexpr int kMaxTiffSubDirectoryDepth = 4;
  static constexpr uint32_t kMaxTiffDirectoryEntries = 4096;

  // Pixels per picture; settable per caller (the fuzzers lower it).
  int64_t max_pixels = 100'000'000;
};

// A compression profile file is a few kilobytes of text; larger files are
// refused before they are read. The selection units a file can list are
// bounded by the profile's SelData capacity.
constexpr uint64_t kMaxProfileFileBytes = 4u << 20;

// A file read beside a picture (the Dr. Halo palette) is small; anything
// larger is not one.
constexpr uint64_t kMaxSiblingFileBytes = 1u << 20;

// a * b and a + b on sizes, or nullopt on overflow.
std::optional<uint64_t> CheckedMul(uint64_t a, uint64_t b);
std::optional<uint64_t> CheckedAdd(uint64_t a, uint64_t b);

// Bytes of one row of `width` pixels at `bits_per_pixel`, padded to 4 bytes
// as device-independent bitmaps are; nullopt on overflow.
std::optional<uint64_t> PaddedRowBytes(int64_t width, int bits_per_pixel);

// Throws EInvalidGraphic (GraphicFault::kTooLarge or kCorrupt) unless a
// picture of this size and depth may be allocated: sides 1..kMaxSide, at most
// max_pixels pixels and at most kMaxAllocation bytes of pixel data.
void CheckPictureSize(int64_t width, int64_t height, int bits_per_pixel,
                      const ImageLimits& limits = {});

}  // namespace qvx
