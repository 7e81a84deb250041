// Row conversion from the sample layouts of picture files into bitmap pixels.
//
// The formulas: CMYK by the usual subtractive rule on 8-bit inks; CIE L*a*b*
// through XYZ with the white point folded into one matrix; YCbCr as in
// TIFF 6.0 section 21 (ITU-R BT.601 weights unless the file gives others), with
// Photo CD's YCC chroma offsets. Sub-byte samples are packed most significant
// bit first, 16-bit samples are little-endian unless the big-endian option is
// set, and 16-bit target samples are written little-endian.
#include "io/color_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/byte_order.h"
#include "imaging/errors.h"
#include "imaging/ink.h"
#include "imaging/rounding.h"
#include "io/messages.h"

namespace qvx {
namespace {

using messages::kBadDepth;
using messages::kBadSampleCount;
using messages::kBadSubsampling;
using messages::kIndexedMismatch;
using messages::kNoMethod;
using messages::kShortBuffer;
using messages::kVerticalAboveHorizontal;

// ---------------------------------------------------------------------------
// Scheme facts.

bool IsSourceIndexedGroup(ColorScheme s) {
  // Gray with alpha counts as indexed only on the source side. The target group below leaves it
  // out, and SelectMethod demands that both sides fall in the same group, so a gray-alpha source
  // must go to an indexed or gray bitmap.
  return s == ColorScheme::kIndexed || s == ColorScheme::kGray || s == ColorScheme::kGrayAlpha;
}
bool IsTargetIndexedGroup(ColorScheme s) {
  return s == ColorScheme::kIndexed || s == ColorScheme::kGray;
}
bool IsRGBFamily(ColorScheme s) {
  return s == ColorScheme::kRGB || s == ColorScheme::kRGBA || s == ColorScheme::kBGR ||
         s == ColorScheme::kBGRA;
}
bool HasAlphaSample(ColorScheme s) {
  return s == ColorScheme::kGrayAlpha || s == ColorScheme::kRGBA || s == ColorScheme::kBGRA;
}
bool IsBlueFirst(ColorScheme s) { return s == ColorScheme::kBGR || s == ColorScheme::kBGRA; }

// Counts colour samples only, leaving alpha out. Indexed, gray and gray-alpha fall to the default
// of 1. RequiredSamples adds the alpha sample, so kRGBA needs 4 and kGrayAlpha needs 2.
int ColorSampleCount(ColorScheme s) {
  switch (s) {
    case ColorScheme::kRGB:
    case ColorScheme::kRGBA:
    case ColorScheme::kBGR:
    case ColorScheme::kBGRA:
    case ColorScheme::kCMY:
    case ColorScheme::kCIELab:
    case ColorScheme::kYCbCr:
    case ColorScheme::kPhotoYCC: return 3;
    case ColorScheme::kCMYK: return 4;
    default: return 1;
  }
}
int RequiredSamples(ColorScheme s) { return ColorSampleCount(s) + (HasAlphaSample(s) ? 1 : 0); }

// The largest value a sample of `bits` bits can hold: 1 → 1, 8 → 255, 16 → 65535. The setters keep
// depths within 1..16.
uint32_t MaxValue(int bits) { return (1u << bits) - 1; }

// Bits one target pixel occupies in an indexed bitmap row: the widths of the
// 1-, 4- and 8-bit layouts, so a 2-bit picture lands in a 4-bit bitmap.
int IndexedSlotBits(int target_bits) {
  // Widths 9..16 all take a 16-bit slot, but SelectIndexedMethod later admits only 16 among them.
  if (target_bits == 1) return 1;
  if (target_bits <= 4) return 4;
  if (target_bits <= 8) return 8;
  return 16;
}

// value × (2^to − 1) ÷ (2^from − 1), truncating: 65535 → 255, 255 → 65535.
uint32_t ScaleSample(uint32_t value, int from_bits, int to_bits) {
  // The product is formed in 64 bits because 65535 × 65535 does not fit in 32. Example: 128 going
  // from 8 to 16 bits gives 128 × 65535 ÷ 255 = 32896, the same as 128 × 257.
  if (from_bits == to_bits) return value;
  return static_cast<uint32_t>(uint64_t{value} * MaxValue(to_bits) / MaxValue(from_bits));
}

uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// 1 ÷ (file gamma × display gamma); a combined gamma that is not a positive
// number (a broken file value) leaves the samples as they are.
double GammaExponent(double file_gamma, double display_gamma) {
  double combined = file_gamma * display_gamma;
  return std::isfinite(combined) && combined > 0 ? 1.0 / combined : 1.0;
}

int GammaValue(uint32_t i, uint32_t c, uint32_t m, double exponent) {
  // Normalises i to 0..1 against c, raises it to the exponent and rescales to 0..m. Example: i
  // 128, c 255, m 255 and exponent 1 ÷ 2.2 give 0.502^0.4545 ≈ 0.731, and × 255 that is about 186.
  return RoundToInt(std::pow(static_cast<double>(i) / c, exponent) * m);
}

// A chroma table entry; absurd coefficients from a file must not overflow.
int ChromaEntry(double x) {
  return std::isfinite(x) ? RoundToInt(std::clamp(x, -65536.0, 65536.0)) : 0;
}

// ---------------------------------------------------------------------------
// Walking a masked row.

size_t MaskedPixelCount(uint8_t mask, int pixel_count) {
  // Counts the pixels among the first pixel_count whose mask bit is set. The mask repeats every 8
  // pixels, with its top bit standing for pixel 0. Example: mask 0xAA over 10 pixels gives 4 from
  // the one full group. The 2 leftover pixels meet rest mask 0xC0, which leaves 0x80 and adds 1,
  // for 5 in all.
  if (pixel_count <= 0) return 0;
  size_t full = static_cast<size_t>(pixel_count) / 8;
  int rest = pixel_count % 8;
  auto rest_mask = static_cast<uint8_t>(rest ? 0xFF << (8 - rest) : 0);
  return full * std::popcount(mask) + std::popcount(static_cast<uint8_t>(mask & rest_mask));
}

// Calls fn(x, j) for every target pixel x whose mask bit is set, j counting
// the source pixels consumed so far.
template <typename Fn>
void ForEachMaskedPixel(uint8_t mask, int pixel_count, Fn&& fn) {
  // With a full mask every pixel is present and j equals x. Otherwise the source holds only the
  // selected pixels packed together, so j advances only on a set bit, and target pixels with a
  // clear bit are not written. This walk matches MaskedPixelCount, which sizes the source.
  if (mask == 0xFF) {
    for (int x = 0; x < pixel_count; ++x) fn(static_cast<size_t>(x), static_cast<size_t>(x));
    return;
  }
  size_t j = 0;
  for (int x = 0; x < pixel_count; ++x) {
    if (mask & (0x80 >> (x & 7))) fn(static_cast<size_t>(x), j++);
  }
}

// ---------------------------------------------------------------------------
// Reading and writing samples.

bytes::Order SourceOrder(bool big_endian) {
  return big_endian ? bytes::Order::kBigEndian : bytes::Order::kLittleEndian;
}

// 16-bit bitmap samples are little-endian.
void Write16(uint8_t* p, uint32_t v) {
  bytes::StoreU16(p, static_cast<uint16_t>(v), bytes::Order::kLittleEndian);
}

// `bits` (1..8) at `bit_offset`, most significant bit first; touches the
// following byte only when the sample reaches into it.
uint32_t ReadBits(const uint8_t* row, size_t bit_offset, int bits) {
  // Example: 4 bits at bit_offset 6 give shift 6. Since 6 + 4 > 8, byte 1 joins the window.
  // Shifting right by 16 − 6 − 4 = 6 and masking with 15 leaves the low 2 bits of byte 0 above the
  // top 2 bits of byte 1. The 16-bit window fits any 1..8-bit sample, which is why 16-bit samples
  // go through LoadU16 instead.
  size_t byte = bit_offset >> 3;
  int shift = static_cast<int>(bit_offset & 7);
  uint32_t window = uint32_t{row[byte]} << 8;
  if (shift + bits > 8) window |= row[byte + 1];
  return (window >> (16 - shift - bits)) & MaxValue(bits);
}

void WriteSlot(uint8_t* row, size_t x, int slot_bits, uint32_t v) {
  // Slots of 8 and 16 bits are stored whole. The 1- and 4-bit slots are packed most significant
  // first with a read-modify-write that keeps the neighbouring pixels in the same byte, and the
  // field mask cuts v to the slot width. Example: slot 4 at x 3 is bit 12 in byte 1 with shift 8 −
  // 4 − 4 = 0, so it is the low nibble of byte 1.
  if (slot_bits == 8) {
    row[x] = static_cast<uint8_t>(v);
  } else if (slot_bits == 16) {
    Write16(row + 2 * x, v);
  } else {
    size_t bit = x * slot_bits;
    int shift = 8 - slot_bits - static_cast<int>(bit & 7);
    auto field = static_cast<uint8_t>(MaxValue(slot_bits) << shift);
    uint8_t& byte = row[bit >> 3];
    byte = static_cast<uint8_t>((byte & ~field) | ((v << shift) & field));
  }
}

// Sample k of source pixel j, for 8-bit (kWide false) or 16-bit samples,
// interleaved or planar.
template <bool kWide>
class SampleReader {
 public:
  SampleReader(std::span<const std::span<const uint8_t>> planes, int samples, bool big_endian)
      : order_(SourceOrder(big_endian)) {
    constexpr size_t kBytes = kWide ? 2 : 1;
    bool planar = planes.size() > 1;
    for (int k = 0; k < samples && k < 4; ++k) {
      base_[k] = planar ? planes[k].data() : planes[0].data() + k * kBytes;
    }
    step_ = planar ? kBytes : kBytes * samples;
  }
  // j counts source pixels as stored, that is, only the pixels the row mask selects.
  uint32_t operator()(size_t j, int k) const {
    const uint8_t* p = base_[k] + j * step_;
    if constexpr (kWide) {
      return bytes::LoadU16(p, order_);
    } else {
      return *p;
    }
  }

