// Every damaged file kept under tests/data/formats/<format>/ (named after its
// fault, many found by fuzzing) must be refused by its reader with one of our
// exceptions, leaving the graphic without pixels. Files named "fuzz_..." once
// crashed a reader; they must load or be refused, nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/formats/autodesk_reader.h"
#include "io/formats/cut_reader.h"
#include "io/formats/gif_reader.h"
#include "io/formats/pcd_reader.h"
#include "io/formats/pcx_reader.h"
#include "io/formats/png_reader.h"
#include "io/formats/pnm_reader.h"
#include "io/formats/psd_reader.h"
#include "io/formats/psp_reader.h"
#include "io/formats/rla_reader.h"
#include "io/formats/sgi_reader.h"
#include "io/formats/targa_reader.h"

namespace qvx {
namespace {

struct FormatFolder {
  const char* folder;
  const TGraphicClass& graphic_class;
};

TEST(BrokenFilesTest, EveryReaderRefusesItsDamagedFiles) {
  const FormatFolder folders[] = {
      {"tga", TargaGraphicClass()}, {"sgi", SGIGraphicClass()},      {"pcd", PCDGraphicClass()},
      {"pnm", PPMGraphicClass()},   {"cut", CUTGraphicClass()},      {"rla", RLAGraphicClass()},
      {"cel", AutodeskGraphicClass()},
  };
  const std::filesystem::path root = std::filesystem::path(QVX_TEST_DATA_DIR) / "formats";
  int files = 0;
  for (const FormatFolder& f : folders) {
    for (const auto& entry : std::filesystem::directory_iterator(root / f.folder)) {
      SCOPED_TRACE(entry.path().string());
      const std::vector<uint8_t> bytes = ReadWholeFile(entry.path());
      auto graphic = f.graphic_class.create();
      GraphicLoadOptions options;
      options.limits.max_pixels = 4'000'000;
      EXPECT_THROW(graphic->LoadFromBytes(bytes, options), EQvxError);
      EXPECT_TRUE(graphic->Empty());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(BrokenFilesTest, ReadersRefuseTheBrokenFilesInTheTestData) {
  const struct {
    const char* folder;
    const TGraphicClass& graphic_class;
  } readers[] = {{"png", PNGGraphicClass()},
                 {"gif", GIFGraphicClass()},
                 {"pcx", PCXGraphicClass()},
                 {"psd", PSDGraphicClass()},
                 {"psp", PSPGraphicClass()}};
  GraphicLoadOptions options;
  options.limits.max_pixels = 4'000'000;
  for (const auto& reader : readers) {
    const std::filesystem::path dir =
        std::filesystem::path(QVX_TEST_DATA_DIR) / "formats" / reader.folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      SCOPED_TRACE(name);
      ++files;
      std::unique_ptr<TGraphic> graphic = reader.graphic_class.create();
      try {
        graphic->LoadFromBytes(ReadWholeFile(entry.path()), options);
        if (!name.starts_with("fuzz_")) ADD_FAILURE() << "accepted";
        continue;
      } catch (const EInvalidGraphic& e) {
        if (name.starts_with("truncated_")) {
          EXPECT_EQ(e.fault(), GraphicFault::kTruncated) << e.what();
        }
      } catch (const EQvxError&) {
        EXPECT_FALSE(name.starts_with("truncated_"));
      }
      EXPECT_TRUE(graphic->Empty());
    }
    EXPECT_GT(files, 0) << reader.folder;
  }
}

}  // namespace
}  // namespace qvx
