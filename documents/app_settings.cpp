// Reading and writing the settings record. Anything a person may have typed
// into the store is treated as untrusted: numbers that do not parse keep
// their defaults and every value is brought into the range the program can
// work with before anyone uses it.
#include "documents/app_settings.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace qvx {
namespace {

// Blanks are spaces, tabs and line ends; " 42\n" gives "42", and text of blanks only gives an
// empty view.
std::string_view Trimmed(std::string_view text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

std::optional<int32_t> ParseInt(std::string_view text) {
  text = Trimmed(text);
  // from_chars accepts no leading '+', so it is removed first and "+7" reads as 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Trailing characters, an empty text and values outside int32_t are all refused: "7x", "" and
  // "3000000000" give nullopt.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // OR-ing 0x20 folds ASCII capitals onto small letters, so "TRUE" matches "true"; texts of
  // different lengths never match.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// The first `count` characters of UTF-8 text, never splitting a character.
std::string FirstChars(const std::string& text, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Only bytes that are not continuation bytes (10xxxxxx) start a character. For "héllo" and a
    // count of 2, the l at byte 3 is the third start, so "hé" (three bytes) is returned.
    if (starts_char && chars++ == count) return text.substr(0, i);
  }
  return text;
}

// At most one download time is shown; a store holding both keeps 28.8 kbit/s.
int ImageInfoOptionsFrom(int value) {
  value &= 0xFF;
  // Only the low eight bits are kept; 28 (16 + 8 + 4) becomes 12.
  if ((value & 8) && (value & 16)) value &= ~16;
  return value;
}

class Reader {
 public:
  explicit Reader(const SettingsStore& store) : store_(store) {}

  std::optional<std::string> Raw(std::string_view key) const {
    // Every reading goes to kAppSettingsGroup; a missing key or a value that does not parse gives
    // the fallback in each getter below.
    return store_.Value(kAppSettingsGroup, key);
  }
  std::optional<int32_t> OptionalInt(std::string_view key) const {
    std::optional<std::string> text = Raw(key);
    return text ? ParseInt(*text) : std::nullopt;
  }
  int Int(std::string_view key, int fallback) const { return OptionalInt(key).value_or(fallback); }
  int Clamped(std::string_view key, int fallback, int low, int high) const {
    // Out-of-range values move to the nearest bound instead of the default, unlike Choice.
    return std::clamp(Int(key, fallback), low, high);
  }
  // A choice among low..high; anything else means the default.
  int Choice(std::string_view key, int fallback, int low, int high) const {
    int value = Int(key, fallback);
    // ComprPriority stored as 9 reads as its default 2, not as 4.
    return value >= low && value <= high ? value : fallback;
  }
  bool Flag(std::string_view key, bool fallback) const {
    std::optional<std::string> text = Raw(key);
    if (!text) return fallback;
    // Any non-zero number counts as true, so "2" is true; "yes" is neither number nor word and
    // gives the fallback.
    if (std::optional<int32_t> number = ParseInt(*text)) return *number != 0;
    std::string_view word = Trimmed(*text);
    if (EqualsNoCase(word, "true")) return true;
    if (EqualsNoCase(word, "false")) return false;
    return fallback;
  }
  std::string Text(std::string_view key, const std::string& fallback = {}) const {
    // Only a missing key gives the fallback; a stored empty text comes back empty.
    return Raw(key).value_or(fallback);
  }
  // Entries key1, key2, … up to the first missing or empty one.
  std::vector<std::string> List(const std::string& key) const {
    std::vector<std::string> entries;
    for (size_t n = 1;; ++n) {
      std::optional<std::string> entry = Raw(key + std::to_string(n));
      // With key1 "a", key2 empty and key3 "c", the list is just "a".
      if (!entry || entry->empty()) return entries;
      entries.push_back(std::move(*entry));
    }
  }

 private:
  const SettingsStore& store_;
};

class Writer {
 public:
  explicit Writer(SettingsStore& store) : store_(store) {}

  void Text(std::string_view key, std::string_view value) {
    store_.SetValue(kAppSettingsGroup, key, value);
  }
  void Int(std::string_view key, int64_t value) { Text(key, std::to_string(value)); }
  // "1" and "0" are numbers, which Reader::Flag reads back.
  void Flag(std::string_view key, bool value) { Text(key, value ? "1" : "0"); }
  // The non-empty entries numbered from 1. The store cannot remove a value,
  // so an entry left behind by a longer list is emptied, which ends the
  // list for the next reading.
  void List(const std::string& key, const std::vector<std::string>& entries) {
    size_t n = 0;
    // Empty entries are skipped and the rest renumbered without gaps, since a gap would end the
    // list when read.
    for (const std::string& entry : entries)
      if (!entry.empty()) Text(key + std::to_string(++n), entry);
    const std::string after = key + std::to_string(n + 1);
    std::optional<std::string> stale = store_.Value(kAppSettingsGroup, after);
    // Five stored entries overwritten by three leave entry 5 in place, but the emptied entry 4
    // stops the reading before it. A stale entry is written only when non-empty, so no key is
    // added needlessly.
    if (stale && !stale->empty()) Text(after, "");
  }

 private:
  SettingsStore& store_;
};

void ReadBatch(const Reader& in, TBatchProcOptions& b) {
  b.DestFolder = WithTrailingSlash(in.Text("BatchDestFolder"));
  b.ProfileFile = in.Text("BatchProfile");
  b.KeepOriginalName = in.Flag("BatchFNContOrig", true);
  b.PrefixKind = static_cast<uint8_t>(in.Choice("BatchFNPrefType", kNamePartNone, 0, 2));
  b.SuffixKind = static_cast<uint8_t>(in.Choice("BatchFNSufType", kNamePartNone, 0, 2));
  b.PrefixText = in.Text("BatchFNPrefix");
  b.SuffixText = in.Text("BatchFNSuffix");
  b.PrefixNumber = in.Int("BatchFNPrefInitN", 1);
  b.SuffixNumber = in.Int("BatchFNSufInitN", 1);
  b.LeadingZeros = in.Flag("BatchFNLeadZeroes", false);
  // Numbers are padded to this many digits: a stored count that is not
  // positive leaves the default, a larger one than 8 is cut to 8.
  int digits = in.Int("BatchFNLeadZeroesN", 4);
  // A stored 1 is raised to 2; 0 or -3 gives 4, 12 gives 8.
  b.DigitCount = digits > 0 ? std::clamp(digits, 2, 8) : 4;
  b.Foreground = in.Flag("BatchFGProcess", true);
  b.MinimizeMain = in.Flag("BatchMinWnd", false);
}

void WriteBatch(Writer& out, const TBatchProcOptions& b) {
  // The same keys ReadBatch reads, so the batch options survive a write and a read.
  out.Text("BatchDestFolder", b.DestFolder);
  out.Text("BatchProfile", b.ProfileFile);
  out.Flag("BatchFNContOrig", b.KeepOriginalName);
  out.Int("BatchFNPrefType", b.PrefixKind);
  out.Int("BatchFNSufType", b.SuffixKind);
  out.Text("BatchFNPrefix", b.PrefixText);
  out.Text("BatchFNSuffix", b.SuffixText);
  out.Int("BatchFNPrefInitN", b.PrefixNumber);
  out.Int("BatchFNSufInitN", b.SuffixNumber);
  out.Flag("BatchFNLeadZeroes", b.LeadingZeros);
  out.Int("BatchFNLeadZeroesN", b.DigitCount);
  out.Flag("BatchFGProcess", b.Foreground);
  out.Flag("BatchMinWnd", b.MinimizeMain);
}

void WriteIfKnown(Writer& out, std::string_view key, const std::optional<int>& value) {
  // An unknown window value is not written, and the store keeps what it held before.
  if (value) out.Int(key, *value);
}

}  // namespace

void TAppSettings::Read(const SettingsStore& store) {
  const Reader in(store);
  ParamsSaved = in.Flag("ParamsSaved", false);
  SaveWindowSize = in.Flag("SaveWindowSize", true);
  SaveWindowPos = in.Flag("SaveWindowPos", true);
  SaveToolbarsPos = in.Flag("SaveToolbarsPos", true);
  ShowTips = in.Flag("ShowTips", true);
  FlatButtons = in.Flag("FlatButtons", true);
  HiliteButtons = in.Flag("HiliteButtons", true);
  EmailMethod = in.Int("EmailMethod", 0);
  InitComprParams = in.Choice("InitComprParams", 0, 0, 2);
  // A stored profile name longer than kMaxProfileNameChars characters is cut at a character
  // boundary.
  NameDefProfile = FirstChars(in.Text("NameDefProfile"), kMaxProfileNameChars);
  ComprPriority = in.Choice("ComprPriority", 2, 0, 4);
  ComprDelay = in.Clamped("ComprDelay", 1500, kMinComprDelay, kMaxComprDelay);
  ComprRatioMaxNumAppr =
      in.Clamped("ComprRatioMaxNumAppr", 10, kMinRatioAttempts, kMaxRatioAttempts);
  ComprRatioMaxDiff = in.Clamped("ComprRatioMaxDiff", 5, kMinRatioDifference, kMaxRatioDifference);
  ExtraOptimization = in.Flag("ExtraOptimization", true);
  KeepOrigDatetime = in.Flag("KeepOrigDatetime", true);
  ImageInfoOptions = ImageInfoOptionsFrom(in.Int("ImageInfoOptions", 4));
  WarnToSave = in.Flag("WarnToSave", true);
  DisplaySplash = in.Flag("DisplaySplash", true);

  ReadBatch(in, Batch);

  MainFormMaximized = in.Flag("MainFormMaximized", false);
  // Absent or unparsable window values stay empty instead of taking a default; StartPlacement then
  // uses the designed ones.
  MainFormTop = in.OptionalInt("MainFormTop");
  MainFormLeft = in.OptionalInt("MainFormLeft");
  MainFormWidth = in.OptionalInt("MainFormWidth");
  MainFormHeight = in.OptionalInt("MainFormHeight");
  OpenDir = in.Text("OpenDir");
  SaveDir = in.Text("SaveDir");
  // SaveDir is read first because ExportDir falls back on it when its own key is missing.
  ExportDir = in.Text("ExportDir", SaveDir);
  RecentOpenDir = in.List("RecentOpenDir");
  RecentSaveDir = in.List("RecentSaveDir");
  FileDialogOptions = in.Int("FileDialogOptions", 0);
}

void TAppSettings::WriteGeneral(SettingsStore& store) const {
  Writer out(store);
  out.Flag("ParamsSaved", ParamsSaved);
  out.Flag("SaveWindowSize", SaveWindowSize);
  out.Flag("SaveWindowPos", SaveWindowPos);
  out.Flag("SaveToolbarsPos", SaveToolbarsPos);
  out.Flag("ShowTips", ShowTips);
  out.Flag("FlatButtons", FlatButtons);
  out.Flag("HiliteButtons", HiliteButtons);
  out.Int("EmailMethod", EmailMethod);
  out.Int("InitComprParams", InitComprParams);
  out.Text("NameDefProfile", NameDefProfile);
  out.Int("ComprPriority", ComprPriority);
  out.Int("ComprDelay", ComprDelay);
  out.Int("ComprRatioMaxNumAppr", ComprRatioMaxNumAppr);
  out.Int("ComprRatioMaxDiff", ComprRatioMaxDiff);
  out.Flag("ExtraOptimization", ExtraOptimization);
  out.Flag("KeepOrigDatetime", KeepOrigDatetime);
  out.Int("ImageInfoOptions", ImageInfoOptions);
}

void TAppSettings::WriteAtExit(SettingsStore& store) {
  // Set before WriteGeneral so the record written marks itself as saved.
  ParamsSaved = true;
  WriteGeneral(store);
  Writer out(store);
  WriteBatch(out, Batch);
  out.Flag("MainFormMaximized", MainFormMaximized);
  WriteIfKnown(out, "MainFormTop", MainFormTop);
  WriteIfKnown(out, "MainFormLeft", MainFormLeft);
  WriteIfKnown(out, "MainFormWidth", MainFormWidth);
  WriteIfKnown(out, "MainFormHeight", MainFormHeight);
  out.Text("OpenDir", OpenDir);
  out.Text("SaveDir", SaveDir);
  out.Text("ExportDir", ExportDir);
  out.List("RecentOpenDir", RecentOpenDir);
  out.List("RecentSaveDir", RecentSaveDir);
  out.Int("FileDialogOptions", FileDialogOptions);
}

TMainWindowPlacement StartPlacement(const TAppSettings& settings,
                                    const TMainWindowPlacement& designed) {
  TMainWindowPlacement placement = designed;
  placement.maximized = false;
  // The maximized state is restored only when sizes are saved; every other path leaves maximized
  // false.
  if (settings.SaveWindowSize && settings.MainFormMaximized) {
    placement.maximized = true;
    return placement;
  }
  // On a first run the designed placement stands, whatever the store holds.
  if (settings.FirstRun()) return placement;
  if (settings.SaveWindowPos) {
    placement.left = settings.MainFormLeft.value_or(designed.left);
    placement.top = settings.MainFormTop.value_or(designed.top);
  }
  // A window without area cannot be found again; such a size is refused.
  if (settings.SaveWindowSize) {
    // value_or(0) refuses both a missing and a non-positive size: a stored width of -5 keeps the
    // designed width.
    if (settings.MainFormWidth.value_or(0) > 0) placement.width = *settings.MainFormWidth;
    if (settings.MainFormHeight.value_or(0) > 0) placement.height = *settings.MainFormHeight;
  }
  return placement;
}

TMainWindowPlacement OnSomeScreen(const TMainWindowPlacement& placement,
                                  const TMainWindowPlacement& designed,
                                  const std::vector<TRect>& screens) {
  // Without known screens or for a maximized window there is nothing to check, and the placement
  // stands.
  if (placement.maximized || screens.empty()) return placement;
  const int64_t top = placement.top;
  for (const TRect& screen : screens) {
    const int64_t left = std::max<int64_t>(placement.left, screen.left);
    // Widened to int64_t so left plus width cannot overflow int.
    const int64_t right =
        std::min<int64_t>(int64_t{placement.left} + placement.width, screen.right);
    // A screen accepts the window when at least kReachableWidth of it overlaps the screen across
    // and a band kReachableHeight high from its top fits inside the screen; the first such screen
    // ends the search.
    const bool across = right - left >= kReachableWidth;
    const bool within = top >= screen.top && top + kReachableHeight <= screen.bottom;
    if (across && within) return placement;
  }
  // Off every screen, the window goes back to the designed position but keeps its size.
  TMainWindowPlacement moved = placement;
  moved.left = designed.left;
  moved.top = designed.top;
  return moved;
}

bool IsMessageSilenced(const SettingsStore& store, std::string_view key) {
  std::optional<std::string> text = store.Value(kAppSettingsGroup, key);
  // Only a value that parses as exactly 1 counts, so "2" or "true" does not silence a message,
  // unlike Reader::Flag.
  return text && ParseInt(*text) == 1;
}

void SetMessageSilenced(SettingsStore& store, std::string_view key, bool silenced) {
  // Written as "1" or "0", which IsMessageSilenced reads back.
  store.SetValue(kAppSettingsGroup, key, silenced ? "1" : "0");
}

}  // namespace qvx
