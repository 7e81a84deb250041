/*
 * Tests TAppSettings against an in-memory store: the first exit writes every default as text,
 * reading brings stored text into range or back to a default, the read-only flags are never
 * written, the preferences write only the general part, written values round-trip, and
 * recent-folder lists live under numbered keys. The placement tests drive StartPlacement and
 * OnSomeScreen with one designed placement and lists of screens, and the last test checks the
 * message-silencing flags. Each case builds its own store and settings, so no case depends on
 * another.
 */
#include "documents/app_settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace qvx {
namespace {

// Turns a missing key into "<missing>", so a key never written can be told apart from one stored
// as an empty string, as NameDefProfile is by default.
std::string Stored(const MemorySettingsStore& store, std::string_view key) {
  return store.Value(kAppSettingsGroup, key).value_or("<missing>");
}

// Reads an empty store first so the defaults come through Read's fallback path, then writes into a
// second store so its Size counts only what WriteAtExit wrote: 35 keys, of which the first 17 are
// the general part.
TEST(AppSettings, FirstExitWritesEveryDefaultAsText) {
  const std::pair<const char*, const char*> expected[] = {
      {"ParamsSaved", "1"},
      {"SaveWindowSize", "1"},
      {"SaveWindowPos", "1"},
      {"SaveToolbarsPos", "1"},
      {"ShowTips", "1"},
      {"FlatButtons", "1"},
      {"HiliteButtons", "1"},
      {"EmailMethod", "0"},
      {"InitComprParams", "0"},
      {"NameDefProfile", ""},
      {"ComprPriority", "2"},
      {"ComprDelay", "1500"},
      {"ComprRatioMaxNumAppr", "10"},
      {"ComprRatioMaxDiff", "5"},
      {"ExtraOptimization", "1"},
      {"KeepOrigDatetime", "1"},
      {"ImageInfoOptions", "4"},
      {"BatchDestFolder", ""},
      {"BatchProfile", ""},
      {"BatchFNContOrig", "1"},
      {"BatchFNPrefType", "0"},
      {"BatchFNSufType", "0"},
      {"BatchFNPrefix", ""},
      {"BatchFNSuffix", ""},
      {"BatchFNPrefInitN", "1"},
      {"BatchFNSufInitN", "1"},
      {"BatchFNLeadZeroes", "0"},
      {"BatchFNLeadZeroesN", "4"},
      {"BatchFGProcess", "1"},
      {"BatchMinWnd", "0"},
      {"MainFormMaximized", "0"},
      {"OpenDir", ""},
      {"SaveDir", ""},
      {"ExportDir", ""},
      {"FileDialogOptions", "0"},
  };
  MemorySettingsStore empty;
  TAppSettings settings;
  settings.Read(empty);
  EXPECT_TRUE(settings.FirstRun());
  MemorySettingsStore store;
  settings.WriteAtExit(store);
  for (auto [key, text] : expected) EXPECT_EQ(Stored(store, key), text) << key;
  // Nothing else: no read-only value, no unknown placement, no empty list.
  EXPECT_EQ(store.Size(), std::size(expected));
  // WriteAtExit is not const: it sets ParamsSaved on the object itself, not only in the store.
  EXPECT_FALSE(settings.FirstRun());
}

// One read case: the key and text put into a fresh store, and a function rendering the resulting
// member as text, so int, bool and string members share one table.
struct ReadCase {
  const char* key;
  const char* text;
  std::function<std::string(const TAppSettings&)> field;
  std::string expected;
};

std::string Str(int v) { return std::to_string(v); }
// Bools render as words, unlike their stored "0"/"1", so the expected column shows the member's
// value rather than store text.
std::string Str(bool v) { return v ? "true" : "false"; }

TEST(AppSettings, ReadingBringsValuesIntoRange) {
  auto delay = [](const TAppSettings& s) { return Str(s.ComprDelay); };
  auto attempts = [](const TAppSettings& s) { return Str(s.ComprRatioMaxNumAppr); };
  auto difference = [](const TAppSettings& s) { return Str(s.ComprRatioMaxDiff); };
  auto priority = [](const TAppSettings& s) { return Str(s.ComprPriority); };
  auto init = [](const TAppSettings& s) { return Str(s.InitComprParams); };
  auto email = [](const TAppSettings& s) { return Str(s.EmailMethod); };
  // Of 24 (the 8 and 16 bits) only 8 remains, and 260 keeps only its low byte, 4.
  auto info = [](const TAppSettings& s) { return Str(s.ImageInfoOptions); };
  // 2 reads as true, and the word FALSE as false.
  auto tips = [](const TAppSettings& s) { return Str(s.ShowTips); };
  // The digit count shows both rules: 1 is raised to 2 and 1000000000 lowered to 8, but 0 falls
  // back to the default 4.
  auto digits = [](const TAppSettings& s) { return Str(s.Batch.DigitCount); };
  // Converted to int so the int overload of Str prints the kind's number.
  auto prefix = [](const TAppSettings& s) { return Str(int{s.Batch.PrefixKind}); };
  // A destination folder read without a trailing "/" gets one.
  auto dest = [](const TAppSettings& s) { return s.Batch.DestFolder; };
  auto profile = [](const TAppSettings& s) { return s.NameDefProfile; };
  auto dialog = [](const TAppSettings& s) { return Str(s.FileDialogOptions); };

  const std::string long_name(70, 'p');
  std::string long_accented;
  // Each é is two bytes, so 70 of them are 140 bytes; the expected 128-byte cut is 64 characters,
  // so the limit counts characters and does not split one.
  for (int i = 0; i < 70; ++i) long_accented += "\xC3\xA9";  // "é"

  // Out-of-range numbers are clamped to the bounds in app_settings.h (50 becomes 100, 99999
  // becomes 5000), while text that is not a 32-bit integer, an empty value included, keeps the
  // default 1500. Priority, the start mode and the prefix kind are not clamped: a value outside
  // their choices falls back to the default.
  const ReadCase cases[] = {
      {"ComprDelay", " 2000 ", delay, "2000"},
      {"ComprDelay", "50", delay, "100"},
      {"ComprDelay", "99999", delay, "5000"},
      {"ComprDelay", "soon", delay, "1500"},
      {"ComprDelay", "", delay, "1500"},
      {"ComprDelay", "99999999999", delay, "1500"},  // beyond 32 bits: unreadable
      {"ComprRatioMaxNumAppr", "0", attempts, "1"},
      {"ComprRatioMaxNumAppr", "500", attempts, "100"},
      {"ComprRatioMaxDiff", "0", difference, "1"},
      {"ComprRatioMaxDiff", "80", difference, "50"},
      {"ComprPriority", "4", priority, "4"},
      {"ComprPriority", "7", priority, "2"},  // any other value is normal
      {"ComprPriority", "-1", priority, "2"},
      {"InitComprParams", "2", init, "2"},
      {"InitComprParams", "3", init, "0"},
      {"EmailMethod", "9", email, "9"},        // kept: mailing then does nothing
      {"ImageInfoOptions", "24", info, "8"},   // both download times: 28.8 wins
      {"ImageInfoOptions", "260", info, "4"},  // one byte
      {"ShowTips", "0", tips, "false"},
      {"ShowTips", "2", tips, "true"},
      {"ShowTips", "FALSE", tips, "false"},
      {"ShowTips", "yes", tips, "true"},  // unreadable: the default
      {"BatchFNLeadZeroesN", "1", digits, "2"},
      {"BatchFNLeadZeroesN", "1000000000", digits, "8"},
      {"BatchFNLeadZeroesN", "0", digits, "4"},
      {"BatchFNPrefType", "5", prefix, "0"},
      {"BatchFNPrefType", "2", prefix, "2"},
      {"BatchDestFolder", "/srv/out", dest, "/srv/out/"},
      {"NameDefProfile", long_name.c_str(), profile, long_name.substr(0, 64)},
      {"NameDefProfile", long_accented.c_str(), profile, long_accented.substr(0, 128)},
      {"FileDialogOptions", "33", dialog, "33"},
  };
  // A fresh store holding only the case's key, and fresh settings, for each case, so every other
  // member keeps its default and no case leaks into the next.
  for (const ReadCase& c : cases) {
    MemorySettingsStore store;
    store.SetValue(kAppSettingsGroup, c.key, c.text);
    TAppSettings settings;
    settings.Read(store);
    EXPECT_EQ(c.field(settings), c.expected) << c.key << "=" << c.text;
  }
}

TEST(AppSettings, ReadOnlyValuesAreReadButNeverWritten) {
  MemorySettingsStore store;
  store.SetValue(kAppSettingsGroup, "WarnToSave", "0");
  store.SetValue(kAppSettingsGroup, "DisplaySplash", "0");
  TAppSettings settings;
  settings.Read(store);
  EXPECT_FALSE(settings.WarnToSave);
  EXPECT_FALSE(settings.DisplaySplash);
  // The store still holds "0" after both writers run with these set true in memory, which shows
  // neither WriteAtExit nor WriteGeneral touches them.
  settings.WarnToSave = settings.DisplaySplash = true;
  settings.WriteAtExit(store);
  settings.WriteGeneral(store);
  EXPECT_EQ(Stored(store, "WarnToSave"), "0");
  EXPECT_EQ(Stored(store, "DisplaySplash"), "0");

  TAppSettings defaults;
  // With nothing stored, both flags keep their default true.
  defaults.Read(MemorySettingsStore{});
  EXPECT_TRUE(defaults.WarnToSave);
  EXPECT_TRUE(defaults.DisplaySplash);
}

TEST(AppSettings, PreferencesWriteOnlyTheGeneralPart) {
  TAppSettings settings;
  settings.ComprDelay = 700;
  MemorySettingsStore store;
  settings.WriteGeneral(store);
  EXPECT_EQ(Stored(store, "ComprDelay"), "700");
  EXPECT_EQ(Stored(store, "ParamsSaved"), "0");  // still the first run
  EXPECT_EQ(Stored(store, "BatchProfile"), "<missing>");
  EXPECT_EQ(Stored(store, "OpenDir"), "<missing>");
  // 17 keys: the general settings from ParamsSaved to ImageInfoOptions, the same first 17 entries
  // as in the exit test.
  EXPECT_EQ(store.Size(), 17u);
}

// Fields are set away from their defaults, so a value one side skips or misreads fails here
// instead of passing by coincidence.
TEST(AppSettings, EveryValueSurvivesARoundTrip) {
  TAppSettings out;
  out.SaveWindowSize = out.SaveWindowPos = out.SaveToolbarsPos = false;
  out.ShowTips = out.FlatButtons = out.HiliteButtons = false;
  out.EmailMethod = 3;
  out.InitComprParams = 2;
  out.NameDefProfile = "Web small";
  out.ComprPriority = 0;
  out.ComprDelay = 3000;
  out.ComprRatioMaxNumAppr = 25;
  out.ComprRatioMaxDiff = 12;
  out.ExtraOptimization = out.KeepOrigDatetime = false;
  out.ImageInfoOptions = 16;
  out.Batch.DestFolder = "/srv/out/";
  out.Batch.ProfileFile = "/p/web.jcp";
  out.Batch.KeepOriginalName = false;
  out.Batch.PrefixKind = kNamePartNumber;
  out.Batch.SuffixKind = kNamePartText;
  out.Batch.PrefixText = "pre";
  out.Batch.SuffixText = "_web";
  out.Batch.PrefixNumber = 7;
  out.Batch.SuffixNumber = 0;
  out.Batch.LeadingZeros = true;
  out.Batch.DigitCount = 6;
  out.Batch.Foreground = false;
  out.Batch.MinimizeMain = true;
  out.MainFormMaximized = true;
  out.MainFormTop = -20;
  out.MainFormLeft = 40;
  out.MainFormWidth = 1000;
  out.MainFormHeight = 700;
  out.OpenDir = "/o";
  out.SaveDir = "/s";
  out.ExportDir = "/e";
  out.RecentOpenDir = {"/o", "/a"};
  out.RecentSaveDir = {"/s"};
  out.FileDialogOptions = 36;

  MemorySettingsStore store;
  out.WriteAtExit(store);
  TAppSettings in;
  in.Read(store);
  EXPECT_TRUE(in.ParamsSaved);
  EXPECT_FALSE(in.SaveWindowSize || in.SaveWindowPos || in.SaveToolbarsPos);
  EXPECT_FALSE(in.ShowTips || in.FlatButtons || in.HiliteButtons);
  EXPECT_EQ(in.EmailMethod, 3);
  EXPECT_EQ(in.InitComprParams, 2);
  EXPECT_EQ(in.NameDefProfile, "Web small");
  EXPECT_EQ(in.ComprPriority, 0);
  EXPECT_EQ(in.ComprDelay, 3000);
  EXPECT_EQ(in.ComprRatioMaxNumAppr, 25);
  EXPECT_EQ(in.ComprRatioMaxDiff, 12);
  EXPECT_FALSE(in.ExtraOptimization || in.KeepOrigDatetime);
  EXPECT_EQ(in.ImageInfoOptions, 16);
  EXPECT_EQ(in.Batch.DestFolder, "/srv/out/");
  EXPECT_EQ(in.Batch.ProfileFile, "/p/web.jcp");
  EXPECT_FALSE(in.Batch.KeepOriginalName);
  EXPECT_EQ(in.Batch.PrefixKind, kNamePartNumber);
  EXPECT_EQ(in.Batch.SuffixKind, kNamePartText);
  EXPECT_EQ(in.Batch.PrefixText, "pre");
  EXPECT_EQ(in.Batch.SuffixText, "_web");
  EXPECT_EQ(in.Batch.PrefixNumber, 7);
  EXPECT_EQ(in.Batch.SuffixNumber, 0);
  EXPECT_TRUE(in.Batch.LeadingZeros);
  EXPECT_EQ(in.Batch.DigitCount, 6);
  EXPECT_FALSE(in.Batch.Foreground);
  EXPECT_TRUE(in.Batch.MinimizeMain);
  EXPECT_TRUE(in.MainFormMaximized);
  EXPECT_EQ(in.MainFormTop, -20);
  EXPECT_EQ(in.MainFormLeft, 40);
  EXPECT_EQ(in.MainFormWidth, 1000);
  EXPECT_EQ(in.MainFormHeight, 700);
  EXPECT_EQ(in.OpenDir, "/o");
  EXPECT_EQ(in.SaveDir, "/s");
  EXPECT_EQ(in.ExportDir, "/e");
  EXPECT_EQ(in.RecentOpenDir, (std::vector<std::string>{"/o", "/a"}));
  EXPECT_EQ(in.RecentSaveDir, (std::vector<std::string>{"/s"}));
  EXPECT_EQ(in.FileDialogOptions, 36);
  EXPECT_EQ(Stored(store, "SaveWindowSize"), "0");  // flags as "0"/"1", never words
  EXPECT_EQ(Stored(store, "MainFormMaximized"), "1");
}

TEST(AppSettings, ExportFolderDefaultsToTheSaveFolder) {
  MemorySettingsStore store;
  store.SetValue(kAppSettingsGroup, "SaveDir", "/s");
  TAppSettings settings;
  settings.Read(store);
  // ExportDir was not stored, so it takes SaveDir's value rather than an empty one.
  EXPECT_EQ(settings.ExportDir, "/s");
}

TEST(AppSettings, RecentFolderListsSkipEmptyEntriesAndEndCleanly) {
  MemorySettingsStore store;
  for (int n = 1; n <= 4; ++n)
    store.SetValue(kAppSettingsGroup, "RecentOpenDir" + std::to_string(n),
                   "/old" + std::to_string(n));
  store.SetValue(kAppSettingsGroup, "RecentSaveDir1", "/s1");
  store.SetValue(kAppSettingsGroup, "RecentSaveDir3", "/s3");  // after a gap: not read

  TAppSettings settings;
  settings.Read(store);
  EXPECT_EQ(settings.RecentOpenDir.size(), 4u);
  EXPECT_EQ(settings.RecentSaveDir, (std::vector<std::string>{"/s1"}));

  // The empty middle entry is skipped when writing, so /old1 moves up to number 2, and an empty
  // value is written after the last entry.
  settings.RecentOpenDir = {"/new", "", "/old1"};
  settings.WriteAtExit(store);
  EXPECT_EQ(Stored(store, "RecentOpenDir1"), "/new");
  EXPECT_EQ(Stored(store, "RecentOpenDir2"), "/old1");
  EXPECT_EQ(Stored(store, "RecentOpenDir3"), "");  // the longer old list ends here

  TAppSettings again;
  again.Read(store);
  // The empty third entry ends the list on reading, so what is left of the older four-entry list
  // is not read back.
  EXPECT_EQ(again.RecentOpenDir, (std::vector<std::string>{"/new", "/old1"}));
}

// A setup applied to default settings, and the placement StartPlacement must return for it.
struct PlacementCase {
  const char* label;
  std::function<void(TAppSettings&)> setup;
  TMainWindowPlacement expected;
};

TEST(StartPlacement, KeepsWhatTheSettingsAllow) {
  // Fields run maximized, left, top, width, height: the designed window sits at 10,20 with size
  // 800x600.
  const TMainWindowPlacement designed{false, 10, 20, 800, 600};
  // A later run with position 100,50 and size 1200x900 stored.
  auto saved = [](TAppSettings& s) {
    s.ParamsSaved = true;
    s.MainFormLeft = 100;
    s.MainFormTop = 50;
    s.MainFormWidth = 1200;
    s.MainFormHeight = 900;
  };
  // Each part falls back on its own: a zero width takes the designed 800 while the kept height 900
  // stays, and a missing left takes the designed 10 while the kept top 50 stays. Maximised uses
  // the designed bounds; with the size not kept it is not maximised and only the position is
  // restored. On the first run stored values are ignored.
  const PlacementCase cases[] = {
      {"first run", [](TAppSettings&) {}, designed},
      {"first run with stray values",
       [](TAppSettings& s) {
         s.MainFormLeft = 100;
         s.MainFormWidth = 1200;
       },
       designed},
      {"kept position and size", saved, {false, 100, 50, 1200, 900}},
      {"maximised",
       [&](TAppSettings& s) {
         saved(s);
         s.MainFormMaximized = true;
       },
       {true, 10, 20, 800, 600}},
      {"maximised but size not kept",
       [&](TAppSettings& s) {
         saved(s);
         s.MainFormMaximized = true;
         s.SaveWindowSize = false;
       },
       {false, 100, 50, 800, 600}},
      {"position not kept",
       [&](TAppSettings& s) {
         saved(s);
         s.SaveWindowPos = false;
       },
       {false, 10, 20, 1200, 900}},
      {"an empty size is refused",
       [&](TAppSettings& s) {
         saved(s);
         s.MainFormWidth = 0;
       },
       {false, 100, 50, 800, 900}},
      {"position missing in the store",
       [&](TAppSettings& s) {
         saved(s);
         s.MainFormLeft.reset();
       },
       {false, 10, 50, 1200, 900}},
  };
  for (const PlacementCase& c : cases) {
    TAppSettings settings;
    c.setup(settings);
    EXPECT_EQ(StartPlacement(settings, designed), c.expected) << c.label;
  }
}

TEST(StartPlacement, AWindowFromAScreenThatIsGoneComesBack) {
  const TMainWindowPlacement designed{false, 10, 20, 800, 600};
  // The second screen's left edge is at 1920, where the first one ends.
  const std::vector<TRect> one_screen = {{0, 0, 1920, 1080}};
  const std::vector<TRect> two_screens = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  const TMainWindowPlacement on_second{false, 2500, 100, 1000, 700};
  EXPECT_EQ(OnSomeScreen(on_second, designed, two_screens), on_second);
  // With the second screen gone, the window at x 2500 lies on no screen, so it returns to the
  // designed 10,20 keeping its size 1000x700.
  EXPECT_EQ(OnSomeScreen(on_second, designed, one_screen),
            (TMainWindowPlacement{false, 10, 20, 1000, 700}));
  // Partly off the edge but still grabbable: kept.
  const TMainWindowPlacement hanging{false, -900, 0, 1000, 700};
  // Left -900 plus width 1000 leaves exactly 100 pixels, kReachableWidth, on the screen, which is
  // enough.
  EXPECT_EQ(OnSomeScreen(hanging, designed, one_screen), hanging);
  // The title bar above the top edge cannot be grabbed.
  const TMainWindowPlacement above{false, 100, -10, 1000, 700};
  EXPECT_EQ(OnSomeScreen(above, designed, one_screen).top, 20);
  const TMainWindowPlacement maximised{true, 5000, 5000, 10, 10};
  // A maximised placement is kept as it is, however far off its stored bounds lie.
  EXPECT_EQ(OnSomeScreen(maximised, designed, one_screen), maximised);
}

TEST(MessageSilencing, OnlyAStoredOneSilences) {
  MemorySettingsStore store;
  EXPECT_FALSE(IsMessageSilenced(store, kConfirmOverwriteKey));
  SetMessageSilenced(store, kConfirmOverwriteKey, true);
  EXPECT_TRUE(IsMessageSilenced(store, kConfirmOverwriteKey));
  EXPECT_EQ(Stored(store, kConfirmOverwriteKey), "1");
  SetMessageSilenced(store, kConfirmOverwriteKey, false);
  EXPECT_FALSE(IsMessageSilenced(store, kConfirmOverwriteKey));
  EXPECT_EQ(Stored(store, kConfirmOverwriteKey), "0");
  store.SetValue(kAppSettingsGroup, kHelpOfferKey, "2");
  // Only a stored "1" silences: "2" does not, and a key never stored does not either.
  EXPECT_FALSE(IsMessageSilenced(store, kHelpOfferKey));
  EXPECT_FALSE(IsMessageSilenced(store, kColourDepthKey));
}

}  // namespace
}  // namespace qvx
