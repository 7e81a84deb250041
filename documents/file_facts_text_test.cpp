/*
 * Checks the texts and numbers the picture dialogs and the Image Information dialog show: the
 * information box rows for a recognised and an unreadable file, the size and ratio units and
 * download times the option flags pick, the flag rules, the preview placement, the fade steps and
 * blend rounding, and the Image Information texts with and without a result. Stamp formats dates
 * with FormatDateTime so the expected rows carry fixed date text. JpegFacts gives a 200 × 100 JPEG
 * of 35000 bytes whose derived fields agree with each other.
 */
#include "documents/file_facts_text.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

std::string Stamp(const LocalDateTime& t) { return FormatDateTime(t); }

TImageFileInfo JpegFacts() {
  TImageFileInfo info;
  info.file_name = "/pics/tree.jpg";
  info.file_facts_read = true;
  info.file_size = 35000;
  info.created = {2024, 5, 6, 7, 8, 9};
  info.format_recognised = true;
  info.format_description = "JPEG Image File";
  info.width = 200;
  info.height = 100;
  info.bits_per_pixel = 24;
  info.raw_size = info.raw_size_24 = 60000;
  info.ratio = info.ratio_24 = 60000.0 / 35000;
  info.file_bits_per_pixel = 35000 * 8.0 / 20000;
  return info;
}

// The name row keeps only the last part of the path, and every row is enabled because each has a
// value.
TEST(FileFactRows, EveryRowOfARecognisedFile) {
  const std::vector<TFactRow> rows = FileFactRows(JpegFacts(), 0, Stamp);
  const std::vector<TFactRow> expected = {
      {"File Name:", "tree.jpg", true},        {"Format:", "JPEG Image File", true},
      {"Width (pixels):", "200", true},        {"Height (pixels):", "100", true},
      {"File Size (bytes):", "35000", true},   {"Pixel Format (bits):", "24", true},
      {"Compression Ratio:", "1 : 1.7", true}, {"File Created:", "2024-05-06 07:08:09", true},
  };
  EXPECT_EQ(rows, expected);
}

TEST(FileFactRows, AnUnreadableFileKeepsNameSizeAndDate) {
  TImageFileInfo info;
  info.file_name = "/pics/notes.txt";
  info.file_facts_read = true;
  info.file_size = 12;
  const std::vector<TFactRow> rows = FileFactRows(info, 0, Stamp);
  EXPECT_EQ(rows[kFactFileName].value, "notes.txt");
  EXPECT_EQ(rows[kFactFileSize].value, "12");
  EXPECT_TRUE(rows[kFactCreated].enabled);
  // Each of these rows keeps its label but has an empty value and is disabled.
  for (int row : {kFactFormat, kFactWidth, kFactHeight, kFactPixelFormat, kFactRatio})
    EXPECT_EQ(rows[row], (TFactRow{rows[row].label, "", false})) << row;
}

TEST(FileFactRows, NothingChosenEnablesNothing) {
  // Every row that a default info yields is disabled.
  for (const TFactRow& row : FileFactRows(TImageFileInfo{}, 0, Stamp)) EXPECT_FALSE(row.enabled);
}

struct UnitCase {
  int options;
  int64_t size;
  const char* label;
  const char* value;
};

TEST(FileFactRows, FileSizeUnitsAndDownloadTimes) {
  // The cases pin the precision: 10239 bytes is 9.999 KB and rounds to "10.00", 10240 bytes is
  // exactly 10 KB and shows one decimal, and 1024000 bytes is 1000 KB and shows none. The same
  // 35000 bytes takes 10.00 s at 28.8k and 5.00 s at 56k, and each chosen flag adds its unit to
  // the label.
  const UnitCase cases[] = {
      {0, 35000, "File Size (bytes):", "35000"},
      {kFileDialogKilobytes | kFileDialogDownload56k, 35000,
       "File Size (Kbytes, sec):", "34.2 (5.00)"},
      {kFileDialogDownload28k8, 35000, "File Size (bytes, sec):", "35000 (10.00)"},
      {kFileDialogKilobytes, 10239, "File Size (Kbytes):", "10.00"},
      {kFileDialogKilobytes, 10240, "File Size (Kbytes):", "10.0"},
      {kFileDialogKilobytes, 1024000, "File Size (Kbytes):", "1000"},
      {kFileDialogDownload28k8, 1, "File Size (bytes, sec):", "1 (0.00)"},
  };
  for (const UnitCase& c : cases) {
    TImageFileInfo info = JpegFacts();
    info.file_size = c.size;
    // Each case starts from the full JPEG facts so only the size and the flags differ.
    const TFactRow row = FileFactRows(info, c.options, Stamp)[kFactFileSize];
    EXPECT_EQ(row.label, c.label) << c.options << " " << c.size;
    EXPECT_EQ(row.value, c.value) << c.options << " " << c.size;
  }
}

