#include "io/formats/tiff_decoders.h"

#include <algorithm>
#include <cstring>

#include "io/formats/reader_errors.h"
#include "io/messages.h"

namespace qvx {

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
