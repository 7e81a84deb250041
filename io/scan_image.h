// A scanned picture as the scanner delivers it: frames of raw lines (grey,
// interleaved RGB, or one frame per colour) put together into a packed
// device-independent bitmap (header, colour table, pixels), and that bitmap
// written as a BMP file. The scanner driver is outside the program, so
// every size it announces is checked against the picture limits before
// anything is kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "imaging/limits.h"

namespace qvx {

enum class ScanFrameFormat : uint8_t { kGray, kRgb, kRed, kGreen, kBlue };

// One frame's parameters as the driver reports them.
struct ScanFrameParameters {
  ScanFrameFormat format = ScanFrameFormat::kGray;
  bool last_frame = true;
  int bytes_per_line = 0;
  int pixels_per_line = 0;
  int lines = 0;  // -1: unknown until the frame ends (hand scanners)
  int depth = 8;  // bits per sample: 1, 8 or 16
};

// Collects the frames of one scan. Grey pictures become 8-bit bitmaps with
// a grey palette (line art 1-bit, black and white), colour pictures 24-bit;
// 16-bit samples keep their high byte. Every call throws EInvalidGraphic for
// parameters or data the limits refuse.
class ScanImageAssembler {
 public:
  explicit ScanImageAssembler(const ImageLimits& limits = {});

  void BeginFrame(const ScanFrameParameters& parameters);
  // Data of the current frame, in any pieces. Bytes beyond the lines the
  // frame announced are dropped.
  void Append(std::span<const uint8_t> data);
  // A frame of unknown length keeps its whole lines; a frame that ended
  // early keeps the lines it delivered.
  void EndFrame();
  // True once the last frame has ended.
  bool Complete() const;
  // Bytes expected in all, for progress; 0 when unknown.
  uint64_t ExpectedBytes() const;
  uint64_t ReceivedBytes() const { return received_; }

  // The packed bitmap of a complete scan, with `dpi` as its resolution.
  std::vector<uint8_t> TakePackedBitmap(int dpi);

 private:
  struct Frame {
    ScanFrameParameters parameters;
    std::vector<uint8_t> data;
    int lines = 0;  // whole lines kept
  };
  uint64_t MaxFrameBytes(const ScanFrameParameters& p) const;

  ImageLimits limits_;
  std::vector<Frame> frames_;
  bool in_frame_ = false;
  bool complete_ = false;
  uint64_t received_ = 0;
};

// Writes a packed bitmap as a BMP file: colour count = the header's
// colours-used value, or 2^bits for 8 bits and fewer when that is 0; an
// uncompressed image with image size 0 gets ((width × bits + 31) ÷ 32) × 4 ×
// height; the 14-byte file header gives file size = offset + image size and
// offset = 54 + 4 × colour count; then the packed bitmap follows. Throws
// EInvalidGraphic for a bitmap that does not hold what its header says (or
// is compressed with image size 0) and EFCreateError/EWriteError when the
// file cannot be written.
void WriteNativeImageToFile(std::span<const uint8_t> packed_bitmap,
                            const std::filesystem::path& file);

}  // namespace qvx
