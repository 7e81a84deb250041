/*
 * Tests the settings-dialog rules with table rows and short call sequences. The rows cover what
 * Preferences shows for each InitComprParams and name, and what OK stores for each choice and list
 * item. Further tests cover the integrity-mark interval in both directions, the linked resolution
 * values and the comment keep bit.
 */
#include "documents/dialog_rules.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// With these names, list item 1 is "Photo" and item 2 is "Web small".
const std::vector<std::string> kProfiles = {"Photo", "Web small"};

struct ShownCase {
  int init;
  const char* name;
  int choice, item;
};

TEST(PreferencesRules, ShownChoiceFollowsTheSettings) {
  const ShownCase cases[] = {
      {0, "", kInitProgramDefaults, 0},
      {1, "Photo", kInitLastProfile, 0},
      {2, "Web small", kInitNamedProfile, 2},
      {2, "Gone", kInitNamedProfile, 0},  // a name not in the list: nothing picked
  };
  // A fresh TAppSettings for each row keeps the rows independent.
  for (const ShownCase& c : cases) {
    TAppSettings settings;
    settings.InitComprParams = c.init;
    settings.NameDefProfile = c.name;
    TDefaultProfileChoice shown = ShownDefaultProfile(settings, kProfiles);
    EXPECT_EQ(shown.choice, c.choice) << c.init << c.name;
    EXPECT_EQ(shown.profile_item, c.item) << c.init << c.name;
    EXPECT_EQ(shown.list_enabled(), c.choice == kInitNamedProfile);
  }
}

struct StoreCase {
  int choice, item;
  int init;
  const char* name;
};

TEST(PreferencesRules, OkStoresANamedProfileOnlyWhenOneIsPicked) {
  // Item 7 lies beyond the two names, so it stores program defaults like item 0 and leaves the
  // name "Old". The last-profile choice ignores its item.
  const StoreCase cases[] = {
      {kInitNamedProfile, 1, 2, "Photo"},
      {kInitNamedProfile, 0, 0, "Old"},  // third choice without a profile: program defaults
      {kInitNamedProfile, 7, 0, "Old"},
      {kInitLastProfile, 2, 1, "Old"},
      {kInitProgramDefaults, 0, 0, "Old"},
  };
  for (const StoreCase& c : cases) {
    TAppSettings settings;
    settings.NameDefProfile = "Old";
    StoreDefaultProfile(settings, {c.choice, c.item}, kProfiles);
    EXPECT_EQ(settings.InitComprParams, c.init) << c.choice << " " << c.item;
    EXPECT_EQ(settings.NameDefProfile, c.name) << c.choice << " " << c.item;
  }
}

TEST(IntegrityMarksRules, IntervalOnlyWhileInserting) {
  EXPECT_FALSE(ShownIntegrityMarks(0).insert);
  EXPECT_EQ(ShownIntegrityMarks(0).interval, 24);
  EXPECT_TRUE(ShownIntegrityMarks(8).insert);
  EXPECT_EQ(ShownIntegrityMarks(8).interval, 8);
  // 70000 is capped to 9999, the restart-interval maximum.
  EXPECT_EQ(ShownIntegrityMarks(70000).interval, 9999);
  EXPECT_EQ(RestartIntervalOf({true, 8}), 8u);
  EXPECT_EQ(RestartIntervalOf({false, 8}), 0u);
  // Inserting with interval 0 gives 1, the minimum.
  EXPECT_EQ(RestartIntervalOf({true, 0}), 1u);
}

TEST(ResolutionRules, EqualValuesFollowEachOther) {
  TResolutionValues values = ShownResolution(300, 300, false);
  EXPECT_TRUE(values.equal);
  // With equal checked, setting the horizontal value to 150 moves the vertical value to 150 too.
  EditResolution(values, true, 150);
  EXPECT_EQ(values.vert, 150);
  SetResolutionEqual(values, false);
  EditResolution(values, false, 600);
  EXPECT_EQ(values.horz, 150);
  SetResolutionEqual(values, true);  // both take the larger
  EXPECT_EQ(values.horz, 600);
  EXPECT_EQ(values.vert, 600);
  // 0 is raised to 1 and 99999 is lowered to 32000. The clamped values differ, so equal is
  // unchecked.
  values = ShownResolution(0, 99999, true);
  EXPECT_EQ(values.horz, 1);
  EXPECT_EQ(values.vert, 32000);
  EXPECT_FALSE(values.equal);
  EXPECT_TRUE(values.profile_default);
}

TEST(CommentRules, KeepFlagIsBitSixteen) {
  // 65538 = 65536 + 2, so kKeepComment is 1 << 16 and bit value 2 is untouched in both directions.
  EXPECT_EQ(WithCommentKept(2, true), 65538u);
  EXPECT_EQ(WithCommentKept(65538, false), 2u);
}

}  // namespace
}  // namespace qvx
