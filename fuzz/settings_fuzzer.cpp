// The settings file is the user's to edit: any values, of any length, must read
// into a record within its ranges, and writing that record back must read again
// as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/app_settings.h"
#include "imaging/settings_store.h"

namespace {

// "group/key=value" lines; a line without "/" belongs to the top level.
qvx::MemorySettingsStore StoreFrom(std::string_view text) {
  qvx::MemorySettingsStore store;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    const size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
      store.SetValue("", name, line.substr(equals + 1));
    } else {
      store.SetValue(name.substr(0, slash), name.substr(slash + 1), line.substr(equals + 1));
    }
  }
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qvx::MemorySettingsStore store =
      StoreFrom(std::string_view(reinterpret_cast<const char*>(data), size));
  qvx::TAppSettings settings;
  settings.Read(store);
  qvx::MemorySettingsStore written;
  settings.WriteAtExit(written);
  qvx::TAppSettings again;
  again.Read(written);
  qvx::MemorySettingsStore rewritten;
  again.WriteAtExit(rewritten);
  // Equal records write equal stores; a difference means a value left its range.
  if (!written.SameValues(rewritten)) std::abort();
  return 0;
}
