/*
 * Reads and writes compression profiles as line-based "key=value" text in Windows-1252, converting
 * to and from a TJPEGProfile. Loading starts from a copy of a base profile and indexes the text
 * once in ProfileText. The Read helpers then fill the main, resampling, selective, watermark and
 * selection fields, pulling each number into its range. Saving goes the other way through
 * ProfileWriter, emitting bracketed section headers that the reader skips because they hold no
 * "=". ProfileContentProblem separately judges whether some bytes look like a profile at all, by
 * finding a line whose key is one of kProfileKeys.
 */
#include "engine/profile_file.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "imaging/rounding.h"
#include "imaging/windows1252.h"

namespace qvx {
namespace {

constexpr int kFileVersion = 4;
// Files whose Version is at most this, or that carry no Version entry, get kMatchWatermarks forced
// on when loaded.
constexpr int kOldestVersionWithoutWatermarkBit = 3;
constexpr int kMaxRadius = 9;
constexpr int kMaxToleranceLevel = 250;
constexpr size_t kMaxProfileNameChars = 64;
constexpr int32_t kDefaultLevel = 51;
constexpr int32_t kDefaultColor = 16777215;  // white
// Fallback for a selection coordinate whose entry is absent.
constexpr int32_t kMissingCoordinate = -1;
// Units read from a file use at most this many entries (1 + entries ≤ 8191).
constexpr int64_t kMaxSelEntriesRead = kSelDataCapacity - 1;

// A text with line breaks keeps its first line under its own key, which is
// all that older readers take, and the rest, escaped onto one line, under the
// key with this suffix. Raw line breaks would end the entry, lose the further
// lines and let them pose as keys of their own.
constexpr std::string_view kMoreSuffix = "More";

// Every byte up to and including the space counts, so tabs, line breaks and other control bytes
// are trimmed too; bytes of 0x80 and above stay, since the cast is unsigned.
bool IsBlankOrControl(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// Returns a view into s, so a caller passing a temporary string must use or copy the result within
// the same full expression, as the ProfileText constructor and WriteMain do.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankOrControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankOrControl(s.back())) s.remove_suffix(1);
  return s;
}

std::string WithoutNuls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\0') out += c;
  return out;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only and compares the rest as unsigned bytes, with a shorter prefix ordering
// first, e.g. "band" before "Band1"; sorting and lookup in ProfileText both depend on this one
// order.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<uint8_t>(AsciiLower(a[i]));
    const auto cb = static_cast<uint8_t>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Signed decimal integer of the 32-bit range; leading blanks allowed.
std::optional<int32_t> ParseInt32(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // A lone sign, or nothing after the spaces, is not a number; only spaces may lead, and anything
  // else after the digits fails the parse.
  if (i == s.size()) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
    // Accumulates in 64 bits and gives up once the magnitude passes 2^31, so no digit string can
    // overflow; exactly 2^31 is let through so that -2147483648 parses, and the check after the
    // sign is applied rejects it when positive.
    if (v > int64_t{1} << 31) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

// Turns backslash, CR, LF and NUL into two-character sequences so a text fits on one line;
// "a\r\nb" becomes a, backslash, r, backslash, n, b, and Unescape turns it back.
std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end is kept as it is; before an unknown character the backslash is
    // dropped and the character kept.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    switch (s[++i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case '0': out += '\0'; break;
      default: out += s[i];
    }
  }
  return out;
}

// The entries of a profile file, looked up the way the format defines: the
// first line whose text before its first "=" equals the key, ignoring case.
class ProfileText {
 public:
  // The whole file loses its NULs and its blanks at both ends before indexing, so the first key
  // and the last value never carry blanks from the file's ends.
  explicit ProfileText(std::span<const uint8_t> bytes)
      : text_(TrimBlanks(WithoutNuls(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))) {
    IndexLines();
  }

