/*
 * Checks the heading chosen for each step and the joined log text. Every record is built from one
 * fixed set of paths, with a different path in each field, so the output shows which field a
 * heading used.
 */
#include "batch/batch_log.h"

#include <gtest/gtest.h>

namespace qvx {
namespace {

TBatchLogRecord Record(TBatchStep step, std::string message,
                       TBatchLogKind kind = TBatchLogKind::kFailure) {
  TBatchLogRecord r;
  r.Kind = kind;
  r.File = "/in/a.bmp";
  r.Result = "/out/a.jpg";
  r.Profile = "/p/web.jcp";
  r.Step = step;
  r.Message = std::move(message);
  return r;
}

TEST(BatchLog, HeadingSaysWhereTheFileFailed) {
  struct Case {
    TBatchStep step;
    const char* heading;
  };
  // Only kProfile and kSaving differ from the default form. kProfile shows the profile path
  // because Record always sets one.
  for (Case c : {Case{TBatchStep::kLoading, "/in/a.bmp  [ --> /out/a.jpg]"},
                 Case{TBatchStep::kDecoding, "/in/a.bmp  [ --> /out/a.jpg]"},
                 Case{TBatchStep::kProfile, "/p/web.jcp"},
                 Case{TBatchStep::kResizing, "/in/a.bmp  [ --> /out/a.jpg]"},
                 Case{TBatchStep::kCompressing, "/in/a.bmp  [ --> /out/a.jpg]"},
                 Case{TBatchStep::kSaving, "[/in/a.bmp --> ]  /out/a.jpg"}})
    EXPECT_EQ(LogEntryHeading(Record(c.step, "m")), c.heading) << static_cast<int>(c.step);
}

TEST(BatchLog, TextHasHeadingMessageAndAnEmptyLineBetweenEntries) {
  // An empty list gives empty text. The CR LF added before the second entry forms the empty line
  // between the two.
  EXPECT_EQ(BatchLogText({}), "");
  EXPECT_EQ(BatchLogText({Record(TBatchStep::kProfile, "Cannot load file /p/web.jcp"),
                          Record(TBatchStep::kSaving, "Cannot create file")}),
            "/p/web.jcp\r\nCannot load file /p/web.jcp\r\n"
            "\r\n"
            "[/in/a.bmp --> ]  /out/a.jpg\r\nCannot create file\r\n");
  // Only a warning gets the "Warning: " prefix; a failure shows its message alone.
  EXPECT_EQ(BatchLogText({Record(TBatchStep::kDecoding, "Premature end of JPEG file",
                                 TBatchLogKind::kWarning)}),
            "/in/a.bmp  [ --> /out/a.jpg]\r\nWarning: Premature end of JPEG file\r\n");
}

}  // namespace
}  // namespace qvx
