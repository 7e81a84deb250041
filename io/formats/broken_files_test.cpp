// Every damaged file kept under tests/data/formats/<format>/ (named after its
// fault, many found by fuzzing) must be refused by its reader with one of our
// exceptions, leaving the graphic without pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/formats/autodesk_reader.h"
#include "io/formats/cut_reader.h"
#include "io/formats/pcd_reader.h"
#include "io/formats/pnm_reader.h"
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

}  // namespace
}  // namespace qvx
