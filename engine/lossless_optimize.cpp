/*
 * Decides which marker segments survive a lossless transcode of a JPEG and runs TranscodeJpeg with
 * the chosen scans and restart interval. KeepsMarker classifies each segment, and OptimizeJpeg
 * passes it to the transcoder as the keep_marker callback.
 */
#include "engine/lossless_optimize.h"

#include "engine/icc_profile.h"
#include "engine/profile.h"

namespace qvx {
namespace {

constexpr int kApp0 = 0xE0;
constexpr int kComment = 0xFE;

bool IsMultiPictureIndex(int marker, std::string_view data) {
  // The multi-picture index travels in the same APPn as ICC pieces and is told apart by its
  // leading text.
  return marker == kApp0 + kIccMarkerText && data.starts_with(std::string_view("MPF\0", 4));
}

// EXIF and XMP travel in APP1, IPTC in Photoshop's APP13 image resources.
bool IsPictureMetadata(int marker, std::string_view data) {
  if (marker == kApp0 + kExifMarkerText) return true;
  return marker == 0xED && data.starts_with(std::string_view("Photoshop 3.0\0", 14));
}

}  // namespace

bool KeepsMarker(const TMarkerChoice& choice, int marker, std::string_view data) {
  // The index is dropped even when nothing is stripped.
  if (IsMultiPictureIndex(marker, data)) return false;
  if (!choice.strip) return true;
  if (IsPictureMetadata(marker, data)) return choice.keep_exif;
  if (marker == kApp0 + kIccMarkerText && IsIccSegment(data)) return choice.keep_icc;
  if (marker == kComment) return choice.keep_comment;
  // When stripping, every segment that is neither metadata, nor an ICC piece, nor a comment is
  // dropped, APP0 included.
  return false;
}

TTranscodeResult OptimizeJpeg(std::span<const uint8_t> jpeg, const TLosslessSettings& settings) {
  TTranscodeOptions options;
  options.scans = settings.scans;
  options.restart_interval = settings.restart_interval;
  // The lambda holds its own copy of the marker choice, so it does not refer back to settings.
  options.keep_marker = [markers = settings.markers](int marker, std::string_view data) {
    return KeepsMarker(markers, marker, data);
  };
  return TranscodeJpeg(jpeg, options);
}

}  // namespace qvx
