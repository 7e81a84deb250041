#include "io/data_folder.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

// The installed layout (bin/ and share/quorvex/ for the usual prefix): the
// data folder is found under the prefix the programs were copied to, wherever
// that is.
TEST(DataFolderTest, InstalledProgramsFindTheirDataUnderTheirPrefix) {
  for (const char* prefix : {"/usr", "/opt/quorvex", "/tmp/scratch root/usr"}) {
    const std::filesystem::path root(prefix);
    EXPECT_EQ(DataFolderBeside(root / QVX_INSTALL_BINDIR / "qvx"),
              root / QVX_INSTALL_DATADIR / "quorvex")
        << prefix;
  }
}

// The build tree mirrors the installed layout: this test program, one folder
// below the build root like qvx and quorvex, finds the staged data folder.
TEST(DataFolderTest, BuildTreeProgramsFindTheStagedDataFolder) {
  const std::filesystem::path found = ProgramDataFolder();
  EXPECT_EQ(found, std::filesystem::path(QVX_STAGED_DATA_FOLDER).lexically_normal());
  EXPECT_TRUE(std::filesystem::is_directory(found)) << found;
}

}  // namespace
}  // namespace qvx
