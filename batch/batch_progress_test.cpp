/*
 * Checks the batch progress arithmetic and texts against worked values, including how ties round,
 * the 99 % cap before the last file is counted, and the empty saving text.
 */
#include "batch/batch_progress.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TEST(FormatBatchTime, MinutesFromSixtySeconds) {
  EXPECT_EQ(FormatBatchTime(0), "0 sec");
  EXPECT_EQ(FormatBatchTime(59), "59 sec");
  EXPECT_EQ(FormatBatchTime(60), "1 min 0 sec");
  EXPECT_EQ(FormatBatchTime(125), "2 min 5 sec");
  EXPECT_EQ(FormatBatchTime(7384), "123 min 4 sec");
}

TEST(EstimateTotalSeconds, ScalesElapsedTimeByBytes) {
  // The first file is a tenth of all bytes and took 4 seconds.
  EXPECT_EQ(EstimateTotalSeconds(1000, 100, 4), 40);
  // Sizes beyond 32 bits.
  EXPECT_EQ(EstimateTotalSeconds(int64_t{10} << 32, int64_t{5} << 32, 3), 6);
  // Nothing read yet: about nothing.
  EXPECT_EQ(EstimateTotalSeconds(1000, 0, 4), 0);
}

// 1500 ms and 2500 ms both land on 2 seconds, so a tie goes to the even neighbour rather than
// always up.
TEST(ElapsedSecondsOf, RoundsTiesToEven) {
  EXPECT_EQ(ElapsedSecondsOf(1499), 1);
  EXPECT_EQ(ElapsedSecondsOf(1500), 2);
  EXPECT_EQ(ElapsedSecondsOf(2500), 2);
}

TEST(WithinFileProgress, ByStage) {
  // Without resizing, compression is the whole file.
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kCompressing, 50, 1, 0), 0.5);
  // Compression is half done after a finished resample of equal weight: 0.5 × 0.5 + 0.5.
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kCompressing, 50, 0.5, 0.5), 0.75);
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kResampling, 50, 0.5, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kSaving, 0, 1, 0), 1);
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kLoading, 100, 1, 0), 0);
  EXPECT_DOUBLE_EQ(WithinFileProgress(TWorkStage::kDecompressing, 100, 1, 0), 0);
}

TEST(OverallPercent, FilesBeforeAndTheShareOfTheCurrent) {
  EXPECT_EQ(OverallPercent(1, 4, 0), 0);
  EXPECT_EQ(OverallPercent(2, 4, 0.5), 38);  // 37.5 ties to even
  EXPECT_EQ(OverallPercent(4, 4, 1), 100);
  // The last of three files is half done: (2/3 + 1/6) × 100 = 83.3, rounded to 83.
  EXPECT_EQ(OverallPercent(3, 3, 0.5), 83);
}

TEST(FinishedFilesPercent, NeverFullBeforeTheEnd) {
  EXPECT_EQ(FinishedFilesPercent(0, 4, 0), 0);
  // 1.5 of 4 files is 37.5 %, which is truncated to 37, unlike OverallPercent's rounding of 37.5
  // to 38.
  EXPECT_EQ(FinishedFilesPercent(1, 4, 0.5), 37);
  EXPECT_EQ(FinishedFilesPercent(3, 4, 1), 99);  // the last file saved but not yet counted
  EXPECT_EQ(FinishedFilesPercent(0, 1, 1), 99);
  EXPECT_EQ(FinishedFilesPercent(4, 4, 0), 100);
  // No files at all gives 0 rather than a division by zero.
  EXPECT_EQ(FinishedFilesPercent(0, 0, 0), 0);
}

TEST(ProgressTexts, StagesCountsAndLogHeading) {
  EXPECT_EQ(StageText(TWorkStage::kSaving, 0), "Saving");
  // Once saving reports a non-zero percent, the stage text is empty.
  EXPECT_EQ(StageText(TWorkStage::kSaving, 100), "");
  EXPECT_EQ(StageText(TWorkStage::kDecompressing, 40), "Decompressing");
  EXPECT_EQ(ProcessedCountText(2, 5), "2 file(s) of 5");
  EXPECT_EQ(LogSummaryText(1, 3),
            "1 errors encountered during batch processing.\r\nSuccessfully processed 2 image(s) "
            "of 3");
}

}  // namespace
}  // namespace qvx