  // Binary search over entries_, which IndexLines leaves sorted by CompareNoCase with one entry
  // per key; the returned view points into text_ and lives as long as this object.
  std::optional<std::string_view> Find(std::string_view key) const {
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), key,
        [this](const Entry& e, std::string_view k) { return CompareNoCase(KeyOf(e), k) < 0; });
    if (it == entries_.end() || CompareNoCase(KeyOf(*it), key) != 0) return std::nullopt;
    return std::string_view(text_).substr(it->value_offset, it->value_size);
  }

  bool Has(std::string_view key) const { return Find(key).has_value(); }

  // A present entry that is not a plain integer throws EConvertError quoting the value in UTF-8;
  // only a missing key yields the fallback.
  int32_t Int(std::string_view key, int32_t fallback) const {
    std::optional<std::string_view> value = Find(key);
    if (!value) return fallback;
    std::optional<int32_t> v = ParseInt32(*value);
    if (!v) throw EConvertError("'" + Windows1252ToUtf8(*value) + "' is not a valid integer value");
    return *v;
  }

  // Out-of-range numbers are pulled to the nearest bound rather than rejected, e.g.
  // FilterRadius=20 reads as kMaxRadius.
  int32_t Clamped(std::string_view key, int32_t fallback, int32_t lo, int32_t hi) const {
    return std::clamp(Int(key, fallback), lo, hi);
  }

  // Keeps the low 8 bits of any value, so 257 reads as 1 and -1 as 255; Flag therefore treats 256
  // as false.
  uint8_t LowByte(std::string_view key, int32_t fallback) const {
    return static_cast<uint8_t>(Int(key, fallback) & 0xFF);
  }

  bool Flag(std::string_view key) const { return LowByte(key, 0) != 0; }

  // Text in memory form: the first line, then the escaped rest if any.
  std::string Text(const std::string& key) const {
    // When only the More entry exists, as for a text that began with a line break, the first line
    // is empty and the unescaped rest supplies the whole text.
    std::string bytes(Find(key).value_or(std::string_view()));
    if (std::optional<std::string_view> more = Find(key + std::string(kMoreSuffix)))
      bytes += Unescape(*more);
    return Windows1252ToUtf8(bytes);
  }

 private:
  // Offsets into text_; the file is at most a few MiB.
  struct Entry {
    uint32_t key_offset, key_size, value_offset, value_size;
  };

  std::string_view KeyOf(const Entry& e) const {
    return std::string_view(text_).substr(e.key_offset, e.key_size);
  }

  // A line break is CR LF, a lone CR or a lone LF, each taken once; LF followed by CR yields an
  // empty line in between, which AddLine skips.
  void IndexLines() {
    size_t pos = 0;
    while (pos < text_.size()) {
      size_t end = text_.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = text_.size();
      AddLine(pos, end);
      pos = end;
      if (pos < text_.size() && text_[pos] == '\r') ++pos;
      if (pos < text_.size() && text_[pos] == '\n') ++pos;
    }
    // Sorting by key and then by position keeps the first line of each key
    // first among its equals.
    std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
      int c = CompareNoCase(KeyOf(a), KeyOf(b));
      return c != 0 ? c < 0 : a.key_offset < b.key_offset;
    });
    // With equal keys adjacent and the earliest first, unique keeps that earliest one, so a later
    // duplicate line never shadows the first.
    entries_.erase(std::unique(entries_.begin(), entries_.end(),
                               [this](const Entry& a, const Entry& b) {
                                 return CompareNoCase(KeyOf(a), KeyOf(b)) == 0;
                               }),
                   entries_.end());
  }

  // Lines without "=", such as section headers and blank lines, or starting with it are skipped;
  // the key is everything before the first "=", spaces included, and the value everything after
  // it, further "=" signs included.
  void AddLine(size_t begin, size_t end) {
    const size_t eq = std::string_view(text_).substr(begin, end - begin).find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    entries_.push_back(Entry{static_cast<uint32_t>(begin), static_cast<uint32_t>(eq),
                             static_cast<uint32_t>(begin + eq + 1),
                             static_cast<uint32_t>(end - begin - eq - 1)});
  }

  std::string text_;
  std::vector<Entry> entries_;
};

std::string Numbered(std::string_view key, int n) { return std::string(key) + std::to_string(n); }

// 101 minus the level, held to 1..100 in 64 bits so even INT32_MIN cannot overflow: the default
// level 51 gives 50, 0 gives 100 and 150 gives 1.
uint8_t QualityOfLevel(int32_t level) {
  return static_cast<uint8_t>(std::clamp<int64_t>(int64_t{101} - level, 1, 100));
}

int8_t Band(const ProfileText& t, const std::string& key) {
  return static_cast<int8_t>(t.Clamped(key, 0, -50, 50));
}

