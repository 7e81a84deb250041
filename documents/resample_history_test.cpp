/*
 * Checks ResampleHistory: which additions move, append or are refused, the cap of 25 entries, the
 * key names and values Save writes, the defaults Load uses for missing or unreadable values, and
 * that Load keeps only the newest entries of a longer stored list. Save and Load go through a
 * MemorySettingsStore.
 */
#include "documents/resample_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "imaging/settings_store.h"

namespace qvx {
namespace {

ResampleSettings Resized(int32_t width, int32_t height, int32_t units) {
  return ResampleSettings{.Purpose = 0,
                          .Width = width,
                          .Height = height,
                          .WUnits = units,
                          .HUnits = units,
                          .KeepAspect = true,
                          .Method = 3,
                          .Fidelity = 256};
}

ResampleSettings Thumbnail(int32_t width, int32_t height) {
  ResampleSettings p = Resized(width, height, 0);
  p.Purpose = 1;
  return p;
}

class ResampleHistoryTest : public ::testing::Test {
 protected:
  // A pixel-width request with height 0; the method can differ while the request stays the same.
  static ResampleSettings Entry(int32_t width, int32_t method = 3) {
    ResampleSettings e = Resized(width, 0, 0);
    e.Method = method;
    return e;
  }
  std::vector<int32_t> Widths() const {
    std::vector<int32_t> widths;
    for (const ResampleSettings& e : history.Entries()) widths.push_back(e.Width);
    return widths;
  }
  ResampleHistory history;
};

TEST_F(ResampleHistoryTest, SameRequestMovesToNewestWithItsNewMethod) {
  history.Add(Entry(100));
  history.Add(Entry(200));
  history.Add(Entry(300));
  // Same request as the first, with method 1: it moves from index 0 to the newest place.
  ResampleHistoryChange change = history.Add(Entry(100, 1));
  EXPECT_EQ(change.kind, ResampleHistoryChange::Kind::kMovedToNewest);
  EXPECT_EQ(change.old_index, 0);
  EXPECT_EQ(Widths(), (std::vector<int32_t>{200, 300, 100}));
  EXPECT_EQ(history.Entries().back().Method, 1);

  // The aspect lock is part of the request; the method and fidelity are not.
  ResampleSettings unlocked = Entry(300);
  unlocked.KeepAspect = false;
  // Only the aspect lock differs from the 300 entry, so this is a new entry.
  EXPECT_EQ(history.Add(unlocked).kind, ResampleHistoryChange::Kind::kAppended);
  EXPECT_EQ(history.Entries().size(), 4u);

  // Width and height 0: nothing is added.
  EXPECT_EQ(history.Add(Entry(0)).kind, ResampleHistoryChange::Kind::kNotAdded);
  EXPECT_EQ(history.Entries().size(), 4u);
}

TEST_F(ResampleHistoryTest, TheTwentySixthEntryDropsTheOldest) {
  // Twenty-five additions fill the list to kMaxEntries without dropping any.
  for (int i = 1; i <= 25; ++i) EXPECT_FALSE(history.Add(Entry(i)).dropped_oldest);
  ResampleHistoryChange change = history.Add(Entry(26));
  EXPECT_EQ(change.kind, ResampleHistoryChange::Kind::kAppended);
  EXPECT_TRUE(change.dropped_oldest);
  ASSERT_EQ(history.Entries().size(), 25u);
  // Width 1, the oldest, fell off.
  EXPECT_EQ(history.Entries().front().Width, 2);
  EXPECT_EQ(history.Entries().back().Width, 26);
}

TEST_F(ResampleHistoryTest, SavesAndLoadsWithTheStoredValueNames) {
  ResampleSettings thumb = Thumbnail(160, 120);
  thumb.Method = 0;
  thumb.Fidelity = 90;
  thumb.KeepAspect = false;
  // Set only to show that resolutions are not written.
  thumb.HorzDPI = 300;
  history.Add(Entry(800));
  history.Add(thumb);
  MemorySettingsStore store;
  history.Save(store);
  EXPECT_EQ(store.Value("Resampling", "Number"), "2");
  EXPECT_EQ(store.Value("Resampling", "Width1"), "800");
  EXPECT_EQ(store.Value("Resampling", "Purpose2"), "1");
  EXPECT_EQ(store.Value("Resampling", "Method2"), "0");
  EXPECT_EQ(store.Value("Resampling", "Fidelity2"), "90");
  EXPECT_EQ(store.Value("Resampling", "Aspect2"), "0");
  EXPECT_EQ(store.Value("Resampling", "HUnits2"), "0");
  EXPECT_EQ(store.Value("Resampling", "HorzDPI2"), std::nullopt);

  ResampleHistory loaded;
  loaded.Load(store);
  ASSERT_EQ(loaded.Entries().size(), 2u);
  thumb.HorzDPI = 0;  // resolutions are not kept
  EXPECT_EQ(loaded.Entries()[1], thumb);
  EXPECT_EQ(loaded.Entries()[0], Entry(800));
}

TEST_F(ResampleHistoryTest, MissingOrUnreadableValuesTakeTheirDefaults) {
  MemorySettingsStore store;
  // Entry 1 has only an unreadable width; entry 2 sets only its units and its height.
  store.SetValue("Resampling", "Number", "2");
  store.SetValue("Resampling", "Width1", "abc");
  store.SetValue("Resampling", "WUnits2", "0");
  store.SetValue("Resampling", "Height2", "480");
  history.Load(store);
  ASSERT_EQ(history.Entries().size(), 2u);
  const ResampleSettings& first = history.Entries()[0];
  EXPECT_EQ(first.Purpose, 0);
  EXPECT_EQ(first.Width, 0);
  // Defaults for missing values: method 1, fidelity 256, WUnits 1 with HUnits following it, and
  // the aspect lock on.
  EXPECT_EQ(first.Method, 1);
  EXPECT_EQ(first.Fidelity, 256);
  EXPECT_EQ(first.WUnits, 1);
  EXPECT_EQ(first.HUnits, 1);
  EXPECT_TRUE(first.KeepAspect);
  EXPECT_EQ(history.Entries()[1].HUnits, 0);  // follows the entry's WUnits
  EXPECT_EQ(history.Entries()[1].Height, 480);

  MemorySettingsStore empty;
  // An empty store reads Number as 0, so the earlier entries are cleared and none replace them.
  history.Load(empty);
  EXPECT_TRUE(history.Entries().empty());
}

TEST_F(ResampleHistoryTest, LoadKeepsTheNewestEntriesOfAnOverlongList) {
  MemorySettingsStore store;
  // Thirty stored entries, each with a width equal to its number.
  store.SetValue("Resampling", "Number", "30");
  for (int i = 1; i <= 30; ++i)
    store.SetValue("Resampling", "Width" + std::to_string(i), std::to_string(i));
  history.Load(store);
  ASSERT_EQ(history.Entries().size(), 25u);
  // Load starts at 30 - 25 + 1 = 6.
  EXPECT_EQ(history.Entries().front().Width, 6);
  EXPECT_EQ(history.Entries().back().Width, 30);
}

}  // namespace
}  // namespace qvx
