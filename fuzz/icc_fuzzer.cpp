// Arbitrary bytes as the APP2 segments of a JPEG file's ICC profile: the
// bytes are cut before every "ICC_PROFILE\0" into segments. Putting them
// together may refuse them, never crash; a profile it accepts must split
// and go back together unchanged; the description reader takes the
// assembled profile and the raw bytes alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/icc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> segments;
  for (size_t at = bytes.find(qvx::kIccSegmentSignature); at != std::string_view::npos;) {
    const size_t next = bytes.find(qvx::kIccSegmentSignature, at + 1);
    segments.push_back(bytes.substr(at, next == std::string_view::npos ? next : next - at));
    at = next;
  }
  (void)qvx::IsSrgbIccProfile(bytes);
  if (const auto profile = qvx::AssembleIccProfile(segments)) {
    (void)qvx::IsSrgbIccProfile(*profile);
    const std::vector<std::string> split = qvx::SplitIccProfile(*profile);
    if (qvx::AssembleIccProfile({split.begin(), split.end()}) != profile) std::abort();
  }
  return 0;
}