// MatchMask and KeepJPEGDataMask fall back to base's values when absent; every other field here
// gets a fixed default, so a missing key does not keep base's value. ComprRatio is stored in
// thousandths: 2500 gives 2.5.
void ReadMain(const ProfileText& t, TJPEGProfile& p) {
  p.MatchMask = static_cast<uint16_t>(t.Int("MatchMask", p.MatchMask) & 0xFFFF);
  // Read as a signed number and reinterpreted, matching AsInt32 on the writer side, so a mask with
  // its top bit set round-trips through a negative number.
  p.KeepJPEGDataMask =
      static_cast<uint32_t>(t.Int("KeepJPEGDataMask", static_cast<int32_t>(p.KeepJPEGDataMask)));
  p.LumQuality = QualityOfLevel(t.Int("LumCompressionLevel", kDefaultLevel));
  p.ChromQuality = QualityOfLevel(t.Int("ChromCompressionLevel", kDefaultLevel));
  // A negative target would make the ratio search chase nonsense.
  p.ComprRatio = static_cast<float>(std::max(0, t.Int("ComprRatio", 0)) * 0.001L);
  for (int i = 0; i < kEqualizerBands; ++i)
    p.QualityEqualizerBand[i] = Band(t, Numbered("QualityEqualizerBand", i + 1));
  p.ActiveFilter = t.Clamped("ActiveFilter", 0, 0, 5);
  p.FilterValue = static_cast<uint8_t>(t.Clamped("FilterValue", 0, 0, 100));
  p.FilterRadius = t.Clamped("FilterRadius", 3, 1, kMaxRadius);
  p.Grayscale = t.Flag("Grayscale");
  p.ProgressiveEncoding = t.Flag("ProgressiveEncoding");
  p.EfficientEncoding = t.Flag("EfficientEncoding");
  p.Precision = t.LowByte("Precision", 0);
  p.RestartInterval = static_cast<uint32_t>(
      std::clamp<int64_t>(t.Int("RestartInterval", 0), 0, kMaxRestartInterval));
  p.EqualizerFullControl = t.Flag("EqualizerFullControl");
  p.Comments = t.Text("Comments");
}

void ReadResampling(const ProfileText& t, TJPEGProfile& p) {
  constexpr auto kMaxSide = static_cast<int32_t>(ImageLimits::kMaxSide);
  ResampleSettings& r = p.Resample;
  r.Purpose = t.Clamped("ResamplingPurpose", 0, 0, 1);
  r.Width = t.Clamped("ResamplingWidth", 0, 0, kMaxSide);
  r.Height = t.Clamped("ResamplingHeight", 0, 0, kMaxSide);
  r.WUnits = t.Clamped("ResamplingWUnits", 0, 0, 2);
  r.HUnits = t.Clamped("ResamplingHUnits", 0, 0, 2);
  r.Method = t.Clamped("ResamplingMethod", 0, 0, 3);
  r.Fidelity = t.Clamped("ResamplingFidLevel", 256, 0, 256);
  // The DPI entries are read only when the mask just read by ReadMain has kMatchResolution;
  // otherwise base's DPI values stay.
  if (p.MatchMask & kMatchResolution) {
    r.HorzDPI = t.Clamped("ResolutionHorzDPI", 0, 0, kMaxProfileDpi);
    r.VertDPI = t.Clamped("ResolutionVertDPI", 0, 0, kMaxProfileDpi);
  }
}

void ReadSelectedArea(const ProfileText& t, TJPEGProfile& p) {
  // When the flag is absent or zero, every selective field, SelectiveCompression included, keeps
  // its value from base.
  if (!t.Flag("SelectiveCompression")) return;
  p.SelectiveCompression = true;
  p.SelLumQuality = QualityOfLevel(t.Int("SelLumCompressionLevel", kDefaultLevel));
  p.SelChromQuality = QualityOfLevel(t.Int("SelChromCompressionLevel", kDefaultLevel));
  for (int i = 0; i < kEqualizerBands; ++i)
    p.SelQualityEqualizerBand[i] = Band(t, Numbered("SelQualityEqualizerBand", i + 1));
  p.SelThreshold = static_cast<uint8_t>(t.Clamped("SelThreshold", 50, 0, 100));
  p.SelActiveFilter = t.Clamped("SelActiveFilter", 0, 0, 5);
  p.SelFilterValue = static_cast<uint8_t>(t.Clamped("SelFilterValue", 0, 0, 100));
  p.SelFilterRadius = t.Clamped("SelFilterRadius", 3, 1, kMaxRadius);
}

