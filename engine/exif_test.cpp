/*
 * Tests the EXIF reader (TEXIFInfo, ReadExifResolution, UpdateExifResolution) against blocks built
 * in memory in both byte orders. A test describes directories as lists of Field, and BuildExif or
 * an ExifWriter lays them out with real offsets. The reader's tags, value positions, errors and
 * rewritten bytes are then compared with what was written. EntryPos lets a test find a given entry
 * afterwards, and PatchU32 or direct byte writes corrupt offsets and counts so that bad blocks,
 * loops and deep or wide nesting can be checked.
 */
#include "engine/exif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvx {
namespace {

using namespace std::string_literals;

// TIFF field type codes. UnitSize gives the bytes one word of each type takes, so RATIONAL and
// DOUBLE values take two 4-byte words.
constexpr uint16_t kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7,
                   kFloat = 11, kDouble = 12;

// One field of a test directory. `words` are its values, one per BYTE, ASCII,
// SHORT, LONG or FLOAT value, two (numerator, denominator) per RATIONAL and two
// (as the 64-bit value's high and low halves in big-endian order) per DOUBLE. A field
// with `children` is a LONG pointer to those directories (list indices).
struct Field {
  uint16_t tag;
  uint16_t type;
  std::vector<uint32_t> words;
  std::vector<int> children = {};
};
using Directory = std::vector<Field>;

// Writes a minimal EXIF block: header, then each directory followed by the
// values that do not fit in their entries. Directory 0 is the first.
class ExifWriter {
 public:
  // All directory offsets are computed before anything is written, because pointer fields in
  // earlier directories must hold the offsets of later ones. `next_link` becomes the link after
  // directory 0 only; every other directory links to 0.
  ExifWriter(bool big_endian, const std::vector<Directory>& dirs, uint32_t next_link)
      : big_(big_endian), dirs_(dirs) {
    // Offsets count from the byte-order mark, just after the 6-byte "Exif\0\0" prefix, so the
    // 8-byte header puts directory 0 at 8.
    uint32_t offset = 8;
    for (const Directory& d : dirs_) {
      offsets_.push_back(offset);
      // Each directory takes its count (2), 12 bytes per entry, the link (4) and its out-of-line
      // values. Example: XRes, YRes and Unit take 2 + 36 + 4 + 16 = 58 bytes, so a next directory
      // would start at 66.
      offset += static_cast<uint32_t>(2 + 12 * d.size() + 4 + DataSize(d));
    }
    // The ""s literal keeps both NULs; a plain char literal would end the string at the first one.
    out_ = "Exif\0\0"s + (big_ ? "MM" : "II");
    Put(42, 2);
    Put(8, 4);
    // The layout must match the sizes summed above, or pointer values and EntryPos would miss the
    // directories.
    for (size_t i = 0; i < dirs_.size(); ++i) WriteDirectory(dirs_[i], i == 0 ? next_link : 0);
  }
  const std::string& Block() const { return out_; }
  // Block position of entry `entry` of directory `dir`.
  size_t EntryPos(int dir, int entry) const { return 6 + offsets_[dir] + 2 + 12 * entry; }