 private:
  const uint8_t* base_[4] = {};
  size_t step_ = 1;
  bytes::Order order_;
};

// Writes red, green, blue (and alpha) of pixel x in the target's order, with
// 8-bit (kWide false) or 16-bit samples.
template <bool kWide>
class PixelWriter {
 public:
  static constexpr uint32_t kOpaque = kWide ? 0xFFFF : 0xFF;

  PixelWriter(std::span<uint8_t> row, ColorScheme scheme, int samples)
      : row_(row.data()), has_alpha_(samples >= 4) {
    bool blue_first = IsBlueFirst(scheme);
    red_ = blue_first ? 2 : 0;
    blue_ = blue_first ? 0 : 2;
    step_ = static_cast<size_t>(samples) * (kWide ? 2 : 1);
  }
  void Write(size_t x, uint32_t r, uint32_t g, uint32_t b, uint32_t a) const {
    uint8_t* p = row_ + x * step_;
    Put(p, red_, r);
    Put(p, 1, g);
    Put(p, blue_, b);
    if (has_alpha_) Put(p, 3, a);
  }
  // 8-bit colour, widened for 16-bit targets; the alpha is opaque.
  void WriteByteColor(size_t x, uint8_t r, uint8_t g, uint8_t b) const {
    // Multiplying by 257 maps 0..255 onto the full 16-bit range exactly: 255 × 257 = 65535 and 128
    // × 257 = 32896.
    if constexpr (kWide) {
      Write(x, r * 257u, g * 257u, b * 257u, kOpaque);
    } else {
      Write(x, r, g, b, kOpaque);
    }
  }

