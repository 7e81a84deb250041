// The "Select all" enumeration of a batch run's source files.
#pragma once

#include <string>
#include <vector>

namespace qvx {

// The files of `folder` (written with or without a trailing "/") that match
// the patterns, pattern by pattern: first the folder's own matching files
// when `this_folder`, then, when `subfolders`, each sub-folder searched the
// same way, depth first, before the next pattern begins. Files come in the
// order the file system lists them. Patterns are shell wildcards matched
// without regard to case; "*.*" matches every name. Symbolic links to
// folders are not followed, so a loop of links cannot trap the search.
std::vector<std::string> SelectAllFiles(const std::string& folder,
                                        const std::vector<std::string>& patterns, bool this_folder,
                                        bool subfolders);

// The patterns of the open dialog's first filter entry, "All supported
// formats", in their order.
std::vector<std::string> AllSupportedPatterns();

}  // namespace qvx
