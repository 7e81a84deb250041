/*
 * Turns a TJPEGProfile into the editor's display rows, maps the mask tree's checked leaves to
 * match-mask bits, builds the resize list and writes the dialog's OK choices back into a profile.
 * ProfileRows calls AddAreaRows once for the base area and once for the selected area, with the
 * general rows between and after them. The tests index rows by position, so an added or moved row
 * shifts every later index and kProfileRowCount must follow it.
 */
#include "documents/profile_rows.h"

#include <algorithm>

namespace qvx {
namespace {

constexpr const char* kRel = "Rel.";
constexpr const char* kAbs = "Abs.";

// The captions of the prefilter buttons, by kind 1..5.
constexpr const char* kFilterCaptions[] = {
    "No", "Unsharp Masking", "Luma Equalizing", "Noise Removing", "Range Equalizing", "Smoothing"};

// Tree order, not bit order: the 16 leaves carry the bits 0 to 15 once each, so checking all of
// them gives 0xFFFF.
constexpr TMaskLeaf kLeaves[] = {
    {"Common", "Compression Ratio", 2},
    {"Common", "Progressive / Optimized", 5},
    {"Common", "Grayscale / True color", 4},
    {"Common", "Precision", 6},
    {"Common", "Text comments", 8},
    {"Common", "Integrity marks", 7},
    {"Common", "Resizing information", 13},
    {"Common", "Resolution", 14},
    {"Common", "Selections", 12},
    {"Common", "Watermarks", 15},
    {"Base Area", "Compression levels", 0},
    {"Base Area", "Equalizer", 1},
    {"Base Area", "Prefiltering", 3},
    {"Selected Area", "Compression levels", 9},
    {"Selected Area", "Equalizer", 10},
    {"Selected Area", "Prefiltering", 11},
};

std::string YesNo(bool on) { return on ? "Yes" : "No"; }

std::string FilterName(int32_t kind) {
  return kind >= 0 && kind <= 5 ? kFilterCaptions[kind] : kFilterCaptions[0];
}

// The rows shared by the base and the selected area: levels, bands, filter.
struct AreaFields {
  int lum, chrom;
  const std::array<int8_t, kEqualizerBands>& bands;
  int32_t filter;
  int value, radius;
};

// suffix is added to every row name; with filled false each row keeps its name but loses value and
// kind, so the row count stays fixed; with_control adds the equalizer control row, which only the
// base-area call asks for.
void AddAreaRows(std::vector<TProfileRow>& rows, const AreaFields& f, const char* suffix,
                 bool filled, const char* level_kind, const char* band_kind, bool with_control,
                 const TJPEGProfile& p) {
  auto row = [&](std::string name, std::string value, const char* kind) {
    if (!filled) value.clear(), kind = "";
    rows.push_back({std::move(name) + suffix, std::move(value), kind});
  };
  // LevelOfQuality turns the stored quality into the shown level; in the tests 71 shows as 30 and
  // 41 as 60.
  row("Luma Compression Level", std::to_string(LevelOfQuality(f.lum)), level_kind);
  row("Chroma Compression Level", std::to_string(LevelOfQuality(f.chrom)), level_kind);
  // Pushed directly rather than through row, so it gets no suffix and is never blanked.
  if (with_control)
    rows.push_back({"Equalizer control", p.EqualizerFullControl ? "Full" : "Adjustment", ""});
  // Each int8_t band promotes to int in std::to_string, so it shows as a number such as -2, not as
  // a character.
  for (int band = 0; band < kEqualizerBands; ++band)
    row("Detail Quality Equalizer [band " + std::to_string(band + 1) + "]",
        std::to_string(f.bands[static_cast<size_t>(band)]), band_kind);
  row("Active Filter", FilterName(f.filter), "");
  row("Active Filter Value", std::to_string(f.value), kAbs);
  row("Active Filter Radius", std::to_string(f.radius), kAbs);
}

}  // namespace

std::vector<TProfileRow> ProfileRows(const TJPEGProfile& p, bool independent_ratio) {
  const char* level_kind = independent_ratio ? kRel : kAbs;
  // In adjustment mode the bands are always relative; with full control they take the levels'
  // kind.
  const char* band_kind = p.EqualizerFullControl ? level_kind : kRel;
  std::vector<TProfileRow> rows;
  rows.reserve(kProfileRowCount);
  AddAreaRows(rows,
              {p.LumQuality, p.ChromQuality, p.QualityEqualizerBand, p.ActiveFilter, p.FilterValue,
               p.FilterRadius},
              "", true, level_kind, band_kind, true, p);
  rows.push_back({"Grayscale", YesNo(p.Grayscale), ""});
  rows.push_back({"Progressive", YesNo(p.ProgressiveEncoding), ""});
  const char* precisions[] = {"Normal", "High", "Low"};
  // Precision 0, 1 and 2 show Normal, High and Low; 3 and above show Normal.
  rows.push_back({"Precision", p.Precision < 3 ? precisions[p.Precision] : precisions[0], ""});
  rows.push_back({"Restart Interval", std::to_string(p.RestartInterval), kAbs});
  rows.push_back({"Text comment", "\"" + p.Comments + "\"", ""});
  // The sum is taken in 64 bits so two large sizes cannot overflow; any positive total counts as
  // resize information.
  rows.push_back(
      {"Resizing information", YesNo(int64_t{p.Resample.Width} + p.Resample.Height > 0), ""});
  rows.push_back({"Selective Compression", YesNo(p.SelectiveCompression), ""});
  const bool selective = p.SelectiveCompression;
  AddAreaRows(rows,
              {p.SelLumQuality, p.SelChromQuality, p.SelQualityEqualizerBand, p.SelActiveFilter,
               p.SelFilterValue, p.SelFilterRadius},
              " (Sel.)", selective, level_kind, band_kind, false, p);
  rows.push_back({"Selections, #", selective ? std::to_string(p.NumSelUnits) : "", ""});
  rows.push_back({"Horizontal Resolution, dpi ", std::to_string(p.Resample.HorzDPI), kAbs});
  rows.push_back({"Vertical Resolution, dpi", std::to_string(p.Resample.VertDPI), kAbs});
  // Bit 1 of KeepJPEGDataMask keeps the EXIF data; the tests' mask 2 shows EXIF Keep and the text
  // comment Remove.
  rows.push_back({"EXIF Data", (p.KeepJPEGDataMask & (1u << 1)) ? "Keep" : "Remove", ""});
  rows.push_back({"Text comment", (p.KeepJPEGDataMask & kKeepComment) ? "Keep" : "Remove", ""});
  rows.push_back({"Watermarks, #", std::to_string(p.NumOverlays), ""});
  return rows;
}

std::span<const TMaskLeaf> MaskLeaves() { return kLeaves; }

uint16_t MaskOfLeaves(const std::vector<bool>& checked) {
  uint32_t mask = 0;
  // Leaves past the end of checked count as unchecked and extra flags are ignored; checking only
  // the first leaf sets bit 2, giving 0x0004.
  for (size_t i = 0; i < std::size(kLeaves) && i < checked.size(); ++i)
    if (checked[i]) mask |= 1u << kLeaves[i].bit;
  return static_cast<uint16_t>(mask & 0xFFFF);
}

std::vector<ResampleSettings> ProfileResizeEntries(
    const TJPEGProfile& profile, const std::vector<ResampleSettings>& recent_oldest_first) {
  std::vector<ResampleSettings> entries;
  if (int64_t{profile.Resample.Width} + profile.Resample.Height > 0)
    entries.push_back(profile.Resample);
  // Reverse iterators turn the oldest-first history into newest-first.
  entries.insert(entries.end(), recent_oldest_first.rbegin(), recent_oldest_first.rend());
  return entries;
}

void ApplyProfileEdits(TJPEGProfile& profile, const TProfileEdits& edits) {
  // At most 64 characters, never splitting one.
  std::string name = edits.name;
  size_t chars = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    // A UTF-8 byte of the form 10xxxxxx continues a character and any other byte starts one.
    // Reaching the start of the 65th character cuts the string there, so a multi-byte character is
    // kept whole; 70 ASCII letters become 64.
    const bool starts = (static_cast<unsigned char>(name[i]) & 0xC0) != 0x80;
    if (starts && chars++ == 64) {
      name.resize(i);
      break;
    }
  }
  profile.ProfileName = name;
  // The resolution is saved before Resample is replaced and put back after, because the resize
  // choice never changes it.
  const int32_t horz = profile.Resample.HorzDPI, vert = profile.Resample.VertDPI;
  profile.Resample = edits.resize.value_or(ResampleSettings{});
  profile.Resample.HorzDPI = horz;
  profile.Resample.VertDPI = vert;
  // A held ratio of 500 is stored as 200; the ratio is 0 when it is not held.
  profile.ComprRatio =
      edits.independent_ratio
          ? static_cast<float>(std::clamp(edits.ratio, kMinHeldRatio, kMaxHeldRatio))
          : 0.0f;
  profile.MatchMask = edits.mask;
}

}  // namespace qvx
