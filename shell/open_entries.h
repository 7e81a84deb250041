// Turning the entries of a command line, a drop or a hand-over into files
// to open. Toolkit-free, so it can move below the desktop program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qvx {

// A "file:" entry as a path: the prefix dropped, "%" and two hexadecimal
// digits as that byte, "%%" as "%", "+" as a space, and the leading
// slashes of a URL's authority folded into the one that starts an absolute
// path. Other entries are returned as they are.
std::string DecodeFileEntry(std::string_view entry);

// The entries that name existing files, in order, decoded; others are
// dropped without a word.
std::vector<std::string> ExistingFiles(const std::vector<std::string>& entries);

}  // namespace qvx
