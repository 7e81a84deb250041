/*
 * Checks the batch dialog model against worked cases: profile selection on load, spin-box
 * fallbacks and clamping, the options read back on OK, control enabling, the "..." profile choice
 * and the folder browser's start. Each test builds a TBatchDialogState or TBatchProcOptions by
 * hand and compares whole results. A change to any rule in the model therefore fails a specific
 * case here.
 */
#include "documents/batch_options_model.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

using Names = std::vector<std::string>;

TEST(LoadBatchDialog, SelectsTheProfileByNameOrPutsItsPathFirst) {
  struct Case {
    const char* profile_file;
    Names entries;
    int index;
  };
  // Second case: only the stem "web" is compared, so another folder still selects index 1. Third:
  // "scan" matches nothing and has a '/', so its path goes first and is selected. Fourth: no '/'
  // and no match leaves the list unchanged.
  const Case cases[] = {
      {"/home/u/.local/share/Tallowmere/QVX/Profiles/web.jcp", {"photo", "web"}, 1},
      {"/elsewhere/web.jcp", {"photo", "web"}, 1},  // the name decides
      {"/elsewhere/scan.jcp", {"/elsewhere/scan.jcp", "photo", "web"}, 0},
      {"scan", {"photo", "web"}, -1},  // no path, no name: nothing selected
      {"", {"photo", "web"}, -1},
  };
  for (const Case& c : cases) {
    TBatchProcOptions options;
    options.ProfileFile = c.profile_file;
    TBatchDialogState state = LoadBatchDialog(options, {"photo", "web"});
    EXPECT_EQ(state.ProfileEntries, c.entries) << c.profile_file;
    EXPECT_EQ(state.ProfileIndex, c.index) << c.profile_file;
  }
}

// 0 and -3 are not positive, so the fallbacks 1 and 4 are kept; 40000 is clamped to 32767. A
// non-empty DestFolder turns on "Other:".
TEST(LoadBatchDialog, SpinBoxesTakeOnlyPositiveValuesWithinTheirRanges) {
  TBatchProcOptions options;
  options.PrefixNumber = 0;
  options.SuffixNumber = 40000;
  options.DigitCount = -3;
  options.DestFolder = "/out/";
  TBatchDialogState state = LoadBatchDialog(options, {});
  EXPECT_EQ(state.PrefixNumber, 1);
  EXPECT_EQ(state.SuffixNumber, kBatchNumberMax);
  EXPECT_EQ(state.DigitCount, 4);
  EXPECT_TRUE(state.OtherDestination);
  EXPECT_EQ(state.DestEdit, "/out/");
}

TEST(ReadBatchDialog, WhatOkKeeps) {
  // The test expects the name "web" to resolve to the file in the second folder,
  // "/home/u/profiles/web.jcp".
  ProfileCatalog catalog({"/nowhere/bundled", "/home/u/profiles"});
  TBatchDialogState state;
  state.ProfileEntries = {"/elsewhere/scan.jcp", "web"};
  state.ProfileIndex = 1;
  state.OtherDestination = true;
  state.DestEdit = "/out";
  state.KeepOriginalName = false;
  state.PrefixKind = kNamePartNumber;
  state.PrefixNumber = 7;
  state.SuffixKind = kNamePartText;
  state.SuffixText = "_web";
  state.LeadingZeros = true;
  state.DigitCount = 3;
  state.Foreground = false;
  state.MinimizeMain = true;
  TBatchProcOptions options = ReadBatchDialog(state, "/pictures", catalog);
  EXPECT_EQ(options.SourceFolder, "/pictures/");
  EXPECT_EQ(options.DestFolder, "/out/");  // exactly one "/" before the names
  EXPECT_EQ(options.ProfileFile, "/home/u/profiles/web.jcp");
  EXPECT_FALSE(options.KeepOriginalName);
  EXPECT_EQ(options.PrefixKind, kNamePartNumber);
  EXPECT_EQ(options.PrefixNumber, 7);
  EXPECT_EQ(options.SuffixText, "_web");
  EXPECT_EQ(options.DigitCount, 3);
  EXPECT_FALSE(options.Foreground);
  EXPECT_TRUE(options.MinimizeMain);
  EXPECT_FALSE(options.ForceJpegExtension);
  // Prefix number 7 with three digits and leading zeros gives "007". The suffix text follows it,
  // and the original name is not kept.
  EXPECT_EQ(ResultNameExample(options), "007_web.jpg");

  // Index 0 is the path entry, taken verbatim without the catalogue. The cleared edit gives an
  // empty DestFolder even with "Other:" on.
  state.ProfileIndex = 0;
  state.DestEdit.clear();
  options = ReadBatchDialog(state, "/pictures/", catalog);
  EXPECT_EQ(options.ProfileFile, "/elsewhere/scan.jcp");
  EXPECT_EQ(options.DestFolder, "");  // "Other:" with an empty edit: refused at OK
  EXPECT_EQ(CheckBatchOptions(options, state.OtherDestination, "/pictures/a.bmp").verdict,
            TBatchOptionsVerdict::kProfileMissing);

  // "Source" drops the edit's text, and index -1 leaves the profile empty.
  state.OtherDestination = false;
  state.DestEdit = "/out/";
  state.ProfileIndex = -1;
  options = ReadBatchDialog(state, "/pictures/", catalog);
  EXPECT_EQ(options.DestFolder, "");
  EXPECT_EQ(options.ProfileFile, "");
}

