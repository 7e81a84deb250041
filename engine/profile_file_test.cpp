/*
 * Tests the profile file reader, writer and checks declared in engine/profile_file.h against
 * literal file texts and hand-built records. Most tests pass a text through Load, which reads it
 * on top of a base record the way an engine load does, then assert on single fields. RichProfile
 * supplies a record that sets every field the file carries, for round trips. The cases pin how
 * each value is converted and clamped, and which missing keys take their own default instead of
 * the base's. They also pin where selection units stop, how multi-line texts are escaped and which
 * inputs raise which exception; one test writes real files in a per-process temporary folder and
 * removes it at the end.
 */
#include "engine/profile_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "imaging/errors.h"
#include "imaging/files.h"

namespace qvx {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Wraps the text as bytes under the fixed file name "Test.jcp", so every loaded ProfileName is
// "Test". The default base is a default-constructed record, whose values show through wherever the
// text has no key, except for keys with defaults of their own: a default record writes
// FilterRadius as 5, but an absent key reads as 3.
TProfileFile Load(std::string_view text, const TJPEGProfile& base = TJPEGProfile{}) {
  return LoadProfileFromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                              "Test.jcp", base);
}

// A profile in which every field the file carries differs from the default.
TJPEGProfile RichProfile() {
  // Starts from the defaults; the assignments below move fields off them, often to the ends of
  // their ranges (bands -50 and 50, RestartInterval 9999, tolerance 250), so any clamping on load
  // would show up as a mismatch.
  TJPEGProfile p;
  p.LumQuality = 81;
  p.ChromQuality = 12;
  p.ComprRatio = 7.25f;
  p.QualityEqualizerBand = {-50, 1, 0, 7, 50};
  p.ActiveFilter = 4;
  p.FilterValue = 33;
  p.FilterRadius = 9;
  p.Grayscale = true;
  p.ProgressiveEncoding = true;
  p.EfficientEncoding = true;
  p.Precision = 2;
  p.RestartInterval = 9999;
  p.EqualizerFullControl = true;
  p.SelectiveCompression = true;
  p.SelLumQuality = 100;
  p.SelChromQuality = 1;
  p.SelThreshold = 0;
  p.SelQualityEqualizerBand = {5, 4, 3, 2, -1};
  p.SelActiveFilter = 5;
  p.SelFilterValue = 100;
  p.SelFilterRadius = 1;
  // The top bit is set, and the round trip must keep it; FontColor 0x80FF0102 below does the same
  // for a colour.
  p.KeepJPEGDataMask = 0x8001FFFF;
  p.Comments = "Grüße, 5 €";
  p.Resample = {1, 640, 65500, 1, 2, false, 300, 72, 3, 0};
  p.MatchMask = 0xFFFF;
  p.NumOverlays = 2;
  TOverlayRecord& text = p.Overlays[0];
  text.Type = 0;
  text.HPos = 100;
  text.VPos = 3;
  text.Opacity = 0;
  // A break, a backslash and an "=" inside the text exercise the "<key>More" escaping: everything
  // from the first break on, the trailing CR LF included, goes there escaped.
  text.Text = "Ça va?\r\n\\second = line\r\n";
  text.FontName = "DejaVu Sans";
  text.FontSize = -12;
  text.FontColor = 0x80FF0102;
  text.FontStyle = 15;
  text.FontCharset = 238;
  text.TextAlignment = 2;
  TOverlayRecord& picture = p.Overlays[1];
  picture.Type = 1;
  picture.HPos = 50;
  picture.VPos = 50;
  picture.Opacity = 77;
  picture.ImageFileName = "/home/ann/Bilder/logo é.png";
  picture.UseTranspColor = true;
  picture.TranspColor = 0x00FFFFFE;
  picture.ToleranceLevel = 250;
  p.NumSelUnits = 4;
  // Four units: a rectangle and an ellipse with four coordinates each, a polygon with its point
  // count and three X,Y pairs, and a unit of kind 7 that takes only its kind entry, 19 entries in
  // all.
  const int32_t units[] = {kSelRectangle,
                           0,
                           1,
                           999999,
                           1000000,  //
                           kSelEllipse,
                           -5,
                           -6,
                           7,
                           8,  //
                           kSelPolygon,
                           3,
                           10,
                           20,
                           30,
                           40,
                           50,
                           60,  //
                           7};
  std::copy(std::begin(units), std::end(units), p.SelData.begin());
  // SelDataLength is one more than the entries in use, here 1 + 19 = 20, the same count the reader
  // produces.
  p.SelDataLength = 1 + static_cast<int32_t>(std::size(units));
  return p;
}