 private:
  // Bytes per word: 2 for SHORT, 4 for LONG, RATIONAL, FLOAT and DOUBLE, 1 for the rest (BYTE,
  // ASCII, UNDEFINED).
  static size_t UnitSize(uint16_t type) {
    if (type == kShort) return 2;
    return type == kLong || type == kRational || type == kFloat || type == kDouble ? 4 : 1;
  }
  static size_t ValueBytes(const Field& f) {
    // A pointer field holds one 4-byte offset per child, whatever its words.
    return f.children.empty() ? f.words.size() * UnitSize(f.type) : 4 * f.children.size();
  }
  static size_t DataSize(const Directory& d) {
    size_t total = 0;
    // Only values over 4 bytes are stored after the directory: an 8-byte RATIONAL counts, a 2-byte
    // SHORT sits in its entry.
    for (const Field& f : d) total += ValueBytes(f) > 4 ? ValueBytes(f) : 0;
    return total;
  }
  void Put(uint32_t v, size_t size) { out_ += Encode(v, size); }
  std::string Encode(uint32_t v, size_t size) const {
    std::string s;
    // Big-endian writes the high byte first. Example: 42 as 2 bytes is 00 2A big-endian and 2A 00
    // little-endian.
    for (size_t i = 0; i < size; ++i) s += static_cast<char>(v >> (8 * (big_ ? size - 1 - i : i)));
    return s;
  }
  std::string ValueOf(const Field& f) const {
    std::string s;
    if (!f.children.empty()) {
      for (int c : f.children) s += Encode(offsets_[c], 4);
    } else {
      for (uint32_t w : f.words) s += Encode(w, UnitSize(f.type));
    }
    return s;
  }
  void WriteDirectory(const Directory& d, uint32_t link) {
    // Offset where this directory's out-of-line data begin: the current length less the 6-byte
    // prefix, plus the count, the entries and the link.
    uint32_t data_offset = static_cast<uint32_t>(out_.size() - 6 + 2 + 12 * d.size() + 4);
    std::string data;
    Put(static_cast<uint32_t>(d.size()), 2);
    for (const Field& f : d) {
      // A field with children is written as LONG, whatever its type says.
      uint16_t type = f.children.empty() ? f.type : kLong;
      size_t count = f.children.empty() ? f.words.size() : f.children.size();
      // RATIONAL and DOUBLE counts are in values, not words: {1, 250} is one RATIONAL.
      if (type == kRational || type == kDouble) count /= 2;
      Put(f.tag, 2);
      Put(type, 2);
      Put(static_cast<uint32_t>(count), 4);
      std::string value = ValueOf(f);
      // Values of up to 4 bytes go into the entry, NUL-padded on the right; longer ones get the
      // offset of their place in `data`, which follows the link in field order.
      if (value.size() <= 4) {
        out_ += value + std::string(4 - value.size(), '\0');
      } else {
        Put(data_offset + static_cast<uint32_t>(data.size()), 4);
        data += value;
      }
    }
    Put(link, 4);
    out_ += data;
  }

