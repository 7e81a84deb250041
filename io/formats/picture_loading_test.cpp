#include "io/picture_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/bmp_file.h"
#include "io/formats/reader_fixtures.h"
#include "io/formats/standard_formats.h"
#include "io/formats/test_reader.h"
#include "io/formats/tiff_test_files.h"
#include "io/jpeg_graphic.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

constexpr TGraphicClass kTestReaderClass = ReaderClass<test::TTestGraphic>();
constexpr TGraphicClass kTiffStandInClass = ReaderClass<test::TTiffStandIn>();

class PictureLoaderTest : public ::testing::Test {
 protected:
  PictureLoaderTest() : formats_(MakeStandardFormatList()) {
    formats_.RegisterFormat("qvxt", "Test pictures", "", kFormatRaster, false, kTestReaderClass);
    formats_.RegisterFormat("tsi", "Tagged Image File Format (TIFF)", "", kFormatRaster, false,
                            kTiffStandInClass);
  }

  // Loads `bytes` written under `name`.
  void Load(const std::string& name, const std::vector<uint8_t>& bytes,
            std::optional<PreviewBox> preview = std::nullopt) {
    LoadPictureFile(formats_, picture_, folder_.Write(name, bytes), info_, preview);
  }

  // The message LoadPictureFile raises for `bytes` under `name`.
  std::string FailureOf(const std::string& name, const std::vector<uint8_t>& bytes) {
    try {
      Load(name, bytes);
    } catch (const EQvxError& e) {
      return e.what();
    }
    return "loaded";
  }

  TFileFormatList formats_;
  test::ScratchFolder folder_;
  TPicture picture_;
  TImageFileInfo info_;
};

