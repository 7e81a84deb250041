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

void Collect(const std::string& folder, const std::string& pattern, bool files_here,
             bool subfolders, std::vector<std::string>& out) {
  std::error_code error;
  std::vector<std::string> files, below;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    fs::file_status status = it->symlink_status(status_error);
    std::string name = it->path().filename().string();
    if (fs::is_directory(status)) {
      if (subfolders) below.push_back(name);
    } else if (files_here && Matches(pattern, name)) {
      // A link to a folder is neither listed nor followed.
      if (!fs::is_directory(it->status(status_error))) files.push_back(name);
    }
  }
  SortNaturally(files);
  for (const std::string& name : files) out.push_back(folder + name);
  SortNaturally(below);
  for (const std::string& sub : below) Collect(folder + sub + "/", pattern, true, true, out);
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
                                        bool subfolders) {
  std::vector<std::string> files;
  std::string base = WithTrailingSlash(folder.empty() ? std::string("./") : folder);
  for (const std::string& pattern : patterns)
    Collect(base, pattern, this_folder, subfolders, files);
  return files;
}

}  // namespace qvx
