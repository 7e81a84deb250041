// Arbitrary bytes into lossless optimization, the first byte choosing the
// scans, the restart interval and the markers kept: it may refuse them or
// report damage, never crash; a small picture limit keeps a claimed huge
// frame from being buffered.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/lossless_optimize.h"
#include "imaging/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  qvx::TTranscodeOptions options;
  options.scans = static_cast<qvx::TTranscodeScans>(choice % 3);
  if (choice & 0x04) options.restart_interval = (choice >> 4) & 3;
  const qvx::TMarkerChoice markers{(choice & 0x08) != 0, (choice & 0x40) != 0,
                                   (choice & 0x80) != 0, false};
  options.keep_marker = [markers](int marker, std::string_view segment) {
    return qvx::KeepsMarker(markers, marker, segment);
  };
  options.limits.max_pixels = 4'000'000;
  try {
    qvx::TranscodeJpeg(std::span<const uint8_t>(data + 1, size - 1), options);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
