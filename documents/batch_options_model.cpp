/*
 * Converts between the stored batch options and the batch dialog's control state, and derives the
 * dialog's enabling and folder-browser start from that state. LoadBatchDialog fills a
 * TBatchDialogState from TBatchProcOptions and the catalogue's names. The dialog edits that state,
 * with ChooseProfileFile adding or overwriting a path entry at the top of the list.
 * ReadBatchDialog turns the state back into options, resolving a selected name through the
 * ProfileCatalog. Entries count as paths only when they contain a '/'.
 */
#include "documents/batch_options_model.h"

#include <algorithm>
#include <filesystem>

namespace qvx {
namespace fs = std::filesystem;

namespace {

// The stem drops folders and extension, so "/x/web.jcp" gives "web" and a bare "scan" stays
// "scan".
std::string ProfileName(const std::string& path) { return fs::path(path).stem().string(); }

// Position of the first equal entry, so a duplicate selects its first occurrence; -1 when absent.
int IndexOf(const std::vector<std::string>& entries, const std::string& text) {
  auto found = std::find(entries.begin(), entries.end(), text);
  return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

// A stored value the spin box takes only when positive, shown within its range.
int SpinValue(int32_t stored, int fallback, int low, int high) {
  // The fallback itself is not clamped. With the dialog's ranges, 0 gives the fallback 1, 40000
  // gives 32767, and a digit count of -3 gives 4.
  return stored > 0 ? std::clamp(static_cast<int>(stored), low, high) : fallback;
}

}  // namespace

bool IsProfilePathEntry(const std::string& entry) { return entry.find('/') != std::string::npos; }

TBatchDialogState LoadBatchDialog(const TBatchProcOptions& options,
                                  const std::vector<std::string>& profile_names) {
  TBatchDialogState state;
  state.ProfileEntries = profile_names;
  if (!options.ProfileFile.empty()) {
    // Matching is by stem alone, so "/elsewhere/web.jcp" selects the catalogue's "web" whatever
    // its folder.
    state.ProfileIndex = IndexOf(state.ProfileEntries, ProfileName(options.ProfileFile));
    // A ProfileFile without '/' that matches no name adds nothing and leaves the index at -1.
    if (state.ProfileIndex < 0 && IsProfilePathEntry(options.ProfileFile)) {
      state.ProfileEntries.insert(state.ProfileEntries.begin(), options.ProfileFile);
      state.ProfileIndex = 0;
    }
  }
  state.OtherDestination = !options.DestFolder.empty();
  state.DestEdit = options.DestFolder;
  state.KeepOriginalName = options.KeepOriginalName;
  // A stored kind above kNamePartNumber is shown as kNamePartNumber.
  state.PrefixKind = std::min<int>(options.PrefixKind, kNamePartNumber);
  state.SuffixKind = std::min<int>(options.SuffixKind, kNamePartNumber);
  state.PrefixText = options.PrefixText;
  state.SuffixText = options.SuffixText;
  state.PrefixNumber = SpinValue(options.PrefixNumber, 1, kBatchNumberMin, kBatchNumberMax);
  state.SuffixNumber = SpinValue(options.SuffixNumber, 1, kBatchNumberMin, kBatchNumberMax);
  state.LeadingZeros = options.LeadingZeros;
  state.DigitCount = SpinValue(options.DigitCount, 4, kBatchDigitsMin, kBatchDigitsMax);
  state.Foreground = options.Foreground;
  state.MinimizeMain = options.MinimizeMain;
  return state;
}

TBatchProcOptions ReadBatchDialog(const TBatchDialogState& state, const std::string& source_folder,
                                  const ProfileCatalog& catalog) {
  TBatchProcOptions options;
  options.SourceFolder = WithTrailingSlash(source_folder);
  // With "Source" the edit's text is dropped and DestFolder is empty.
  options.DestFolder = state.OtherDestination ? WithTrailingSlash(state.DestEdit) : std::string();
  // An index of -1 or past the list's end leaves ProfileFile empty.
  if (state.ProfileIndex >= 0 &&
      state.ProfileIndex < static_cast<int>(state.ProfileEntries.size())) {
    const std::string& entry = state.ProfileEntries[static_cast<size_t>(state.ProfileIndex)];
    // Path entries are kept verbatim; only names go through the catalogue.
    options.ProfileFile = IsProfilePathEntry(entry) ? entry : catalog.PathOf(entry);
  }
  options.KeepOriginalName = state.KeepOriginalName;
  options.PrefixKind = static_cast<uint8_t>(state.PrefixKind);
  options.SuffixKind = static_cast<uint8_t>(state.SuffixKind);
  options.PrefixText = state.PrefixText;
  options.SuffixText = state.SuffixText;
  options.PrefixNumber = state.PrefixNumber;
  options.SuffixNumber = state.SuffixNumber;
  options.LeadingZeros = state.LeadingZeros;
  options.DigitCount = state.DigitCount;
  options.Foreground = state.Foreground;
  options.MinimizeMain = state.MinimizeMain;
  options.ForceJpegExtension = false;
  return options;
}

TBatchDialogEnabling BatchDialogEnabling(const TBatchDialogState& state) {
  TBatchDialogEnabling on;
  on.DestEdit = state.OtherDestination;
  on.PrefixText = state.PrefixKind == kNamePartText;
  on.PrefixNumber = state.PrefixKind == kNamePartNumber;
  on.SuffixText = state.SuffixKind == kNamePartText;
  on.SuffixNumber = state.SuffixKind == kNamePartNumber;
  on.LeadingZeros = on.PrefixNumber || on.SuffixNumber;
  // The digit count needs a number part and the leading-zeros box checked.
  on.DigitCount = on.LeadingZeros && state.LeadingZeros;
  return on;
}

void ChooseProfileFile(TBatchDialogState& state, const std::string& path) {
  // A listed name wins even when the chosen path lies in another folder.
  if (int named = IndexOf(state.ProfileEntries, ProfileName(path)); named >= 0) {
    state.ProfileIndex = named;
    return;
  }
  // Overwriting a path entry at the top, rather than inserting, keeps earlier choices from piling
  // up above the names.
  if (!state.ProfileEntries.empty() && IsProfilePathEntry(state.ProfileEntries.front()))
    state.ProfileEntries.front() = path;
  else
    state.ProfileEntries.insert(state.ProfileEntries.begin(), path);
  state.ProfileIndex = 0;
}

std::string FolderBrowserStart(const TBatchDialogState& state, const std::string& source_folder) {
  // "Other:" with an empty edit falls back to the run's folder.
  if (!state.OtherDestination || state.DestEdit.empty()) return source_folder;
  return state.DestEdit;
}

}  // namespace qvx
