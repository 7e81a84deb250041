#include "io/formats/tiff_decoders.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "io/formats/reader_errors.h"
#include "io/messages.h"

namespace qvx {

// ---- PackBits ----------------------------------------------------------------

void TPackbitsRLEDecoder::DecodeBlock(std::span<const uint8_t>& source,
                                      std::span<uint8_t>& target) {
  size_t in = 0, out = 0;
  while (in < source.size() && out < target.size()) {
    const auto n = static_cast<int8_t>(source[in++]);
    if (n >= 0) {  // n + 1 literal bytes
      size_t present = std::min<size_t>(static_cast<size_t>(n) + 1, source.size() - in);
      size_t count = std::min(present, target.size() - out);
      std::memcpy(target.data() + out, source.data() + in, count);
      in += present;
      out += count;
    } else if (n != -128) {  // the next byte 1 − n times; −128 is a no-op
      if (in >= source.size()) break;
      size_t count = std::min<size_t>(static_cast<size_t>(1 - n), target.size() - out);
      std::memset(target.data() + out, source[in++], count);
      out += count;
    }
  }
  source = source.subspan(in);
  target = target.subspan(out);
}

// ---- TIFF LZW ----------------------------------------------------------------

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFreeCode = 258;
constexpr int kMinCodeWidth = 9;
constexpr int kMaxCodeWidth = 12;

// The width of the codes read while the table's next free code is
// `next_code`: one bit more as soon as the table is one entry short of the
// current width's limit (TIFF's "early change").
int CodeWidthFor(int next_code) {
  int width = kMinCodeWidth;
  while (width < kMaxCodeWidth && next_code + 1 >= (1 << width)) ++width;
  return width;
}

}  // namespace

TTIFFLZWDecoder::TTIFFLZWDecoder() : strings_(kMaxCodes) {}

// Every string a code stands for has already been written to the output
// once, so the table holds where: each code is copied from earlier output
// (an LZ77 copy) instead of being walked through a prefix chain. A new entry
// is the previous code's string plus the first byte written after it, which
// is the previous string's place with one byte more.
void TTIFFLZWDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  // The old-style (LSB-first) variant starts with a Clear code written
  // backwards: 0x00 0x01.
  if (source.size() >= 2 && source[0] == 0 && (source[1] & 1)) {
    RaiseDecoderError("LZW: the old-style bit order is not supported.");
  }
  const uint8_t* in = source.data();
  const size_t in_size = source.size();
  size_t in_pos = 0;
  uint64_t bit_buffer = 0;
  int bit_count = 0;
  uint8_t* out = target.data();
  const size_t capacity = target.size();
  size_t written = 0;
  int next_code = kFirstFreeCode;
  int width = kMinCodeWidth;
  bool have_previous = false;
  StringPlace previous{};
  while (written < capacity) {
    while (bit_count < width && in_pos < in_size) {
      bit_buffer = (bit_buffer << 8) | in[in_pos++];
      bit_count += 8;
    }
    if (bit_count < width) break;
    bit_count -= width;
    const int code = static_cast<int>((bit_buffer >> bit_count) & ((1u << width) - 1));
    if (code == kEndCode) break;
    if (code == kClearCode) {
      next_code = kFirstFreeCode;
      width = kMinCodeWidth;
      have_previous = false;
      continue;
    }
    StringPlace current{static_cast<uint32_t>(written), 1};
    if (code < 256) {
      out[written++] = static_cast<uint8_t>(code);
    } else {
      if (!have_previous || code > next_code)
        RaiseDecoderError("LZW: a code before the table holds it.");
      // The code being made is the previous string plus its own first byte.
      const StringPlace from =
          code == next_code ? StringPlace{previous.offset, previous.length + 1} : strings_[code];
      current.length = from.length;
      const size_t n = std::min<size_t>(from.length, capacity - written);
      if (from.offset + n <= written) {
        std::memcpy(out + written, out + from.offset, n);
      } else {
        for (size_t k = 0; k < n; ++k) out[written + k] = out[from.offset + k];
      }
      written += n;
    }
    if (have_previous && next_code < kMaxCodes) {  // a full table waits for Clear
      strings_[next_code++] = StringPlace{previous.offset, previous.length + 1};
      width = CodeWidthFor(next_code);
    }
    previous = current;
    have_previous = true;
  }
  source = source.subspan(in_pos);
  target = target.subspan(written);
}

