// The small key/value interface through which the core reads and writes user
// settings without knowing where they live: the desktop program backs it
// with QSettings (a group is a QSettings group), tests and the command-line
// tool with the in-memory store below. Values are text; integers are stored
// in decimal and flags as "0" or "1".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qvx {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The text stored under `key` in `group`, or nullopt when there is none.
  virtual std::optional<std::string> Value(std::string_view group, std::string_view key) const = 0;
  virtual void SetValue(std::string_view group, std::string_view key, std::string_view value) = 0;
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Value(std::string_view group, std::string_view key) const override {
    auto it = values_.find({std::string(group), std::string(key)});
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void SetValue(std::string_view group, std::string_view key, std::string_view value) override {
    values_[{std::string(group), std::string(key)}] = std::string(value);
  }
  size_t Size() const { return values_.size(); }
  bool SameValues(const MemorySettingsStore& other) const { return values_ == other.values_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

}  // namespace qvx