LocalDateTime LocalModificationTime(const std::filesystem::path& file) {
  struct stat st {};
  stat(file.c_str(), &st);
  struct tm t {};
  localtime_r(&st.st_mtime, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

TEST_F(PictureLoaderTest, BitmapFileFacts) {
  const std::vector<uint8_t> bmp = test::MakeBmp(5, 3);
  Load("a.bmp", bmp);
  EXPECT_EQ(info_.file_name, (folder_.Path() / "a.bmp").string());
  EXPECT_EQ(info_.width, 5);
  EXPECT_EQ(info_.height, 3);
  EXPECT_EQ(info_.bits_per_pixel, 24);
  EXPECT_EQ(info_.file_size, static_cast<int64_t>(bmp.size()));
  EXPECT_EQ(info_.raw_size, 16 * 3);  // 15 bytes per row, padded to 16
  EXPECT_EQ(info_.raw_size_24, info_.raw_size);
  EXPECT_DOUBLE_EQ(info_.ratio, 48.0 / static_cast<double>(bmp.size()));
  EXPECT_DOUBLE_EQ(info_.ratio_24, info_.ratio);
  EXPECT_DOUBLE_EQ(info_.file_bits_per_pixel, static_cast<double>(bmp.size()) * 8 / 15);
  EXPECT_EQ(info_.format_number, 1);
  EXPECT_EQ(info_.format_description, "Windows Bitmap");
  EXPECT_TRUE(info_.format_recognised);
  EXPECT_TRUE(info_.file_facts_read);
  EXPECT_FALSE(info_.loaded_by_content);
  EXPECT_FALSE(info_.jpeg_preview_scaled);
  EXPECT_EQ(info_.modified, LocalModificationTime(folder_.Path() / "a.bmp"));
  EXPECT_GE(info_.created.year, 2000);
  ASSERT_NE(picture_.Graphic(), nullptr);
  EXPECT_EQ(picture_.Graphic()->ClassName(), "TBitmap");
  EXPECT_EQ(picture_.Graphic()->Bitmap().PixelColor(4, 2), UnpackColor(TPixelFormat::pf24bit, 42));
}

TEST_F(PictureLoaderTest, JpegFileFacts) {
  struct Case {
    int components;
    int bits_per_pixel;
    int64_t raw_size;
  };
  // 16 × 8 pixels: rows of 16 bytes at 8 bits, 48 at 24.
  for (const Case& c : {Case{1, 8, 16 * 8}, Case{3, 24, 48 * 8}}) {
    SCOPED_TRACE(c.components);
    const std::vector<uint8_t> jpeg = test::MakeJpeg(16, 8, c.components);
    Load("b.jpg", jpeg, PreviewBox{100, 100});
    EXPECT_EQ(info_.format_number, 2);
    EXPECT_EQ(info_.format_description, "JPEG/JFIF compliant");
    EXPECT_EQ(info_.width, 16);
    EXPECT_EQ(info_.height, 8);
    EXPECT_EQ(info_.bits_per_pixel, c.bits_per_pixel);
    EXPECT_EQ(info_.raw_size, c.raw_size);
    EXPECT_EQ(info_.raw_size_24, 48 * 8);
    EXPECT_DOUBLE_EQ(info_.ratio_24, 384.0 / static_cast<double>(jpeg.size()));
    EXPECT_DOUBLE_EQ(info_.file_bits_per_pixel, static_cast<double>(jpeg.size()) * 8 / 128);
    EXPECT_FALSE(info_.jpeg_preview_scaled);  // no reduced decode before the engine's choice
    EXPECT_EQ(picture_.Graphic()->Bitmap().Width(), 16);
  }
}

TEST_F(PictureLoaderTest, WrongExtensionsLoadByContent) {
  // Leaves the stand-in as the only reader that accepts test graphic files.
  formats_.UnregisterFormat(kTestReaderClass);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int format_number;
    const char* description;
  };
  const Case cases[] = {
      {"jpeg_named.bmp", test::MakeJpeg(8, 8, 3), 2, "JPEG/JFIF compliant"},
      {"bitmap_named.jpg", test::MakeBmp(4, 4), 1, "Windows Bitmap"},
      {"tiff_named.bmp",
       test::BuildTiff(
           {false, test::BasicFields(3, 3, 8, 1, 1, 1, 3), {std::vector<uint8_t>(9, 7)}}),
       3, "Tagged Image File Format (TIFF)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same record as the load before: nothing of that load may remain.
    Load(c.name, c.bytes);
    EXPECT_TRUE(info_.loaded_by_content);
    EXPECT_EQ(info_.format_number, c.format_number);
    EXPECT_EQ(info_.format_description, c.description);
    EXPECT_EQ(picture_.Graphic()->Width(), info_.width);
  }
  Load("fine.bmp", test::MakeBmp(2, 2));
  EXPECT_FALSE(info_.loaded_by_content);
}

TEST_F(PictureLoaderTest, ContentTestsFollowTheClassOrder) {
  // Both test classes accept these bytes; the one registered first wins.
  Load("x.dat", test::MakeTestGraphicFile(2, 2));
  EXPECT_TRUE(info_.loaded_by_content);
  EXPECT_EQ(picture_.Graphic()->ClassName(), "TTestGraphic");
  // Its class is not in the format number table: no format, no size facts.
  EXPECT_EQ(info_.format_number, 0);
  EXPECT_FALSE(info_.format_recognised);
  EXPECT_EQ(info_.width, 0);
  EXPECT_EQ(info_.raw_size, 0);
  EXPECT_TRUE(info_.file_facts_read);
}

TEST_F(PictureLoaderTest, NothingLoadsRaisesTheFirstFailure) {
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(FailureOf("notes.xyz", text), "Unknown picture file extension (.xyz)");
  EXPECT_EQ(FailureOf("NOTES.XYZ", text), "Unknown picture file extension (.XYZ)");
  EXPECT_EQ(FailureOf("noextension", text), "Unknown picture file extension (.)");
  EXPECT_TRUE(info_.file_facts_read);
  EXPECT_EQ(info_.file_size, 5);
  EXPECT_EQ(info_.format_number, 0);

  // A damaged bitmap fails by extension and by its "BM"; the bitmap reader's
  // message is the one raised.
  std::vector<uint8_t> cut = test::MakeBmp(4, 4);
  cut.resize(60);
  std::string expected;
  try {
    ReadBmp(cut);
  } catch (const EInvalidGraphic& e) {
    expected = e.what();
  }
  EXPECT_EQ(FailureOf("cut.bmp", cut), expected);

  // A missing file: the container's read failure, and no file facts.
  EXPECT_THROW(LoadPictureFile(formats_, picture_, folder_.Path() / "gone.jpg", info_),
               EFOpenError);
  EXPECT_FALSE(info_.file_facts_read);
}

TEST_F(PictureLoaderTest, UserStopIsNotAFailureToFallBackFrom) {
  GraphicLoadOptions options;
  options.progress = [](const LoadProgressReport&) { throw EAbort(); };
  std::filesystem::path file = folder_.Write("p.qvxt", test::MakeTestGraphicFile(2, 2));
  EXPECT_THROW(LoadPictureFile(formats_, picture_, file, info_, std::nullopt, options), EAbort);
  file = folder_.Write("p.dat", test::MakeTestGraphicFile(2, 2));
  EXPECT_THROW(LoadPictureFile(formats_, picture_, file, info_, std::nullopt, options), EAbort);
}

// Every field of the record, for comparing two of them whole.
std::string Describe(const TImageFileInfo& i) {
  std::ostringstream out;
  out << i.width << "x" << i.height << " file " << i.file_size << " raw " << i.raw_size << "/"
      << i.raw_size_24 << " bpp " << i.bits_per_pixel << " ratios " << i.ratio << "/" << i.ratio_24
      << " fbpp " << i.file_bits_per_pixel << " created " << FormatDateTime(i.created)
      << " modified " << FormatDateTime(i.modified) << " format " << int{i.format_number} << " '"
      << i.format_description << "' " << i.file_name << " flags " << i.loaded_by_content
      << i.format_recognised << i.jpeg_preview_scaled << i.file_facts_read;
  return out.str();
}

// The record a read fills, or the message it fails with.
template <class Read>
std::string OutcomeOf(Read read) {
  TImageFileInfo info;
  try {
    read(info);
  } catch (const EQvxError& e) {
    return std::string("fails: ") + e.what();
  }
  return Describe(info);
}

class FactsOnlyTest : public PictureLoaderTest {
 protected:
  std::string FullLoad(const std::filesystem::path& file) {
    return OutcomeOf(
        [&](TImageFileInfo& info) { LoadPictureFile(formats_, picture_, file, info); });
  }
  std::string FactsOnly(const std::filesystem::path& file) {
    return OutcomeOf([&](TImageFileInfo& info) { ReadPictureFileFacts(formats_, file, info); });
  }
};

// Each format's file, by its extension and by content under a name no class
// is registered for: the header alone gives what the full load gives.
TEST_F(FactsOnlyTest, EqualTheFullLoadsFactsForEveryFormat) {
  for (const test::ReaderFixture& f : test::ReaderFixtures()) {
    for (const std::string& name : {f.file_name, f.file_name + ".dat"}) {
      SCOPED_TRACE(name);
      const std::filesystem::path file = folder_.Write(name, f.bytes);
      EXPECT_EQ(FactsOnly(file), FullLoad(file));
    }
  }
}

// TIFF has the most variants whose load could change what the header said
// (every one the full load reads; the damaged ones and Group 4 fax do not).
TEST_F(FactsOnlyTest, EqualTheFullLoadsFactsForEveryTiffVariant) {
  const std::filesystem::path dir = std::filesystem::path(QVX_TEST_DATA_DIR) / "formats/tiff";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".tif") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string full = FullLoad(entry.path());
    if (full.starts_with("fails: ")) continue;
    EXPECT_EQ(FactsOnly(entry.path()), full);
    ++files;
  }
  EXPECT_GE(files, 18);
}

