/*
 * Keeps the remembered folders of the Open and Save As dialogs. A confirmed file is cut to its
 * folder, which becomes that dialog's start folder and goes to the top of its own recent list. The
 * partner's list gains the folder at its end only when it is missing, and both dialogs share one
 * options value.
 */
#include "documents/folder_lists.h"

#include <algorithm>

namespace qvx {

std::string FolderOfFile(const std::string& file) {
  // For example, "/home/a/pic.bmp" gives "/home/a", while "/pic.bmp" has its slash at index 0 and
  // gives "/" rather than an empty string.
  const size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

void MoveFolderToTop(std::vector<std::string>& list, const std::string& folder) {
  // Every copy is removed first, so the list never holds the folder twice.
  list.erase(std::remove(list.begin(), list.end(), folder), list.end());
  list.insert(list.begin(), folder);
}

void AppendFolderIfMissing(std::vector<std::string>& list, const std::string& folder) {
  if (std::find(list.begin(), list.end(), folder) == list.end()) list.push_back(folder);
}

void NoteConfirmedFolder(TAppSettings& settings, TPictureDialogKind kind, const std::string& folder,
                         int options) {
  // A bare file name yields an empty folder, which must not become a start folder or a list entry.
  if (folder.empty()) return;
  const bool open = kind == TPictureDialogKind::kOpen;
  (open ? settings.OpenDir : settings.SaveDir) = folder;
  // One value holds the flags of both dialogs, so the partner has them too.
  settings.FileDialogOptions = options;
  MoveFolderToTop(open ? settings.RecentOpenDir : settings.RecentSaveDir, folder);
  AppendFolderIfMissing(open ? settings.RecentSaveDir : settings.RecentOpenDir, folder);
}

void NoteConfirmedFile(TAppSettings& settings, TPictureDialogKind kind, const std::string& file,
                       int options) {
  NoteConfirmedFolder(settings, kind, FolderOfFile(file), options);
}

}  // namespace qvx