// Overlay keys count k from 1; the type, held between kOverlayText and kOverlayGraphic, decides
// which group of entries is read, and the other group keeps base's values.
void ReadWatermark(const ProfileText& t, int k, TOverlayRecord& r) {
  r.Type = static_cast<uint8_t>(
      t.Clamped(Numbered("OverlayType", k), kOverlayText, kOverlayText, kOverlayGraphic));
  r.HPos = static_cast<uint8_t>(t.Clamped(Numbered("OverlayHPos", k), 0, 0, 100));
  r.VPos = static_cast<uint8_t>(t.Clamped(Numbered("OverlayVPos", k), 0, 0, 100));
  r.Opacity = t.Clamped(Numbered("OverlayOpacity", k), 100, 0, 100);
  if (r.Type == kOverlayText) {
    r.Text = t.Text(Numbered("OverlayText", k));
    r.FontName = t.Text(Numbered("OverlayFontName", k));
    r.FontSize = t.Int(Numbered("OverlayFontSize", k), 48);
    r.FontColor = static_cast<TColor>(t.Int(Numbered("OverlayFontColor", k), kDefaultColor));
    r.FontStyle = t.LowByte(Numbered("OverlayFontStyle", k), 0);
    r.FontCharset = t.LowByte(Numbered("OverlayFontCharset", k), 0);
    r.TextAlignment = t.LowByte(Numbered("OverlayTextAlignment", k), 0);
  } else {
    r.ImageFileName = t.Text(Numbered("OverlayImageFileName", k));
    r.UseTranspColor = t.Flag(Numbered("OverlayUseTranspColor", k));
    r.TranspColor = static_cast<TColor>(t.Int(Numbered("OverlayTranspColor", k), kDefaultColor));
    r.ToleranceLevel = t.Clamped(Numbered("OverlayToleranceLevel", k), 30, 0, kMaxToleranceLevel);
  }
}

void ReadWatermarks(const ProfileText& t, TJPEGProfile& p) {
  p.NumOverlays = t.Clamped("NumOverlays", 0, 0, kMaxProfileOverlays);
  // Overlays past the clamped count are not touched and keep base's contents.
  for (int k = 1; k <= p.NumOverlays; ++k) ReadWatermark(t, k, p.Overlays[k - 1]);
}

std::string UnitKey(std::string_view name, int u) { return Numbered(name, u); }

std::string PointKey(int point, char axis, int u) {
  return "SelUnitPnt" + std::to_string(point) + axis + std::to_string(u);
}

// Appends unit u to `data` when it fits; false (nothing appended) otherwise.
bool ReadSelUnit(const ProfileText& t, int u, std::vector<int32_t>& data) {
  // In SelData a rectangle or ellipse takes five entries (kind, begin X and Y, end X and Y), a
  // polygon two plus two per point (kind, count, then X and Y of each), and any other kind only
  // its kind.
  const int32_t kind = t.LowByte(UnitKey("SelUnitKind", u), 0);
  // Room is checked before anything is pushed, so a unit goes in whole or not at all; a polygon of
  // 3 points needs 8 entries and fails when 7 are left.
  const int64_t room = kMaxSelEntriesRead - static_cast<int64_t>(data.size());
  if (kind == kSelRectangle || kind == kSelEllipse) {
    if (room < 5) return false;
    data.push_back(kind);
    for (const char* key : {"SelUnitBegX", "SelUnitBegY", "SelUnitEndX", "SelUnitEndY"})
      data.push_back(t.Int(UnitKey(key, u), kMissingCoordinate));
  } else if (kind == kSelPolygon) {
    // Negative counts read as 0; the need is computed in 64 bits, so a count near INT32_MAX cannot
    // overflow and simply does not fit.
    const int32_t points = std::max(0, t.Int(UnitKey("SelUnitNumPoints", u), 0));
    if (room < 2 + 2 * int64_t{points}) return false;
    data.push_back(kind);
    data.push_back(points);
    for (int i = 1; i <= points; ++i) {
      data.push_back(t.Int(PointKey(i, 'X', u), kMissingCoordinate));
      data.push_back(t.Int(PointKey(i, 'Y', u), kMissingCoordinate));
    }
  } else {
    if (room < 1) return false;
    data.push_back(kind);
  }
  return true;
}