TEST_F(FactsOnlyTest, HeadersBeyondTheFileStartAndFailures) {
  // A frame header behind two large comment segments, past the first read.
  std::vector<uint8_t> jpeg = test::MakeJpeg(40, 24, 3);
  for (int i = 0; i < 2; ++i) {
    std::vector<uint8_t> comment = {0xFF, 0xFE, 0xEA, 0x60};  // 60000 bytes with the length
    comment.resize(2 + 60000, 'c');
    jpeg.insert(jpeg.begin() + 2, comment.begin(), comment.end());
  }
  const std::vector<uint8_t> large_bmp = test::MakeBmp(300, 100);
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"commented.jpg", jpeg},  {"commented.bmp", jpeg}, {"large.bmp", large_bmp},
      {"large.tif", large_bmp}, {"notes.xyz", text},     {"notes.tif", text},
      {"empty.png", {}},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const std::filesystem::path file = folder_.Write(name, bytes);
    EXPECT_EQ(FactsOnly(file), FullLoad(file));
  }
  EXPECT_EQ(FactsOnly(folder_.Path() / "gone.jpg"), FullLoad(folder_.Path() / "gone.jpg"));
}

// Only the pixel data is damaged: the full load fails, the facts stand.
TEST_F(FactsOnlyTest, ASoundHeaderGivesFactsWhereThePixelsFail) {
  std::vector<uint8_t> cut = test::MakeBmp(24, 16);
  cut.resize(600);
  const std::filesystem::path file = folder_.Write("cut.bmp", cut);
  EXPECT_TRUE(FullLoad(file).starts_with("fails: "));
  TImageFileInfo info;
  ReadPictureFileFacts(formats_, file, info);
  EXPECT_EQ(info.format_number, 1);
  EXPECT_EQ(info.width, 24);
  EXPECT_EQ(info.file_size, 600);
}

TEST(FormatNumberTest, ClassNamesGiveTheirRows) {
  const char* names[] = {"TBitmap",     "TJPEGImage",    "TTIFFGraphic", "TEPSGraphic",
                         "TPCXGraphic", "TPSDGraphic",   "TGIFGraphic",  "TPNGGraphic",
                         "TPCDGraphic", "TTargaGraphic", "TPSPGraphic",  "TCUTGraphic",
                         "TPPMGraphic", "TSGIGraphic",   "TRLAGraphic",  "TAutodeskGraphic"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(FormatNumberOf(names[i]), i + 1) << names[i];
  EXPECT_EQ(FormatNumberOf("TGraphic"), 0);
  EXPECT_EQ(FormatNumberOf("tbitmap"), 0);
}

}  // namespace
}  // namespace qvx
