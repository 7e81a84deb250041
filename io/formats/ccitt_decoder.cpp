/*
 * Decodes CCITT fax data into 1-bit rows in which set bits are black. Prefix tables are built once
 * from the code lists: each run table maps every 13-bit window to the code it starts with, and the
 * mode table does the same over 7 bits. TCCITTDecoder::DecodeBlock runs the strip loop. It fills
 * whole rows of the target, asks the subclass's DecodeRow for each, then swaps the changing
 * elements just found into the reference row for the next row. The Group 3 decoder picks one- or
 * two-dimensional coding per row and handles end-of-line codes; the Modified Huffman decoder codes
 * every row one-dimensionally and aligns after it.
 */
#include "io/formats/ccitt_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "io/formats/reader_errors.h"

namespace qvx {
namespace {

// ---- Code tables (ITU-T T.4, tables 2 and 3, and figure 7) -------------------

struct Code {
  // Each code is written as '0' and '1' characters in the order its bits arrive.
  std::string_view bits;
  int run;
};

// Negative, so it can never be taken for a run length once it is stored in a table.
constexpr int kEndOfLine = -2;

// Terminating codes for runs 0–63 come first, then make-up codes for multiples of 64. ReadRun uses
// "below 64" to tell the two kinds apart.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},
    {"1011", 4},         {"1100", 5},         {"1110", 6},         {"1111", 7},
    {"10011", 8},        {"10100", 9},        {"00111", 10},       {"01000", 11},
    {"001000", 12},      {"000011", 13},      {"110100", 14},      {"110101", 15},
    {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},
    {"0101000", 24},     {"0101011", 25},     {"0010011", 26},     {"0100100", 27},
    {"0011000", 28},     {"00000010", 29},    {"00000011", 30},    {"00011010", 31},
    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},    {"00010100", 35},
    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},
    {"00101101", 44},    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},
    {"00001011", 48},    {"01010010", 49},    {"01010011", 50},    {"01010100", 51},
    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},    {"01011000", 55},
    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},
    {"11011", 64},       {"10010", 128},      {"010111", 192},     {"0110111", 256},
    {"00110110", 320},   {"00110111", 384},   {"01100100", 448},   {"01100101", 512},
    {"01101000", 576},   {"01100111", 640},   {"011001100", 704},  {"011001101", 768},
    {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664},    {"010011011", 1728},
};

// The black codes follow the same layout as the white ones. Their longest code, thirteen bits,
// sets kRunPeekBits.
constexpr Code kBlackCodes[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// Make-up codes shared by both colours, and the end-of-line code.
constexpr Code kCommonCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},        {"00000001101", 1920},
    {"000000010010", 1984}, {"000000010011", 2048},       {"000000010100", 2112},
    {"000000010101", 2176}, {"000000010110", 2240},       {"000000010111", 2304},
    {"000000011100", 2368}, {"000000011101", 2432},       {"000000011110", 2496},
    {"000000011111", 2560}, {"000000000001", kEndOfLine},
};

// The order of the enumerators matches kOffsets in DecodeTwoDimensional: the vertical modes kV0 to
// kVL3 sit at indices 2 to 8.
enum Mode : int8_t { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kExtension };

constexpr Code kModeCodes[] = {
    {"0001", kPass},   {"001", kHorizontal},    {"1", kV0},    {"011", kVR1},
    {"000011", kVR2},  {"0000011", kVR3},       {"010", kVL1}, {"000010", kVL2},
    {"0000010", kVL3}, {"0000001", kExtension},
};

// Each window is as wide as the longest code in its table, so any code is found with a single
// lookup and free_bits in AddCodes is never negative.
constexpr int kRunPeekBits = 13;
constexpr int kModePeekBits = 7;

struct Entry {
  int16_t value = 0;
  // The tables are value-initialised, so any window that no code covers keeps length 0, and the
  // decoders treat that as an invalid code.
  uint8_t length = 0;  // 0: no code starts with these bits
};

template <int kPeekBits>
using Table = std::array<Entry, 1u << kPeekBits>;

// Every kPeekBits-bit pattern that starts with a code maps to that code.
template <int kPeekBits>
void AddCodes(Table<kPeekBits>& table, std::span<const Code> codes) {
  // A code of n bits fills 2^(k−n) slots, one for every possible tail. For example, the 1-bit V0
  // code "1" fills mode slots 64 to 127.
  for (const Code& c : codes) {
    unsigned prefix = 0;
    for (char bit : c.bits) prefix = (prefix << 1) | (bit == '1' ? 1u : 0u);
    int free_bits = kPeekBits - static_cast<int>(c.bits.size());
    for (unsigned tail = 0; tail < (1u << free_bits); ++tail) {
      table[(prefix << free_bits) | tail] = {static_cast<int16_t>(c.run),
                                             static_cast<uint8_t>(c.bits.size())};
    }
  }
}