TEST(BatchDialogEnabling, FollowsTheKindsAndTheLeadingZeroesBox) {
  struct Case {
    int prefix, suffix;
    bool zeros, other;
    TBatchDialogEnabling on;
  };
  // Fields in declaration order: DestEdit, PrefixText, PrefixNumber, SuffixText, SuffixNumber,
  // LeadingZeros, DigitCount. In the third case the zeros box is enabled but the digit count is
  // not, because the box is unchecked. The first case shows a checked box counting for nothing
  // without a number part.
  const Case cases[] = {
      {kNamePartNone, kNamePartNone, true, false, {}},
      {kNamePartText, kNamePartNone, true, true, {true, true, false, false, false, false, false}},
      {kNamePartNumber,
       kNamePartNone,
       false,
       false,
       {false, false, true, false, false, true, false}},
      {kNamePartNone, kNamePartNumber, true, false, {false, false, false, false, true, true, true}},
      {kNamePartText, kNamePartText, true, false, {false, true, false, true, false, false, false}},
  };
  for (const Case& c : cases) {
    TBatchDialogState state;
    state.PrefixKind = c.prefix;
    state.SuffixKind = c.suffix;
    state.LeadingZeros = c.zeros;
    state.OtherDestination = c.other;
    TBatchDialogEnabling on = BatchDialogEnabling(state);
    EXPECT_EQ(on.DestEdit, c.on.DestEdit);
    EXPECT_EQ(on.PrefixText, c.on.PrefixText);
    EXPECT_EQ(on.PrefixNumber, c.on.PrefixNumber);
    EXPECT_EQ(on.SuffixText, c.on.SuffixText);
    EXPECT_EQ(on.SuffixNumber, c.on.SuffixNumber);
    EXPECT_EQ(on.LeadingZeros, c.on.LeadingZeros);
    EXPECT_EQ(on.DigitCount, c.on.DigitCount);
  }
}

TEST(ChooseProfileFile, SelectsTheNameOrKeepsOnePathEntryFirst) {
  TBatchDialogState state;
  state.ProfileEntries = {"photo", "web"};
  // The stem of web.jcp is listed, so only the index moves. scan.jcp is unlisted and the top entry
  // is a name, so it is inserted. print.jcp then overwrites that path entry instead of adding a
  // second.
  ChooseProfileFile(state, "/x/web.jcp");
  EXPECT_EQ(state.ProfileEntries, (Names{"photo", "web"}));
  EXPECT_EQ(state.ProfileIndex, 1);
  ChooseProfileFile(state, "/x/scan.jcp");
  EXPECT_EQ(state.ProfileEntries, (Names{"/x/scan.jcp", "photo", "web"}));
  EXPECT_EQ(state.ProfileIndex, 0);
  ChooseProfileFile(state, "/y/print.jcp");
  EXPECT_EQ(state.ProfileEntries, (Names{"/y/print.jcp", "photo", "web"}));
  EXPECT_EQ(state.ProfileIndex, 0);
}

TEST(FolderBrowserStart, RunFolderUnlessAnOtherFolderIsTyped) {
  TBatchDialogState state;
  state.DestEdit = "/out/";
  EXPECT_EQ(FolderBrowserStart(state, "/pictures/"), "/pictures/");
  state.OtherDestination = true;
  EXPECT_EQ(FolderBrowserStart(state, "/pictures/"), "/out/");
  // An empty edit with "Other:" goes back to the run's folder.
  state.DestEdit.clear();
  EXPECT_EQ(FolderBrowserStart(state, "/pictures/"), "/pictures/");
}

}  // namespace
}  // namespace qvx
