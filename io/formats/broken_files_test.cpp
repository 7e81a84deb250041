// Broken files kept as users (and the fuzzers) met them, each named after its
// fault: every reader refuses them with one of our exceptions. Files named
// "fuzz_..." once crashed a reader; they must load or be refused, nothing
// else.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/formats/gif_reader.h"
#include "io/formats/pcx_reader.h"
#include "io/formats/png_reader.h"
#include "io/formats/psd_reader.h"
#include "io/formats/psp_reader.h"

namespace qvx {
namespace {

TEST(BrokenFilesTest, ReadersRefuseTheBrokenFilesInTheTestData) {
  const struct {
    const char* folder;
    const TGraphicClass& graphic_class;
  } readers[] = {{"png", PngGraphicClass()},
                 {"gif", GifGraphicClass()},
                 {"pcx", PcxGraphicClass()},
                 {"psd", PsdGraphicClass()},
                 {"psp", PspGraphicClass()}};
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
