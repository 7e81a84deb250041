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

// Reads codes of a growing width, most significant bit first.
class MsbBitReader {
 public:
  explicit MsbBitReader(std::span<const uint8_t> data) : data_(data) {}
  // The next `width`-bit code, or −1 when the data ends.
  int Read(int width) {
    while (bits_ < width) {
      if (pos_ >= data_.size()) return -1;
      buffer_ = (buffer_ << 8) | data_[pos_++];
      bits_ += 8;
    }
    bits_ -= width;
    return static_cast<int>((buffer_ >> bits_) & ((1u << width) - 1));
  }
  size_t Consumed() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

// The width of the next code: one bit more as soon as the table is one entry
// short of the current width's limit (TIFF's "early change").
int CodeWidthFor(int next_code) {
  if (next_code + 1 >= 2048) return 12;
  if (next_code + 1 >= 1024) return 11;
  if (next_code + 1 >= 512) return 10;
  return 9;
}

}  // namespace

TTIFFLZWDecoder::TTIFFLZWDecoder()
    : prefix_(kMaxCodes), suffix_(kMaxCodes), first_(kMaxCodes), length_(kMaxCodes) {
  for (int c = 0; c < 256; ++c) {
    suffix_[c] = first_[c] = static_cast<uint8_t>(c);
    length_[c] = 1;
  }
}

void TTIFFLZWDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  // The old-style (LSB-first) variant starts with a Clear code written
  // backwards: 0x00 0x01.
  if (source.size() >= 2 && source[0] == 0 && (source[1] & 1)) {
    RaiseDecoderError("LZW: the old-style bit order is not supported.");
  }
  MsbBitReader bits(source);
  uint8_t* out = target.data();
  const size_t capacity = target.size();
  size_t written = 0;
  int next_code = kFirstFreeCode;
  int previous = -1;
  while (written < capacity) {
    int code = bits.Read(CodeWidthFor(next_code));
    if (code < 0 || code == kEndCode) break;
    if (code == kClearCode) {
      next_code = kFirstFreeCode;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (code > 255) RaiseDecoderError("LZW: a code before the table holds it.");
      out[written++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    if (code > next_code) RaiseDecoderError("LZW: a code before the table holds it.");
    // The new entry: the previous string plus the first byte of this one (of
    // itself when the code is the entry being made).
    if (next_code < kMaxCodes) {
      uint8_t first = code == next_code ? first_[previous] : first_[code];
      prefix_[next_code] = static_cast<uint16_t>(previous);
      suffix_[next_code] = first;
      first_[next_code] = first_[previous];
      length_[next_code] = static_cast<uint16_t>(length_[previous] + 1);
      ++next_code;
    } else if (code == next_code) {
      RaiseDecoderError("LZW: the code table overflows.");
    }
    // Write the string from its end; a string running past the target is cut.
    size_t length = length_[code];
    int c = code;
    size_t room = capacity - written;
    for (size_t skip = length > room ? length - room : 0; skip > 0; --skip) c = prefix_[c];
    size_t n = std::min(length, room);
    for (size_t i = n; i-- > 0;) {
      out[written + i] = suffix_[c];
      c = prefix_[c];
    }
    written += n;
    previous = code;
  }
  source = source.subspan(bits.Consumed());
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
  while (z.avail_out > 0 && z.avail_in > 0) {
    int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) break;
    if (status != Z_OK) RaiseDecoderError(messages::kLz77Error);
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
