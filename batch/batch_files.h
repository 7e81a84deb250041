// The "Select all" enumeration of a batch run's source files, in natural
// name order so that a run numbers and logs its files the same way on every
// machine and file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// The files of `folder` (written with or without a trailing "/") that match
// any of the patterns, each folder read once: first the folder's own
// matching files when `this_folder`, then, when `subfolders`, each
// sub-folder searched the same way, depth first. Files and sub-folders are
// taken in natural name order, whatever pattern a file matched. Patterns
// are shell wildcards matched without regard to case; "*.*" matches every
// name. Symbolic links to folders are not followed, so a loop of links
// cannot trap the search. A sub-folder that is `left_out` (any spelling of
// it; e.g. where the results of a run go) is not searched.
std::vector<std::string> SelectAllFiles(const std::string& folder,
                                        const std::vector<std::string>& patterns, bool this_folder,
                                        bool subfolders, const std::string& left_out = {});

// Natural name order: runs of digits compare by their value, everything else
// byte by byte, so "IMG_2" comes before "IMG_10" and "B" before "a". Names
// equal in this sense ("IMG_02", "IMG_2") fall back to plain byte order.
bool NaturalNameLess(std::string_view a, std::string_view b);

// The patterns of the open dialog's first filter entry, "All supported
// formats", in their order.
std::vector<std::string> AllSupportedPatterns();

}  // namespace qvx
