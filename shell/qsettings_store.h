// The settings store of the desktop program: an INI file under the user's
// configuration folder (organisation "Tallowmere", application "QVX"),
// values as text, a group as a QSettings group.
#pragma once

#include <QString>
#include <memory>

#include "imaging/settings_store.h"

class QSettings;

namespace qvx {

inline constexpr const char* kOrganisationName = "Tallowmere";
inline constexpr const char* kSettingsApplicationName = "QVX";

class QSettingsStore : public SettingsStore {
 public:
  // The user's settings file.
  QSettingsStore();
  // A given INI file (tests keep theirs in a temporary folder).
  explicit QSettingsStore(const QString& ini_file);
  ~QSettingsStore() override;

  std::optional<std::string> Value(std::string_view group, std::string_view key) const override;
  void SetValue(std::string_view group, std::string_view key, std::string_view value) override;

  // Writes pending changes to the file.
  void Sync();
  QString FileName() const;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace qvx
