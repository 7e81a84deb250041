/*
 * Implements the settings store on top of QSettings in INI format. Each group and key are joined
 * into one QSettings path, and every value is read and written as UTF-8 text.
 */
#include "shell/qsettings_store.h"

#include <QSettings>
#include <QStringList>

namespace qvx {
namespace {

// An empty group gives a top-level key; otherwise group and key are joined with a slash, e.g.
// "Toolbars" and "State" become "Toolbars/State".
QString KeyPath(std::string_view group, std::string_view key) {
  QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  if (group.empty()) return name;
  return QString::fromUtf8(group.data(), static_cast<qsizetype>(group.size())) + '/' + name;
}

}  // namespace

QSettingsStore::QSettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            kOrganisationName, kSettingsApplicationName)) {}

QSettingsStore::QSettingsStore(const QString& ini_file)
    : settings_(std::make_unique<QSettings>(ini_file, QSettings::IniFormat)) {}

QSettingsStore::~QSettingsStore() = default;

std::optional<std::string> QSettingsStore::Value(std::string_view group,
                                                 std::string_view key) const {
  QVariant value = settings_->value(KeyPath(group, key));
  // A missing key comes back as an empty optional rather than empty text, so callers can tell an
  // absent value from a blank one.
  if (!value.isValid()) return std::nullopt;
  // A hand-edited line with an unquoted comma reads back as a list.
  if (value.typeId() == QMetaType::QStringList)
    return value.toStringList().join(", ").toStdString();
  return value.toString().toStdString();
}

void QSettingsStore::SetValue(std::string_view group, std::string_view key,
                              std::string_view value) {
  // Always text: QSettings would write a boolean as "true".
  settings_->setValue(KeyPath(group, key),
                      QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void QSettingsStore::Sync() { settings_->sync(); }

QString QSettingsStore::FileName() const { return settings_->fileName(); }

}  // namespace qvx
