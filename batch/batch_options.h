// The options of one batch run, the rule that names each result file, and
// the checks the options dialog and qvx make before a run starts.
//
// Paths are POSIX text: a folder is written with a trailing "/", names are
// compared byte for byte (case-sensitive), and nothing here touches the file
// system except the profile-exists check.
#pragma once

#include <cstdint>
#include <string>

namespace qvx {

// How the text in front of or behind the original name is made.
enum TNamePartKind : uint8_t { kNamePartNone = 0, kNamePartText = 1, kNamePartNumber = 2 };

struct TBatchProcOptions {
  std::string SourceFolder;  // the run's folder; only finds a file's sub-folder below it
  std::string DestFolder;    // ends in "/"; empty: next to each source file
  std::string ProfileFile;   // full path of the ".jcp" file
  bool KeepOriginalName = true;
  uint8_t PrefixKind = kNamePartNone;
  uint8_t SuffixKind = kNamePartNone;
  std::string PrefixText;
  std::string SuffixText;
  int32_t PrefixNumber = 1;  // the number the next file gets
  int32_t SuffixNumber = 1;
  bool LeadingZeros = false;
  int32_t DigitCount = 4;  // 2..8
  bool Foreground = true;
  bool MinimizeMain = false;
  bool ForceJpegExtension = false;  // set per file by the batch run
};

// A folder as the options keep it: empty stays empty, anything else ends in
// exactly one "/".
std::string WithTrailingSlash(const std::string& folder);

// The decimal form of `number`, padded with "0" in front up to `digits`
// characters when `leading_zeros` is set. Longer forms are never cut.
std::string FormatBatchNumber(int32_t number, bool leading_zeros, int32_t digits);

// The result path for `source`: folder (the destination plus the source's
// sub-folder below the run's folder, or the source's own folder), then
// prefix, original name, suffix and extension. No side effects.
std::string BuildResultFileName(const std::string& source, const TBatchProcOptions& options);

// The file name part of the result for the dialog's fixed example source
// "filename.jpg".
std::string ResultNameExample(const TBatchProcOptions& options);

// The OK checks of the options dialog, in their order.
enum class TBatchOptionsVerdict {
  kAccepted,
  kNoProfile,           // refused
  kProfileMissing,      // refused
  kNoDestination,       // refused; later checks are skipped
  kNamesWillNotDiffer,  // refused
  kConfirmOverwrite,    // accepted only when the user confirms
};

struct TBatchOptionsCheck {
  TBatchOptionsVerdict verdict = TBatchOptionsVerdict::kAccepted;
  std::string message;  // the warning or question text; empty when accepted
  bool Refused() const {
    return verdict != TBatchOptionsVerdict::kAccepted &&
           verdict != TBatchOptionsVerdict::kConfirmOverwrite;
  }
};

// The key under which the overwrite question remembers its answer.
inline constexpr const char* kConfirmBatchOverwriteKey = "ConfirmBatchOverwrite";

// Runs the checks on the confirmed options. `other_destination` is the
// "Other:" choice (an empty DestFolder then means an empty edit);
// `first_file` the first selected source. Without `profile_required` (a
// caller that sets the compression itself) an empty ProfileFile passes.
TBatchOptionsCheck CheckBatchOptions(const TBatchProcOptions& options, bool other_destination,
                                     const std::string& first_file, bool profile_required = true);

}  // namespace qvx
