// TPackbitsRLEDecoder: Apple PackBits run-length data (TIFF 6.0 section 9,
// Photoshop image data). A header byte n of 0..127 copies the next n + 1
// bytes, −1..−127 repeats the next byte 1 − n times, −128 is skipped.
#pragma once

#include "io/formats/decoder.h"

namespace qvx {

class TPackbitsRLEDecoder : public TDecoder {
 public:
  // Stops when the target is full or the source is used up; a run that would
  // overflow the target is cut at its end.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;
};

}  // namespace qvx
