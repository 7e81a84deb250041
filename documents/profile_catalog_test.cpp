/*
 * Checks how profile files are found and listed: ProfileCatalog over a bundled and a user folder,
 * StandardProfileFolders choosing those folders, ProfileMenuItems and ProfileMenuCaption for the
 * menu, and the profiles that come with the program. The fixture writes a few one-line profile
 * files under a temporary directory before each test and deletes the whole tree after it, so each
 * test starts from the same folders.
 */
#include "documents/profile_catalog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

class ProfileCatalogTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test runs started at the same time from sharing, and
  // deleting, one another's files.
  fs::path root_ = fs::temp_directory_path() / ("qvx_profiles_" + std::to_string(::getpid()));
  void SetUp() override {
    fs::create_directories(root_ / "bundled" / "web.jcp.d");  // a folder is never a profile
    fs::create_directories(root_ / "user");
    // web.jcp sits in both folders so that the user copy's precedence can be checked, and
    // readme.txt lacks the .jcp ending, so it must not be listed.
    for (const char* name : {"bundled/web.jcp", "bundled/Photo 10.jcp", "bundled/Photo 9.jcp",
                             "bundled/readme.txt", "user/web.jcp", "user/mine.jcp"})
      std::ofstream(root_ / name) << "[Profile]\n";
  }
  void TearDown() override { fs::remove_all(root_); }
  TProfileFolders Folders() const {
    return {(root_ / "bundled").string(), (root_ / "user").string()};
  }
};

TEST_F(ProfileCatalogTest, ListsBothFoldersOnceByNameThePersonsCopyWinning) {
  ProfileCatalog catalog(Folders());
  // The expected order puts "Photo 9" before "Photo 10", so digit runs compare by value, and the
  // capitalised names come before the lower-case ones.
  EXPECT_EQ(catalog.Names(), (std::vector<std::string>{"Photo 9", "Photo 10", "mine", "web"}));
  std::optional<TProfileEntry> web = catalog.Find("web");
  ASSERT_TRUE(web);
  EXPECT_EQ(web->Path, (root_ / "user" / "web.jcp").string());
  EXPECT_FALSE(web->Bundled);
  EXPECT_TRUE(catalog.Find("Photo 9")->Bundled);
  EXPECT_FALSE(catalog.Find("readme"));
  EXPECT_EQ(catalog.PathOf("Photo 10"), (root_ / "bundled" / "Photo 10.jcp").string());
  // A name the catalogue does not know stands for a file in the person's folder.
  EXPECT_EQ(catalog.PathOf("new"), (root_ / "user" / "new.jcp").string());
}

TEST_F(ProfileCatalogTest, MissingFoldersListNothing) {
  // Neither a folder that does not exist nor an empty path is an error; both just add no entries.
  ProfileCatalog catalog({(root_ / "none").string(), ""});
  EXPECT_TRUE(catalog.Entries().empty());
}

TEST_F(ProfileCatalogTest, StandardFoldersPreferTheBuildTreeAndXdgDataHome) {
  fs::create_directories(root_ / "bin" / "Profiles");
  // bin holds a Profiles folder, so the bundled profiles come from the build tree, and the
  // absolute data home "/data" is where the user folder goes.
  TProfileFolders in_tree = StandardProfileFolders((root_ / "bin").string(), "/data", "/home/u");
  EXPECT_EQ(in_tree.Bundled, (root_ / "bin" / "Profiles").string());
  EXPECT_EQ(in_tree.User, "/data/Tallowmere/QVX/Profiles");
  // With no Profiles folder beside /usr/bin the installed share path is used, and a relative data
  // home is passed over for .local/share under the home folder.
  TProfileFolders installed = StandardProfileFolders("/usr/bin", "relative/data", "/home/u");
  EXPECT_EQ(installed.Bundled, "/usr/share/quorvex/profiles");
  EXPECT_EQ(installed.User, "/home/u/.local/share/Tallowmere/QVX/Profiles");
}

TEST(ProfileMenus, ListTheLastFoundFirstAndMarkTheStartUpProfile) {
  const std::vector<std::string> found{"A", "B", "C"};
  struct Case {
    int startup_setting;
    std::string default_name;
    std::vector<bool> bold;  // per item in menu order
  };
  // Settings 1 and 2 both mark the item whose name is default_name; 0 marks none, and so does a
  // default name that is not in the list.
  const Case cases[] = {
      {0, "B", {false, false, false}},  // no start-up profile in use
      {1, "B", {false, true, false}},
      {2, "C", {true, false, false}},
      {2, "D", {false, false, false}},
  };
  for (const Case& c : cases) {
    const std::vector<TProfileMenuItem> items =
        ProfileMenuItems(found, c.startup_setting, c.default_name);
    ASSERT_EQ(items.size(), 3u);
    // Each item keeps its 1-based place in the found order, so the reversed menu starts with C
    // numbered 3.
    EXPECT_EQ(items[0].Name, "C");
    EXPECT_EQ(items[0].Number, 3);
    EXPECT_EQ(items[2].Name, "A");
    EXPECT_EQ(items[2].Number, 1);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].IsDefault, c.bold[i]) << i;
  }
  EXPECT_TRUE(ProfileMenuItems({}, 1, "A").empty());
  // A name is shown as it is: "&" marks no access key.
  EXPECT_EQ(ProfileMenuCaption("R&D && Co"), "R&&D &&&& Co");
  EXPECT_EQ(ProfileMenuCaption("Web"), "Web");
}

// The profiles that come with the program are found from the build tree as
// they will be from an installed one, and each of them loads.
TEST(BundledProfiles, AreFoundBesideTheProgramsAndLoad) {
  // The data home and the home folder both point at /nowhere, so the entries come from the bundled
  // folder found beside the shell program.
  const ProfileCatalog catalog(
      StandardProfileFolders(QVX_BUILD_BIN_DIR "/shell", "/nowhere", "/nowhere"));
  std::vector<std::string> names;
  for (const TProfileEntry& entry : catalog.Entries()) {
    names.push_back(entry.Name);
    TJPEGImage image;
    EXPECT_NO_THROW(ApplyProfileFile(image, entry.Path)) << entry.Path;
  }
  // Sorted so that only the set of names is checked, not the catalogue's order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Archive", "E-mail", "Thumbnail", "Web"}));
}

}  // namespace
}  // namespace qvx
