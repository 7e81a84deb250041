// EXIF block reader and in-place tag writer (EXIF 2.3 on a TIFF 6.0 structure).
//
// The block comes from an untrusted file, so the reader walks the directories
// with the shared TIFF directory walk (imaging/tiff_directory.h: a
// visited-offset set and the directory, depth and entry limits) and checks
// every value's offset and size against the block before it reads or writes
// a byte.
#include "engine/exif.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "imaging/byte_order.h"
#include "imaging/limits.h"
#include "imaging/rounding.h"
#include "imaging/tiff_directory.h"

namespace qvx {
namespace {

// Each refusal throws one of these fixed texts, and the TEXIFInfo constructor stores it unchanged
// as ErrorText, so callers see exactly these strings.
constexpr char kIncorrectHeader[] = "Incorrect Exif header";
constexpr char kInvalidAlignment[] = "Invalid Exif alignment marker";
constexpr char kIllegalDirectory[] = "Illegally sized directory";

// TIFF offsets are relative to this byte of the block, and AddEntry adds it back so that ValuePos
// indexes the whole block; a value at TIFF offset 8 sits at block offset 14.
constexpr size_t kTiffStart = 6;           // after "Exif", 0, 0
// The first directory's offset follows the two-byte order mark and the two-byte 42 of the TIFF
// header.
constexpr size_t kFirstDirectoryLink = 4;  // in the TIFF header

using enum tiff::FieldType;

// Tags that point at another directory, and the kind of that directory.
constexpr uint16_t kExifPointer = 0x8769;
constexpr uint16_t kGpsPointer = 0x8825;
constexpr uint16_t kInteroperabilityPointer = 0xA005;
// Unlike the three pointer tags above, which name one directory each, SubIFDs may list several
// directory offsets.
constexpr uint16_t kSubIfds = 330;
// These three are the tags NoteResolution records and UpdateExifResolution rewrites by name.
constexpr uint16_t kXResolution = 282;
constexpr uint16_t kYResolution = 283;
constexpr uint16_t kResolutionUnit = 296;

// Maps a tag number to its standard name; each table must be strictly ascending by tag, because
// FindName searches it by bisection.
struct TagName {
  uint16_t tag;
  const char* name;
};

// TIFF 6.0 baseline and extension tags and the EXIF private tags, which share
// one number space in the image, EXIF and sub-image directories.
constexpr TagName kImageTags[] = {
    {254, "NewSubfileType"},
    {255, "SubfileType"},
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {263, "Threshholding"},
    {264, "CellWidth"},
    {265, "CellLength"},
    {266, "FillOrder"},
    {269, "DocumentName"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteCounts"},
    {280, "MinSampleValue"},
    {281, "MaxSampleValue"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {285, "PageName"},
    {286, "XPosition"},
    {287, "YPosition"},
    {288, "FreeOffsets"},
    {289, "FreeByteCounts"},
    {290, "GrayResponseUnit"},
    {291, "GrayResponseCurve"},
    {292, "T4Options"},
    {293, "T6Options"},
    {296, "ResolutionUnit"},
    {297, "PageNumber"},
    {301, "TransferFunction"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {316, "HostComputer"},
    {317, "Predictor"},
    {318, "WhitePoint"},
    {319, "PrimaryChromaticities"},
    {320, "ColorMap"},
    {321, "HalftoneHints"},
    {322, "TileWidth"},
    {323, "TileLength"},
    {324, "TileOffsets"},
    {325, "TileByteCounts"},
    {330, "SubIFDs"},
    {338, "ExtraSamples"},
    {339, "SampleFormat"},
    {340, "SMinSampleValue"},
    {341, "SMaxSampleValue"},
    {513, "JPEGInterchangeFormat"},
    {514, "JPEGInterchangeFormatLength"},
    {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {532, "ReferenceBlackWhite"},
    {33432, "Copyright"},
    {33434, "ExposureTime"},
    {33437, "FNumber"},
    {34665, "ExifIFDPointer"},
    {34850, "ExposureProgram"},
    {34852, "SpectralSensitivity"},
    {34853, "GPSInfoIFDPointer"},
    {34855, "ISOSpeedRatings"},
    {34856, "OECF"},
    {34864, "SensitivityType"},
    {34865, "StandardOutputSensitivity"},
    {34866, "RecommendedExposureIndex"},
    {34867, "ISOSpeed"},
    {36864, "ExifVersion"},
    {36867, "DateTimeOriginal"},
    {36868, "DateTimeDigitized"},
    {36880, "OffsetTime"},
    {36881, "OffsetTimeOriginal"},
    {36882, "OffsetTimeDigitized"},
    {37121, "ComponentsConfiguration"},
    {37122, "CompressedBitsPerPixel"},
    {37377, "ShutterSpeedValue"},
    {37378, "ApertureValue"},
    {37379, "BrightnessValue"},
    {37380, "ExposureBiasValue"},
    {37381, "MaxApertureValue"},
    {37382, "SubjectDistance"},
    {37383, "MeteringMode"},
    {37384, "LightSource"},
    {37385, "Flash"},
    {37386, "FocalLength"},
    {37396, "SubjectArea"},
    {37500, "MakerNote"},
    {37510, "UserComment"},
    {37520, "SubSecTime"},
    {37521, "SubSecTimeOriginal"},
    {37522, "SubSecTimeDigitized"},
    {40960, "FlashpixVersion"},
    {40961, "ColorSpace"},
    {40962, "PixelXDimension"},
    {40963, "PixelYDimension"},
    {40964, "RelatedSoundFile"},
    {40965, "InteroperabilityIFDPointer"},
    {41483, "FlashEnergy"},
    {41484, "SpatialFrequencyResponse"},
    {41486, "FocalPlaneXResolution"},
    {41487, "FocalPlaneYResolution"},
    {41488, "FocalPlaneResolutionUnit"},
    {41492, "SubjectLocation"},
    {41493, "ExposureIndex"},
    {41495, "SensingMethod"},
    {41728, "FileSource"},
    {41729, "SceneType"},
    {41730, "CFAPattern"},
    {41985, "CustomRendered"},
    {41986, "ExposureMode"},
    {41987, "WhiteBalance"},
    {41988, "DigitalZoomRatio"},
    {41989, "FocalLengthIn35mmFilm"},
    {41990, "SceneCaptureType"},
    {41991, "GainControl"},
    {41992, "Contrast"},
    {41993, "Saturation"},
    {41994, "Sharpness"},
    {41995, "DeviceSettingDescription"},
    {41996, "SubjectDistanceRange"},
    {42016, "ImageUniqueID"},
    {42032, "CameraOwnerName"},
    {42033, "BodySerialNumber"},
    {42034, "LensSpecification"},
    {42035, "LensMake"},
    {42036, "LensModel"},
    {42037, "LensSerialNumber"},
    {42240, "Gamma"},
};

// EXIF 2.3 section 4.6.6: the GPS directory has its own numbers.
constexpr TagName kGpsTags[] = {
    {0, "GPSVersionID"},        {1, "GPSLatitudeRef"},
    {2, "GPSLatitude"},         {3, "GPSLongitudeRef"},
    {4, "GPSLongitude"},        {5, "GPSAltitudeRef"},
    {6, "GPSAltitude"},         {7, "GPSTimeStamp"},
    {8, "GPSSatellites"},       {9, "GPSStatus"},
    {10, "GPSMeasureMode"},     {11, "GPSDOP"},
    {12, "GPSSpeedRef"},        {13, "GPSSpeed"},
    {14, "GPSTrackRef"},        {15, "GPSTrack"},
    {16, "GPSImgDirectionRef"}, {17, "GPSImgDirection"},
    {18, "GPSMapDatum"},        {19, "GPSDestLatitudeRef"},
    {20, "GPSDestLatitude"},    {21, "GPSDestLongitudeRef"},
    {22, "GPSDestLongitude"},   {23, "GPSDestBearingRef"},
    {24, "GPSDestBearing"},     {25, "GPSDestDistanceRef"},
    {26, "GPSDestDistance"},    {27, "GPSProcessingMethod"},
    {28, "GPSAreaInformation"}, {29, "GPSDateStamp"},
    {30, "GPSDifferential"},    {31, "GPSHPositioningError"},
};

// EXIF 2.3 section 4.6.7 and DCF: the interoperability directory.
constexpr TagName kInteroperabilityTags[] = {
    {1, "InteroperabilityIndex"}, {2, "InteroperabilityVersion"}, {4096, "RelatedImageFileFormat"},
    {4097, "RelatedImageWidth"},  {4098, "RelatedImageLength"},
};

// Strictly ascending also rules out duplicate tag numbers within one table.
template <size_t N>
constexpr bool SortedByTag(const TagName (&table)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (table[i - 1].tag >= table[i].tag) return false;
  }
  return true;
}
// An entry added out of order or twice stops the build instead of making lower_bound silently miss
// tags.
static_assert(SortedByTag(kImageTags) && SortedByTag(kGpsTags) &&
              SortedByTag(kInteroperabilityTags));

// Returns the table's name for `tag`, or nullptr when the table has no such number.
template <size_t N>
const char* FindName(const TagName (&table)[N], uint16_t tag) {
  // lower_bound lands on the first entry whose tag is not less than the wanted one, so the
  // equality test below rejects a near miss: looking up 260 in kImageTags lands on 262 and yields
  // nullptr.
  auto it = std::lower_bound(std::begin(table), std::end(table), tag,
                             [](const TagName& t, uint16_t v) { return t.tag < v; });
  return it != std::end(table) && it->tag == tag ? it->name : nullptr;
}

// The GPS and interoperability directories get their own tables; image, EXIF and sub-image
// directories share kImageTags through the default case.
std::string NameOf(uint16_t tag, TExifDirectory directory) {
  const char* name = nullptr;
  switch (directory) {
    case TExifDirectory::kGps: name = FindName(kGpsTags, tag); break;
    case TExifDirectory::kInteroperability: name = FindName(kInteroperabilityTags, tag); break;
    default: name = FindName(kImageTags, tag); break;
  }
  if (name != nullptr) return name;
  // "Tag0x" plus four hex digits and the terminator fit in 16 bytes, and a uint16_t never needs
  // more than four digits: tag 0x1234 becomes "Tag0x1234".
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "Tag0x%04X", static_cast<unsigned>(tag));
  return unknown;
}

// Folds only ASCII capitals, so other bytes must match exactly; the size test runs first so
// std::equal never reads past the end of b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// Out-of-range and non-finite values read as 0 instead of overflowing the cast.
int ToResolutionInt(double v) {
  if (!std::isfinite(v)) return 0;
  // Clamping into int's range before rounding means a huge value such as 1e12 yields the largest
  // int instead of an out-of-range conversion.
  v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                 static_cast<double>(std::numeric_limits<int>::max()));
  return RoundToInt(v);
}

// What a parse found; moved into TEXIFInfo even when the parse stopped early.
struct ParsedExif {
  // Byte order of the TIFF header, set before any directory is read.
  bool big_endian = false;
  // Tags in the order the depth-first walk met them, the first directory's before those of the
  // directories it points to.
  std::vector<TTagEntry> tags;
  TExifResolution resolution;
  // Set only from the first directory's link to the next one; 0 when that link is absent.
  uint32_t next_directory_offset = 0;
};

// The block's bytes from the TIFF header on, where TIFF offsets count from.
std::span<const uint8_t> TiffPart(std::string_view block) {
  // A block too short to reach the TIFF header gives an empty span, so no later read finds any
  // bytes.
  const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
  return block.size() < kTiffStart
             ? std::span<const uint8_t>()
             : std::span<const uint8_t>(bytes + kTiffStart, block.size() - kTiffStart);
}

// Only reached for the four pointer tags, so every tag other than the three named here can only be
// SubIFDs.
TExifDirectory PointedDirectory(uint16_t tag) {
  switch (tag) {
    case kExifPointer: return TExifDirectory::kExif;
    case kGpsPointer: return TExifDirectory::kGps;
    case kInteroperabilityPointer: return TExifDirectory::kInteroperability;
    default: return TExifDirectory::kSubImage;
  }
}

// In GPS and interoperability directories these numbers carry other meanings, so no tag there is
// followed as a pointer.
bool IsDirectoryPointer(uint16_t tag, TExifDirectory in) {
  // GPS and interoperability tags are small numbers of their own.
  if (in == TExifDirectory::kGps || in == TExifDirectory::kInteroperability) return false;
  return tag == kExifPointer || tag == kGpsPointer || tag == kInteroperabilityPointer ||
         tag == kSubIfds;
}

// Walks the directories of one block, depth first, filling a ParsedExif.
// Throws EExifError with the fixed text at the first fault.
class ExifParser {
 public:
  // Keeps a view of the block and a reference to `out`; both must outlive the parser, which
  // TEXIFInfo ensures by parsing its own member copy.
  ExifParser(std::string_view block, ParsedExif& out) : block_(block), out_(out) {}

  // The checks run in order: the "Exif" text, the byte-order mark, room for the first-directory
  // link, then the walk; the first failure throws.
  void Parse() {
    if (block_.size() < 4 || block_.substr(0, 4) != "Exif") throw EExifError(kIncorrectHeader);
    tiff_ = TiffPart(block_);
    const std::optional<bytes::Order> order = tiff::HeaderOrder(tiff_);
    if (!order) throw EExifError(kInvalidAlignment);
    order_ = *order;
    out_.big_endian = order_ == bytes::Order::kBigEndian;
    if (!bytes::Holds(tiff_, kFirstDirectoryLink, 4)) throw EExifError(kIllegalDirectory);
    const uint32_t first = bytes::U32(tiff_, kFirstDirectoryLink, order_);
    // A zero link is read as a directory directly after the TIFF header instead of as no
    // directory.
    ReadDirectory(first == 0 ? tiff::kHeaderBytes : first, TExifDirectory::kImage, 0);
  }

 private:
  // A directory found while reading another, read only once that directory's entries are all
  // listed.
  struct Pointer {
    uint32_t offset;
    TExifDirectory kind;
  };

  // Reads the directory at TIFF offset `offset`, then the ones it points to.
  void ReadDirectory(uint32_t offset, TExifDirectory kind, int depth) {
    // The walk refuses offsets already visited and anything beyond its directory and depth limits;
    // such a directory is skipped quietly, not treated as a fault.
    if (!walk_.Enter(offset, depth)) return;
    std::optional<tiff::Directory> directory = tiff::ReadDirectory(tiff_, order_, offset);
    // A directory that cannot be read throws, ending the whole parse; tags already pushed stay in
    // `out_`.
    if (!directory) throw EExifError(kIllegalDirectory);
    std::vector<Pointer> pointers;
    for (const tiff::Entry& entry : directory->entries) AddEntry(entry, kind, pointers);
    // Only the top-level directory's next link is noted, and it is never followed, so a following
    // directory's tags are not read.
    if (depth == 0 && directory->next) out_.next_directory_offset = *directory->next;
    // Children are read only after all of this directory's entries are listed, so each directory's
    // tags stay together in the list.
    for (const Pointer& p : pointers) ReadDirectory(p.offset, p.kind, depth + 1);
  }

  // Adds an entry to the tag list, unless its value lies outside the block,
  // and collects the directories it points to.
  void AddEntry(const tiff::Entry& e, TExifDirectory kind, std::vector<Pointer>& pointers) {
    // Dropping entries whose value lies outside the block is what keeps every ValuePos safe for
    // SetExifTag to write at.
    if (!e.value_inside) return;
    TTagEntry entry;
    entry.Tag = e.tag;
    entry.Type = e.type;
    entry.Count = e.count;
    entry.Directory = kind;
    entry.ValuePos = kTiffStart + static_cast<size_t>(e.value_at);
    entry.ValueSize = static_cast<size_t>(e.value_size);
    // Only the first value is decoded; text and undefined data give 0, as TTagEntry documents.
    entry.Value = e.Number(0);
    entry.Name = NameOf(entry.Tag, kind);
    NoteResolution(entry);
    if (IsDirectoryPointer(entry.Tag, kind)) CollectPointers(e, pointers);
    out_.tags.push_back(std::move(entry));
  }

  // Runs in every directory except GPS and interoperability, and a later find overwrites an
  // earlier one, so a sub-image's XResolution read after the main image's replaces it.
  void NoteResolution(const TTagEntry& entry) {
    if (entry.Directory == TExifDirectory::kGps ||
        entry.Directory == TExifDirectory::kInteroperability) {
      return;
    }
    int value = ToResolutionInt(entry.Value);
    if (entry.Tag == kXResolution) out_.resolution.X = value;
    if (entry.Tag == kYResolution) out_.resolution.Y = value;
    if (entry.Tag == kResolutionUnit) out_.resolution.Unit = value;
  }

  // A pointer is a LONG (or IFD) value; SubIFDs may hold several.
  void CollectPointers(const tiff::Entry& e, std::vector<Pointer>& pointers) {
    // A pointer tag of any other type is kept in the list but not followed.
    if (e.type != kLong && e.type != kIfd) return;
    // Only SubIFDs may contribute more than one offset; a pointer with Count 0 contributes none.
    const uint32_t n = e.tag == kSubIfds ? e.count : std::min<uint32_t>(e.count, 1);
    // More than the walk enters could never be read.
    for (uint32_t i = 0; i < n && pointers.size() < ImageLimits::kMaxTiffDirectories; ++i)
      pointers.push_back({e.Unsigned(i), PointedDirectory(e.tag)});
  }

  // A view of the owner's block string, which must not change size while the parser runs.
  std::string_view block_;
  ParsedExif& out_;
  std::span<const uint8_t> tiff_;
  bytes::Order order_ = bytes::Order::kLittleEndian;
  // Shared across the whole parse, so offsets visited through one pointer are refused through
  // another.
  tiff::DirectoryWalk walk_;
};

// The tag's first value as it now stands in `block`.
double ValueOf(const TTagEntry& tag, std::string_view block, bytes::Order order) {
  // Rebuilds a minimal entry over the stored position so the value is decoded from the bytes now
  // in the block, not from the parse.
  tiff::Entry e;
  e.type = tag.Type;
  e.count = tag.Count;
  e.order = order;
  e.value = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(block.data()) + tag.ValuePos,
                                     tag.ValueSize);
  return e.Number(0);
}

}  // namespace

TEXIFInfo::TEXIFInfo(std::string block) : block_(std::move(block)) {
  ParsedExif parsed;
  // Only EExifError is caught here; whatever was parsed before it is kept either way.
  try {
    ExifParser(block_, parsed).Parse();
  } catch (const EExifError& e) {
    error_text_ = e.what();
  }
  big_endian_ = parsed.big_endian;
  tags_ = std::move(parsed.tags);
  resolution_ = parsed.resolution;
  next_directory_offset_ = parsed.next_directory_offset;
}

// Linear scan; when a name occurs in several directories, the first one read wins, which is the
// main image's before its children's.
const TTagEntry* TEXIFInfo::FindTag(std::string_view name) const {
  auto it = std::find_if(tags_.begin(), tags_.end(),
                         [&](const TTagEntry& t) { return EqualsIgnoringCase(t.Name, name); });
  return it == tags_.end() ? nullptr : &*it;
}

bool TEXIFInfo::SetExifTag(std::string_view name, int32_t value) {
  auto tag = std::find_if(tags_.begin(), tags_.end(),
                          [&](const TTagEntry& t) { return EqualsIgnoringCase(t.Name, name); });
  // The tag's value field must hold at least one value of its type, two bytes for SHORT and eight
  // for a RATIONAL's numerator and denominator, or nothing is written.
  if (tag == tags_.end() || tag->ValueSize < tiff::TypeSize(tag->Type)) return false;
  const bytes::Order order = big_endian_ ? bytes::Order::kBigEndian : bytes::Order::kLittleEndian;
  const std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(block_.data()), block_.size());
  // Reinterpreting as unsigned keeps a negative value's two's-complement bits; SHORT keeps only
  // the low 16 bits, so 70000 is stored as 4464.
  const auto bits = static_cast<uint32_t>(value);
  switch (tag->Type) {
    case kShort:
    case kSShort: bytes::PutU16(bytes, tag->ValuePos, static_cast<uint16_t>(bits), order); break;
    case kLong:
    case kSLong:
    case kIfd: bytes::PutU32(bytes, tag->ValuePos, bits, order); break;
    case kFloat:
      // An integer's bit pattern in a FLOAT field would read as a denormal.
      bytes::PutU32(bytes, tag->ValuePos, std::bit_cast<uint32_t>(static_cast<float>(value)),
                    order);
      break;
    // The value is stored as a fraction over 1, so 300 becomes 300/1; for SRATIONAL a negative
    // numerator keeps its sign through the bit pattern.
    case kRational:
    case kSRational:
      bytes::PutU32(bytes, tag->ValuePos, bits, order);
      bytes::PutU32(bytes, tag->ValuePos + 4, 1, order);
      break;
    // BYTE, ASCII, UNDEFINED, DOUBLE and the other types are refused with the block untouched.
    default: return false;
  }
  // Value is decoded back from the written bytes, so it shows what was really stored: a FLOAT
  // given 16777217 reads back 16777216, and a SHORT given 70000 reads back 4464.
  tag->Value = ValueOf(*tag, block_, order);
  return true;
}

// Parse faults are swallowed by the constructor, so a block refused partway still yields whatever
// resolution tags were reached before the fault.
TExifResolution ReadExifResolution(std::string_view block) {
  return TEXIFInfo(std::string(block)).Resolution();
}

std::string UpdateExifResolution(std::string_view block, int jfif_unit, int x, int y) {
  TEXIFInfo info{std::string(block)};
  // Any parse fault refuses the block, even one met after the resolution tags were read.
  if (!info.Ok()) throw EExifError(info.ErrorText());
  // The return values are ignored on purpose to the contract: a tag that is missing or of an
  // unwritable type keeps its old bytes. JFIF unit 1 (dpi) becomes EXIF 2 (inch).
  info.SetExifTag("RESOLUTIONUNIT", jfif_unit + 1);
  info.SetExifTag("XRESOLUTION", x);
  info.SetExifTag("YRESOLUTION", y);
  // Returns a copy of the edited block, which has exactly the same length as the input.
  return info.ExifBlock();
}

}  // namespace qvx
