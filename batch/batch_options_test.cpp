/*
 * Tests number formatting, the naming rule, the dialog's example name and the option checks. The
 * naming cases form a table: each one changes a copy of plain or NumberedWeb and is reported by
 * its label. The check tests start from a fixture whose profile file exists in a scratch folder
 * and whose destination is set, then break options one at a time.
 */
#include "batch/batch_options.h"

#include <gtest/gtest.h>

#include "io/test_pictures.h"

namespace qvx {
namespace {

// The root already ends in "/", so every absolute source lies below it.
const std::string kRootFolder(1, '/');

// Number 7 padded to three digits in front and "_web" behind: "photo" becomes "007photo_web".
TBatchProcOptions NumberedWeb() {
  TBatchProcOptions o;
  o.PrefixKind = kNamePartNumber;
  o.PrefixNumber = 7;
  o.LeadingZeros = true;
  o.DigitCount = 3;
  o.SuffixKind = kNamePartText;
  o.SuffixText = "_web";
  return o;
}

TEST(FormatBatchNumber, PadsButNeverCuts) {
  EXPECT_EQ(FormatBatchNumber(7, true, 3), "007");
  EXPECT_EQ(FormatBatchNumber(7, false, 3), "7");
  EXPECT_EQ(FormatBatchNumber(12345, true, 4), "12345");
  // Zero is padded like any other number, up to all eight digits.
  EXPECT_EQ(FormatBatchNumber(0, true, 8), "00000000");
}

struct NameCase {
  const char* label;
  std::string source;
  TBatchProcOptions options;
  std::string expected;
};

// Takes the options by value, so each case changes its own copy and plain stays default.
TBatchProcOptions With(TBatchProcOptions o, auto&& change) {
  change(o);
  return o;
}

TEST(BuildResultFileName, NamingRules) {
  const TBatchProcOptions plain;
  const NameCase cases[] = {
      {"numbered with suffix", "/a/photo.bmp", NumberedWeb(), "/a/007photo_web.bmp"},
      {"forced jpeg extension", "/a/photo.bmp",
       With(NumberedWeb(), [](auto& o) { o.ForceJpegExtension = true; }), "/a/007photo_web.jpg"},
      {"defaults keep the name", "/a/photo.jpeg", plain, "/a/photo.jpeg"},
      {"no extension gets .jpg", "/a/README", plain, "/a/README.jpg"},
      {"only the last extension goes", "/a/my.photo.png",
       With(plain, [](auto& o) { o.ForceJpegExtension = true; }), "/a/my.photo.jpg"},
      {"empty prefix text", "/a/x.png", With(plain, [](auto& o) { o.PrefixKind = kNamePartText; }),
       "/a/x.png"},
      {"numbers only", "/a/x.jpg",
       With(plain,
            [](auto& o) {
              o.KeepOriginalName = false;
              o.PrefixKind = kNamePartNumber;
              o.PrefixNumber = 2;
            }),
       "/a/2.jpg"},
      {"empty name becomes TEMP", "/a/x.bmp",
       With(plain,
            [](auto& o) {
              // With neither the name nor any name part, the body is empty, so the forced ".jpg"
              // gets "TEMP".
              o.KeepOriginalName = false;
              o.ForceJpegExtension = true;
            }),
       "/a/TEMP.jpg"},
      {"suffix number", "/a/x.jpg",
       With(plain,
            [](auto& o) {
              o.SuffixKind = kNamePartNumber;
              o.SuffixNumber = 12345;
              // Padding to the default four digits does not cut 12345.
              o.LeadingZeros = true;
            }),
       "/a/x12345.jpg"},
      {"destination without slash", "/src/x.jpg",
       With(plain,
            [](auto& o) {
              o.SourceFolder = "/src/";
              // A destination without "/" gets one. A source in the run's folder itself adds no
              // sub-folder.
              o.DestFolder = "/out";
            }),
       "/out/x.jpg"},
      {"sub-folder kept below destination", "/src/a/b/x.jpg",
       With(plain,
            [](auto& o) {
              // Even without a slash on the run's folder, "a/b/" below it is found and kept under
              // the destination.
              o.SourceFolder = "/src";
              o.DestFolder = "/out/";
            }),
       "/out/a/b/x.jpg"},
      {"outside the run's folder", "/other/x.jpg",
       With(plain,
            [](auto& o) {
              o.SourceFolder = "/src/";
              o.DestFolder = "/out/";
            }),
       "/out/x.jpg"},
      {"a folder that only starts like the run's", "/srcx/x.jpg",
       With(plain,
            [](auto& o) {
              // "/srcx/" starts with "/src" but not with "/src/", so it counts as outside.
              o.SourceFolder = "/src";
              o.DestFolder = "/out/";
            }),
       "/out/x.jpg"},
      {"root as the run's folder", "/a/b/x.jpg",
       With(plain,
            [](auto& o) {
              // Below the root, the whole folder "a/b/" is kept.
              o.SourceFolder = kRootFolder;
              o.DestFolder = "/out/";
            }),
       "/out/a/b/x.jpg"},
      {"source next to itself", "/src/a/x.jpg",
       With(plain, [](auto& o) { o.SourceFolder = "/src/"; }), "/src/a/x.jpg"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(BuildResultFileName(c.source, c.options), c.expected) << c.label;
}

TEST(BuildResultFileName, SecondRunUsesItsOwnFolder) {
  TBatchProcOptions o;
  o.DestFolder = "/out/";
  o.SourceFolder = "/first/";
  // Only the given SourceFolder decides the sub-folder. Under "/first/" this source lies outside
  // it, so it lands straight in /out/.
  EXPECT_EQ(BuildResultFileName("/second/sub/x.jpg", o), "/out/x.jpg");
  o.SourceFolder = "/second/";
  EXPECT_EQ(BuildResultFileName("/second/sub/x.jpg", o), "/out/sub/x.jpg");
}

TEST(ResultNameExample, ShowsTheFileNamePart) {
  // Default options leave "filename.jpg" unchanged. The destination set below is dropped from the
  // example.
  EXPECT_EQ(ResultNameExample(TBatchProcOptions{}), "filename.jpg");
  TBatchProcOptions o = NumberedWeb();
  o.DestFolder = "/somewhere/";
  EXPECT_EQ(ResultNameExample(o), "007filename_web.jpg");
}

class CheckBatchOptionsTest : public ::testing::Test {
 protected:
  // A one-byte profile file makes the exists check pass, and the destination fills the "Other:"
  // choice.
  void SetUp() override {
    const uint8_t bytes[] = {'x'};
    profile_ = folder_.Write("web.jcp", bytes).string();
    options_.ProfileFile = profile_;
    options_.DestFolder = "/out/";
  }
  test::ScratchFolder folder_;
  std::string profile_;
  TBatchProcOptions options_;
};

TEST_F(CheckBatchOptionsTest, RefusalsInOrder) {
  TBatchProcOptions o = options_;
  // The options are then broken from the last check toward the first. Each new break must show the
  // earlier check's message, which proves the order.
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg").verdict, TBatchOptionsVerdict::kAccepted);

  o.KeepOriginalName = false;
  // Prefix and suffix are both none here, so dropping the name leaves nothing to tell the files
  // apart.
  TBatchOptionsCheck same = CheckBatchOptions(o, true, "/in/a.jpg");
  EXPECT_EQ(same.verdict, TBatchOptionsVerdict::kNamesWillNotDiffer);
  EXPECT_EQ(same.message, "Resulting file names will not differ");
  EXPECT_TRUE(same.Refused());

  // The missing destination now wins over the name clash because it is checked first.
  o.DestFolder.clear();
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg").message, "Destination folder is not selected");

  o.ProfileFile = profile_ + ".missing";
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg").message, "Cannot load file " + o.ProfileFile);

  // An empty profile is refused before any other check.
  o.ProfileFile.clear();
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg").message,
            "Compresssion profile is not selected");
}

// A caller that sets the compression itself needs no profile; the other
// checks still count.
TEST_F(CheckBatchOptionsTest, AProfileMayBeOptional) {
  TBatchProcOptions o = options_;
  o.ProfileFile.clear();
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg", false).verdict,
            TBatchOptionsVerdict::kAccepted);
  o.KeepOriginalName = false;
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg", false).verdict,
            TBatchOptionsVerdict::kNamesWillNotDiffer);
  // Once a profile is named it must exist, and that check comes before the name check, so the
  // verdict moves from kNamesWillNotDiffer to kProfileMissing.
  o.ProfileFile = profile_ + ".missing";
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg", false).verdict,
            TBatchOptionsVerdict::kProfileMissing);
}

