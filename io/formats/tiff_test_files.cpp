/*
 * Writes the small TIFF and EPS files used by the reader tests. Writer appends integers in the
 * chosen byte order. BuildTiff lays out the 8-byte header, then the strips, then a single
 * directory whose entries are sorted by tag, and puts values longer than 4 bytes after that
 * directory. WrapInEps places a TIFF after a 30-byte DOS EPS header and a short PostScript text.
 */
#include "io/formats/tiff_test_files.h"

#include <algorithm>
#include <string_view>

namespace qvx::test {
namespace {

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
  std::vector<uint8_t>& Bytes() { return out_; }
  void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    if (big_) {
      U8(v >> 8);
      U8(v);
    } else {
      U8(v);
      U8(v >> 8);
    }
  }
  // In big-endian order the high 16 bits go first, and each half is then ordered again by U16.
  void U32(uint32_t v) {
    if (big_) {
      U16(v >> 16);
      U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF);
      U16(v >> 16);
    }
  }
  // Overwrites 4 bytes already written at `at`, in the writer's byte order; `at` + 4 must not
  // exceed the size.
  void Put32At(size_t at, uint32_t v) {
    Writer w(big_);
    w.U32(v);
    std::copy(w.out_.begin(), w.out_.end(), out_.begin() + static_cast<ptrdiff_t>(at));
  }
  // The values of a field, as stored.
  std::vector<uint8_t> Encode(const TiffField& f) const {
    // SHORT values take 2 bytes, and LONG and RATIONAL values take 4 bytes each. A RATIONAL field
    // already lists numerator and denominator as separate values. Every other type takes 1 byte
    // per value.
    Writer w(big_);
    for (uint32_t v : f.values) {
      switch (f.type) {
        case 3: w.U16(v); break;
        case 4:
        case 5: w.U32(v); break;
        default: w.U8(v); break;
      }
    }
    return w.out_;
  }

 private:
  bool big_;
  std::vector<uint8_t> out_;
};

}  // namespace

std::vector<uint8_t> BuildTiff(const TiffLayout& layout) {
  Writer w(layout.big_endian);
  w.U8(layout.big_endian ? 'M' : 'I');
  w.U8(layout.big_endian ? 'M' : 'I');
  w.U16(42);
  // The directory position is known only after the strips are written, so a zero stands here for
  // now.
  w.U32(0);  // first directory, patched below
  std::vector<uint32_t> offsets, counts;
  for (const auto& strip : layout.strips) {
    offsets.push_back(static_cast<uint32_t>(w.Bytes().size()));
    // The stated count includes extra_byte_count, which can claim more bytes than were written.
    counts.push_back(static_cast<uint32_t>(strip.size()) + layout.extra_byte_count);
    w.Bytes().insert(w.Bytes().end(), strip.begin(), strip.end());
  }
  std::vector<TiffField> fields = layout.fields;
  // A layout with no strips gets no StripOffsets or StripByteCounts entries.
  if (!layout.strips.empty()) {
    fields.push_back({273, 4, offsets});
    fields.push_back({279, 4, counts});
  }
  // The directory entries must be in ascending tag order. stable_sort keeps fields with equal tags
  // in the order given.
  std::stable_sort(fields.begin(), fields.end(),
                   [](const TiffField& a, const TiffField& b) { return a.tag < b.tag; });
  // The directory starts on an even offset.
  if (w.Bytes().size() % 2) w.U8(0);
  const auto directory = static_cast<uint32_t>(w.Bytes().size());
  w.Put32At(4, directory);
  // Out-of-line values start after the 2-byte entry count, 12 bytes per entry and the 4-byte next
  // offset. With the 9 fields of BasicFields plus strips, that is directory + 114.
  size_t data_at = directory + 2 + fields.size() * 12 + 4;
  std::vector<uint8_t> extra;
  w.U16(static_cast<uint32_t>(fields.size()));
  for (const TiffField& f : fields) {
    std::vector<uint8_t> value = w.Encode(f);
    // A RATIONAL field counts pairs, so 2 stored values make a count of 1.
    uint32_t count = static_cast<uint32_t>(f.type == 5 ? f.values.size() / 2 : f.values.size());
    w.U16(f.tag);
    w.U16(f.type);
    w.U32(count);
    // Values of up to 4 bytes go into the entry itself, left-aligned and padded with zeros.
    if (value.size() <= 4) {
      value.resize(4, 0);
      w.Bytes().insert(w.Bytes().end(), value.begin(), value.end());
    } else {
      w.U32(static_cast<uint32_t>(data_at + extra.size()));
      extra.insert(extra.end(), value.begin(), value.end());
    }
  }
  w.U32(0);  // no next directory
  w.Bytes().insert(w.Bytes().end(), extra.begin(), extra.end());
  return w.Bytes();
}

std::vector<TiffField> BasicFields(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples,
                                   uint32_t compression, uint32_t photometric,
                                   uint32_t rows_per_strip) {
  return {{256, 4, {width}},
          {257, 4, {height}},
          {258, 3, std::vector<uint32_t>(samples, bits)},
          {259, 3, {compression}},
          {262, 3, {photometric}},
          {277, 3, {samples}},
          {278, 4, {rows_per_strip}}};
}

// The header's offsets are little-endian. The PostScript section starts right after the header,
// and the TIFF right after the PostScript.
std::vector<uint8_t> WrapInEps(std::span<const uint8_t> tiff) {
  constexpr std::string_view kPostScript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n";
  constexpr size_t kHeader = 30;
  const size_t tiff_at = kHeader + kPostScript.size();
  // The buffer starts as newlines, so one '\n' follows the TIFF.
  std::vector<uint8_t> out(tiff_at + tiff.size() + 1, '\n');
  auto put32 = [&](size_t at, size_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::fill(out.begin(), out.begin() + kHeader, 0);
  out[0] = 0xC5;
  out[1] = 0xD0;
  out[2] = 0xD3;
  out[3] = 0xC6;
  put32(4, kHeader);  // PostScript section
  put32(8, kPostScript.size());
  put32(20, tiff_at);  // TIFF preview
  put32(24, tiff.size());
  out[28] = 0xFF;  // checksum 0xFFFF: none
  out[29] = 0xFF;
  for (size_t i = 0; i < kPostScript.size(); ++i)
    out[kHeader + i] = static_cast<uint8_t>(kPostScript[i]);
  for (size_t i = 0; i < tiff.size(); ++i) out[tiff_at + i] = tiff[i];
  return out;
}

}  // namespace qvx::test
