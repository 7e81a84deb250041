// The profile menus list the names of files found in the profile folders,
// which anybody can name: any list of names must give one item per name,
// newest first and numbered in the order found, each shown as it is named.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "documents/profile_catalog.h"
#include "engine/profile_file.h"

namespace {

// File names: the bytes between line breaks, without the two a file name
// cannot hold.
std::vector<std::string> NamesOf(const uint8_t* data, size_t size) {
  std::vector<std::string> names(1);
  for (size_t i = 1; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n')
      names.emplace_back();
    else if (c != '/' && c != '\0')
      names.back() += c;
  }
  return names;
}

std::string Shown(const std::string& caption) {  // what a menu shows of a caption
  std::string shown;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::vector<std::string> names = NamesOf(data, size);
  const int startup_setting = data[0] % 3;
  const std::string& default_name = names[data[0] % names.size()];
  const auto items = qvx::ProfileMenuItems(names, startup_setting, default_name);
  if (items.size() != names.size()) std::abort();
  for (size_t i = 0; i < items.size(); ++i) {
    const qvx::TProfileMenuItem& item = items[i];
    if (item.Number != static_cast<int>(names.size() - i) || item.Name != names[item.Number - 1])
      std::abort();
    if (item.IsDefault != (startup_setting != 0 && item.Name == default_name)) std::abort();
    if (Shown(qvx::ProfileMenuCaption(item.Name)) != item.Name) std::abort();
    // The name a saved profile takes from its file never grows.
    if (qvx::ProfileNameOf(item.Name + ".jcp").size() > item.Name.size() + 4) std::abort();
  }
  return 0;
}
