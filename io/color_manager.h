// TColorManager: turns the decoded rows of a picture file into bitmap pixels.
//
// A format reader describes its samples (the source) and the bitmap it fills
// (the target): colour scheme, bits per sample and samples per pixel, plus a
// few source options. ConvertRow then converts one row at a time straight into
// a scanline. The manager also builds the palettes (gray ramps, colour maps)
// and the gamma table the reader needs. Settings may be made in any order; the
// conversion method is chosen (and checked) at the first row after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "imaging/bitmap.h"

namespace qvx {

// The numbers are those a reader stores in its image properties.
enum class ColorScheme : uint8_t {
  kUndefined = 0,
  kIndexed = 1,  // palette indices
  kGray = 2,
  kGrayAlpha = 3,
  kRGB = 4,
  kRGBA = 5,
  kBGR = 6,  // the bitmap's own order
  kBGRA = 7,
  kCMY = 8,
  kCMYK = 9,
  kCIELab = 10,
  kYCbCr = 11,
  kPhotoYCC = 12,
};

struct ColorSourceOptions {
  bool alpha = false;              // an alpha sample follows the colour samples (RGB, BGR)
  bool apply_gamma = false;        // pass 8-bit RGB results and gray palettes through gamma
  bool big_endian = false;         // 16-bit samples are stored most significant byte first
  bool lab_byte_range = false;     // L* stored as 0..255 for 0..100
  bool lab_chroma_offset = false;  // a* and b* stored unsigned with 128 added
  bool operator==(const ColorSourceOptions&) const = default;
};

enum class ColorSide { kSource, kTarget };

// Luma weights of red, green and blue (TIFF tag 529, ITU-R BT.601 by default).
struct YCbCrCoefficients {
  double red = 0.299;
  double green = 0.587;
  double blue = 0.114;
  bool operator==(const YCbCrCoefficients&) const = default;
};

inline constexpr double kDefaultDisplayGamma = 2.2;

class TColorManager {
 public:
  // 8 bits and 3 samples on both sides, RGB source, BGR target, BT.601
  // coefficients, no subsampling, gamma table for a combined gamma of 2.2.
  TColorManager();

  void SetSourceScheme(ColorScheme scheme);
  void SetTargetScheme(ColorScheme scheme);
  // 1..16, else EColorConversionError.
  void SetSourceBitsPerSample(int bits);
  void SetTargetBitsPerSample(int bits);
  // 1..4, else EColorConversionError.
  void SetSourceSamplesPerPixel(int samples);
  void SetTargetSamplesPerPixel(int samples);
  void SetSourceOptions(const ColorSourceOptions& options);

  // The gamma table maps value i of 0..c to round((i / c)^(1 / (file × display)) × m),
  // m = 255 (2^target bits − 1 below 8 target bits), c = 255 (2^target bits − 1
  // when the source has fewer than 8 bits per sample).
  void SetGamma(double file_gamma, double display_gamma = kDefaultDisplayGamma);
  // Subsampling 1, 2 or 4 each way, vertical not above horizontal, else
  // EColorConversionError. It applies to interleaved YCbCr / Photo YCC rows,
  // which are then rows of TIFF data units; planar chroma is full resolution.
  void SetYCbCrParameters(const YCbCrCoefficients& coefficients, int horizontal_subsampling,
                          int vertical_subsampling);

  ColorScheme SourceScheme() const { return source_.scheme; }
  ColorScheme TargetScheme() const { return target_.scheme; }
  int SourceBitsPerSample() const { return source_.bits; }
  int TargetBitsPerSample() const { return target_.bits; }
  int SourceSamplesPerPixel() const { return source_.samples; }
  int TargetSamplesPerPixel() const { return target_.samples; }
  const ColorSourceOptions& SourceOptions() const { return options_; }
  int HorizontalSubsampling() const { return subsampling_h_; }
  int VerticalSubsampling() const { return subsampling_v_; }
  std::span<const uint8_t> GammaTable() const { return gamma_table_; }

  // The bitmap layout for that side's samples: 1 sample of 1 bit → 1 bit per
  // pixel, 2..4 bits → 4, 8..16 bits → 8; 3 samples of 1..5 bits → 15, more →
  // 24; 4 samples of 8 or more bits → 32; nothing for anything else.
  std::optional<TPixelFormat> PixelFormatOf(ColorSide side) const;

  // 2^min(source bits × source samples, 8) grays from black to white (through
  // the gamma curve when the apply-gamma option is set), reversed when the
  // minimum sample value is white.
  std::vector<TColor> GrayPalette(bool minimum_is_white) const;

  // A palette from a colour map: one plane of interleaved red, green, blue
  // values, or three planes (red, green, blue). Values are 1 or 2 bytes
  // (`bytes_per_value`); 2-byte values are in the source byte order and are
  // scaled to 8 bits. Throws EColorConversionError when a plane is too short.
  std::vector<TColor> PaletteFromColorMap(std::span<const std::span<const uint8_t>> planes,
                                          int bytes_per_value, int entry_count) const;

  // Bytes one source plane must hold for `pixel_count` target pixels under
  // `row_mask` (`plane_count` 1: interleaved samples, else one sample each).
  size_t SourcePlaneBytes(int pixel_count, uint8_t row_mask = 0xFF, int plane_count = 1) const;
  // Bytes the target row must hold for `pixel_count` pixels.
  size_t TargetRowBytes(int pixel_count) const;

  // Converts one row. `planes` holds one span for interleaved samples or one
  // per sample for planar data. The row mask is applied to successive target
  // pixels, highest bit first, repeating every 8 pixels: only pixels whose bit
  // is set are written, each taking the next source pixel (so interlaced rows
  // are scattered into place); 0xFF converts every pixel. For subsampled
  // interleaved YCbCr the source is one row of data units covering
  // `vertical subsampling` picture rows, `unit_line` picks the row to write
  // and source pixels stay at their own positions.
  // Throws EColorConversionError when no method fits the settings or a
  // buffer is shorter than SourcePlaneBytes / TargetRowBytes.
  void ConvertRow(std::span<const std::span<const uint8_t>> planes, uint8_t row_mask,
                  int pixel_count, std::span<uint8_t> target, int unit_line = 0);

 private:
  struct Layout {
    ColorScheme scheme;
    int bits;
    int samples;
  };
  enum class Method { kNone, kIndexed, kRGB, kCMYK, kLab, kYCbCr };

  void MarkChanged() { method_ = Method::kNone; }
  void SelectMethod();
  void SelectIndexedMethod();
  void BuildGammaTable();
  void BuildChromaTables();
  bool UsesDataUnits(size_t plane_count) const;
  void CheckBuffers(std::span<const std::span<const uint8_t>> planes, uint8_t row_mask,
                    int pixel_count, std::span<uint8_t> target) const;

  Layout source_{ColorScheme::kRGB, 8, 3};
  Layout target_{ColorScheme::kBGR, 8, 3};
  ColorSourceOptions options_;
  YCbCrCoefficients coefficients_;
  int subsampling_h_ = 1;
  int subsampling_v_ = 1;
  double file_gamma_ = 1.0;
  double display_gamma_ = kDefaultDisplayGamma;
  Method method_ = Method::kNone;
  std::vector<uint8_t> gamma_table_;
  // Chroma contributions indexed by the 8-bit Cb / Cr sample.
  int cr_to_red_[256] = {};
  int cb_to_blue_[256] = {};
  int cr_to_green_[256] = {};
  int cb_to_green_[256] = {};
};

}  // namespace qvx
