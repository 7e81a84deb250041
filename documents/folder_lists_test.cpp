/*
 * Checks the folder memory shared by Open and Save As: how a path is cut to its folder, that
 * confirming in one dialog reorders its own list and appends to the partner's, and that a bare
 * name leaves everything untouched. It also checks that both lists keep their order when the
 * settings are written at exit and read back.
 */
#include "documents/folder_lists.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

using Folders = std::vector<std::string>;

TEST(FolderLists, FolderOfAFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/a/pic.bmp", "/home/a"}, {"/pic.bmp", "/"}, {"pic.bmp", ""}, {"/a b/c d.jpg", "/a b"}};
  for (auto [file, folder] : cases) EXPECT_EQ(FolderOfFile(file), folder) << file;
}

TEST(FolderLists, OpeningFromThreeFoldersInTurnListsTheLastFirst) {
  TAppSettings settings;
  NoteConfirmedFile(settings, TPictureDialogKind::kOpen, "/a/1.bmp", 0);
  NoteConfirmedFile(settings, TPictureDialogKind::kOpen, "/b/2.bmp", 0);
  NoteConfirmedFile(settings, TPictureDialogKind::kOpen, "/c/3.bmp", 0);
  // Each confirmation moves its folder to the front, so the last one opened comes first.
  EXPECT_EQ(settings.RecentOpenDir, (Folders{"/c", "/b", "/a"}));
  EXPECT_EQ(settings.OpenDir, "/c");
  // The partner gets each new folder at its end, in the order first seen.
  EXPECT_EQ(settings.RecentSaveDir, (Folders{"/a", "/b", "/c"}));
  // Confirming in Open sets only OpenDir; the save dialog's start folder stays empty.
  EXPECT_EQ(settings.SaveDir, "");

  NoteConfirmedFile(settings, TPictureDialogKind::kOpen, "/a/4.bmp", 0);
  // Reopening from /a moves it to the front of the open list, while the save list already holds it
  // and stays as it is.
  EXPECT_EQ(settings.RecentOpenDir, (Folders{"/a", "/c", "/b"}));  // moved, not repeated
  EXPECT_EQ(settings.RecentSaveDir, (Folders{"/a", "/b", "/c"}));
}

TEST(FolderLists, SavingIsThePartnerOfOpening) {
  TAppSettings settings;
  settings.RecentOpenDir = {"/o"};
  settings.RecentSaveDir = {"/s", "/t"};
  // Any options value is stored as given, here 36.
  NoteConfirmedFile(settings, TPictureDialogKind::kSave, "/t/out.jpg", 36);
  EXPECT_EQ(settings.SaveDir, "/t");
  EXPECT_EQ(settings.OpenDir, "");
  EXPECT_EQ(settings.RecentSaveDir, (Folders{"/t", "/s"}));
  // /t is new to the open list, so it goes at the end, behind /o.
  EXPECT_EQ(settings.RecentOpenDir, (Folders{"/o", "/t"}));
  EXPECT_EQ(settings.FileDialogOptions, 36);  // the open dialog takes the flags over
}

TEST(FolderLists, ABareNameChangesNothing) {
  TAppSettings settings;
  settings.OpenDir = "/o";
  NoteConfirmedFile(settings, TPictureDialogKind::kOpen, "pic.bmp", 5);
  EXPECT_EQ(settings.OpenDir, "/o");
  EXPECT_TRUE(settings.RecentOpenDir.empty());
  // The options stay untouched too, because an empty folder returns before anything is set.
  EXPECT_EQ(settings.FileDialogOptions, 0);
}

TEST(FolderLists, ListsSurviveARestartInTheirOrder) {
  TAppSettings settings;
  for (const char* file : {"/x/1", "/y/2", "/z/3"})
    NoteConfirmedFile(settings, TPictureDialogKind::kOpen, file, 0);
  // The round trip goes through an in-memory store, so no real settings are touched.
  MemorySettingsStore store;
  settings.WriteAtExit(store);
  TAppSettings again;
  again.Read(store);
  EXPECT_EQ(again.RecentOpenDir, (Folders{"/z", "/y", "/x"}));
  EXPECT_EQ(again.RecentSaveDir, (Folders{"/x", "/y", "/z"}));
  EXPECT_EQ(again.OpenDir, "/z");
}

}  // namespace
}  // namespace qvx