TEST(ProfileFileTest, RoundTripKeepsEveryFieldTheFileCarries) {
  const TJPEGProfile saved = RichProfile();
  // Zero differs from the default record, so a field the file failed to set would surface as a
  // zero; the three fields set below are ones the file never carries.
  TJPEGProfile base = TJPEGProfile::Zero();
  base.Resample.KeepAspect = true;
  base.Overlays[0].ImageFileName = "engine.png";
  base.Overlays[1].Description = "engine's picture";
  const std::string text = FormatProfile(saved);
  TProfileFile loaded =
      LoadProfileFromBytes(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           "/p/My Profile.jcp", base);

  // What the file does not carry comes from the base.
  TJPEGProfile expected = saved;
  // Those base values survive: KeepAspect has no key, a text watermark's picture file name belongs
  // to the other watermark type, and Description is never written.
  expected.ProfileName = "My Profile";
  expected.Resample.KeepAspect = true;
  expected.Overlays[0].ImageFileName = "engine.png";
  expected.Overlays[1].Description = "engine's picture";
  EXPECT_EQ(loaded.Profile, expected);
  // The writer always writes Version=4, so the load adds no watermark bit to MatchMask.
  EXPECT_EQ(loaded.Version, 4);
  EXPECT_TRUE(loaded.HasNumSelUnits);
  EXPECT_EQ(loaded.DroppedSelUnits, 0);
  // Writing the loaded record gives the same bytes, so a save right after a load changes nothing.
  EXPECT_EQ(FormatProfile(loaded.Profile), text);
  // The efficient flag follows the progressive one, written only when set
  // (the layout test pins its absence).
  EXPECT_NE(text.find("ProgressiveEncoding=1\r\nEfficientEncoding=1\r\nPrecision=2\r\n"),
            std::string::npos);
  // A key written only under a set progressive flag still counts as a profile key; 20 is the
  // length of the literal.
  EXPECT_TRUE(ProfileContentProblem(std::span(
                  reinterpret_cast<const uint8_t*>("EfficientEncoding=1\n"), 20)).empty());
}

