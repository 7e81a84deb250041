// A second start's hand-over message comes from another process: any bytes must
// decode to a list or be ignored, never crash; what decodes must encode back to
// the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "documents/workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> message(data, size);
  (void)qvx::HandOverMessageSize(message.first(std::min(size, qvx::kHandOverHeaderSize)));
  const auto entries = qvx::DecodeHandOver(message);
  if (!entries) return 0;
  const auto encoded = qvx::EncodeHandOver(*entries);
  if (!encoded || qvx::DecodeHandOver(*encoded) != entries) std::abort();
  return 0;
}