struct RatioCase {
  double ratio, ratio_24, bpp;
  int options;
  const char* label;
  const char* value;
};

TEST(FileFactRows, RatioShownOnlyAboveOnePointOne) {
  // A ratio of 1.1 or less leaves the row empty, so an uncompressed file shows nothing, and an
  // 8-bit file adds its ratio against 24 bits in brackets. With the bpp flag the value is
  // file_bits_per_pixel, with two decimals for 1.92 and one for 16, and it is still hidden when
  // the ratio is 1.0.
  const RatioCase cases[] = {
      {1.0, 1.0, 24, 0, "Compression Ratio:", ""},  // an uncompressed 24-bit BMP
      {1.1, 1.1, 24, 0, "Compression Ratio:", ""},
      {12.5, 12.5, 1.92, 0, "Compression Ratio:", "1 : 12.5"},
      {4.0, 12.0, 2.0, 0, "Compression Ratio:", "1 : 4.0 (12.0)"},  // an 8-bit file
      {12.5, 12.5, 1.92, kFileDialogBitsPerPixel, "Compression Ratio (bpp):", "1.92"},
      {1.5, 1.5, 16, kFileDialogBitsPerPixel, "Compression Ratio (bpp):", "16.0"},
      {1.0, 1.0, 24, kFileDialogBitsPerPixel, "Compression Ratio (bpp):", ""},
  };
  for (const RatioCase& c : cases) {
    TImageFileInfo info = JpegFacts();
    info.ratio = c.ratio;
    info.ratio_24 = c.ratio_24;
    info.file_bits_per_pixel = c.bpp;
    const TFactRow row = FileFactRows(info, c.options, Stamp)[kFactRatio];
    EXPECT_EQ(row.label, c.label);
    EXPECT_EQ(row.value, c.value) << c.ratio << " " << c.options;
    // A row is enabled exactly when its value is not empty.
    EXPECT_EQ(row.enabled, *c.value != 0);
  }
}

TEST(FileDialogOptions, DownloadTimesExcludeEachOther) {
  int options = ToggleFileDialogOption(0, kFileDialogDownload28k8);
  EXPECT_EQ(options, kFileDialogDownload28k8);
  // Choosing 56k while 28.8k is on switches 28.8k off; choosing 56k again turns it off as well.
  options = ToggleFileDialogOption(options, kFileDialogDownload56k);
  EXPECT_EQ(options, kFileDialogDownload56k);
  options = ToggleFileDialogOption(options, kFileDialogDownload56k);
  EXPECT_EQ(options, 0);
  // Toggling an unrelated flag leaves the unit and download bits as they were.
  options =
      ToggleFileDialogOption(kFileDialogKilobytes | kFileDialogDownload56k, kFileDialogPreviewOff);
  EXPECT_EQ(options, kFileDialogKilobytes | kFileDialogDownload56k | kFileDialogPreviewOff);
  // -1 sets every bit: only the six known ones stay, and of the two download times 28.8k wins,
  // giving 63 without the 56k bit.
  EXPECT_EQ(NormalisedFileDialogOptions(-1), 63 & ~kFileDialogDownload56k);
  // An unknown bit such as 128 is dropped.
  EXPECT_EQ(NormalisedFileDialogOptions(kFileDialogDownload56k | 128), kFileDialogDownload56k);
  // Setting a unit item off clears just that bit.
  EXPECT_EQ(SetFileDialogOption(options, kFileDialogKilobytes, false),
            kFileDialogDownload56k | kFileDialogPreviewOff);
}

TEST(PreviewPlacement, OwnSizeWhenItFitsElseScaledKeepingTheAspect) {
  const PixelSize area{160, 120};
  // For a 160 × 120 area, a 40 × 20 picture fits and is centred with 60 columns left and 50 rows
  // above.
  EXPECT_EQ(PreviewPlacement({40, 20}, area, false), (TRect{60, 50, 100, 70}));
  // A reduced JPEG of 40 × 20 is scaled by 4, and 800 × 400 by 0.2; both become 160 × 80 with 20
  // rows above.
  EXPECT_EQ(PreviewPlacement({40, 20}, area, true), (TRect{0, 20, 160, 100}));  // reduced JPEG
  EXPECT_EQ(PreviewPlacement({800, 400}, area, false), (TRect{0, 20, 160, 100}));
  // 400 × 800 is limited by its height: it scales by 0.15 to 60 × 120, with 50 columns on the
  // left.
  EXPECT_EQ(PreviewPlacement({400, 800}, area, false), (TRect{50, 0, 110, 120}));
  // 10000 × 1 would scale to under one row, so it is kept one row high, centred at row 59.
  EXPECT_EQ(PreviewPlacement({10000, 1}, area, false), (TRect{0, 59, 160, 60}));  // never 0 high
  // A picture with no width gets an empty rectangle.
  EXPECT_TRUE(PreviewPlacement({0, 10}, area, false).Empty());
}

