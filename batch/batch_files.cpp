#include "batch/batch_files.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "batch/batch_options.h"
#include "io/open_dialog_filter.h"

namespace qvx {
namespace {

// The patterns a folder's names are matched against, prepared once: "*.ext"
// (the usual kind) as a suffix compared without regard to case, anything
// else through fnmatch.
class NameMatcher {
 public:
  explicit NameMatcher(const std::vector<std::string>& patterns) {
    for (const std::string& pattern : patterns) {
      if (pattern == "*.*" || pattern == "*") {
        all_ = true;
      } else if (pattern.size() > 1 && pattern[0] == '*' &&
                 pattern.find_first_of("*?[\\", 1) == std::string::npos) {
        suffixes_.push_back(Lowered(pattern.substr(1)));
      } else {
        wildcards_.push_back(pattern);
      }
    }
  }
  bool Matches(const char* name) const {
    if (all_) return true;
    const std::string lowered = Lowered(name);
    for (const std::string& suffix : suffixes_)
      if (lowered.ends_with(suffix)) return true;
    for (const std::string& pattern : wildcards_)
      if (::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0) return true;
    return false;
  }

 private:
  static std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
  }
  bool all_ = false;
  std::vector<std::string> suffixes_, wildcards_;
};

// A folder told by its identity, so that any spelling of its path is the same.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};

FolderId IdOf(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return {st.st_dev, st.st_ino, true};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the run of digits starting at `pos`.
size_t DigitRunEnd(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// Compares two runs of digits by value, however long they are.
int CompareNumbers(std::string_view a, std::string_view b) {
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// <0, 0 or >0 as `a` comes before, with or after `b` in natural order.
int NaturalCompare(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      size_t i_end = DigitRunEnd(a, i), j_end = DigitRunEnd(b, j);
      if (int c = CompareNumbers(a.substr(i, i_end - i), b.substr(j, j_end - j)); c != 0) return c;
      i = i_end;
      j = j_end;
      continue;
    }
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

void SortNaturally(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), NaturalNameLess);
}

// What a walk takes: which names, which folders and which one to leave out.
struct WalkRules {
  const NameMatcher& names;
  bool subfolders = false;
  FolderId left_out;
};

// True when the entry is a folder (a link to one is none: not followed).
bool IsFolderEntry(const std::string& path, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when `path`, a link or a name of unknown kind, leads to a folder.
bool LeadsToFolder(const std::string& path, const dirent& entry) {
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsLeftOut(const std::string& folder, const WalkRules& rules) {
  if (!rules.left_out.known) return false;
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && st.st_dev == rules.left_out.device &&
         st.st_ino == rules.left_out.inode;
}

// One pass over `folder` (ending in "/"): its matching files in natural
// order, then its sub-folders the same way, depth first.
void Collect(const std::string& folder, bool files_here, const WalkRules& rules,
             std::vector<std::string>& out) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  std::vector<std::string> files, below;
  std::string path = folder;
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    path.resize(folder.size());
    path += name;
    if (IsFolderEntry(path, *entry)) {
      if (rules.subfolders) below.emplace_back(name);
    } else if (files_here && rules.names.Matches(name) && !LeadsToFolder(path, *entry)) {
      files.emplace_back(name);
    }
  }
  ::closedir(listing);
  SortNaturally(files);
  for (const std::string& name : files) out.push_back(folder + name);
  SortNaturally(below);
  for (const std::string& sub : below) {
    const std::string sub_folder = folder + sub + "/";
    if (!IsLeftOut(sub_folder, rules)) Collect(sub_folder, true, rules, out);
  }
}

}  // namespace

bool NaturalNameLess(std::string_view a, std::string_view b) {
  int c = NaturalCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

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
                                        bool subfolders, const std::string& left_out) {
  std::vector<std::string> files;
  const std::string base = WithTrailingSlash(folder.empty() ? std::string("./") : folder);
  const NameMatcher names(patterns);
  const WalkRules rules{names, subfolders, left_out.empty() ? FolderId{} : IdOf(left_out)};
  Collect(base, this_folder, rules, files);
  return files;
}

}  // namespace qvx