TEST(ProfileFileTest, WritesTheLayoutByteForByte) {
  // A default record with few changes, so the expected text also pins the default values and the
  // order of keys and sections.
  TJPEGProfile p;
  p.ComprRatio = 7.25f;
  p.Comments = " Hello \t";
  p.NumOverlays = 1;
  p.Overlays[0].Opacity = 60;
  p.Overlays[0].Text = "Hi\r\n";
  p.Overlays[0].FontSize = 48;
  p.Overlays[0].FontColor = 255;
  p.NumSelUnits = 1;
  p.SelData[0] = kSelEllipse;
  p.SelData[1] = 10;
  p.SelData[2] = 20;
  p.SelData[3] = 30;
  p.SelData[4] = 40;
  p.SelDataLength = 6;
  // Worth knowing before touching the writer: ComprRatio is written in thousandths (7.25 as 7250),
  // the comment is trimmed, EfficientEncoding is absent while unset, no Selective Compression
  // section appears while its flag is off, and a text's rest after its first line goes to
  // "OverlayText1More" with escaped breaks.
  const std::string expected =
      "[ Quorvex ]\r\n[ Compression Profile ]\r\n\r\nVersion=4\r\n[ Main ]\r\n\r\n"
      "MatchMask=48767\r\nKeepJPEGDataMask=65536\r\nLumCompressionLevel=51\r\n"
      "ChromCompressionLevel=51\r\nComprRatio=7250\r\nQualityEqualizerBand1=0\r\n"
      "QualityEqualizerBand2=0\r\nQualityEqualizerBand3=0\r\nQualityEqualizerBand4=0\r\n"
      "QualityEqualizerBand5=0\r\nActiveFilter=0\r\nFilterValue=0\r\nFilterRadius=5\r\n"
      "Grayscale=0\r\nProgressiveEncoding=0\r\nPrecision=0\r\nRestartInterval=0\r\n"
      "EqualizerFullControl=0\r\nComments=Hello\r\n"
      "\r\n[ Resampling ]\r\n\r\n"
      "ResamplingPurpose=0\r\nResamplingWidth=0\r\nResamplingHeight=0\r\n"
      "ResamplingWUnits=0\r\nResamplingHUnits=0\r\nResamplingMethod=0\r\n"
      "ResamplingFidLevel=0\r\nResolutionHorzDPI=0\r\nResolutionVertDPI=0\r\n"
      "\r\n[ Overlays ]\r\n\r\n"
      "NumOverlays=1\r\nOverlayType1=0\r\nOverlayHPos1=0\r\nOverlayVPos1=0\r\n"
      "OverlayOpacity1=60\r\nOverlayText1=Hi\r\nOverlayText1More=\\r\\n\r\n"
      "OverlayFontSize1=48\r\nOverlayFontColor1=255\r\nOverlayFontStyle1=0\r\n"
      "OverlayFontCharset1=0\r\nOverlayTextAlignment1=0\r\n"
      "\r\n[ Selections ]\r\n\r\n"
      "NumSelUnits=1\r\nSelUnitKind1=1\r\nSelUnitBegX1=10\r\nSelUnitBegY1=20\r\n"
      "SelUnitEndX1=30\r\nSelUnitEndY1=40\r\n";
  EXPECT_EQ(FormatProfile(p), expected);

  // Without watermarks only the count is written; the selective section
  // appears with its flag.
  TJPEGProfile q;
  q.SelectiveCompression = true;
  // With no watermarks, NumOverlays=0 follows the selective section's last key directly, without
  // an Overlays heading; an empty comment writes no Comments key at all.
  std::string text = FormatProfile(q);
  EXPECT_NE(text.find("ResolutionVertDPI=0\r\n\r\n[ Selective Compression ]\r\n\r\n"
                      "SelectiveCompression=1\r\nSelLumCompressionLevel=51\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("SelFilterRadius=5\r\nNumOverlays=0\r\n\r\n[ Selections ]\r\n\r\n"
                      "NumSelUnits=0\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("Comments"), std::string::npos);
}

TEST(ProfileFileTest, MissingKeysTakeTheirDefaultsOrTheEnginesValues) {
  TJPEGProfile base;
  base.MatchMask = 0xBE7F;
  base.KeepJPEGDataMask = 3;
  base.Resample.HorzDPI = 150;
  base.Resample.VertDPI = 151;
  base.SelectiveCompression = true;
  base.SelLumQuality = 70;
  base.NumSelUnits = 1;
  base.SelDataLength = 6;
  base.SelData[3] = 42;
  // Only the luma level is given; quality is 101 minus the level, so 20 gives 81. The absent
  // FilterRadius takes its own default 3 although the base holds 5.
  TProfileFile f = Load("LumCompressionLevel=20", base);
  const TJPEGProfile& p = f.Profile;
  EXPECT_EQ(p.LumQuality, 81);
  EXPECT_EQ(p.ChromQuality, 50);
  EXPECT_EQ(p.MatchMask, 0xBE7F);
  EXPECT_EQ(p.KeepJPEGDataMask, 3u);
  EXPECT_EQ(p.FilterRadius, 3);
  EXPECT_EQ(p.Resample.Fidelity, 256);
  EXPECT_EQ(p.Resample.HorzDPI, 150);  // no resolution bit: the engine's pair
  EXPECT_EQ(p.Resample.VertDPI, 151);
  EXPECT_TRUE(p.SelectiveCompression);  // never switched off by a load
  EXPECT_EQ(p.SelLumQuality, 70);
  EXPECT_EQ(p.ProfileName, "Test");
  // No NumSelUnits: nothing for ApplyProfile to rebuild.
  EXPECT_FALSE(f.HasNumSelUnits);
  // NumSelUnits is 0 even though the base had one unit, which tells ApplyProfile to keep the
  // image's selections.
  EXPECT_EQ(p.NumSelUnits, 0);
  EXPECT_EQ(f.Version, 3);

  TProfileFile sel = Load(
      "SelectiveCompression=256\nSelectiveCompression=1\nNumOverlays=1\n"
      "OverlayType1=0\nNumSelUnits=1\nSelUnitKind1=2\n");
  EXPECT_FALSE(sel.Profile.SelectiveCompression);  // first line wins; 256 has low byte 0
  // 257 has low byte 1, so the flag is on and the absent selective keys take their own defaults
  // 50, 50 and 3; the watermark and selection keys name records and units without filling them, so
  // those get their defaults too.
  sel = Load(
      "SelectiveCompression=257\nNumOverlays=2\nOverlayType2=1\nNumSelUnits=2\n"
      "SelUnitKind2=1\n");
  EXPECT_TRUE(sel.Profile.SelectiveCompression);
  EXPECT_EQ(sel.Profile.SelLumQuality, 50);
  EXPECT_EQ(sel.Profile.SelThreshold, 50);
  EXPECT_EQ(sel.Profile.SelFilterRadius, 3);
  const TOverlayRecord& text = sel.Profile.Overlays[0];
  EXPECT_EQ(text.Opacity, 100);
  EXPECT_EQ(text.FontSize, 48);
  EXPECT_EQ(text.FontColor, 16777215u);
  const TOverlayRecord& picture = sel.Profile.Overlays[1];
  EXPECT_EQ(picture.TranspColor, 16777215u);
  EXPECT_EQ(picture.ToleranceLevel, 30);
  // Two units of four -1 coordinates each: unit 1 with the default kind 0, unit 2 with kind 1; 1 +
  // 10 gives 11, and the last compared entry lies past the used ones.
  EXPECT_EQ(sel.Profile.SelDataLength, 11);
  const int32_t units[] = {0, -1, -1, -1, -1, 1, -1, -1, -1, -1, 0};
  EXPECT_TRUE(std::equal(std::begin(units), std::end(units), sel.Profile.SelData.begin()));
}

TEST(ProfileFileTest, ReadsValuesTheWayTheFormatDefines) {
  struct Case {
    const char* text;
    std::function<bool(const TJPEGProfile&)> holds;
  };
  // Each text is read onto a default base. ComprRatio is in thousandths; keys match in any case;
  // levels clamp to 1..100 before becoming 101 minus the level; FilterRadius clamps to 1..9 and
  // bands to -50..50; Precision keeps its low byte; masks take the 32-bit pattern, MatchMask its
  // low 16 bits; DPI is read only with the resolution bit and clamps at 32000; texts keep their
  // spaces and convert from Windows-1252; a lone CR ends a line; lines without a key are skipped.
  const Case cases[] = {
      {"ComprRatio=12500", [](auto& p) { return p.ComprRatio == 12.5f; }},
      {"lumcompressionlevel=20", [](auto& p) { return p.LumQuality == 81; }},
      {"LumCompressionLevel=0\r\nChromCompressionLevel=500",
       [](auto& p) { return p.LumQuality == 100 && p.ChromQuality == 1; }},
      {"FilterRadius=9", [](auto& p) { return p.FilterRadius == 9; }},
      {"FilterRadius=10", [](auto& p) { return p.FilterRadius == 9; }},
      {"FilterRadius=-3", [](auto& p) { return p.FilterRadius == 1; }},
      {"QualityEqualizerBand3=-99\rQualityEqualizerBand5=51",
       [](auto& p) { return p.QualityEqualizerBand[2] == -50 && p.QualityEqualizerBand[4] == 50; }},
      {"Precision=258", [](auto& p) { return p.Precision == 2; }},
      {"MatchMask=-1", [](auto& p) { return p.MatchMask == 0xFFFF; }},
      {"KeepJPEGDataMask=-2147483648", [](auto& p) { return p.KeepJPEGDataMask == 0x80000000u; }},
      {"MatchMask=16384\nResolutionHorzDPI=40000\nResolutionVertDPI=96",
       [](auto& p) { return p.Resample.HorzDPI == 32000 && p.Resample.VertDPI == 96; }},
      {"Comments= two  words =x", [](auto& p) { return p.Comments == " two  words =x"; }},
      {"Comments=caf\xE9", [](auto& p) { return p.Comments == "café"; }},
      {"[ Main ]\n\nJunk line\n=5\nLumCompressionLevel= 1",
       [](auto& p) { return p.LumQuality == 100; }},
  };
  // The text goes into the failure message, so a failing case names itself.
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Load(c.text).Profile)) << c.text;
  // NULs are dropped and the text is trimmed before it is split into lines.
  EXPECT_EQ(Load("\0\0 \nLumCompress\0ionLevel=1\0\r\n\0"s).Profile.LumQuality, 100);
}

