/*
 * Gives decoders a default EncodeBlock that always throws, so decode-only coders need none.
 */
#include "io/formats/decoder.h"

#include "imaging/errors.h"

namespace qvx {

void TDecoder::EncodeBlock(std::span<const uint8_t>&, std::span<uint8_t>&) {
  throw EInvalidGraphicOperation("This decoder cannot encode");
}

}  // namespace qvx
