#include "imaging/resample_params.h"

#include <gtest/gtest.h>

#include "imaging/errors.h"

namespace qvx {
namespace {

ResampleSettings Resized(int32_t width, int32_t height, int32_t units) {
  ResampleSettings p;
  p.Purpose = 0;
  p.Width = width;
  p.Height = height;
  p.WUnits = p.HUnits = units;
  p.KeepAspect = true;
  p.Method = 3;
  p.Fidelity = 256;
  return p;
}

ResampleSettings Thumbnail(int32_t width, int32_t height) {
  ResampleSettings p = Resized(width, height, 0);
  p.Purpose = 1;
  return p;
}

TEST(CalcTargetSizeTest, UnitsPercentInchesThumbnailsAndAspect) {
  ResampleSettings inches = Resized(2000, 0, 2);
  inches.HorzDPI = inches.VertDPI = 300;
  ResampleSettings inches_both = Resized(2000, 1500, 2);
  inches_both.HorzDPI = 300;
  inches_both.VertDPI = 100;
  ResampleSettings mixed = Resized(50, 300, 1);
  mixed.HUnits = 0;
  struct Case {
    const char* name;
    ResampleSettings params;
    int64_t w, h;
    TargetSize expected;
  };
  const Case cases[] = {
      {"pixels", Resized(640, 480, 0), 800, 600, {640, 480}},
      {"pixels, height from the aspect", Resized(400, 0, 0), 800, 600, {400, 300}},
      {"pixels, width from the aspect", Resized(0, 300, 0), 800, 600, {400, 300}},
      {"percent", Resized(50, 25, 1), 800, 600, {400, 150}},
      {"percent ties go to even", Resized(50, 50, 1), 801, 603, {400, 302}},
      {"percent, height 0 keeps the aspect", Resized(50, 0, 1), 801, 601, {400, 300}},
      {"percent width, pixel height", mixed, 800, 600, {400, 300}},
      {"2.00 inches at 300 dpi", inches, 800, 600, {600, 450}},
      {"inches with two resolutions", inches_both, 800, 600, {600, 150}},
      {"thumbnail of a wide picture", Thumbnail(100, 100), 800, 400, {100, 50}},
      {"thumbnail of a tall picture", Thumbnail(100, 100), 400, 800, {50, 100}},
      {"thumbnail box larger than the picture", Thumbnail(1000, 1000), 800, 400, {1000, 500}},
      {"thumbnail with height 0", Thumbnail(100, 0), 800, 400, {0, 0}},
      {"thumbnail with width 0", Thumbnail(0, 100), 800, 400, {0, 0}},
      {"nothing given", Resized(0, 0, 0), 800, 600, {0, 0}},
      {"empty source", Resized(100, 100, 0), 0, 0, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcTargetSize(c.params, c.w, c.h), c.expected) << c.name;
}

TEST(CalcTargetSizeTest, AbsurdValuesDoNotOverflow) {
  // aspect 2^62 times a height of 2^31 − 1 is far beyond 64 bits.
  const int64_t w = int64_t{1} << 62;
  ResampleSettings p = Resized(0, INT32_MAX, 0);
  EXPECT_EQ(CalcTargetSize(p, w, 1), (TargetSize{1'000'000'000'000'000, INT32_MAX}));
  EXPECT_THROW(CreateTargetBitmap(p, w, 1), EInvalidGraphic);
}

TEST(ResampleNotNeededTest, Cases) {
  struct Case {
    const char* name;
    ResampleSettings params;
    int64_t w, h;
    bool expected;
  };
  const Case cases[] = {
      {"same size", Resized(800, 600, 0), 800, 600, true},
      {"same width, height derived", Resized(800, 0, 0), 800, 600, true},
      {"100 percent", Resized(100, 100, 1), 800, 600, true},
      {"other width", Resized(640, 0, 0), 800, 600, false},
      {"other height", Resized(800, 500, 0), 800, 600, false},
      {"nothing given", Resized(0, 0, 0), 800, 600, true},
      {"thumbnail box larger", Thumbnail(1000, 1000), 800, 400, true},
      {"thumbnail box equal", Thumbnail(800, 400), 800, 400, true},
      {"thumbnail box smaller", Thumbnail(100, 100), 800, 400, false},
      {"thumbnail height 0", Thumbnail(100, 0), 800, 400, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResampleNotNeeded(c.params, c.w, c.h), c.expected) << c.name;
}

TEST(CreateTargetBitmapTest, MakesA24BitBitmapOrRefusesTheSize) {
  TBitmap bmp = CreateTargetBitmap(Resized(50, 0, 1), 801, 601);
  EXPECT_EQ(bmp.Width(), 400);
  EXPECT_EQ(bmp.Height(), 300);
  EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_THROW(CreateTargetBitmap(Resized(70000, 10, 0), 800, 600), EInvalidGraphic);
  EXPECT_THROW(CreateTargetBitmap(Thumbnail(100, 0), 800, 600), EInvalidGraphic);
  ImageLimits small;
  small.max_pixels = 1000;
  EXPECT_THROW(CreateTargetBitmap(Resized(100, 100, 0), 800, 600, small), EInvalidGraphic);
}

TEST(DescribeResampleParamsTest, Captions) {
  ResampleSettings inches = Resized(2000, 1505, 2);
  inches.Method = 2;
  ResampleSettings percent = Thumbnail(50, 0);
  percent.WUnits = 1;
  percent.Method = 0;
  ResampleSettings height_only = Resized(0, 600, 0);
  height_only.Method = 1;
  ResampleSettings odd = Resized(640, 480, 7);
  odd.Method = 9;
  EXPECT_EQ(DescribeResampleParams(Resized(800, 0, 0)),
            "Resized Image Width:800 pixels {Bicubic HQ VF}");
  EXPECT_EQ(DescribeResampleParams(inches),
            "Resized Image Width:2.00 inches Height:1.50 inches {Mitchell}");
  EXPECT_EQ(DescribeResampleParams(percent), "Thumbnail Width:50 % {B-Spline}");
  EXPECT_EQ(DescribeResampleParams(height_only), "Resized Image Height:600 pixels {Bell}");
  EXPECT_EQ(DescribeResampleParams(odd),
            "Resized Image Width:640 pixels Height:480 pixels {Bicubic HQ VF}");
}

class ResampleHistoryTest : public ::testing::Test {
 protected:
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
  ResampleHistoryChange change = history.Add(Entry(100, 1));
  EXPECT_EQ(change.kind, ResampleHistoryChange::Kind::kMovedToNewest);
  EXPECT_EQ(change.old_index, 0);
  EXPECT_EQ(Widths(), (std::vector<int32_t>{200, 300, 100}));
  EXPECT_EQ(history.Entries().back().Method, 1);

  // The aspect lock is part of the request; the method and fidelity are not.
  ResampleSettings unlocked = Entry(300);
  unlocked.KeepAspect = false;
  EXPECT_EQ(history.Add(unlocked).kind, ResampleHistoryChange::Kind::kAppended);
  EXPECT_EQ(history.Entries().size(), 4u);

  EXPECT_EQ(history.Add(Entry(0)).kind, ResampleHistoryChange::Kind::kNotAdded);
  EXPECT_EQ(history.Entries().size(), 4u);
}

TEST_F(ResampleHistoryTest, TheTwentySixthEntryDropsTheOldest) {
  for (int i = 1; i <= 25; ++i) EXPECT_FALSE(history.Add(Entry(i)).dropped_oldest);
  ResampleHistoryChange change = history.Add(Entry(26));
  EXPECT_EQ(change.kind, ResampleHistoryChange::Kind::kAppended);
  EXPECT_TRUE(change.dropped_oldest);
  ASSERT_EQ(history.Entries().size(), 25u);
  EXPECT_EQ(history.Entries().front().Width, 2);
  EXPECT_EQ(history.Entries().back().Width, 26);
}

TEST_F(ResampleHistoryTest, SavesAndLoadsWithTheStoredValueNames) {
  ResampleSettings thumb = Thumbnail(160, 120);
  thumb.Method = 0;
  thumb.Fidelity = 90;
  thumb.KeepAspect = false;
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
  store.SetValue("Resampling", "Number", "2");
  store.SetValue("Resampling", "Width1", "abc");
  store.SetValue("Resampling", "WUnits2", "0");
  store.SetValue("Resampling", "Height2", "480");
  history.Load(store);
  ASSERT_EQ(history.Entries().size(), 2u);
  const ResampleSettings& first = history.Entries()[0];
  EXPECT_EQ(first.Purpose, 0);
  EXPECT_EQ(first.Width, 0);
  EXPECT_EQ(first.Method, 1);
  EXPECT_EQ(first.Fidelity, 256);
  EXPECT_EQ(first.WUnits, 1);
  EXPECT_EQ(first.HUnits, 1);
  EXPECT_TRUE(first.KeepAspect);
  EXPECT_EQ(history.Entries()[1].HUnits, 0);  // follows the entry's WUnits
  EXPECT_EQ(history.Entries()[1].Height, 480);

  MemorySettingsStore empty;
  history.Load(empty);
  EXPECT_TRUE(history.Entries().empty());
}

TEST_F(ResampleHistoryTest, LoadKeepsTheNewestEntriesOfAnOverlongList) {
  MemorySettingsStore store;
  store.SetValue("Resampling", "Number", "30");
  for (int i = 1; i <= 30; ++i)
    store.SetValue("Resampling", "Width" + std::to_string(i), std::to_string(i));
  history.Load(store);
  ASSERT_EQ(history.Entries().size(), 25u);
  EXPECT_EQ(history.Entries().front().Width, 6);
  EXPECT_EQ(history.Entries().back().Width, 30);
}

}  // namespace
}  // namespace qvx
