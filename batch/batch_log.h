// A batch run's log as records: each file that failed, and each warning the
// codec gave about a file, with where in the file's way it happened. Front
// ends write the records their own way; BatchLogText writes the text of the
// log window.
#pragma once

#include <string>
#include <vector>

namespace qvx {

// The step of a file's way in which a record arose.
enum class TBatchStep { kLoading, kDecoding, kProfile, kResizing, kCompressing, kSaving };

enum class TBatchLogKind { kFailure, kWarning };

struct TBatchLogRecord {
  TBatchLogKind Kind = TBatchLogKind::kFailure;
  std::string File;     // the source file
  std::string Result;   // its result path (the one it would have had, when it failed to load)
  std::string Profile;  // the run's profile file
  TBatchStep Step = TBatchStep::kLoading;
  std::string Message;
};

// The line that says where a record arose: "%s  [ --> %s]" (source, result)
// up to compression, the profile's path while the profile loads, and
// "[%s --> ]  %s" (source, result) while saving.
std::string LogEntryHeading(const TBatchLogRecord& record);

// The log window's text: each record as its heading, CR LF, its message
// (a warning's after "Warning: "), CR LF; the entries joined by CR LF, so an
// empty line stands between two.
std::string BatchLogText(const std::vector<TBatchLogRecord>& records);

}  // namespace qvx
