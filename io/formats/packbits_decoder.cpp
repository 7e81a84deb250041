/*
 * Expands PackBits runs from the source span into the target span and advances both by what was
 * used, so the caller can feed the data in pieces.
 */
#include "io/formats/packbits_decoder.h"

#include <algorithm>
#include <cstring>

namespace qvx {

void TPackbitsRLEDecoder::DecodeBlock(std::span<const uint8_t>& source,
                                      std::span<uint8_t>& target) {
  size_t in = 0, out = 0;
  while (in < source.size() && out < target.size()) {
    const auto n = static_cast<int8_t>(source[in++]);
    if (n >= 0) {
      size_t count =
          std::min<size_t>({static_cast<size_t>(n) + 1, source.size() - in, target.size() - out});
      // A literal cut short by a full target still consumes all its source bytes, so the next call
      // starts at the following header.
      std::memcpy(target.data() + out, source.data() + in, count);
      in += static_cast<size_t>(n) + 1 > source.size() - in ? source.size() - in
                                                            : static_cast<size_t>(n) + 1;
      out += count;
    } else if (n != -128) {
      // A repeat header at the end of the source is consumed without output.
      if (in >= source.size()) break;
      const uint8_t value = source[in++];
      const size_t count = std::min<size_t>(1 - n, target.size() - out);
      std::memset(target.data() + out, value, count);
      out += count;
    }
  }
  source = source.subspan(in);
  target = target.subspan(out);
}

}  // namespace qvx