TEST(ProfileFileTest, VersionDecidesWhetherWatermarksApply) {
  // Without Version, or with any value of 3 or less, negative ones included, the watermark bit is
  // added to the file's MatchMask of 0; the key matches in any case.
  for (auto [text, expect_bit] : {std::pair{"MatchMask=0", true},
                                  {"MatchMask=0\nVersion=3", true},
                                  {"MatchMask=0\nVersion=4", false},
                                  {"MatchMask=0\nVERSION=-7", true}}) {
    EXPECT_EQ((Load(text).Profile.MatchMask & kMatchWatermarks) != 0, expect_bit) << text;
  }
}

TEST(ProfileFileTest, NonIntegersAbortWithTheirValue) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The message quotes the raw value, converted to UTF-8. An empty value, a decimal point, a
  // number above the signed 32-bit range, a trailing blank, a hex prefix and a doubled sign all
  // fail, although a leading blank is accepted elsewhere.
  for (const Case& c : {
           Case{"LumCompressionLevel=abc", "'abc' is not a valid integer value"},
           Case{"MatchMask=", "'' is not a valid integer value"},
           Case{"ComprRatio=1.5", "'1.5' is not a valid integer value"},
           Case{"RestartInterval=4294967295", "'4294967295' is not a valid integer value"},
           Case{"FilterValue=12 \nGrayscale=1", "'12 ' is not a valid integer value"},
           Case{"Grayscale=0x1", "'0x1' is not a valid integer value"},
           Case{"Comments=x\nFilterValue=\xE9t\xE9", "'été' is not a valid integer value"},
           Case{"NumSelUnits=1\nSelUnitKind1=0\nSelUnitEndY1=--1",
                "'--1' is not a valid integer value"},
           Case{"NumOverlays=1\nOverlayType1=1\nOverlayToleranceLevel1=high",
                "'high' is not a valid integer value"},
       }) {
    // A load that returns is a failure; only an EConvertError with the exact message passes.
    try {
      Load(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // Keys that are not read are not checked.
  EXPECT_NO_THROW(Load("SelLumCompressionLevel=x\nOverlayType1=x\nSelUnitKind1=x\nOther=x"));
}

TEST(ProfileFileTest, UntrustedValuesStayInBounds) {
  // Out-of-range values are clamped, not rejected: RestartInterval to 0..9999, a negative ratio to
  // 0, resize sizes to 0..65500, NumOverlays to 16 records, tolerance to 250, SelFilterRadius to
  // 9.
  TProfileFile f = Load(
      "RestartInterval=12000\nComprRatio=-100\nResamplingWidth=70000\nResamplingHeight=-1\n"
      "NumOverlays=99\nOverlayType16=1\nOverlayToleranceLevel16=300\nSelectiveCompression=1\n"
      "SelFilterRadius=10");
  EXPECT_EQ(f.Profile.RestartInterval, 9999u);
  EXPECT_EQ(f.Profile.ComprRatio, 0.0f);
  EXPECT_EQ(f.Profile.Resample.Width, 65500);
  EXPECT_EQ(f.Profile.Resample.Height, 0);
  EXPECT_EQ(f.Profile.NumOverlays, 16);
  EXPECT_EQ(f.Profile.Overlays[15].ToleranceLevel, 250);
  EXPECT_EQ(f.Profile.SelFilterRadius, 9);
  EXPECT_EQ(Load("RestartInterval=-5").Profile.RestartInterval, 0u);
  // A value inside its range is kept as read.
  EXPECT_EQ(Load("NumOverlays=1\nOverlayType1=1\nOverlayToleranceLevel1=200")
                .Profile.Overlays[0]
                .ToleranceLevel,
            200);
}

TEST(ProfileFileTest, SelectionUnitsStopWhereTheRecordIsFull) {
  // A huge count of default units (rectangles, 5 entries each) keeps what fits.
  TProfileFile many = Load("NumSelUnits=2147483647");
  // Each absent kind reads as 0, a rectangle of 5 entries; 8190 free entries hold 1638 units,
  // SelDataLength becomes 8191, and the rest of the count is reported as dropped.
  EXPECT_EQ(many.Profile.NumSelUnits, 8190 / 5);
  EXPECT_EQ(many.Profile.SelDataLength, 1 + 8190);
  EXPECT_EQ(many.DroppedSelUnits, 2147483647 - 8190 / 5);

  // The unit that does not fit and every later one are dropped.
  TProfileFile big =
      Load("NumSelUnits=3\nSelUnitKind1=0\nSelUnitKind2=2\nSelUnitNumPoints2=5000\nSelUnitKind3=1");
  EXPECT_EQ(big.Profile.NumSelUnits, 1);
  EXPECT_EQ(big.Profile.SelDataLength, 6);
  EXPECT_EQ(big.DroppedSelUnits, 2);

  // Exactly full: 1 + 2 + 2 × 4094 = 8191.
  TProfileFile full = Load(
      "NumSelUnits=2\nSelUnitKind1=2\nSelUnitNumPoints1=4094\n"
      "SelUnitPnt4094Y1=7\nSelUnitKind2=9");
  EXPECT_EQ(full.Profile.NumSelUnits, 1);
  EXPECT_EQ(full.Profile.SelDataLength, 8191);
  EXPECT_EQ(full.Profile.SelData[8189], 7);

  // Negative point counts read as 0; kinds keep their low 8 bits.
  TProfileFile odd = Load(
      "NumSelUnits=3\nSelUnitKind1=258\nSelUnitNumPoints1=-4\n"
      "SelUnitKind2=-1\nSelUnitBegX2=5\nSelUnitKind3=256\nSelUnitBegX3=6");
  const int32_t expected[] = {2, 0, 255, 0, 6, -1, -1, -1};
  EXPECT_EQ(odd.Profile.NumSelUnits, 3);
  EXPECT_EQ(odd.Profile.SelDataLength, 9);
  EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), odd.Profile.SelData.begin()));

  // A negative count reads as no units.
  EXPECT_EQ(Load("NumSelUnits=-3").Profile.NumSelUnits, 0);
}