  bool big_;
  const std::vector<Directory>& dirs_;
  // Directory i's offset from the byte-order mark, used for pointer values and EntryPos.
  std::vector<uint32_t> offsets_;
  std::string out_;
};

std::string BuildExif(bool big_endian, const std::vector<Directory>& dirs, uint32_t next = 0) {
  return ExifWriter(big_endian, dirs, next).Block();
}

Field XRes(uint32_t num, uint32_t den) { return {282, kRational, {num, den}}; }
Field YRes(uint32_t num, uint32_t den) { return {283, kRational, {num, den}}; }
Field Unit(uint32_t unit) { return {296, kShort, {unit}}; }

// Overwrites 4 bytes at a block position (prefix included) in the given byte order.
void PatchU32(std::string& block, size_t pos, uint32_t v, bool big_endian) {
  for (size_t i = 0; i < 4; ++i)
    block[pos + i] = static_cast<char>(v >> (8 * (big_endian ? 3 - i : i)));
}

// Formats a resolution as "unit x y" so a whole result compares in one EXPECT_EQ.
std::string Expect(TExifResolution r) {
  return std::to_string(r.Unit) + " " + std::to_string(r.X) + " " + std::to_string(r.Y);
}

TEST(ExifResolutionTest, ReadsRationalsInBothByteOrdersRoundingToEven) {
  struct Case {
    uint32_t xn, xd, yn, yd, unit;
    const char* want;  // "unit x y"
  };
  for (bool big : {false, true}) {
    // 720000/10000 is exactly 72; 145/2 = 72.5 rounds to even 72 and 147/2 = 73.5 to even 74; a
    // zero denominator reads as 0 and 1/3 rounds to 0.
    for (const Case& c :
         {Case{300, 1, 300, 1, 2, "2 300 300"}, Case{720000, 10000, 72, 1, 2, "2 72 72"},
          Case{145, 2, 147, 2, 3, "3 72 74"}, Case{96, 0, 1, 3, 1, "1 0 0"}}) {
      std::string block = BuildExif(big, {{XRes(c.xn, c.xd), YRes(c.yn, c.yd), Unit(c.unit)}});
      EXPECT_EQ(Expect(ReadExifResolution(block)), c.want) << big << " " << c.xn << "/" << c.xd;
    }
  }
}

TEST(ExifResolutionTest, OtherNumericTypesAndMissingTags) {
  // A LONG resolution reads as well; an absent tag reads as 0.
  std::string block = BuildExif(true, {{{282, kLong, {200}}, Unit(2)}});
  EXPECT_EQ(Expect(ReadExifResolution(block)), "2 200 0");
  // Non-finite DOUBLE values read as 0 instead of overflowing.
  std::string doubles = BuildExif(true, {{{282, kDouble, {0x40590000, 0}},     // 100.0
                                          {283, kDouble, {0x7FF80000, 0}}}});  // NaN
  EXPECT_EQ(Expect(ReadExifResolution(doubles)), "0 100 0");
}

// Tag names depend on the directory a tag sits in, and child directories are read after their
// parent in pointer order.
TEST(ExifTagTest, NamesAndDirectoriesFound) {
  std::vector<Directory> dirs = {
      // 0: first directory, with an unknown tag and all four kinds of pointer.
      {XRes(300, 1),
       {271, kAscii, {'C', 'a', 'm', 0}},
       {0xC0DE, kShort, {7}},
       {0x8769, kLong, {}, {1}},
       {0x8825, kLong, {}, {2}},
       {330, kLong, {}, {3, 4}}},
      // 1: EXIF directory with a maker note and the interoperability pointer.
      {{33434, kRational, {1, 250}},
       {0x927C, kUndefined, {'M', 'a', 'k', 'e', 'r', 'N'}},
       {0xA005, kLong, {}, {5}}},
      // 2: GPS directory, whose tag numbers are its own.
      {{0, kByte, {2, 3, 0, 0}}, {1, kAscii, {'N', 0}}},
      // 3, 4: sub-images.
      {{256, kLong, {640}}},
      {{256, kLong, {320}}},
      // 5: interoperability directory.
      {{1, kAscii, {'R', '9', '8', 0}}},
  };
  for (bool big : {false, true}) {
    ExifWriter writer(big, dirs, 1234);
    TEXIFInfo info(writer.Block());
    ASSERT_TRUE(info.Ok()) << info.ErrorText();
    EXPECT_EQ(info.BigEndian(), big);
    EXPECT_EQ(info.NextDirectoryOffset(), 1234u);
    std::vector<std::string> names;
    for (const TTagEntry& t : info.Tags()) names.push_back(t.Name);
    // The walk shows in the order: directory 0's entries, the EXIF directory 1, then the
    // interoperability directory 5 it points to, then GPS directory 2, then sub-images 3 and 4.
    // The unknown tag is named by its number.
    EXPECT_EQ(names, (std::vector<std::string>{"XResolution", "Make", "Tag0xC0DE", "ExifIFDPointer",
                                               "GPSInfoIFDPointer", "SubIFDs", "ExposureTime",
                                               "MakerNote", "InteroperabilityIFDPointer",
                                               "InteroperabilityIndex", "GPSVersionID",
                                               "GPSLatitudeRef", "ImageWidth", "ImageWidth"}));
    // FindTag ignores case. Tag 1 reads as InteroperabilityIndex here but as GPSLatitudeRef in the
    // GPS directory.
    EXPECT_EQ(info.FindTag("interoperabilityindex")->Directory, TExifDirectory::kInteroperability);
    EXPECT_EQ(info.FindTag("GPSLatitudeRef")->Directory, TExifDirectory::kGps);
    EXPECT_EQ(info.Tags()[12].Directory, TExifDirectory::kSubImage);
    EXPECT_EQ(info.Tags()[12].Value, 640);
    EXPECT_EQ(info.Tags()[13].Value, 320);
    EXPECT_DOUBLE_EQ(info.FindTag("ExposureTime")->Value, 1.0 / 250);
    // Values of up to 4 bytes sit in the entry; larger ones at their offset.
    EXPECT_EQ(info.FindTag("Tag0xC0DE")->ValuePos, writer.EntryPos(0, 2) + 8);
    EXPECT_EQ(info.FindTag("Make")->ValuePos, writer.EntryPos(0, 1) + 8);
    const TTagEntry* maker = info.FindTag("MakerNote");
    // ValuePos counts the prefix, so it indexes Block() directly.
    EXPECT_EQ(writer.Block().substr(maker->ValuePos, maker->ValueSize), "MakerN");
  }
}

// Positions are taken before any write and the whole block is compared afterwards, so each
// SetExifTag may change only its value's bytes.
TEST(ExifTagTest, SetExifTagWritesInPlaceInTheBlockOrder) {
  for (bool big : {false, true}) {
    std::string block = BuildExif(big, {{{256, kLong, {640}},
                                         XRes(720000, 10000),
                                         YRes(72, 1),
                                         Unit(2),
                                         {305, kAscii, {'a', 'b', 'c', 'd', 'e', 0}}}});
    TEXIFInfo info(block);
    ASSERT_TRUE(info.Ok());
    const size_t x_pos = info.FindTag("XResolution")->ValuePos;
    const size_t unit_pos = info.FindTag("ResolutionUnit")->ValuePos;
    const size_t width_pos = info.FindTag("ImageWidth")->ValuePos;

    EXPECT_TRUE(info.SetExifTag("xresolution", 96));
    EXPECT_TRUE(info.SetExifTag("RESOLUTIONUNIT", 3));
    EXPECT_TRUE(info.SetExifTag("ImageWidth", 0x01020304));
    EXPECT_FALSE(info.SetExifTag("Software", 1));  // text is left alone
    EXPECT_FALSE(info.SetExifTag("NoSuchTag", 1));

    std::string want = block;
    // 96 is stored as the RATIONAL 96/1: numerator, then denominator, each 4 bytes in the block's
    // order.
    std::string x = big ? "\0\0\0\x60\0\0\0\x01"s : "\x60\0\0\0\x01\0\0\0"s;
    want.replace(x_pos, 8, x);
    want.replace(unit_pos, 2, big ? "\0\x03"s : "\x03\0"s);
    want.replace(width_pos, 4, big ? "\x01\x02\x03\x04"s : "\x04\x03\x02\x01"s);
    EXPECT_EQ(info.ExifBlock(), want);
    EXPECT_EQ(info.FindTag("XResolution")->Value, 96);
    // Reading back gives the new unit and X, with Y left at 72.
    EXPECT_EQ(Expect(ReadExifResolution(info.ExifBlock())), "3 96 72");
  }
}

// A FLOAT field takes 150 as a FLOAT value, and reading it back gives 150.
TEST(ExifTagTest, FloatFieldGetsAFloat) {
  TEXIFInfo info(BuildExif(false, {{{282, kFloat, {0}}}}));
  EXPECT_TRUE(info.SetExifTag("XResolution", 150));
  EXPECT_EQ(ReadExifResolution(info.ExifBlock()).X, 150);
}

// UpdateExifResolution rewrites fields already present and adds none, so the block keeps its size.
TEST(ExifResolutionTest, UpdateSetsOnlyTagsThatExist) {
  std::string with_unit = BuildExif(true, {{XRes(72, 1), YRes(72, 1), Unit(2)}});
  // A unit argument of 2 reads back as ResolutionUnit 3.
  std::string updated = UpdateExifResolution(with_unit, 2, 118, 59);
  EXPECT_EQ(updated.size(), with_unit.size());
  EXPECT_EQ(Expect(ReadExifResolution(updated)), "3 118 59");

  std::string no_unit = BuildExif(false, {{XRes(72, 1), YRes(72, 1)}});
  updated = UpdateExifResolution(no_unit, 1, 300, 200);
  EXPECT_EQ(updated.size(), no_unit.size());
  // With no unit field, none is added; the unit reads as 0 while X and Y change.
  EXPECT_EQ(TEXIFInfo(updated).FindTag("ResolutionUnit"), nullptr);
  EXPECT_EQ(Expect(ReadExifResolution(updated)), "0 300 200");
}

// Each refused block reads as "0 0 0", and UpdateExifResolution throws EExifError carrying the
// same text as ErrorText.
TEST(ExifErrorTest, RefusedBlocksReadAsZeroAndAreNotUpdated) {
  std::string good = BuildExif(false, {{XRes(300, 1), YRes(300, 1), Unit(2)}});
  std::string lower = good;
  lower[0] = 'e';
  std::string long_count = good;
  // Byte 14 (6-byte prefix plus 8-byte header) is the low byte of directory 0's little-endian
  // entry count, so the count grows past what the block holds.
  long_count[14] = 0x40;  // 0x0043 entries
  std::string far_directory = good;
  // Position 10 holds the header's first-directory offset.
  PatchU32(far_directory, 10, 0xFFFFFFF0u, false);
  // A count of 0x1001 = 4097 entries is refused even though the block has room for all of them and
  // the link.
  std::string too_many = "Exif\0\0MM\0\x2a\0\0\0\x08\x10\x01"s + std::string(4097 * 12 + 4, '\0');
  struct Case {
    std::string block;
    const char* error;
  };
  for (const Case& c : {Case{lower, "Incorrect Exif header"}, Case{"Exi", "Incorrect Exif header"},
                        Case{"Exif\0\0XX\0\x2a"s, "Invalid Exif alignment marker"},
                        Case{"Exif\0\0"s, "Invalid Exif alignment marker"},
                        Case{"Exif\0\0II\x2a\0"s, "Illegally sized directory"},
                        Case{long_count, "Illegally sized directory"},
                        Case{far_directory, "Illegally sized directory"},
                        Case{too_many, "Illegally sized directory"}}) {
    EXPECT_EQ(TEXIFInfo(c.block).ErrorText(), c.error);
    EXPECT_EQ(Expect(ReadExifResolution(c.block)), "0 0 0") << c.error;
    try {
      UpdateExifResolution(c.block, 1, 96, 96);
      ADD_FAILURE() << "accepted: " << c.error;
    } catch (const EExifError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
}

// A bad sub-directory sets the error but keeps the tags already read from the first directory; the
// update is still refused.
TEST(ExifErrorTest, BadSubDirectoryKeepsWhatWasReadButRefusesUpdate) {
  ExifWriter writer(true, {{XRes(300, 1), {0x8769, kLong, {}, {1}}}, {{33434, kRational, {1, 60}}}},
                    0);
  std::string block = writer.Block();
  PatchU32(block, writer.EntryPos(0, 1) + 8, 0x7FFFFFF0u, true);
  EXPECT_EQ(TEXIFInfo(block).ErrorText(), "Illegally sized directory");
  EXPECT_EQ(ReadExifResolution(block).X, 300);
  EXPECT_THROW(UpdateExifResolution(block, 1, 96, 96), EExifError);
}

int CountTags(const TEXIFInfo& info, const std::string& name) {
  return static_cast<int>(std::count_if(info.Tags().begin(), info.Tags().end(),
                                        [&](const TTagEntry& t) { return t.Name == name; }));
}

// Each directory is read once however many pointers reach it, and a loop is no error.
TEST(ExifHostileTest, LoopsAreReadOnce) {
  // The EXIF pointer leads back to the first directory; the interoperability
  // pointer of the EXIF directory leads to the EXIF directory itself.
  TEXIFInfo info(
      BuildExif(false, {{XRes(300, 1), {0x8769, kLong, {}, {1}}, {0x8825, kLong, {}, {0}}},
                        {{0xA005, kLong, {}, {1}}, {0x8769, kLong, {}, {0}}}}));
  EXPECT_TRUE(info.Ok());
  // Three tags from directory 0 and two from directory 1, each read once.
  EXPECT_EQ(info.Tags().size(), 5u);
}

TEST(ExifHostileTest, DepthAndDirectoryCountAreBounded) {
  // A chain of ten sub-image directories: the first and four levels below it are read.
  std::vector<Directory> chain;
  // Directory i points to i + 1, giving eleven directories in a chain.
  for (int i = 0; i < 10; ++i) chain.push_back({{256, kLong, {1}}, {330, kLong, {}, {i + 1}}});
  chain.push_back({{256, kLong, {1}}});
  TEXIFInfo deep(BuildExif(true, chain));
  EXPECT_TRUE(deep.Ok());
  // The first directory and four levels below it give 5 of the 11 ImageWidth tags.
  EXPECT_EQ(CountTags(deep, "ImageWidth"), 5);

  // One directory pointing at a hundred: 64 directories in all are read.
  std::vector<Directory> fan = {{{330, kLong, {}, {}}}};
  for (int i = 1; i <= 100; ++i) {
    fan[0][0].children.push_back(i);
    fan.push_back({{256, kLong, {1}}});
  }
  TEXIFInfo wide(BuildExif(false, fan));
  EXPECT_TRUE(wide.Ok());
  // 64 directories: the first and 63 children, leaving 37 ImageWidth tags unread.
  EXPECT_EQ(CountTags(wide, "ImageWidth"), 63);
}

// A tag whose value lies outside the block is left out of Tags() altogether, while the block stays
// Ok().
TEST(ExifHostileTest, ValuesOutsideTheBlockAreNeitherReadNorWritten) {
  for (bool big : {false, true}) {
    ExifWriter writer(big, {{XRes(300, 1), YRes(300, 1), {256, kShort, {1, 2, 3}}}}, 0);
    std::string block = writer.Block();
    PatchU32(block, writer.EntryPos(0, 0) + 8, 0xFFFFFFF0u, big);  // offset
    // The YRes value is made to start 4 bytes before the end, so its 8 bytes would run past it.
    PatchU32(block, writer.EntryPos(0, 1) + 8, static_cast<uint32_t>(block.size() - 6 - 4), big);
    PatchU32(block, writer.EntryPos(0, 2) + 4, 0xFFFFFFFFu, big);  // count
    TEXIFInfo info(block);
    EXPECT_TRUE(info.Ok());
    // All three tags are dropped, so nothing can be set and the block stays unchanged.
    EXPECT_TRUE(info.Tags().empty());
    EXPECT_FALSE(info.SetExifTag("XResolution", 96));
    EXPECT_EQ(info.ExifBlock(), block);
    EXPECT_EQ(Expect(ReadExifResolution(block)), "0 0 0");
  }
}

}  // namespace
}  // namespace qvx
