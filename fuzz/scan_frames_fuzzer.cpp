// Arbitrary frame parameters and data, as a scanner driver could report
// them, into the scan assembler: it may refuse them, never crash or grow
// beyond the limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/errors.h"
#include "io/scan_image.h"

namespace {

struct Reader {
  std::span<const uint8_t> data;
  bool Has(size_t n) const { return data.size() >= n; }
  uint32_t Take(size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint32_t{data[i]} << (8 * i);
    data = data.subspan(n);
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvx::ImageLimits limits;
  limits.max_pixels = 4'000'000;
  qvx::ScanImageAssembler assembler(limits);
  Reader in{std::span<const uint8_t>(data, size)};
  constexpr int kDepths[] = {1, 8, 16, 4};
  try {
    // Per frame: format, last-frame flag, line bytes, pixels, lines (signed),
    // depth, then the length of its data and the data.
    while (in.Has(12) && !assembler.Complete()) {
      qvx::ScanFrameParameters p;
      p.format = static_cast<qvx::ScanFrameFormat>(in.Take(1) % 5);
      p.last_frame = in.Take(1) & 1;
      p.bytes_per_line = static_cast<int16_t>(in.Take(2));
      p.pixels_per_line = static_cast<int16_t>(in.Take(2));
      p.lines = static_cast<int16_t>(in.Take(2));
      p.depth = kDepths[in.Take(1) % 4];
      const size_t announced = in.Take(3);
      const size_t length = std::min(announced, in.data.size());
      assembler.BeginFrame(p);
      assembler.Append(in.data.first(length / 2));
      assembler.Append(in.data.subspan(length / 2, length - length / 2));
      in.data = in.data.subspan(length);
      assembler.EndFrame();
    }
    if (assembler.Complete()) (void)assembler.TakePackedBitmap(300);
  } catch (const qvx::EQvxError&) {
  }
  return 0;
}
