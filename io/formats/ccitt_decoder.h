// CCITT bilevel decompressors for TIFF (ITU-T T.4; TIFF 6.0 section 10 and
// section 11): Group 3 fax with its T4 options (1-D or 2-D coding, fill bits
// before EOL), and the modified Huffman coding of compression 2 (each row
// byte-aligned) and 32771 (each row 16-bit aligned). Rows come out as 1 bit
// per pixel, most significant bit first, 1 for black (photometric 0).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/formats/decoder.h"

namespace qvx {

// Bits of TIFF tag 292 (T4Options).
enum T4Option : uint32_t {
  kT4TwoDimensional = 1,
  kT4Uncompressed = 2,
  kT4FillBits = 4,
};

class TCCITTDecoder : public TDecoder {
 public:
  // `reversed_bit_order`: bytes hold their first bit in the least
  // significant place (TIFF fill order 2).
  TCCITTDecoder(int width, bool reversed_bit_order);
  // One DecodeBlock call decodes one strip: whole rows until the target or
  // the data ends.
  void DecodeBlock(std::span<const uint8_t>& source, std::span<uint8_t>& target) override;

 protected:
  class BitReader;
  // Decodes one row into `row` ((width + 7) / 8 bytes, zeroed); false when
  // the data ended before the row began.
  virtual bool DecodeRow(BitReader& bits, uint8_t* row) = 0;

  // Run-length (1-D) coding of one row; records the changing elements.
  void DecodeOneDimensional(BitReader& bits, uint8_t* row);
  // READ (2-D) coding against the previous row's changing elements.
  void DecodeTwoDimensional(BitReader& bits, uint8_t* row);
  // The previous row becomes the reference of the next.
  void FinishRow();

  int width_;
  bool reversed_;
  std::vector<int> reference_;  // changing elements of the reference row
  std::vector<int> current_;    // changing elements of the row being decoded
};

// Group 3 fax (TIFF compression 3): every row may begin with an EOL (with
// fill bits before it); with 2-D coding a tag bit after the EOL chooses 1-D
// or 2-D coding for the row.
class TCCITTFax3Decoder : public TCCITTDecoder {
 public:
  TCCITTFax3Decoder(uint32_t t4_options, int width, bool reversed_bit_order);

 protected:
  bool DecodeRow(BitReader& bits, uint8_t* row) override;

 private:
  uint32_t options_;
};

// Modified Huffman (TIFF compression 2 and, word-aligned, 32771): 1-D rows
// without EOLs, each starting on a byte (or 16-bit word) boundary.
class TCCITTMHDecoder : public TCCITTDecoder {
 public:
  TCCITTMHDecoder(int width, bool reversed_bit_order, bool word_aligned);

 protected:
  bool DecodeRow(BitReader& bits, uint8_t* row) override;

 private:
  bool word_aligned_;
};

}  // namespace qvx
