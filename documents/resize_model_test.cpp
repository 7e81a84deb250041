/*
 * Tests of TResizeModel, the dialog's rules kept apart from its widgets, and of the mapping
 * between stored methods and list items. Each test builds its own model over a source size and DPI
 * and drives it through the calls the dialog makes: unit and purpose switches, edits, up-down
 * steps and recent entries. It then checks the values shown and what Confirm hands back.
 * CalcTargetSize then shows that the stored result yields the expected pixel size.
 */
#include "documents/resize_model.h"

#include <gtest/gtest.h>

#include "imaging/resample_params.h"

namespace qvx {
namespace {

using Side = TResizeSide;
using Outcome = TResizeModel::TOutcome;

TEST(ResizeModel, MethodItemsPutBicubicFirst) {
  for (int method = 0; method < 4; ++method)
    EXPECT_EQ(ResizeMethodOfItem(ResizeMethodItem(method)), method);
  EXPECT_EQ(ResizeMethodItem(3), 0);
  EXPECT_EQ(ResizeMethodItem(0), 1);
  // A method beyond the four known ones falls on item 0, the same item as method 3.
  EXPECT_EQ(ResizeMethodItem(9), 0);
}

TEST(ResizeModel, OriginalOptionsShowTheSourceAndCloseAsCancelled) {
  TResizeModel model(800, 400, 96, 96);
  EXPECT_EQ(model.Value(Side::kWidth), 800);
  EXPECT_EQ(model.Value(Side::kHeight), 400);
  EXPECT_TRUE(model.KeepAspect());
  EXPECT_EQ(model.MethodItem(), 0);
  EXPECT_EQ(model.Fidelity(), 256);
  EXPECT_EQ(model.AspectText(), " 2.000");
  EXPECT_EQ(model.DpiText(), "*at 96 DPI");
  // With no edit, OK reports kUnchanged, so the dialog closes as if cancelled.
  EXPECT_EQ(model.Confirm().outcome, Outcome::kUnchanged);
}

TEST(ResizeModel, TheLockCouplesFromTheEditedSideWhichThenDrives) {
  TResizeModel model(800, 400, 96, 96);
  model.Edit(Side::kWidth, 401);
  EXPECT_EQ(model.Value(Side::kHeight), 200);  // 200.5 rounds to even
  EXPECT_EQ(model.Driving(), Side::kWidth);
  EXPECT_TRUE(model.Underlined(Side::kWidth));
  EXPECT_FALSE(model.Underlined(Side::kHeight));
  model.Edit(Side::kHeight, 100);
  EXPECT_EQ(model.Value(Side::kWidth), 200);
  EXPECT_EQ(model.Driving(), Side::kHeight);
  TResizeModel::TConfirmation ok = model.Confirm();
  ASSERT_EQ(ok.outcome, Outcome::kAccepted);
  EXPECT_EQ(ok.result.Width, 0);  // follows the height and the aspect when applied
  EXPECT_EQ(ok.result.Height, 100);
  // The zero width is filled in from the height and the source aspect: 100 × 800 / 400 gives 200.
  EXPECT_EQ(CalcTargetSize(ok.result, 800, 400), (TargetSize{200, 100}));

  model.SetKeepAspect(false);
  model.Edit(Side::kWidth, 300);
  EXPECT_EQ(model.Value(Side::kHeight), 100);  // no coupling without the lock
  EXPECT_TRUE(model.Underlined(Side::kHeight));
  ok = model.Confirm();
  EXPECT_EQ(ok.result.Width, 300);
  EXPECT_EQ(ok.result.Height, 100);
}

TEST(ResizeModel, FiftyPercentStoresAZeroHeightThatKeepsTheAspect) {
  TResizeModel model(640, 480, 96, 96);
  model.SetUnits(kResizePercents);
  EXPECT_EQ(model.Value(Side::kWidth), 100);
  model.Edit(Side::kWidth, 50);
  EXPECT_EQ(model.Value(Side::kHeight), 50);
  EXPECT_TRUE(model.Underlined(Side::kWidth));
  EXPECT_TRUE(model.Underlined(Side::kHeight));  // percents underline both
  TResizeModel::TConfirmation ok = model.Confirm();
  ASSERT_EQ(ok.outcome, Outcome::kAccepted);
  EXPECT_EQ(ok.result.WUnits, kResizePercents);
  EXPECT_EQ(ok.result.HUnits, kResizePercents);
  EXPECT_EQ(ok.result.Width, 50);
  // The following side is stored as zero, so a 50% width on 640×480 gives 320 and a height of 240
  // that keeps the aspect.
  EXPECT_EQ(ok.result.Height, 0);
  EXPECT_EQ(CalcTargetSize(ok.result, 640, 480), (TargetSize{320, 240}));
}

TEST(ResizeModel, DrivingSideIsTheLastEditedInEveryUnit) {
  for (int units : {kResizePixels, kResizePercents, kResizeInches}) {
    TResizeModel model(1000, 500, 100, 100);
    model.SetUnits(units);
    // Halving the height of 1000×500 gives 250 pixels in every unit, so the width follows to 500
    // and is stored as zero.
    model.Edit(Side::kHeight, model.Value(Side::kHeight) / 2);
    EXPECT_EQ(model.Driving(), Side::kHeight) << units;
    EXPECT_EQ(model.PixelSize(Side::kWidth), 500) << units;
    EXPECT_EQ(model.Confirm().result.Width, 0) << units;
  }
}

TEST(ResizeModel, InchesAtThreeHundredDpi) {
  TResizeModel model(1200, 900, 300, 300);
  model.SetUnits(kResizeInches);
  // 1200 pixels at 300 DPI are 4 inches, and 900 are 3.
  EXPECT_DOUBLE_EQ(model.Value(Side::kWidth), 4.0);
  EXPECT_DOUBLE_EQ(model.Value(Side::kHeight), 3.0);
  EXPECT_TRUE(model.DpiLabelShown());
  model.Edit(Side::kWidth, 2.0);
  EXPECT_DOUBLE_EQ(model.Value(Side::kHeight), 1.5);
  TResizeModel::TConfirmation ok = model.Confirm();
  ASSERT_EQ(ok.outcome, Outcome::kAccepted);
  // Inches travel in thousandths: 2.0 is stored as 2000, and 2.0 × 300 DPI gives 600 pixels.
  EXPECT_EQ(ok.result.Width, 2000);
  EXPECT_EQ(ok.result.WUnits, kResizeInches);
  EXPECT_EQ(ok.result.HorzDPI, 300);
  EXPECT_EQ(CalcTargetSize(ok.result, 1200, 900).Width, 600);
}

TEST(ResizeModel, UpDownStepsInInchesCutToOneDecimal) {
  TResizeModel model(1200, 900, 300, 300);
  model.SetUnits(kResizeInches);
  // 1.37 is cut to 1.3 first, so one step up gives 1.4 and one down gives 1.2; from 0.05 a step
  // down would go below 0 and stops there.
  EXPECT_DOUBLE_EQ(model.Stepped(1.37, 1), 1.4);
  EXPECT_DOUBLE_EQ(model.Stepped(1.37, -1), 1.2);
  EXPECT_DOUBLE_EQ(model.Stepped(0.05, -1), 0.0);
  EXPECT_DOUBLE_EQ(model.Stepped(2.0, 1), 2.1);
  model.SetUnits(kResizePixels);
  // Pixels step by whole units and are held to 0..kMaxResizeValue.
  EXPECT_EQ(model.Stepped(10000, 1), 10000);
  EXPECT_EQ(model.Stepped(0, -1), 0);
  EXPECT_EQ(model.Stepped(7, 3), 10);
}

TEST(ResizeModel, SwitchingUnitsConvertsThePixelSizes) {
  TResizeModel model(640, 480, 96, 72);
  model.Edit(Side::kWidth, 320);
  // The edit of 320 coupled the height to 240, so both sides are half of 640×480.
  model.SetUnits(kResizePercents);
  EXPECT_EQ(model.Value(Side::kWidth), 50);
  EXPECT_EQ(model.Value(Side::kHeight), 50);
  model.SetUnits(kResizeInches);
  EXPECT_DOUBLE_EQ(model.Value(Side::kWidth), 3.33);   // 320 / 96
  EXPECT_DOUBLE_EQ(model.Value(Side::kHeight), 3.33);  // 240 / 72
  EXPECT_EQ(model.DpiText(), "*at 96/72 DPI");
  model.SetUnits(kResizePixels);
  EXPECT_EQ(model.Value(Side::kWidth), 320);  // 3.33 × 96 = 319.68
  // 3.33 × 72 = 239.76 rounds back to 240.
  EXPECT_EQ(model.Value(Side::kHeight), 240);
}

TEST(ResizeModel, ThumbnailForcesPixelsAndTheLock) {
  TResizeModel model(800, 400, 96, 96);
  model.SetUnits(kResizePercents);
  model.SetKeepAspect(false);
  model.SetPurpose(kThumbnail);
  EXPECT_EQ(model.Units(), kResizePixels);
  EXPECT_TRUE(model.KeepAspect());
  EXPECT_FALSE(model.UnitsEnabled());
  EXPECT_FALSE(model.AspectEnabled());
  model.Edit(Side::kWidth, 100);
  // A thumbnail's two sides are a box to fit in, so editing one leaves the other as it was.
  EXPECT_EQ(model.Value(Side::kHeight), 400);  // no coupling: a box to fit in
  model.Edit(Side::kHeight, 100);
  TResizeModel::TConfirmation ok = model.Confirm();
  ASSERT_EQ(ok.outcome, Outcome::kAccepted);
  EXPECT_EQ(ok.result.Purpose, kThumbnail);
  EXPECT_EQ(ok.result.Width, 100);
  EXPECT_EQ(ok.result.Height, 100);  // both kept
  EXPECT_EQ(CalcTargetSize(ok.result, 800, 400), (TargetSize{100, 50}));

  model.SetPurpose(kResizedImage);  // the coupling comes back from the width
  EXPECT_TRUE(model.UnitsEnabled());
  // The width of 100 drives again, and 100 / 2.0 gives 50.
  EXPECT_EQ(model.Value(Side::kHeight), 50);
}

TEST(ResizeModel, TooSmallKeepsTheDialogOpen) {
  TResizeModel model(800, 400, 96, 96);
  model.Edit(Side::kWidth, 15);  // height 7.5 → 8
  EXPECT_EQ(model.Confirm().outcome, Outcome::kAccepted);
  model.Edit(Side::kWidth, 14);  // height 7
  // Width 14 gives a height of 7, below kMinResizePixels.
  EXPECT_EQ(model.Confirm().outcome, Outcome::kTooSmall);
  model.SetUnits(kResizeInches);
  model.Edit(Side::kWidth, 0);
  // A size of 0 inches gives 0 pixels, which is too small in any unit.
  EXPECT_EQ(model.Confirm().outcome, Outcome::kTooSmall);
}

TEST(ResizeModel, ApplyingARecentEntry) {
  TResizeModel model(800, 600, 96, 96);
  ResampleSettings entry;
  entry.Purpose = kResizedImage;
  entry.Width = 0;
  entry.Height = 300;
  entry.WUnits = entry.HUnits = kResizePixels;
  entry.KeepAspect = true;
  entry.Method = 1;
  entry.Fidelity = 100;
  model.ApplyEntry(entry);
  // The entry's zero width makes the height the driving side, and 300 × 800 / 600 gives a width of
  // 400.
  EXPECT_EQ(model.Driving(), Side::kHeight);
  EXPECT_EQ(model.Value(Side::kHeight), 300);
  EXPECT_EQ(model.Value(Side::kWidth), 400);
  EXPECT_EQ(model.MethodItem(), 2);
  // Method 1 shows as item 2, where fidelity is disabled, yet the entry's fidelity is still kept.
  EXPECT_FALSE(model.FidelityEnabled());
  EXPECT_EQ(model.Fidelity(), 100);

  entry.Width = 2500;
  entry.Height = 0;
  entry.WUnits = entry.HUnits = kResizeInches;
  model.ApplyEntry(entry);
  EXPECT_EQ(model.Driving(), Side::kWidth);
  EXPECT_DOUBLE_EQ(model.Value(Side::kWidth), 2.5);
  // At 96 DPI, 2.5 inches are 240 pixels, and 240 / (800 / 600) gives a height of 180.
  EXPECT_EQ(model.PixelSize(Side::kHeight), 180);  // 240 / 1.333
}

TEST(ResizeModel, AnEmptySourceNeverDividesByZero) {
  TResizeModel model(0, 0, 0, 0);
  // A 0×0 source at 0 DPI has no aspect and no DPI to divide by. The edit and both unit switches
  // must still run, and OK must refuse the result as too small.
  model.Edit(Side::kWidth, 100);
  model.SetUnits(kResizePercents);
  model.SetUnits(kResizeInches);
  EXPECT_EQ(model.Confirm().outcome, Outcome::kTooSmall);
}

}  // namespace
}  // namespace qvx
