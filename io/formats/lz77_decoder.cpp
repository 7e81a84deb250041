/*
 * Inflates zlib-wrapped Deflate data into targets the caller sizes. BeginDecoding opens a fresh
 * z_stream. DecodeBlock opens one itself if none is open, lets libdeflate try the first non-empty
 * block of a stream when whole_ exists, and otherwise inflates step by step. Both paths shrink the
 * caller's spans by what was read and written.
 */
#include "io/formats/lz77_decoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "io/formats/reader_errors.h"
#include "io/messages.h"

namespace qvx {

TLZ77Decoder::TLZ77Decoder(bool whole_streams) {
  if (whole_streams) whole_ = libdeflate_alloc_decompressor();  // none: zlib does it all
}

TLZ77Decoder::~TLZ77Decoder() {
  EndDecoding();
  if (whole_) libdeflate_free_decompressor(whole_);
}

void TLZ77Decoder::BeginDecoding() {
  // Releases any earlier zlib state before reinitialising, so calling BeginDecoding twice does not
  // leak it.
  EndDecoding();
  stream_ = z_stream{};
  if (inflateInit(&stream_) != Z_OK) RaiseDecoderError(messages::kLz77Error);
  started_ = true;
  ended_ = false;
  fresh_ = true;
}

void TLZ77Decoder::EndDecoding() {
  if (!started_) return;
  inflateEnd(&stream_);
  started_ = false;
}

bool TLZ77Decoder::DecodeWholeStream(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  size_t read = 0, written = 0;
  if (libdeflate_zlib_decompress_ex(whole_, source.data(), source.size(), target.data(),
                                    target.size(), &read, &written) != LIBDEFLATE_SUCCESS)
    return false;
  // The spans move only on success; a failed attempt leaves them untouched, so zlib starts over
  // from the same bytes.
  source = source.subspan(read);
  target = target.subspan(written);
  ended_ = true;
  return true;
}

void TLZ77Decoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  if (!started_) BeginDecoding();
  // Only the first call after BeginDecoding may take the libdeflate path.
  const bool fresh = std::exchange(fresh_, false);
  if (fresh && whole_ && !source.empty() && !target.empty() && DecodeWholeStream(source, target))
    return;
  // avail_in and avail_out are uInt, so spans longer than its maximum are fed in several steps.
  constexpr size_t kMaxStep = std::numeric_limits<uInt>::max();
  while (!ended_ && !source.empty() && !target.empty()) {
    const size_t in = std::min(source.size(), kMaxStep);
    const size_t out = std::min(target.size(), kMaxStep);
    stream_.next_in = const_cast<Bytef*>(source.data());
    stream_.avail_in = static_cast<uInt>(in);
    stream_.next_out = target.data();
    stream_.avail_out = static_cast<uInt>(out);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    const size_t read = in - stream_.avail_in;
    const size_t written = out - stream_.avail_out;
    source = source.subspan(read);
    target = target.subspan(written);
    if (status == Z_STREAM_END) {
      ended_ = true;
    } else if (status != Z_OK || (read == 0 && written == 0)) {
      RaiseDecoderError(messages::kLz77Error);
    }
  }
}

}  // namespace qvx