// Units are read while they fit (1 + entries ≤ 8191); the first that does
// not fit and every later one are dropped, so a file cannot make us read or
// hold more than that whatever count it claims.
void ReadSelections(const ProfileText& t, TProfileFile& out) {
  TJPEGProfile& p = out.Profile;
  // Records whether the count was present at all, apart from its value.
  out.HasNumSelUnits = t.Has("NumSelUnits");
  const int32_t listed = t.Int("NumSelUnits", 0);
  p.NumSelUnits = 0;
  // Without a positive count, SelData and SelDataLength are not touched and keep base's values.
  if (listed <= 0) return;
  std::vector<int32_t> data;
  // Reserving the full capacity covers every unit that can be kept, since the room checks stop
  // growth below it.
  data.reserve(kSelDataCapacity);
  int32_t kept = 0;
  while (kept < listed && ReadSelUnit(t, kept + 1, data)) ++kept;
  out.DroppedSelUnits = listed - kept;
  p.NumSelUnits = kept;
  // One more than the entries held: a single rectangle gives 6.
  p.SelDataLength = 1 + static_cast<int32_t>(data.size());
  // Zeroing first clears whatever base left beyond the copied entries.
  p.SelData.fill(0);
  std::copy(data.begin(), data.end(), p.SelData.begin());
}

// ---- writing ----

class ProfileWriter {
 public:
  // Every line ends in CR LF.
  void Line(std::string_view line) {
    out_ += line;
    out_ += "\r\n";
  }
  void Blank() { Line({}); }

  // An entry whose value would be empty is left out.
  void Entry(std::string_view key, std::string_view value) {
    if (value.empty()) return;
    out_ += key;
    out_ += '=';
    Line(value);
  }
  // A number in decimal is never empty, so numeric entries are always written, zero included.
  void Entry(std::string_view key, int64_t value) { Entry(key, std::to_string(value)); }

  // Splits the converted text at its first CR, LF or NUL: "a\r\nb" is written as key=a plus the
  // More key carrying the escaped "\r\nb", which ProfileText::Text joins back. A text without
  // breaks writes no More entry, and an empty text writes nothing.
  void Text(std::string_view key, std::string_view utf8) {
    const std::string bytes = Utf8ToWindows1252(utf8);
    const size_t cut = bytes.find_first_of(std::string_view("\r\n\0", 3));
    Entry(key, std::string_view(bytes).substr(0, cut));
    if (cut != std::string::npos)
      Entry(std::string(key) + std::string(kMoreSuffix), Escape(bytes.substr(cut)));
  }