Table<kRunPeekBits> MakeRunTable(std::span<const Code> codes) {
  Table<kRunPeekBits> table{};
  AddCodes<kRunPeekBits>(table, codes);
  // The shared make-up codes and the EOL go into the tables of both colours.
  AddCodes<kRunPeekBits>(table, kCommonCodes);
  return table;
}

// Each table is built on first use; a function-local static is initialised only once, even when
// several threads reach it.
const Table<kRunPeekBits>& RunTable(bool black) {
  static const Table<kRunPeekBits> white = MakeRunTable(kWhiteCodes);
  static const Table<kRunPeekBits> blacks = MakeRunTable(kBlackCodes);
  return black ? blacks : white;
}

const Table<kModePeekBits>& ModeTable() {
  static const Table<kModePeekBits> table = [] {
    Table<kModePeekBits> t{};
    AddCodes<kModePeekBits>(t, kModeCodes);
    return t;
  }();
  return table;
}

// Swaps the nibbles, then the bit pairs, then single bits: 0x01 becomes 0x80, and 0xB0 becomes
// 0x0D.
uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Sets the bits of pixels [from, to) of a 1-bit row (black).
void PaintBlack(uint8_t* row, int from, int to) {
  // Bit 7 of each byte is the leftmost pixel, so pixel 9 sets 0x40 in byte 1.
  for (int x = from; x < to; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

// Longest run the decoder adds up before clamping; keeps the sum in range.
constexpr int kRunCap = 1 << 24;

}  // namespace

// Reads the bits of one strip in coding order; beyond the end it reads zeros.
class TCCITTDecoder::BitReader {
 public:
  BitReader(std::span<const uint8_t> data, bool reversed) : data_(data), reversed_(reversed) {}

  // The position counts bits, so the end lies at eight bits per byte.
  bool AtEnd() const { return position_ >= data_.size() * 8; }
  uint64_t Position() const { return position_; }
  void Rewind(uint64_t position) { position_ = position; }
  void Skip(int n) { position_ += static_cast<uint64_t>(n); }
  // A partly read byte is rounded up and counted as used. The result is capped at the data size
  // because reads past the end still move position_ forward.
  size_t BytesConsumed() const {
    return static_cast<size_t>(std::min<uint64_t>((position_ + 7) / 8, data_.size()));
  }
  // The next `n` (≤ 16) bits, first bit highest.
  unsigned Peek(int n) const {
    // Reads 24 bits, so any n up to 16 fits from any bit offset. At offset 7 with n = 16, the
    // shift is 24 − 7 − 16 = 1.
    uint64_t byte = position_ >> 3;
    uint32_t window = (ByteAt(byte) << 16) | (ByteAt(byte + 1) << 8) | ByteAt(byte + 2);
    int shift = 24 - static_cast<int>(position_ & 7) - n;
    return (window >> shift) & ((1u << n) - 1);
  }
  unsigned ReadBit() {
    unsigned bit = Peek(1);
    Skip(1);
    return bit;
  }
  // Moves on to the next multiple of `bits` from the strip's start.
  void AlignTo(int bits) {
    uint64_t b = static_cast<uint64_t>(bits);
    // Rounds up. At bit 17, aligning to 8 moves to 24 and aligning to 16 moves to 32; a position
    // already on a multiple stays where it is.
    position_ = (position_ + b - 1) / b * b;
  }

 private:
  uint32_t ByteAt(uint64_t i) const {
    // Past the data every byte reads as zero, which lets Peek look ahead at the end of a strip.
    if (i >= data_.size()) return 0;
    uint8_t b = data_[static_cast<size_t>(i)];
    // With reversed order each byte's bits are flipped, so Peek still sees the first coded bit as
    // the highest.
    return reversed_ ? ReverseBits(b) : b;
  }

  std::span<const uint8_t> data_;
  bool reversed_;
  uint64_t position_ = 0;
};

namespace {

// One run of the colour: make-up codes followed by a terminating code.
// Returns −1 when the data or the row ends early (an EOL is left unread).
template <typename Reader>
int ReadRun(Reader& bits, bool black) {
  const auto& table = RunTable(black);
  int total = 0;
  for (;;) {
    // Checked before every code, so a strip that ends between a make-up code and its terminating
    // code also returns −1.
    if (bits.AtEnd()) return -1;
    Entry e = table[bits.Peek(kRunPeekBits)];
    if (e.length == 0) RaiseDecoderError("CCITT: invalid run-length code.");
    // The EOL is only peeked and not skipped, so the row loop can consume it when the next row
    // starts.
    if (e.value == kEndOfLine) return -1;
    bits.Skip(e.length);
    // The clamp keeps a long chain of make-up codes from overflowing int.
    total = std::min(total + e.value, kRunCap);
    // Terminating codes end the run, while make-up codes loop for more: 64 followed by 5 gives 69.
    if (e.value < 64) return total;
  }
}

}  // namespace

// A negative width becomes 0, and DecodeBlock then returns at once without consuming anything.
TCCITTDecoder::TCCITTDecoder(int width, bool reversed_bit_order)
    : width_(std::max(width, 0)), reversed_(reversed_bit_order) {}

void TCCITTDecoder::DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) {
  // Rows are packed into whole bytes, so a width of 10 takes 2 bytes per row.
  const size_t row_bytes = (static_cast<size_t>(width_) + 7) / 8;
  if (row_bytes == 0) return;
  BitReader bits(source, reversed_);
  // An empty reference list gets only the sentinels in DecodeTwoDimensional, which stands for an
  // all-white row above the first one.
  reference_.clear();  // every strip starts from a white reference row
  size_t out = 0;
  // Only whole rows are decoded; a target with less than one row left is not touched.
  while (target.size() - out >= row_bytes) {
    uint8_t* row = target.data() + out;
    // Each row starts white, so the decoders only ever need to set bits.
    std::memset(row, 0, row_bytes);
    current_.clear();
    // When DecodeRow declines, the loop stops without advancing out, so that row, though already
    // cleared, stays unconsumed in target.
    if (!DecodeRow(bits, row)) break;
    FinishRow();
    out += row_bytes;
  }
  // Both spans are advanced in place so the caller can see how much of each was used; source moves
  // by whole bytes, as BytesConsumed rounds up.
  source = source.subspan(bits.BytesConsumed());
  target = target.subspan(out);
}

