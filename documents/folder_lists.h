// The folders the Open and Save As picture dialogs remember: each dialog's
// current folder and its list of recent folders. The two dialogs are
// partners: a folder confirmed in one moves to the top of its own list and is
// added to the end of the other's, and both share one set of option flags.
#pragma once

#include <string>
#include <vector>

#include "documents/app_settings.h"

namespace qvx {

enum class TPictureDialogKind { kOpen, kSave };

// The folder part of `file` ("" for a bare name); "/" for a file at the root.
std::string FolderOfFile(const std::string& file);

// Puts `folder` first in `list`, moving it when it is already there.
void MoveFolderToTop(std::vector<std::string>& list, const std::string& folder);
// Appends `folder` to `list` unless it is already there.
void AppendFolderIfMissing(std::vector<std::string>& list, const std::string& folder);

// After a picture dialog of `kind` was confirmed in `folder` with `options`:
// that dialog starts there next time, the partner takes over the options, the
// folder tops this dialog's recent list and joins the partner's. An empty
// folder changes nothing.
void NoteConfirmedFolder(TAppSettings& settings, TPictureDialogKind kind, const std::string& folder,
                         int options);
// The same for a confirmed file: its folder counts.
void NoteConfirmedFile(TAppSettings& settings, TPictureDialogKind kind, const std::string& file,
                       int options);

}  // namespace qvx