  // Hands over the accumulated text; call it once, after the last line.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Reinterprets the bits, so values above INT32_MAX are written as negatives, which the reader
// turns back through int32.
int32_t AsInt32(uint32_t v) { return static_cast<int32_t>(v); }

// Targets far beyond any real ratio are written as the largest value the
// reader accepts, so a saved file always loads again.
int64_t RatioThousandths(float ratio) {
  // Zero, negatives and NaN all fail this test and give 0; 2.5 gives 2500.
  if (!(ratio > 0)) return 0;
  const long double v = static_cast<long double>(ratio) * 1000;
  if (v >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return Round(v);
}

void WriteMain(ProfileWriter& w, const TJPEGProfile& p) {
  w.Entry("MatchMask", p.MatchMask);
  w.Entry("KeepJPEGDataMask", AsInt32(p.KeepJPEGDataMask));
  w.Entry("LumCompressionLevel", LevelOfQuality(p.LumQuality));
  w.Entry("ChromCompressionLevel", LevelOfQuality(p.ChromQuality));
  w.Entry("ComprRatio", RatioThousandths(p.ComprRatio));
  for (int i = 0; i < kEqualizerBands; ++i)
    w.Entry(Numbered("QualityEqualizerBand", i + 1), p.QualityEqualizerBand[i]);
  w.Entry("ActiveFilter", p.ActiveFilter);
  w.Entry("FilterValue", p.FilterValue);
  w.Entry("FilterRadius", p.FilterRadius);
  w.Entry("Grayscale", p.Grayscale ? 1 : 0);
  w.Entry("ProgressiveEncoding", p.ProgressiveEncoding ? 1 : 0);
  // Written only when set: files without it read as before, and readers
  // that do not know the key skip it.
  if (p.EfficientEncoding) w.Entry("EfficientEncoding", 1);
  w.Entry("Precision", p.Precision);
  // The interval never exceeds 9999; beyond the signed range it would make
  // the file unreadable.
  w.Entry("RestartInterval", std::min<int64_t>(p.RestartInterval, kMaxRestartInterval));
  w.Entry("EqualizerFullControl", p.EqualizerFullControl ? 1 : 0);
  // Blanks and control bytes at either end and every NUL are dropped; the view into the temporary
  // string is used within this one statement.
  w.Text("Comments", TrimBlanks(WithoutNuls(p.Comments)));
}

void WriteResampling(ProfileWriter& w, const TJPEGProfile& p) {
  const ResampleSettings& r = p.Resample;
  w.Entry("ResamplingPurpose", r.Purpose);
  w.Entry("ResamplingWidth", r.Width);
  w.Entry("ResamplingHeight", r.Height);
  w.Entry("ResamplingWUnits", r.WUnits);
  w.Entry("ResamplingHUnits", r.HUnits);
  w.Entry("ResamplingMethod", r.Method);
  w.Entry("ResamplingFidLevel", r.Fidelity);
  // The DPI entries are written whatever MatchMask holds, though the reader takes them only when
  // kMatchResolution is set.
  w.Entry("ResolutionHorzDPI", r.HorzDPI);
  w.Entry("ResolutionVertDPI", r.VertDPI);
}

void WriteSelectedArea(ProfileWriter& w, const TJPEGProfile& p) {
  // Called only when SelectiveCompression is set, so the flag is written as a constant.
  w.Entry("SelectiveCompression", 1);
  w.Entry("SelLumCompressionLevel", LevelOfQuality(p.SelLumQuality));
  w.Entry("SelChromCompressionLevel", LevelOfQuality(p.SelChromQuality));
  w.Entry("SelThreshold", p.SelThreshold);
  for (int i = 0; i < kEqualizerBands; ++i)
    w.Entry(Numbered("SelQualityEqualizerBand", i + 1), p.SelQualityEqualizerBand[i]);
  w.Entry("SelActiveFilter", p.SelActiveFilter);
  w.Entry("SelFilterValue", p.SelFilterValue);
  w.Entry("SelFilterRadius", p.SelFilterRadius);
}

void WriteWatermark(ProfileWriter& w, int k, const TOverlayRecord& r) {
  // Types other than text and graphic get only these four common entries; the reader holds such a
  // type within the text to graphic range.
  w.Entry(Numbered("OverlayType", k), r.Type);
  w.Entry(Numbered("OverlayHPos", k), r.HPos);
  w.Entry(Numbered("OverlayVPos", k), r.VPos);
  w.Entry(Numbered("OverlayOpacity", k), r.Opacity);
  if (r.Type == kOverlayText) {
    w.Text(Numbered("OverlayText", k), r.Text);
    w.Text(Numbered("OverlayFontName", k), r.FontName);
    w.Entry(Numbered("OverlayFontSize", k), r.FontSize);
    w.Entry(Numbered("OverlayFontColor", k), AsInt32(r.FontColor));
    w.Entry(Numbered("OverlayFontStyle", k), r.FontStyle);
    w.Entry(Numbered("OverlayFontCharset", k), r.FontCharset);
    w.Entry(Numbered("OverlayTextAlignment", k), r.TextAlignment);
  } else if (r.Type == kOverlayGraphic) {
    w.Text(Numbered("OverlayImageFileName", k), r.ImageFileName);
    w.Entry(Numbered("OverlayUseTranspColor", k), r.UseTranspColor ? 1 : 0);
    w.Entry(Numbered("OverlayTranspColor", k), AsInt32(r.TranspColor));
    w.Entry(Numbered("OverlayToleranceLevel", k), r.ToleranceLevel);
  }
}

// Writes the units that lie inside SelData; returns how many.
int WriteSelUnits(ProfileWriter& w, const TJPEGProfile& p) {
  // Walks SelData from its first entry with the layout ReadSelUnit builds, stopping after
  // NumSelUnits units or when a unit would run past the array, so the count returned can be lower
  // than NumSelUnits.
  const std::span<const int32_t> data(p.SelData);
  size_t pos = 0;
  int written = 0;
  for (int u = 1; u <= p.NumSelUnits && pos < data.size(); ++u) {
    const int32_t kind = data[pos];
    size_t size = 1;
    if (kind == kSelRectangle || kind == kSelEllipse)
      size = 5;
    else if (kind == kSelPolygon)
      size = pos + 1 < data.size() ? 2 + 2 * static_cast<size_t>(std::max(0, data[pos + 1])) : 2;
    // Compared against the space left rather than pos plus size, so a huge size cannot wrap
    // around.
    if (size > data.size() - pos) break;
    w.Entry(UnitKey("SelUnitKind", u), kind);
    if (kind == kSelRectangle || kind == kSelEllipse) {
      w.Entry(UnitKey("SelUnitBegX", u), data[pos + 1]);
      w.Entry(UnitKey("SelUnitBegY", u), data[pos + 2]);
      w.Entry(UnitKey("SelUnitEndX", u), data[pos + 3]);
      w.Entry(UnitKey("SelUnitEndY", u), data[pos + 4]);
    } else if (kind == kSelPolygon) {
      // Same clamp as in the size, so the points written match the entries skipped.
      const int32_t points = data[pos + 1] < 0 ? 0 : data[pos + 1];
      w.Entry(UnitKey("SelUnitNumPoints", u), points);
      for (int i = 1; i <= points; ++i) {
        w.Entry(PointKey(i, 'X', u), data[pos + 2 * i]);
        w.Entry(PointKey(i, 'Y', u), data[pos + 2 * i + 1]);
      }
    }
    pos += size;
    ++written;
  }
  return written;
}

// The keys a profile file has, numbered ones without their number.
constexpr std::string_view kProfileKeys[] = {"Version",
                                             "MatchMask",
                                             "KeepJPEGDataMask",
                                             "LumCompressionLevel",
                                             "ChromCompressionLevel",
                                             "ComprRatio",
                                             "QualityEqualizerBand",
                                             "ActiveFilter",
                                             "FilterValue",
                                             "FilterRadius",
                                             "Grayscale",
                                             "ProgressiveEncoding",
                                             "EfficientEncoding",
                                             "Precision",
                                             "RestartInterval",
                                             "EqualizerFullControl",
                                             "Comments",
                                             "ResamplingPurpose",
                                             "ResamplingWidth",
                                             "ResamplingHeight",
                                             "ResamplingWUnits",
                                             "ResamplingHUnits",
                                             "ResamplingMethod",
                                             "ResamplingFidLevel",
                                             "ResolutionHorzDPI",
                                             "ResolutionVertDPI",
                                             "SelectiveCompression",
                                             "SelLumCompressionLevel",
                                             "SelChromCompressionLevel",
                                             "SelThreshold",
                                             "SelQualityEqualizerBand",
                                             "SelActiveFilter",
                                             "SelFilterValue",
                                             "SelFilterRadius",
                                             "NumOverlays",
                                             "OverlayType",
                                             "NumSelUnits",
                                             "SelUnitKind"};

// Trailing digits are stripped first, so numbered keys match their base name:
// "QualityEqualizerBand3" and "selunitkind12" both count.
bool IsProfileKey(std::string_view key) {
  while (!key.empty() && key.back() >= '0' && key.back() <= '9') key.remove_suffix(1);
  return std::any_of(std::begin(kProfileKeys), std::end(kProfileKeys),
                     [key](std::string_view known) { return CompareNoCase(key, known) == 0; });
}

// Control bytes no text file holds; tabs, line and page breaks and the old
// end-of-file mark (Ctrl-Z) are text, and NULs are dropped by the reader.
bool IsBinaryByte(uint8_t c) {
  if (c == '\0' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A)
    return false;
  return c < 0x20 || c == 0x7F;
}

}  // namespace

// Returns an empty string when the bytes look like a profile, otherwise a message. The first line
// with a known key ends the scan with success, so binary bytes reject a file only when they come
// before any known key.
std::string ProfileContentProblem(std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxProfileFileBytes) return "not a compression profile: too large";
  const std::string text =
      WithoutNuls(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(pos, end - pos);
    const size_t eq = line.find('=');
    // Keys are matched as they stand, so a line with blanks before its key does not count.
    if (eq != std::string_view::npos && IsProfileKey(line.substr(0, eq))) return {};
    for (char c : line)
      if (IsBinaryByte(static_cast<uint8_t>(c))) return "not a compression profile: binary data";
    // Stepping one byte past the break turns CR LF into an empty line, which passes harmlessly.
    pos = end + 1;
  }
  // Also the result for empty input.
  return "not a compression profile: no profile settings (lines such as LumCompressionLevel=51)";
}