TEST_F(CheckBatchOptionsTest, NumberedNamesWithoutTheOriginalAreAccepted) {
  TBatchProcOptions o = options_;
  o.KeepOriginalName = false;
  o.PrefixKind = kNamePartNumber;
  // A numbered prefix alone makes names differ. Here the result "/out/1.jpg" also differs from the
  // source's "/in/a".
  EXPECT_EQ(CheckBatchOptions(o, true, "/in/a.jpg").verdict, TBatchOptionsVerdict::kAccepted);
}

TEST_F(CheckBatchOptionsTest, SameNameAsTheSourceAsksFirst) {
  TBatchProcOptions o = options_;
  // With no destination, the result sits beside the source with the same name.
  o.DestFolder.clear();
  // Compared without extensions: a PNG whose result would be ".jpg" still asks.
  TBatchOptionsCheck check = CheckBatchOptions(o, false, "/in/a.png");
  EXPECT_EQ(check.verdict, TBatchOptionsVerdict::kConfirmOverwrite);
  EXPECT_FALSE(check.Refused());
  // rfind at position 0 tests that the message starts with this text.
  EXPECT_EQ(check.message.rfind("Source and resulting file names are identical. This may cause: "
                                "\r\n\r\n1     Source images",
                                0),
            0u);
  EXPECT_TRUE(check.message.ends_with("\r\n\r\nWould you like to proceed?"));
  o.SuffixKind = kNamePartText;
  o.SuffixText = "_s";
  // A suffix makes the result "/in/a_s.png", which no longer equals "/in/a" without extensions, so
  // no question is asked.
  EXPECT_EQ(CheckBatchOptions(o, false, "/in/a.png").verdict, TBatchOptionsVerdict::kAccepted);
}

}  // namespace
}  // namespace qvx