void TCCITTDecoder::DecodeOneDimensional(BitReader& bits, uint8_t* row) {
  int a0 = 0;
  bool black = false;
  // Runs alternate, starting with white; a first white run of 0 lets a row begin with black.
  while (a0 < width_) {
    int run = ReadRun(bits, black);
    // A missing run, at an EOL or at the end of the strip, ends the row early, and the rest of the
    // row stays white.
    if (run < 0) break;
    // A run past the row's end is cut at width_, and the loop then stops because a0 equals width_.
    int end = std::min(a0 + run, width_);
    if (black) PaintBlack(row, a0, end);
    a0 = end;
    // Every colour change is recorded for the next row's reference, including the last one at
    // width_.
    current_.push_back(a0);
    black = !black;
  }
}

void TCCITTDecoder::DecodeTwoDimensional(BitReader& bits, uint8_t* row) {
  // The reference row's changing elements, with sentinels at the row's end
  // of both parities (even entries turn white to black).
  std::vector<int>& ref = reference_;
  // The size is restored at the end so the sentinels never reach FinishRow.
  const size_t real = ref.size();
  // Three copies of width_ keep ref[b + 1] valid wherever the search below stops, because it never
  // moves b past ref.size() − 2.
  ref.insert(ref.end(), 3, width_);
  // Starting at −1 lets a change at position 0 count as lying right of a0; start clamps the value
  // back to 0 for painting.
  int a0 = -1;  // the imaginary element before the row
  bool black = false;
  size_t b = 0;
  while (a0 < width_ && !bits.AtEnd()) {
    // b1: the first changing element right of a0 that turns a0's colour.
    while (b > 0 && ref[b - 1] > a0) --b;
    while (b + 2 < ref.size() && (ref[b] <= a0 || (b & 1) != (black ? 1u : 0u))) ++b;
    // With a0 white, b stops on an even entry (a change from white to black); with a0 black, it
    // stops on an odd one. b2 is the next change after b1.
    const int b1 = ref[b];
    const int b2 = ref[b + 1];
    const int start = std::max(a0, 0);
    // Seven zero bits cannot begin any mode code, so they are taken as the start of an EOL and
    // left unread for the next row.
    if (bits.Peek(kModePeekBits) == 0) break;  // an EOL: the row ends early
    Entry mode = ModeTable()[bits.Peek(kModePeekBits)];
    if (mode.length == 0 || mode.value == kExtension)
      RaiseDecoderError("CCITT: invalid or unsupported 2-D mode code.");
    bits.Skip(mode.length);
    if (mode.value == kPass) {
      // In pass mode a0's colour runs on to b2 without a change, so nothing is recorded in
      // current_ and the colour is not flipped.
      if (black) PaintBlack(row, start, b2);
      a0 = b2;
    } else if (mode.value == kHorizontal) {
      int first = ReadRun(bits, black);
      // The second run is read only if the first one succeeded; if either fails, the row ends with
      // what has already been painted.
      int second = first < 0 ? -1 : ReadRun(bits, !black);
      if (second < 0) break;
      int a1 = std::min(start + first, width_);
      int a2 = std::min(a1 + second, width_);
      // The first run has a0's colour and the second the other colour; only the black one is
      // painted, [start, a1) when a0 is black and [a1, a2) otherwise. Two changes leave the colour
      // as it was.
      PaintBlack(row, black ? start : a1, black ? a1 : a2);
      current_.push_back(a1);
      current_.push_back(a2);
      a0 = a2;
    } else {
      static constexpr int kOffsets[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
      // The vertical modes place a1 relative to b1: with b1 = 10, VR2 gives 12 and VL1 gives 9.
      int a1 = b1 + kOffsets[mode.value];
      // a1 may equal start (a run of zero length) but may not lie before it or past the end of the
      // row.
      if (a1 < start || a1 > width_) RaiseDecoderError("CCITT: vertical code leaves the row.");
      if (black) PaintBlack(row, start, a1);
      current_.push_back(a1);
      black = !black;
      a0 = a1;
    }
  }
  ref.resize(real);
}

// Swaps rather than copies: the row just decoded becomes the reference, and the old reference
// becomes the buffer that DecodeBlock clears next.
void TCCITTDecoder::FinishRow() { reference_.swap(current_); }

// ---- Group 3 -----------------------------------------------------------------

TCCITTFax3Decoder::TCCITTFax3Decoder(uint32_t t4_options, int width, bool reversed_bit_order)
    : TCCITTDecoder(width, reversed_bit_order), options_(t4_options) {
  // Rejected in the constructor, so a decoder with this option is never built.
  if (options_ & kT4Uncompressed) RaiseDecoderError("CCITT: uncompressed mode is not supported.");
}

namespace {

// Consumes an EOL (eleven or more zeros, then a one) when one comes next.
template <typename Reader>
bool SkipEndOfLine(Reader& bits) {
  // Counts zeros from here and consumes the closing one only after at least 11 zeros; otherwise it
  // rewinds, so no bits are lost. Any number of fill zeros beyond eleven is accepted.
  uint64_t start = bits.Position();
  int zeros = 0;
  while (!bits.AtEnd() && bits.Peek(1) == 0) {
    bits.Skip(1);
    ++zeros;
  }
  if (zeros >= 11 && !bits.AtEnd()) {
    bits.Skip(1);
    return true;
  }
  bits.Rewind(start);
  return false;
}

}  // namespace

bool TCCITTFax3Decoder::DecodeRow(BitReader& bits, uint8_t* row) {
  const bool two_dimensional = (options_ & kT4TwoDimensional) != 0;
  if (bits.AtEnd()) return false;
  // In 2-D mode an EOL is followed by a tag bit. That bit is skipped to look for a second EOL and
  // put back afterwards.
  if (SkipEndOfLine(bits)) {
    if (two_dimensional) bits.Skip(1);
    // Another EOL at once: the return-to-control sequence ends the page.
    uint64_t here = bits.Position();
    // Two EOLs in a row end the strip: no row is decoded, and DecodeBlock stops.
    if (SkipEndOfLine(bits)) return false;
    bits.Rewind(here);
    // Rewinding one more bit puts the tag bit back, so ReadBit below reads it.
    if (two_dimensional) bits.Rewind(here - 1);
  }
  if (bits.AtEnd()) return false;
  // A tag bit of 0 selects 2-D coding against the reference row and 1 selects one-dimensional
  // coding; without the 2-D option, no tag bit is read.
  if (two_dimensional && bits.ReadBit() == 0) {
    DecodeTwoDimensional(bits, row);
  } else {
    DecodeOneDimensional(bits, row);
  }
  return true;
}

// ---- Modified Huffman --------------------------------------------------------

TCCITTMHDecoder::TCCITTMHDecoder(int width, bool reversed_bit_order, bool word_aligned)
    : TCCITTDecoder(width, reversed_bit_order), word_aligned_(word_aligned) {}

bool TCCITTMHDecoder::DecodeRow(BitReader& bits, uint8_t* row) {
  if (bits.AtEnd()) return false;
  DecodeOneDimensional(bits, row);
  // Each row ends on a byte boundary, or on a 16-bit boundary when word aligned, counted from the
  // start of the strip; no EOL codes are looked for.
  bits.AlignTo(word_aligned_ ? 16 : 8);
  return true;
}

}  // namespace qvx