 private:
  static void Put(uint8_t* p, int index, uint32_t v) {
    if constexpr (kWide) {
      Write16(p + 2 * index, v);
    } else {
      p[index] = static_cast<uint8_t>(v);
    }
  }
  uint8_t* row_;
  bool has_alpha_;
  int red_ = 0;
  int blue_ = 2;
  size_t step_ = 3;
};

// ---------------------------------------------------------------------------
// The CMYK and L*a*b* pixel rules.

uint8_t UnitToByte(double v) {
  // Clamps before rounding, so out-of-range results from LabToRGB become 0 or 255 instead of
  // wrapping. A value of 0.5 gives 127.5, which RoundToInt then rounds.
  return static_cast<uint8_t>(RoundToInt(std::clamp(v * 255.0, 0.0, 255.0)));
}

struct ByteColor {
  uint8_t r, g, b;
};

// CIE L*a*b* (L* 0..100, a*, b* signed) to RGB. Below L* = 7.9996 the cube
// law gives way to the linear segment of the CIE definition.
ByteColor LabToRGB(double l, double a, double b) {
  double x, y, z;
  // The threshold is where the two branches meet: 7.9996 ÷ 903.3 ≈ 0.008856, which is the cube of
  // (7.9996 + 16) ÷ 116.
  if (l < 7.9996) {
    y = l / 903.3;
    x = y + a / 3893.5;
    z = y - b / 1557.4;
  } else {
    double fy = (l + 16.0) / 116.0;
    double fx = fy + a / 500.0;
    double fz = fy - b / 200.0;
    x = fx * fx * fx;
    y = fy * fy * fy;
    z = fz * fz * fz;
  }
  // Converts XYZ to linear RGB with the white point already in the coefficients, and no transfer
  // curve follows. Example: L* 100 with a* = b* = 0 gives x = y = z = 1 and red 0.999, green
  // 1.000, blue 1.000, so the result is white 255, 255, 255.
  double blue = 0.099 * x - 0.198 * y + 1.099 * z;
  double green = -0.952 * x + 1.893 * y + 0.059 * z;
  double red = 2.998 * x - 1.458 * y - 0.541 * z;
  return {UnitToByte(red), UnitToByte(green), UnitToByte(blue)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings.

TColorManager::TColorManager() {
  // Both tables are built from the default layout, gamma and coefficients, so a conversion finds
  // filled tables even before any setter runs.
  BuildGammaTable();
  BuildChromaTables();
}

void TColorManager::SetSourceScheme(ColorScheme scheme) {
  source_.scheme = scheme;
  BuildChromaTables();  // Photo YCC has its own chroma offsets
  MarkChanged();
}

void TColorManager::SetTargetScheme(ColorScheme scheme) {
  target_.scheme = scheme;
  MarkChanged();
}

void TColorManager::SetSourceBitsPerSample(int bits) {
  // Depths outside 1..16 are rejected before any state changes. The gamma table depends on the
  // depths of both sides, so both depth setters rebuild it.
  if (bits < 1 || bits > 16) throw EColorConversionError(std::string(kBadDepth));
  source_.bits = bits;
  BuildGammaTable();
  MarkChanged();
}

void TColorManager::SetTargetBitsPerSample(int bits) {
  if (bits < 1 || bits > 16) throw EColorConversionError(std::string(kBadDepth));
  target_.bits = bits;
  BuildGammaTable();
  MarkChanged();
}

void TColorManager::SetSourceSamplesPerPixel(int samples) {
  // SampleReader keeps at most four sample bases, which is why the range is 1..4.
  if (samples < 1 || samples > 4) throw EColorConversionError(std::string(kBadSampleCount));
  source_.samples = samples;
  MarkChanged();
}

void TColorManager::SetTargetSamplesPerPixel(int samples) {
  if (samples < 1 || samples > 4) throw EColorConversionError(std::string(kBadSampleCount));
  target_.samples = samples;
  MarkChanged();
}

void TColorManager::SetSourceOptions(const ColorSourceOptions& options) {
  options_ = options;
  MarkChanged();
}

void TColorManager::SetGamma(double file_gamma, double display_gamma) {
  // GrayPalette reads these two fields directly on each call, while the RGB rule uses the table
  // rebuilt here.
  file_gamma_ = file_gamma;
  display_gamma_ = display_gamma;
  BuildGammaTable();
  MarkChanged();
}

void TColorManager::SetYCbCrParameters(const YCbCrCoefficients& coefficients,
                                       int horizontal_subsampling, int vertical_subsampling) {
  // Only factors 1, 2 and 4 are accepted, and vertical may not exceed horizontal, so 2 × 1 passes
  // and 1 × 2 throws. Both checks come before the assignments, so a rejected call keeps the
  // previous parameters.
  auto allowed = [](int s) { return s == 1 || s == 2 || s == 4; };
  if (!allowed(horizontal_subsampling) || !allowed(vertical_subsampling)) {
    throw EColorConversionError(std::string(kBadSubsampling));
  }
  if (vertical_subsampling > horizontal_subsampling) {
    throw EColorConversionError(std::string(kVerticalAboveHorizontal));
  }
  coefficients_ = coefficients;
  subsampling_h_ = horizontal_subsampling;
  subsampling_v_ = vertical_subsampling;
  BuildChromaTables();
  MarkChanged();
}

void TColorManager::BuildGammaTable() {
  // m is the largest output level: the target's maximum for targets under 8 bits, otherwise 255. c
  // is the last table index, so the table has c + 1 entries. The RGB rule accepts only 8- and
  // 16-bit sources, and with those c is 255, so the 256 entries cover every 8-bit target value.
  int t = target_.bits;
  uint32_t m = t < 8 ? MaxValue(t) : 255;
  uint32_t c = source_.bits < 8 ? MaxValue(t) : 255;
  double exponent = GammaExponent(file_gamma_, display_gamma_);
  gamma_table_.resize(c + 1);
  for (uint32_t i = 0; i <= c; ++i) {
    gamma_table_[i] = static_cast<uint8_t>(GammaValue(i, c, m, exponent));
  }
}

// red = Y + [(2 − 2Kr)(Cr − c)], blue = Y + [(2 − 2Kb)(Cb − c)],
// green = Y − [Kr(2 − 2Kr) ÷ Kg (Cr − c)] − [Kb(2 − 2Kb) ÷ Kg (Cb − c)].
void TColorManager::BuildChromaTables() {
  // Each table is indexed by the raw chroma byte, so a pixel needs only lookups, additions and
  // clamps. Example with Kr 0.299: Cr 255 gives (2 − 0.598) × 127 ≈ 178 added to red. A zero Kg
  // makes the green terms infinite or NaN, and ChromaEntry turns those into 0.
  bool photo = source_.scheme == ColorScheme::kPhotoYCC;
  int cb_centre = photo ? 156 : 128;  // Photo YCC: C1 then C2
  int cr_centre = photo ? 137 : 128;
  double kr = coefficients_.red, kg = coefficients_.green, kb = coefficients_.blue;
  for (int v = 0; v < 256; ++v) {
    double cr = v - cr_centre, cb = v - cb_centre;
    cr_to_red_[v] = ChromaEntry((2 - 2 * kr) * cr);
    cb_to_blue_[v] = ChromaEntry((2 - 2 * kb) * cb);
    cr_to_green_[v] = ChromaEntry(kr * (2 - 2 * kr) / kg * cr);
    cb_to_green_[v] = ChromaEntry(kb * (2 - 2 * kb) / kg * cb);
  }
}

// ---------------------------------------------------------------------------
// Layouts and palettes.

std::optional<TPixelFormat> TColorManager::PixelFormatOf(ColorSide side) const {
  // Maps the sample count and depth of the chosen side to a bitmap format without looking at the
  // scheme. One sample of 1, 2..4 or 8+ bits gives the 1-, 4- or 8-bit format, and 5..7 bits have
  // none. Three samples of up to 5 bits give 15-bit, and deeper ones give 24-bit. Four samples
  // need at least 8 bits, and two samples have no format.
  const Layout& l = side == ColorSide::kSource ? source_ : target_;
  switch (l.samples) {
    case 1:
      if (l.bits == 1) return TPixelFormat::pf1bit;
      if (l.bits >= 2 && l.bits <= 4) return TPixelFormat::pf4bit;
      if (l.bits >= 8) return TPixelFormat::pf8bit;
      return std::nullopt;
    case 3: return l.bits <= 5 ? TPixelFormat::pf15bit : TPixelFormat::pf24bit;
    case 4:
      if (l.bits >= 8) return TPixelFormat::pf32bit;
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::vector<TColor> TColorManager::GrayPalette(bool minimum_is_white) const {
  // The palette covers the whole packed pixel, capped at 8 bits, so a 4-bit gray source gets 16
  // entries and a 16-bit one gets 256. Without gamma, level i is i × 255 ÷ last, which is i × 17
  // for 16 entries. minimum_is_white stores the levels in reverse, so index 0 is white.
  int bits = std::min(source_.bits * source_.samples, 8);
  uint32_t last = MaxValue(bits);
  double exponent = GammaExponent(file_gamma_, display_gamma_);
  std::vector<TColor> palette(last + 1);
  for (uint32_t i = 0; i <= last; ++i) {
    auto level = static_cast<uint8_t>(options_.apply_gamma ? GammaValue(i, last, 255, exponent)
                                                           : i * 255 / last);
    palette[minimum_is_white ? last - i : i] = RGBColor(level, level, level);
  }
  return palette;
}

// Takes either one plane of interleaved red, green, blue triples or three planes with one colour
// each, and checks the size of every plane before reading. 16-bit values are truncated to 8 bits
// by ScaleSample, so 32768 gives 127. An entry_count of 0 returns an empty palette.
std::vector<TColor> TColorManager::PaletteFromColorMap(
    std::span<const std::span<const uint8_t>> planes, int bytes_per_value, int entry_count) const {
  if ((bytes_per_value != 1 && bytes_per_value != 2) || entry_count < 0 ||
      (planes.size() != 1 && planes.size() != 3)) {
    throw EColorConversionError(std::string(kNoMethod));
  }
  bool interleaved = planes.size() == 1;
  size_t values_per_plane = static_cast<size_t>(entry_count) * (interleaved ? 3 : 1);
  for (const auto& plane : planes) {
    if (plane.size() < values_per_plane * bytes_per_value)
      throw EColorConversionError(std::string(kShortBuffer));
  }
  auto value = [&](size_t e, int k) -> uint8_t {
    const uint8_t* p = interleaved ? planes[0].data() + (3 * e + k) * bytes_per_value
                                   : planes[k].data() + e * bytes_per_value;
    if (bytes_per_value == 1) return *p;
    return static_cast<uint8_t>(
        ScaleSample(bytes::LoadU16(p, SourceOrder(options_.big_endian)), 16, 8));
  };
  std::vector<TColor> palette(static_cast<size_t>(entry_count));
  for (size_t e = 0; e < palette.size(); ++e) {
    palette[e] = RGBColor(value(e, 0), value(e, 1), value(e, 2));
  }
  return palette;
}

bool TColorManager::UsesDataUnits(size_t plane_count) const {
  // Data units apply only to subsampled YCbCr or Photo YCC held in a single interleaved plane.
  // Planar YCbCr is read one sample per pixel even when subsampled.
  bool ycc = source_.scheme == ColorScheme::kYCbCr || source_.scheme == ColorScheme::kPhotoYCC;
  return ycc && plane_count == 1 && (subsampling_h_ != 1 || subsampling_v_ != 1);
}

size_t TColorManager::SourcePlaneBytes(int pixel_count, uint8_t row_mask, int plane_count) const {
  if (pixel_count <= 0) return 0;
  if (UsesDataUnits(static_cast<size_t>(plane_count))) {
    // Data units are counted from the pixel count alone, and the mask is ignored. Example: 5
    // pixels with 2 × 2 subsampling need 3 units of 2 × 2 + 2 = 6 bytes, 18 in all.
    size_t units = (static_cast<size_t>(pixel_count) + subsampling_h_ - 1) / subsampling_h_;
    return units * static_cast<size_t>(subsampling_h_ * subsampling_v_ + 2);
  }
  // Otherwise the size is the selected pixels times the bits each takes in one plane, rounded up
  // to bytes. Example: 10 pixels of 4-bit gray are 40 bits, which is 5 bytes.
  size_t pixel_bits = static_cast<size_t>(source_.bits) * (plane_count == 1 ? source_.samples : 1);
  return (MaskedPixelCount(row_mask, pixel_count) * pixel_bits + 7) / 8;
}

size_t TColorManager::TargetRowBytes(int pixel_count) const {
  // Indexed targets are packed at the slot width from IndexedSlotBits, so 10 pixels of a 2-bit
  // target use 4-bit slots, 40 bits, 5 bytes. Colour targets take one byte per sample up to 8 bits
  // and two above that.
  if (pixel_count <= 0) return 0;
  auto count = static_cast<size_t>(pixel_count);
  if (IsTargetIndexedGroup(target_.scheme)) {
    return (count * IndexedSlotBits(target_.bits) + 7) / 8;
  }
  return count * target_.samples * (target_.bits > 8 ? 2 : 1);
}

// ---------------------------------------------------------------------------
// Choosing the row method.

void TColorManager::SelectIndexedMethod() {
  // Indexed rows accept depths up to 8 bits or exactly 16 on each side, and gray with alpha is
  // limited to 8 or 16 on both sides. Failing either rule throws before method_ is set.
  int s = source_.bits, t = target_.bits;
  if (source_.scheme == ColorScheme::kGrayAlpha) {
    // Only the gray sample is kept; the bitmap has no room for alpha.
    if ((s != 8 && s != 16) || (t != 8 && t != 16))
      throw EColorConversionError(std::string(kNoMethod));
  } else if ((s > 8 && s != 16) || (t > 8 && t != 16)) {
    throw EColorConversionError(std::string(kNoMethod));
  }
  method_ = Method::kIndexed;
}

void TColorManager::SelectMethod() {
  // The checks run in order: matching indexed groups, then enough source samples, then, for colour
  // sources, an 8- or 16-bit RGB-family target with enough samples. method_ is set only for a
  // supported scheme and depth. ConvertRow calls this only while method_ is kNone, so an
  // unsupported case reaches the final throw. Lab and YCbCr accept only 8-bit sources.
  bool source_indexed = IsSourceIndexedGroup(source_.scheme);
  if (source_indexed != IsTargetIndexedGroup(target_.scheme)) {
    throw EColorConversionError(std::string(kIndexedMismatch));
  }
  if (source_.samples < RequiredSamples(source_.scheme)) {
    throw EColorConversionError(std::string(kBadSampleCount));
  }
  if (source_indexed) {
    SelectIndexedMethod();
    return;
  }
  if (!IsRGBFamily(target_.scheme) || (target_.bits != 8 && target_.bits != 16)) {
    throw EColorConversionError(std::string(kNoMethod));
  }
  if (target_.samples < RequiredSamples(target_.scheme)) {
    throw EColorConversionError(std::string(kBadSampleCount));
  }
  int s = source_.bits;
  bool eight_or_sixteen = s == 8 || s == 16;
  switch (source_.scheme) {
    case ColorScheme::kRGB:
    case ColorScheme::kRGBA:
    case ColorScheme::kBGR:
    case ColorScheme::kBGRA:
      if (eight_or_sixteen) method_ = Method::kRGB;
      break;
    case ColorScheme::kCMYK:
      if (eight_or_sixteen) method_ = Method::kCMYK;
      break;
    case ColorScheme::kCIELab:
      if (s == 8) method_ = Method::kLab;
      break;
    case ColorScheme::kYCbCr:
    case ColorScheme::kPhotoYCC:
      if (s == 8) method_ = Method::kYCbCr;
      break;
    default: break;
  }
  if (method_ == Method::kNone) throw EColorConversionError(std::string(kNoMethod));
}

void TColorManager::CheckBuffers(std::span<const std::span<const uint8_t>> planes, uint8_t row_mask,
                                 int pixel_count, std::span<uint8_t> target) const {
  // Accepts one interleaved plane or one plane per source sample and refuses anything else. Each
  // plane must hold SourcePlaneBytes and the target must hold TargetRowBytes. All of this is
  // checked before the row method writes anything, so a throw leaves the target untouched.
  if (planes.empty() ||
      (planes.size() != 1 && planes.size() != static_cast<size_t>(source_.samples))) {
    throw EColorConversionError(std::string(kNoMethod));
  }
  size_t need = SourcePlaneBytes(pixel_count, row_mask, static_cast<int>(planes.size()));
  for (const auto& plane : planes) {
    if (plane.size() < need) throw EColorConversionError(std::string(kShortBuffer));
  }
  if (target.size() < TargetRowBytes(pixel_count))
    throw EColorConversionError(std::string(kShortBuffer));
}

// ---------------------------------------------------------------------------
// The row methods.

namespace {

struct RowJob {
  std::span<const std::span<const uint8_t>> planes;
  uint8_t mask;
  int count;
  std::span<uint8_t> target;
};

// Indexed, gray and gray with alpha: the first sample of each pixel, repacked
// into the bitmap's pixel width; 16-bit sides are scaled.
void ConvertIndexedRow(const RowJob& job, int s, int samples, int t, bool big_endian) {
  const uint8_t* src = job.planes[0].data();
  // stride_bits is the distance between pixels in plane 0. With interleaved 8-bit gray and alpha
  // it is 16, and only the leading gray sample is read.
  size_t stride_bits = static_cast<size_t>(s) * (job.planes.size() == 1 ? samples : 1);
  int slot = IndexedSlotBits(t);
  bool scale = s == 16 || t == 16;
  uint8_t* dst = job.target.data();
  // With whole bytes, one sample per pixel and no mask, the row is copied as it is.
  if (s == 8 && slot == 8 && stride_bits == 8 && job.mask == 0xFF) {
    std::memcpy(dst, src, static_cast<size_t>(job.count));
    return;
  }
  ForEachMaskedPixel(job.mask, job.count, [&](size_t x, size_t j) {
    // 16-bit sources are whole bytes, so the byte offset of a pixel is j × stride_bits ÷ 8, which
    // is 4 for interleaved 16-bit gray with alpha.
    uint32_t v = s == 16 ? bytes::LoadU16(src + j * (stride_bits / 8), SourceOrder(big_endian))
                         : ReadBits(src, j * stride_bits, s);
    // Without a 16-bit side the value is masked to the target width, not scaled, so 0x1F read into
    // a 4-bit slot keeps 0xF. With a 16-bit side it is scaled: a 4-bit 15 becomes 65535, and 16 to
    // 16 passes through unchanged.
    v = scale ? ScaleSample(v, s, t) : v & MaxValue(std::min(t, 8));
    WriteSlot(dst, x, slot, v);
  });
}

}  // namespace

namespace {

enum class ColorRule { kRGB, kCMYK, kLab, kYCbCr };

// Everything a colour (non-indexed) row method needs, gathered once per row.
struct ColorJob {
  RowJob row;
  ColorRule rule;
  ColorScheme source_scheme;
  int source_samples;
  ColorScheme target_scheme;
  int target_samples;
  ColorSourceOptions options;
  // Points into gamma_table_ and is used only by the RGB rule.
  const uint8_t* gamma_table;
  // Each of the four tables holds 256 entries indexed by a chroma byte, filled by
  // BuildChromaTables.
  const int* cr_to_red;
  const int* cb_to_blue;
  const int* cr_to_green;
  const int* cb_to_green;
  // True when the row is one interleaved plane of data units, as decided by UsesDataUnits.
  bool data_units;
  int subsampling_h;
  int subsampling_v;
  // Which luma line of each data unit this bitmap row takes. It is clamped to 0..subsampling_v − 1
  // where it is used.
  int unit_line;
};

// Instantiated for the four combinations of 8- and 16-bit source and target, so the pixel loops
// read and write fixed-width samples with the depth settled at compile time.
template <bool kWideSource, bool kWideTarget>
void ConvertColorRow(const ColorJob& job) {
  constexpr int kSourceBits = kWideSource ? 16 : 8;
  constexpr int kTargetBits = kWideTarget ? 16 : 8;
  const RowJob& row = job.row;
  const SampleReader<kWideSource> sample(row.planes, job.source_samples, job.options.big_endian);
  const PixelWriter<kWideTarget> out(row.target, job.target_scheme, job.target_samples);
  auto to_byte = [](uint32_t v) { return ScaleSample(v, kSourceBits, 8); };

  switch (job.rule) {
    case ColorRule::kRGB: {
      // An alpha sample follows the three colour samples.
      const bool source_alpha =
          (HasAlphaSample(job.source_scheme) || job.options.alpha) && job.source_samples > 3;
      const bool blue_first = IsBlueFirst(job.source_scheme);
      // Gamma is applied only to 8-bit targets, where every colour value after scaling is an index
      // within the 256-entry table. Alpha is scaled but never gamma-corrected, and a source
      // without alpha writes opaque.
      const uint8_t* gamma = job.options.apply_gamma && !kWideTarget ? job.gamma_table : nullptr;
      auto colour = [gamma](uint32_t v) {
        v = ScaleSample(v, kSourceBits, kTargetBits);
        return gamma ? gamma[v] : v;
      };
      ForEachMaskedPixel(row.mask, row.count, [&](size_t x, size_t j) {
        uint32_t first = colour(sample(j, 0)), green = colour(sample(j, 1)),
                 third = colour(sample(j, 2));
        uint32_t alpha = source_alpha ? ScaleSample(sample(j, 3), kSourceBits, kTargetBits)
                                      : PixelWriter<kWideTarget>::kOpaque;
        // For a blue-first source the first sample is blue. The swap hands Write true red and
        // blue, and the writer then lays them out in the target's order.
        if (blue_first) std::swap(first, third);
        out.Write(x, first, green, third, alpha);
      });
      break;
    }
    case ColorRule::kCMYK:
      // Sample 3 is the black ink. Each ink is reduced to 8 bits before InkToByte, and a 16-bit
      // target gets the 8-bit result widened by 257.
      ForEachMaskedPixel(row.mask, row.count, [&](size_t x, size_t j) {
        uint32_t k = to_byte(sample(j, 3));
        out.WriteByteColor(x, InkToByte(to_byte(sample(j, 0)), k),
                           InkToByte(to_byte(sample(j, 1)), k),
                           InkToByte(to_byte(sample(j, 2)), k));
      });
      break;
    case ColorRule::kLab: {
      // Lab sources are 8-bit only, so every sample is a byte. byte_range maps an L* stored as
      // 0..255 onto 0..100, since 255 ÷ 2.55 = 100. With the chroma offset a byte of 200 means
      // +72. Without it the byte is read as signed, so 200 means −56.
      const bool byte_range = job.options.lab_byte_range;
      const bool offset = job.options.lab_chroma_offset;
      auto chroma = [offset](uint32_t v) {
        return offset ? static_cast<double>(static_cast<int>(v) - 128)
                      : static_cast<double>(static_cast<int8_t>(v));
      };
      ForEachMaskedPixel(row.mask, row.count, [&](size_t x, size_t j) {
        double l = sample(j, 0);
        if (byte_range) l /= 2.55;
        ByteColor c = LabToRGB(l, chroma(sample(j, 1)), chroma(sample(j, 2)));
        out.WriteByteColor(x, c.r, c.g, c.b);
      });
      break;
    }
    case ColorRule::kYCbCr: {
      // Red and blue each take one chroma term, green subtracts both, and each channel is clamped
      // to a byte. Example: outside Photo YCC, Y 100 with Cb = Cr = 128 meets zero table entries
      // and gives gray 100, 100, 100.
      auto write = [&](size_t x, uint32_t y, uint32_t cb, uint32_t cr) {
        int luma = static_cast<int>(y);
        out.WriteByteColor(x, ClampByte(luma + job.cr_to_red[cr]),
                           ClampByte(luma - job.cr_to_green[cr] - job.cb_to_green[cb]),
                           ClampByte(luma + job.cb_to_blue[cb]));
      };
      if (job.data_units) {
        // TIFF 6.0 section 21: each data unit holds h × v luma samples, row by
        // row, then one Cb and one Cr sample.
        const size_t h = job.subsampling_h;
        const size_t luma_count = h * job.subsampling_v;
        const size_t unit = luma_count + 2;
        const size_t line =
            static_cast<size_t>(std::clamp(job.unit_line, 0, job.subsampling_v - 1)) * h;
        const uint8_t* src = row.planes[0].data();
        // Pixels are located by x, not j. Pixel x uses unit x ÷ h, luma column x % h on the chosen
        // line, and then the unit's shared Cb and Cr. Example: h 2, v 2, unit_line 1 and x 5 give
        // unit 2 starting at byte 12, luma at offset 2 + 1 = 3, Cb at 4 and Cr at 5. The mask only
        // picks which target pixels are written.
        ForEachMaskedPixel(row.mask, row.count, [&](size_t x, size_t) {
          const uint8_t* u = src + (x / h) * unit;
          write(x, u[line + x % h], u[luma_count], u[luma_count + 1]);
        });
      } else {
        // Without data units each pixel carries its own Y, Cb and Cr, either interleaved or in
        // three planes.
        ForEachMaskedPixel(row.mask, row.count, [&](size_t x, size_t j) {
          write(x, sample(j, 0), sample(j, 1), sample(j, 2));
        });
      }
      break;
    }
  }
}

ColorRule RuleOf(ColorScheme source) {
  // Every RGB-family scheme falls to the default. SelectMethod has already refused schemes that
  // have no row method.
  switch (source) {
    case ColorScheme::kCMYK: return ColorRule::kCMYK;
    case ColorScheme::kCIELab: return ColorRule::kLab;
    case ColorScheme::kYCbCr:
    case ColorScheme::kPhotoYCC: return ColorRule::kYCbCr;
    default: return ColorRule::kRGB;
  }
}

}  // namespace

void TColorManager::ConvertRow(std::span<const std::span<const uint8_t>> planes, uint8_t row_mask,
                               int pixel_count, std::span<uint8_t> target, int unit_line) {
  // The method is chosen while method_ is kNone and before the empty-row return, so a bad
  // configuration throws even for a row with no pixels.
  if (method_ == Method::kNone) SelectMethod();
  if (pixel_count <= 0) return;
  CheckBuffers(planes, row_mask, pixel_count, target);
  const RowJob row{planes, row_mask, pixel_count, target};
  if (method_ == Method::kIndexed) {
    ConvertIndexedRow(row, source_.bits, source_.samples, target_.bits, options_.big_endian);
    return;
  }
  const ColorJob job{row,
                     RuleOf(source_.scheme),
                     source_.scheme,
                     source_.samples,
                     target_.scheme,
                     target_.samples,
                     options_,
                     gamma_table_.data(),
                     cr_to_red_,
                     cb_to_blue_,
                     cr_to_green_,
                     cb_to_green_,
                     UsesDataUnits(planes.size()),
                     subsampling_h_,
                     subsampling_v_,
                     unit_line};
  // SelectMethod admits only 8 or 16 bits on colour rows, so any depth that is not 16 here is 8.
  const bool wide_source = source_.bits == 16;
  const bool wide_target = target_.bits == 16;
  if (wide_source) {
    wide_target ? ConvertColorRow<true, true>(job) : ConvertColorRow<true, false>(job);
  } else {
    wide_target ? ConvertColorRow<false, true>(job) : ConvertColorRow<false, false>(job);
  }
}

}  // namespace qvx