std::string ProfileNameOf(const std::filesystem::path& file_name) {
  std::string name = file_name.filename().string();
  // Drops everything from the last dot: "a.b.txt" gives "a.b", and ".txt" gives an empty name.
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  // Count characters, not bytes: a UTF-8 character starts at every byte that
  // is not a continuation byte.
  size_t chars = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<uint8_t>(name[i]) & 0xC0) == 0x80) continue;
    // Once 64 characters have started, the next lead byte marks the cut, so a multi-byte character
    // is kept or dropped whole; 70 ASCII characters become 64.
    if (chars++ == kMaxProfileNameChars) {
      name.resize(i);
      break;
    }
  }
  return name;
}

TProfileFile LoadProfileFromBytes(std::span<const uint8_t> bytes,
                                  const std::filesystem::path& file_name,
                                  const TJPEGProfile& base) {
  // Oversized input throws before any parsing, however the bytes were obtained.
  if (bytes.size() > kMaxProfileFileBytes)
    throw EOutOfResources("File too large: " + file_name.string());
  // Any integer entry that does not parse throws EConvertError from here on, and nothing is
  // returned.
  const ProfileText t(bytes);
  TProfileFile out;
  out.Profile = base;
  TJPEGProfile& p = out.Profile;
  // Order matters: ReadResampling consults the MatchMask that ReadMain just read, and the
  // watermark bit is added only after both.
  ReadMain(t, p);
  ReadResampling(t, p);
  // The name comes from the file name, never from the file's contents.
  p.ProfileName = ProfileNameOf(file_name);
  ReadSelectedArea(t, p);
  ReadWatermarks(t, p);
  ReadSelections(t, out);
  // A file without Version counts as the oldest form.
  out.Version = t.Int("Version", kOldestVersionWithoutWatermarkBit);
  // Files from before the watermark bit always carried their watermarks.
  if (out.Version <= kOldestVersionWithoutWatermarkBit) p.MatchMask |= kMatchWatermarks;
  return out;
}

