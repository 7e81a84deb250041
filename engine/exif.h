// EXIF metadata as far as the output resolution needs it: a bounded reader of
// the TIFF 6.0 directory structure inside an APP1 "Exif" block, and a tag
// writer that changes values in place so no byte of the block ever moves.
//
// A block is the APP1 segment's data without marker and length: "Exif", 0, 0,
// then a TIFF header ("II" or "MM", 42, offset of the first directory) and the
// directories. TIFF offsets count from the TIFF header, six bytes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/errors.h"

namespace qvx {

// A block the reader refused; the message is one of "Incorrect Exif header",
// "Invalid Exif alignment marker" or "Illegally sized directory".
class EExifError : public EQvxError {
 public:
  using EQvxError::EQvxError;
};

// Which directory a tag was found in; tag numbers mean different things in
// the GPS and interoperability directories.
enum class TExifDirectory { kImage, kExif, kGps, kInteroperability, kSubImage };

struct TTagEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;  // TIFF field type, 1 (BYTE) .. 13 (IFD)
  uint32_t Count = 0;
  std::string Name;  // standard EXIF / TIFF name, or "Tag0x1234" when unknown
  // First value of a numeric tag (a rational as numerator / denominator, 0 when
  // the denominator is 0); 0 for text and undefined data.
  double Value = 0;
  size_t ValuePos = 0;   // block offset of the value bytes, always inside the block
  size_t ValueSize = 0;  // Count x the type's size
  TExifDirectory Directory = TExifDirectory::kImage;
};

// Resolution tags as integers, 0 for a tag that is absent or was not reached.
// Unit is the EXIF ResolutionUnit: 1 none, 2 inch, 3 centimetre.
struct TExifResolution {
  int Unit = 0;
  int X = 0;
  int Y = 0;
};

// Parses its own copy of a block on construction. A refused block leaves
// ErrorText set and keeps what was read before the fault.
class TEXIFInfo {
 public:
  explicit TEXIFInfo(std::string block);

  bool Ok() const { return error_text_.empty(); }
  const std::string& ErrorText() const { return error_text_; }
  bool BigEndian() const { return big_endian_; }
  const std::vector<TTagEntry>& Tags() const { return tags_; }
  TExifResolution Resolution() const { return resolution_; }
  // TIFF offset of the directory after the first one (the thumbnail's), noted
  // but not read; 0 when there is none.
  uint32_t NextDirectoryOffset() const { return next_directory_offset_; }

  // First tag whose name equals `name` ignoring ASCII case, or nullptr.
  const TTagEntry* FindTag(std::string_view name) const;

  // Writes `value` over the first value of the first tag named `name`
  // (ignoring case), in the block's byte order: 16 bits for SHORT/SSHORT,
  // 32 bits for LONG/SLONG/IFD, an IEEE single for FLOAT, value/1 for the
  // rationals. Returns false and changes nothing for an unknown name or another
  // type. The block's length never changes.
  bool SetExifTag(std::string_view name, int32_t value);

  // The block with the changes made so far.
  const std::string& ExifBlock() const { return block_; }

 private:
  std::string block_;
  std::string error_text_;
  bool big_endian_ = false;
  std::vector<TTagEntry> tags_;
  TExifResolution resolution_;
  uint32_t next_directory_offset_ = 0;
};

// The resolution tags of a block; all 0 when its header is refused. Never
// throws for bad data.
TExifResolution ReadExifResolution(std::string_view block);

// The block with ResolutionUnit := jfif_unit + 1 (JFIF 0 none, 1 dpi, 2 dpcm
// become EXIF 1, 2, 3), XResolution := x and YResolution := y, each changed
// only where the block already has the tag. Throws EExifError when the block
// is refused; the caller then keeps the original.
std::string UpdateExifResolution(std::string_view block, int jfif_unit, int x, int y);

}  // namespace qvx
