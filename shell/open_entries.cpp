/*
 * Turns entries into file paths: DecodeFileEntry drops a "file:" prefix in any letter case,
 * decodes "+", "%%" and "%XY" escapes, and folds the leading slashes to one. ExistingFiles runs
 * each entry through it and keeps, in order, only those that name a regular file.
 */
#include "shell/open_entries.h"

#include <filesystem>
#include <system_error>

namespace qvx {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // OR-ing 0x20 lowers ASCII capitals, so "FILE:" and "File:" match too.
  for (size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != (prefix[i] | 0x20)) return false;
  return true;
}

}  // namespace

std::string DecodeFileEntry(std::string_view entry) {
  if (!StartsWithNoCase(entry, "file:")) return std::string(entry);
  entry.remove_prefix(5);
  std::string path;
  for (size_t i = 0; i < entry.size(); ++i) {
    char c = entry[i];
    if (c == '+') {
      path += ' ';
    } else if (c == '%' && i + 1 < entry.size() && entry[i + 1] == '%') {
      path += '%';
      ++i;
    } else if (c == '%' && i + 2 < entry.size() && HexValue(entry[i + 1]) >= 0 &&
               HexValue(entry[i + 2]) >= 0) {
      // "%20" gives 2*16+0 = 32, a space; "%4" at the end or "%zz" fail the tests above and are
      // copied as they are.
      path += static_cast<char>(HexValue(entry[i + 1]) * 16 + HexValue(entry[i + 2]));
      i += 2;
    } else {
      path += c;
    }
  }
  // "file:///home/x" names the absolute path "/home/x": removing every
  // slash, as a drive-letter system would, would make it relative.
  size_t slashes = path.find_first_not_of('/');
  if (slashes == std::string::npos) return {};
  // "///home/x" has 3 leading slashes, so 2 are erased. A path of only slashes, or an empty one,
  // returns empty above, and ExistingFiles skips it.
  if (slashes > 1) path.erase(0, slashes - 1);
  return path;
}

std::vector<std::string> ExistingFiles(const std::vector<std::string>& entries) {
  std::vector<std::string> files;
  for (const std::string& entry : entries) {
    std::string path = DecodeFileEntry(entry);
    std::error_code error;
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) files.push_back(path);
  }
  return files;
}

}  // namespace qvx
