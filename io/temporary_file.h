// Files with unique names in a shared folder (the system's temporary
// folder): created exclusively, readable by their owner only, so another
// user can neither guess the name ahead nor swap in a link.
#pragma once

#include <filesystem>
#include <string_view>

namespace qvx {

// The system's temporary folder ($TMPDIR, else /tmp).
std::filesystem::path SystemTemporaryFolder();

// Creates an empty file named `prefix`, a unique number and `extension`
// (with its dot) in `folder` and returns its path. Throws EFCreateError when
// no such file can be made.
std::filesystem::path CreateUniqueFile(const std::filesystem::path& folder, std::string_view prefix,
                                       std::string_view extension);

}  // namespace qvx