// ---- Deflate -----------------------------------------------------------------

struct TLZ77Decoder::Stream {
  z_stream z{};
  bool ready = false;
};

TLZ77Decoder::TLZ77Decoder() : stream_(std::make_unique<Stream>()) {
  if (inflateInit(&stream_->z) != Z_OK) RaiseDecoderError(messages::kLz77Error);
  stream_->ready = true;
}

TLZ77Decoder::~TLZ77Decoder() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

void TLZ77Decoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  z_stream& z = stream_->z;
  if (inflateReset(&z) != Z_OK) RaiseDecoderError(messages::kLz77Error);
  // zlib counts in 32-bit units; a strip never comes near that.
  z.next_in = const_cast<Bytef*>(source.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(source.size(), UINT32_MAX));
  z.next_out = target.data();
  z.avail_out = static_cast<uInt>(std::min<size_t>(target.size(), UINT32_MAX));
  // One call with Z_FINISH: a strip is one whole stream, and zlib then skips
  // copying the output into its sliding window. Z_BUF_ERROR only says the
  // output filled up or the data ran out first; what was decoded stays.
  if (z.avail_out > 0 && z.avail_in > 0) {
    int status = inflate(&z, Z_FINISH);
    if (status != Z_STREAM_END && status != Z_OK && status != Z_BUF_ERROR)
      RaiseDecoderError(messages::kLz77Error);
  }
  size_t read = source.size() - z.avail_in;
  size_t written = static_cast<size_t>(z.next_out - target.data());
  source = source.subspan(read);
  target = target.subspan(written);
}

// ---- ThunderScan -------------------------------------------------------------

namespace {

constexpr int kSkip = 100;  // a delta code that emits no pixel
constexpr int kTwoBitDeltas[4] = {0, 1, kSkip, -1};
constexpr int kThreeBitDeltas[8] = {0, 1, 2, 3, kSkip, -3, -2, -1};

// Writes 4-bit pixels, high nibble first, into one row.
class NibbleRow {
 public:
  NibbleRow(uint8_t* row, int width) : row_(row), width_(width) {}
  bool Full() const { return count_ >= width_; }
  void Put(int value) {
    if (Full()) return;
    uint8_t& byte = row_[count_ / 2];
    if (count_ % 2 == 0) {
      byte = static_cast<uint8_t>(value << 4);
    } else {
      byte = static_cast<uint8_t>(byte | value);
    }
    ++count_;
  }

 private:
  uint8_t* row_;
  int width_;
  int count_ = 0;
};

}  // namespace

void TThunderDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  if (width_ <= 0) return;
  const size_t row_bytes = (static_cast<size_t>(width_) + 1) / 2;
  size_t in = 0, out = 0;
  while (in < source.size() && target.size() - out >= row_bytes) {
    NibbleRow row(target.data() + out, width_);
    int last = 0;
    auto delta = [&](int d) {
      if (d == kSkip) return;
      last = (last + d) & 0x0F;
      row.Put(last);
    };
    while (!row.Full() && in < source.size()) {
      const uint8_t byte = source[in++];
      switch (byte >> 6) {
        case 0:  // a run of the last pixel
          for (int n = byte & 0x3F; n > 0 && !row.Full(); --n) row.Put(last);
          break;
        case 1:  // three 2-bit deltas
          delta(kTwoBitDeltas[(byte >> 4) & 3]);
          delta(kTwoBitDeltas[(byte >> 2) & 3]);
          delta(kTwoBitDeltas[byte & 3]);
          break;
        case 2:  // two 3-bit deltas
          delta(kThreeBitDeltas[(byte >> 3) & 7]);
          delta(kThreeBitDeltas[byte & 7]);
          break;
        default:  // one raw pixel
          last = byte & 0x0F;
          row.Put(last);
          break;
      }
    }
    out += row_bytes;
  }
  source = source.subspan(in);
  target = target.subspan(out);
}

}  // namespace qvx