TEST(PreviewFade, StepsBySevenAndStopsAtZero) {
  int percent = kFadeStartPercent;
  int frames = 0;
  while (percent > 0) {
    percent = NextFadePercent(percent, true);
    ++frames;
  }
  // 100 − 14 × 7 = 2, so fourteen steps reach 2 and the fifteenth clamps to 0.
  EXPECT_EQ(frames, 15);  // 100, 93, …, 2, then 0
  EXPECT_EQ(NextFadePercent(2, true), 0);
  EXPECT_EQ(NextFadePercent(100, false), 0);  // smooth appearing off: at once
}

TEST(PreviewFade, BlendRoundsEachByteHalfToEven) {
  const uint8_t now[] = {0, 0, 200, 10, 255};
  const uint8_t previous[] = {1, 3, 100, 10, 0};
  uint8_t frame[5] = {};
  // At 50 percent, 0 + 1 × 0.5 = 0.5 rounds to 0 and 0 + 3 × 0.5 = 1.5 rounds to 2, both to the
  // even neighbour; 255 − 127.5 = 127.5 rounds to 128.
  BlendFadeFrame(now, previous, 50, frame);
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + 5), (std::vector<uint8_t>{0, 2, 150, 10, 128}));
  // Percent 0 gives the new bytes unchanged, and 100 gives the previous ones.
  BlendFadeFrame(now, previous, 0, frame);
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + 5), std::vector<uint8_t>(now, now + 5));
  BlendFadeFrame(now, previous, 100, frame);
  EXPECT_EQ(std::vector<uint8_t>(frame, frame + 5), std::vector<uint8_t>(previous, previous + 5));
}

TEST(ImageInformation, SubTypeOfAJpeg) {
  EXPECT_EQ(JpegSubType(true, true, true), "Grayscale, Progressive");
  EXPECT_EQ(JpegSubType(true, true, false), "Grayscale");
  EXPECT_EQ(JpegSubType(true, false, true), "Progressive");
  EXPECT_EQ(JpegSubType(true, false, false), "-");
  // A non-JPEG shows "-" whatever its flags say.
  EXPECT_EQ(JpegSubType(false, true, true), "-");
}

TEST(ImageInformation, TextsWithAndWithoutAResult) {
  TImageInformationInput in;
  in.width = 320;
  in.height = 240;
  in.file_name = "/p/a.bmp";
  in.source_size = 230454;
  in.format_description = "Windows Bitmap";
  in.bits_per_pixel = 24;
  in.source_ratio = 0.9999;
  TImageInformationTexts t = DescribeImageInformation(in);
  EXPECT_EQ(t.source_size, "230454 bytes");
  EXPECT_EQ(t.source_sub_type, "-");
  EXPECT_EQ(t.source_pixels, "24 bits");
  EXPECT_EQ(t.source_ratio, "1:  1.0");
  EXPECT_EQ(t.result_ratio, "1:??");
  EXPECT_EQ(t.saved, "-");
  EXPECT_EQ(t.saved_colour, TSavedColour::kNone);

  in.has_result = true;
  in.result_size = 12345;
  in.result_gray = true;
  in.result_progressive = true;
  in.ratio = 18.66;
  in.source_ratio = 0;
  t = DescribeImageInformation(in);
  // A source ratio of 0 shows "-".
  EXPECT_EQ(t.source_ratio, "-");
  EXPECT_EQ(t.result_type, "JPEG [JFIF] compliant");
  EXPECT_EQ(t.result_sub_type, "Grayscale, Progressive");
  // A grayscale result counts 8 bits per pixel even though the source had 24; 18.66 rounds to
  // 18.7.
  EXPECT_EQ(t.result_pixels, "8 bits");
  EXPECT_EQ(t.result_ratio, "1: 18.7");
  // An unsaved result reads "No" in red; once it is saved the colour turns teal.
  EXPECT_EQ(t.saved, "No");
  EXPECT_EQ(t.saved_colour, TSavedColour::kRed);
  in.saved = true;
  EXPECT_EQ(DescribeImageInformation(in).saved_colour, TSavedColour::kTeal);
}

}  // namespace
}  // namespace qvx