TEST(ProfileFileTest, TextsWithLineBreaksSurviveAndCannotPoseAsKeys) {
  // Each text hides a key line or a NUL; the escaping must bring all of them back without the
  // texts setting NumSelUnits or MatchMask.
  TJPEGProfile p;
  p.Comments = "first\nNumSelUnits=9\r\n\\r is not a break";
  p.NumOverlays = 1;
  p.Overlays[0].Text = "\r\nMatchMask=0\r\n";
  p.Overlays[0].FontName = "Odd\0Name"s;
  std::string text = FormatProfile(p);
  TJPEGProfile back = Load(text).Profile;
  EXPECT_EQ(back.Comments, p.Comments);
  EXPECT_EQ(back.Overlays[0].Text, p.Overlays[0].Text);
  EXPECT_EQ(back.Overlays[0].FontName, p.Overlays[0].FontName);
  EXPECT_EQ(back.NumSelUnits, 0);
  EXPECT_EQ(back.MatchMask, p.MatchMask);

  // Files whose texts run on over raw lines give the first line only.
  EXPECT_EQ(Load("NumOverlays=1\r\nOverlayText1=One\r\nTwo\r\n\r\nOverlayFontSize1=9")
                .Profile.Overlays[0]
                .Text,
            "One");
}

TEST(ProfileFileTest, TruncatedAndOversizedFiles) {
  // A file cut inside a key or a value reads what is there.
  EXPECT_EQ(Load("LumCompressionLevel=20\nChromCompressionLev").Profile.ChromQuality, 50);
  EXPECT_EQ(Load("LumCompressionLevel=2").Profile.LumQuality, 99);
  EXPECT_EQ(Load("").Profile.LumQuality, 50);

  // One byte past the limit throws; a file of exactly the limit loads, with its key in the first
  // 22 bytes (11 gives quality 90) and newlines after.
  std::string huge(kMaxProfileFileBytes + 1, ' ');
  EXPECT_THROW(Load(huge), EOutOfResources);
  std::string at_limit(kMaxProfileFileBytes, '\n');
  at_limit.replace(0, 22, "LumCompressionLevel=11");
  EXPECT_EQ(Load(at_limit).Profile.LumQuality, 90);
}