TProfileFile LoadProfile(const std::filesystem::path& path, const TJPEGProfile& base) {
  // ReadWholeFile gets the same size limit that LoadProfileFromBytes checks.
  const std::vector<uint8_t> bytes = ReadWholeFile(path, kMaxProfileFileBytes);
  return LoadProfileFromBytes(bytes, path, base);
}

std::string FormatProfile(const TJPEGProfile& p) {
  ProfileWriter w;
  // Header lines hold no "=", so the reader skips them; only the entries matter for loading.
  w.Line("[ Quorvex ]");
  w.Line("[ Compression Profile ]");
  w.Blank();
  // kFileVersion is above kOldestVersionWithoutWatermarkBit, so files saved here keep MatchMask's
  // watermark bit as saved.
  w.Entry("Version", kFileVersion);
  w.Line("[ Main ]");
  w.Blank();
  WriteMain(w, p);
  w.Blank();
  w.Line("[ Resampling ]");
  w.Blank();
  WriteResampling(w, p);
  if (p.SelectiveCompression) {
    w.Blank();
    w.Line("[ Selective Compression ]");
    w.Blank();
    WriteSelectedArea(w, p);
  }
  // Clamped to the range the reader accepts, so the count written matches the overlays written.
  const int overlays = std::clamp(p.NumOverlays, 0, kMaxProfileOverlays);
  if (overlays > 0) {
    w.Blank();
    w.Line("[ Overlays ]");
    w.Blank();
  }
  // Written even when zero, unlike the section header.
  w.Entry("NumOverlays", overlays);
  for (int k = 1; k <= overlays; ++k) WriteWatermark(w, k, p.Overlays[k - 1]);
  w.Blank();
  w.Line("[ Selections ]");
  w.Blank();
  // Units go into a separate writer, so the count actually written can stand before them in the
  // text.
  ProfileWriter units;
  const int num_units = WriteSelUnits(units, p);
  w.Entry("NumSelUnits", num_units);
  std::string text = w.Take();
  text += units.Take();
  return text;
}

void SaveProfile(const TJPEGProfile& profile, const std::filesystem::path& path) {
  // The text is written byte for byte, already in Windows-1252.
  const std::string text = FormatProfile(profile);
  WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace qvx
