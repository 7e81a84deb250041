/*
 * Keeps the recent resize parameters in memory and mirrors them in a settings group as decimal
 * strings under numbered keys. Load reads "Number" and the entries up to it, Save writes them back
 * numbered from 1, and Add keeps one entry per size request, moving a repeat to the newest place
 * and holding at most kMaxEntries.
 */
#include "documents/resample_history.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "imaging/resample_params.h"
#include "imaging/resampler.h"

namespace qvx {
namespace {

// Method, fidelity and resolutions are left out, so a request that differs only in them counts as
// the same.
bool SameSizeRequest(const ResampleSettings& a, const ResampleSettings& b) {
  return a.Purpose == b.Purpose && a.Width == b.Width && a.Height == b.Height &&
         a.WUnits == b.WUnits && a.HUnits == b.HUnits && a.KeepAspect == b.KeepAspect;
}

int32_t ReadInt(const SettingsStore& store, const std::string& key, int32_t fallback) {
  std::optional<std::string> text = store.Value(ResampleHistory::kGroup, key);
  if (!text) return fallback;
  int32_t value = 0;
  const char* end = text->data() + text->size();
  // The whole text must parse: "abc", "12x" or a value outside the int32_t range gives the
  // fallback.
  auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end) return fallback;
  return value;
}

void WriteInt(SettingsStore& store, const std::string& key, int64_t value) {
  store.SetValue(ResampleHistory::kGroup, key, std::to_string(value));
}

ResampleSettings ReadEntry(const SettingsStore& store, int i) {
  const std::string n = std::to_string(i);
  ResampleSettings e;
  e.Purpose = ReadInt(store, "Purpose" + n, 0);
  e.Method = ReadInt(store, "Method" + n, kResampleBell);
  e.Fidelity = ReadInt(store, "Fidelity" + n, kFullFidelity);
  e.WUnits = ReadInt(store, "WUnits" + n, kUnitsPercent);
  // HUnits falls back to the WUnits just read, so this line must stay after it.
  e.HUnits = ReadInt(store, "HUnits" + n, e.WUnits);
  e.Width = ReadInt(store, "Width" + n, 0);
  e.Height = ReadInt(store, "Height" + n, 0);
  e.KeepAspect = ReadInt(store, "Aspect" + n, 1) != 0;
  return e;
}

void WriteEntry(SettingsStore& store, int i, const ResampleSettings& e) {
  const std::string n = std::to_string(i);
  WriteInt(store, "Purpose" + n, e.Purpose);
  WriteInt(store, "Method" + n, e.Method);
  WriteInt(store, "Fidelity" + n, e.Fidelity);
  WriteInt(store, "WUnits" + n, e.WUnits);
  WriteInt(store, "HUnits" + n, e.HUnits);
  WriteInt(store, "Width" + n, e.Width);
  WriteInt(store, "Height" + n, e.Height);
  WriteInt(store, "Aspect" + n, e.KeepAspect ? 1 : 0);
}

}  // namespace

void ResampleHistory::Load(const SettingsStore& store) {
  entries_.clear();
  const int32_t number = ReadInt(store, "Number", 0);
  // Only the newest kMaxEntries are read: Number 30 reads keys 6 to 30, and Number 0 or below
  // reads none.
  for (int64_t i = std::max<int64_t>(1, int64_t{number} - kMaxEntries + 1); i <= number; ++i)
    entries_.push_back(ReadEntry(store, static_cast<int>(i)));
}

void ResampleHistory::Save(SettingsStore& store) const {
  // Keys above the new Number left over from a longer list stay in the store, but Load never reads
  // past Number.
  WriteInt(store, "Number", static_cast<int64_t>(entries_.size()));
  for (size_t i = 0; i < entries_.size(); ++i)
    WriteEntry(store, static_cast<int>(i) + 1, entries_[i]);
}

ResampleHistoryChange ResampleHistory::Add(const ResampleSettings& entry) {
  ResampleHistoryChange change;
  if (int64_t{entry.Width} + entry.Height == 0) return change;
  auto match = std::find_if(entries_.begin(), entries_.end(),
                            [&](const ResampleSettings& e) { return SameSizeRequest(e, entry); });
  if (match != entries_.end()) {
    change.kind = ResampleHistoryChange::Kind::kMovedToNewest;
    // Taken before erase, which invalidates match.
    change.old_index = static_cast<int>(match - entries_.begin());
    entries_.erase(match);
  } else {
    change.kind = ResampleHistoryChange::Kind::kAppended;
    // The size check runs only when appending, since moving an entry leaves the count unchanged.
    if (static_cast<int>(entries_.size()) >= kMaxEntries) {
      entries_.erase(entries_.begin());
      change.dropped_oldest = true;
    }
  }
  // The new entry is what gets stored, so a moved request takes the new method and fidelity.
  entries_.push_back(entry);
  return change;
}

}  // namespace qvx
