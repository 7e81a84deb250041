/*
 * Turns batch log records into text. LogEntryHeading picks a heading form by the record's step,
 * and BatchLogText puts each heading and message on CR LF ended lines.
 */
#include "batch/batch_log.h"

namespace qvx {

std::string LogEntryHeading(const TBatchLogRecord& record) {
  switch (record.Step) {
    case TBatchStep::kProfile:
      // A run without a profile fails this step only in its own settings.
      if (!record.Profile.empty()) return record.Profile;
      // With an empty Profile, the heading takes the same source-and-result form as the other
      // steps.
      return record.File + "  [ --> " + record.Result + "]";
    case TBatchStep::kSaving: return "[" + record.File + " --> ]  " + record.Result;
    default: return record.File + "  [ --> " + record.Result + "]";
  }
}

std::string BatchLogText(const std::vector<TBatchLogRecord>& records) {
  std::string text;
  for (const TBatchLogRecord& record : records) {
    if (!text.empty()) text += "\r\n";
    text += LogEntryHeading(record);
    text += "\r\n";
    if (record.Kind == TBatchLogKind::kWarning) text += "Warning: ";
    text += record.Message;
    text += "\r\n";
  }
  return text;
}

}  // namespace qvx
