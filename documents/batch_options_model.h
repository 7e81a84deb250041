// The Batch Options dialog's rules without its widgets: how the options
// fill the controls, how the controls make the options again, which
// controls are enabled, and how a profile file chosen with "..." enters the
// profile list. The live example and the OK checks are the batch layer's
// (ResultNameExample, CheckBatchOptions).
#pragma once

#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "documents/profile_catalog.h"

namespace qvx {

// Ranges of the dialog's spin boxes.
inline constexpr int kBatchNumberMin = 0;
inline constexpr int kBatchNumberMax = 32767;
inline constexpr int kBatchDigitsMin = 2;
inline constexpr int kBatchDigitsMax = 8;

// What the dialog's controls hold.
struct TBatchDialogState {
  std::vector<std::string> ProfileEntries;  // names of the catalogue, or full paths
  int ProfileIndex = -1;                    // -1: nothing selected
  bool OtherDestination = false;            // "Other:" (else "Source")
  std::string DestEdit;
  bool KeepOriginalName = true;
  int PrefixKind = kNamePartNone;
  int SuffixKind = kNamePartNone;
  std::string PrefixText, SuffixText;
  int PrefixNumber = 1, SuffixNumber = 1;
  bool LeadingZeros = false;
  int DigitCount = 4;
  bool Foreground = true;
  bool MinimizeMain = false;
};

// An entry that names a file by its path rather than a catalogue name.
bool IsProfilePathEntry(const std::string& entry);

// The controls for `options`: the profile whose name is ProfileFile's file
// name is selected; a ProfileFile with a path that no name matches is put
// first and selected. Numbers and the digit count are taken only when
// positive (the spin boxes keep 1, 1 and 4 otherwise) and within the spin
// ranges.
TBatchDialogState LoadBatchDialog(const TBatchProcOptions& options,
                                  const std::vector<std::string>& profile_names);

// The options the controls stand for. A named profile is the catalogue's
// file (the person's profile folder when the catalogue lacks it); "Other:"
// keeps the edit's folder with one trailing "/" (an empty edit stays
// empty); ForceJpegExtension is off.
TBatchProcOptions ReadBatchDialog(const TBatchDialogState& state, const std::string& source_folder,
                                  const ProfileCatalog& catalog);

struct TBatchDialogEnabling {
  bool DestEdit = false;  // and its "..." button
  bool PrefixText = false, PrefixNumber = false;
  bool SuffixText = false, SuffixNumber = false;
  bool LeadingZeros = false;  // "Enable leading zeroes in numeral format of "
  bool DigitCount = false;    // and its label "digits."
};

TBatchDialogEnabling BatchDialogEnabling(const TBatchDialogState& state);

// "..." chose the profile file `path`: its name's entry when listed; else
// the path replaces a path entry at the top or goes first. The first entry
// is selected in the second and third case.
void ChooseProfileFile(TBatchDialogState& state, const std::string& path);

// Where the folder browser starts: the run's folder for "Source" or an
// empty edit, else the edit's folder.
std::string FolderBrowserStart(const TBatchDialogState& state, const std::string& source_folder);

}  // namespace qvx