TEST(ProfileFileTest, SavesAndLoadsFiles) {
  // The process id keeps concurrent runs out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("qvx_profile_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::path file = dir / "Web Photos.jcp";
  TJPEGProfile p = RichProfile();
  SaveProfile(p, file);
  p.LumQuality = 1;
  SaveProfile(p, file);  // replaces the first
  TProfileFile f = LoadProfile(file, TJPEGProfile{});
  EXPECT_EQ(f.Profile.LumQuality, 1);
  EXPECT_EQ(f.Profile.ProfileName, "Web Photos");
  // Only the profile remains in the folder, so the replacing save left no other file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_THROW(LoadProfile(dir / "missing.jcp", TJPEGProfile{}), EFOpenError);
  // The missing folder makes creating the file fail.
  EXPECT_THROW(SaveProfile(p, dir / "no" / "x.jcp"), EFCreateError);
  fs::remove_all(dir);
}

TEST(ProfileFileTest, FilesThatAreNoProfilesAreTold) {
  auto problem = [](std::string_view text) {
    return ProfileContentProblem(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  };
  struct Case {
    std::string text;
    std::string_view problem;  // empty: a profile
  };
  // Texts that do not pass fail for one of two reasons: no "KEY=value" line with a profile key, or
  // bytes that are not text before the first such key. Tab, form feed and 0x1A count as text;
  // bytes 1 to 3 do not.
  const Case cases[] = {
      // What the writer writes, the desktop program's files included.
      {FormatProfile(RichProfile()), ""},
      {FormatProfile(TJPEGProfile{}), ""},
      // Files the reader has always taken: no section lines, any case,
      // NULs, a comment full of control bytes after the first key.
      {"LumCompressionLevel=20", ""},
      {"lumcompressionlevel=20\r\n", ""},
      {"\0\0 \nLumCompress\0ionLevel=1\0\r\n\0"s, ""},
      {"[ Quorvex ]\r\nVersion=4\r\nComments=\x01\x02\x1b\r\n", ""},
      {"NumOverlays=1\nOverlayType1=1", ""},
      {"QualityEqualizerBand3=7", ""},
      {"\t[ Main ]\f\x1a\nNumSelUnits=0", ""},
      // Text without a profile key.
      {"", "no profile settings"},
      {"root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n", "no profile settings"},
      {"[ Quorvex ]\r\n[ Compression Profile ]\r\n", "no profile settings"},
      {"[section]\nname=value\nLumCompressionLevel 20\n", "no profile settings"},
      // Binary files, even with a key further on.
      {"\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01"s, "binary data"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02"s, "binary data"},
      {"\x01\x02\x03\nLumCompressionLevel=20", "binary data"},
  };
  for (const Case& c : cases) {
    const std::string got = problem(c.text);
    if (c.problem.empty()) {
      EXPECT_EQ(got, "") << c.text;
    } else {
      EXPECT_NE(got.find(c.problem), std::string::npos) << c.text << " gave " << got;
      // Every problem message starts with the same prefix, followed by the reason.
      EXPECT_EQ(got.rfind("not a compression profile: ", 0), 0u) << got;
    }
  }
  EXPECT_NE(problem(std::string(kMaxProfileFileBytes + 1, 'x')), "");
}

TEST(ProfileFileTest, ProfileNames) {
  // Only the last extension is removed; a dot in a folder name does not count.
  EXPECT_EQ(ProfileNameOf("/a/b.c/Web.v2.jcp"), "Web.v2");
  EXPECT_EQ(ProfileNameOf("Plain"), "Plain");
  // The limit counts characters, not bytes: 63 x's plus two two-byte é keep one é, making 64
  // characters.
  EXPECT_EQ(ProfileNameOf(std::string(70, 'x') + ".jcp"), std::string(64, 'x'));
  EXPECT_EQ(ProfileNameOf(std::string(63, 'x') + "éé.jcp"), std::string(63, 'x') + "é");
}

}  // namespace
}  // namespace qvx
