#include "batch/batch_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "batch/batch_options.h"
#include "io/open_dialog_filter.h"

namespace qvx {
namespace fs = std::filesystem;
namespace {

bool Matches(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*" || pattern == "*") return true;
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

void Collect(const std::string& folder, const std::string& pattern, bool files_here,
             bool subfolders, std::vector<std::string>& out) {
  std::error_code error;
  std::vector<std::string> below;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    fs::file_status status = it->symlink_status(status_error);
    std::string name = it->path().filename().string();
    if (fs::is_directory(status)) {
      if (subfolders) below.push_back(folder + name + "/");
    } else if (files_here && Matches(pattern, name)) {
      // A link to a folder is neither listed nor followed.
      if (!fs::is_directory(it->status(status_error))) out.push_back(folder + name);
    }
  }
  for (const std::string& sub : below) Collect(sub, pattern, true, true, out);
}

}  // namespace

std::vector<std::string> AllSupportedPatterns() {
  // "description|patterns|description|patterns...": the first patterns field.
  std::string_view filter = kOpenDialogFilter;
  size_t start = filter.find('|') + 1;
  std::string_view field = filter.substr(start, filter.find('|', start) - start);
  std::vector<std::string> patterns;
  for (size_t pos = 0; pos <= field.size();) {
    size_t end = std::min(field.find(';', pos), field.size());
    patterns.emplace_back(field.substr(pos, end - pos));
    pos = end + 1;
  }
  return patterns;
}

std::vector<std::string> SelectAllFiles(const std::string& folder,
                                        const std::vector<std::string>& patterns, bool this_folder,
                                        bool subfolders) {
  std::vector<std::string> files;
  std::string base = WithTrailingSlash(folder.empty() ? std::string("./") : folder);
  for (const std::string& pattern : patterns)
    Collect(base, pattern, this_folder, subfolders, files);
  return files;
}

}  // namespace qvx
