// Decoding JPEG streams with libjpeg-turbo: the header facts and saved
// markers first, then the pixels at a chosen scale into a 24-bit bitmap, or
// an 8-bit one (236 colours, Floyd–Steinberg, two-pass quantization for
// colour files; a gray palette for gray files).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/codec/jpeg_compressor.h"
#include "imaging/bitmap.h"
#include "imaging/limits.h"

namespace qvx {

struct TSavedMarker {
  int marker = 0;  // 0xE0..0xEF (APPn) or 0xFE (COM)
  std::string data;
};

// The colour space of a frame's components as the file declares it (by its
// JFIF or Adobe marker, else by the number of components).
enum class TJpegColourSpace { kUnknown, kGray, kYCbCr, kRgb, kCmyk, kYcck };

struct TJPEGHeaderInfo {
  int width = 0;
  int height = 0;
  int components = 0;
  // Each component's sampling factors in frame order (T.81 B.2.2 Hi, Vi).
  std::vector<TComponentSampling> sampling;
  bool progressive = false;       // SOF2 or SOF10
  bool arithmetic = false;        // arithmetic coding (SOF9..SOF11), not Huffman
  TJpegColourSpace colour_space = TJpegColourSpace::kUnknown;
  bool saw_adobe = false;         // an Adobe APP14 marker (its CMYK inks are stored inverted)
  bool multiple_scans = false;    // progressive, or sequential with several scans
  unsigned restart_interval = 0;  // in MCUs
  bool saw_jfif = false;
  uint8_t density_unit = 0;
  uint16_t x_density = 0;
  uint16_t y_density = 0;
  std::vector<TSavedMarker> markers;  // COM and APPn segments in file order
};

struct TDecodeProgress {
  TCodecProgress pass;
  int output_scanline = 0;  // rows delivered so far
  int output_height = 0;
};

struct TDecodeOptions {
  int scale_shift = 0;                                   // 0 full size, 1 half, 2 quarter, 3 eighth
  bool eight_bit = false;                                // colour-quantized (or gray) 8-bit output
  std::function<void(const TDecodeProgress&)> progress;  // may throw EAbort
  ImageLimits limits;
};

class TJPEGDecoder {
 public:
  // Borrows `data` for the decoder's lifetime.
  explicit TJPEGDecoder(std::span<const uint8_t> data);
  ~TJPEGDecoder();
  TJPEGDecoder(const TJPEGDecoder&) = delete;
  TJPEGDecoder& operator=(const TJPEGDecoder&) = delete;

  // Reads the header, saving COM and APP0..APP15 segments in full. Throws
  // EJPEG for a stream the library refuses.
  const TJPEGHeaderInfo& ReadHeader();

  // Decodes the picture (reading the header first when needed). A gray file
  // gives an 8-bit gray bitmap; `eight_bit` quantizes colour files to 236
  // colours. Rows are top-down.
  TBitmap Decode(const TDecodeOptions& options);
  // The same into `into`: a 24-bit result of the size `into` already has is
  // written over its pixels (every row is), which spares allocating, clearing
  // and first touching tens of megabytes when the same picture is decoded
  // again. On failure `into` is left empty, never half written.
  void Decode(const TDecodeOptions& options, TBitmap& into);

  const std::vector<std::string>& Messages() const;

  // The library-facing state (public only so the C callbacks can reach it).
  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Header facts without decoding.
// Throws EJPEG for a stream the library refuses.
TJPEGHeaderInfo ReadJPEGHeader(std::span<const uint8_t> data);

}  // namespace qvx
