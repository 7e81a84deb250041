/*
 * Tests RunDocumentOption and the program-wide toggles on a document that the QuietDocument
 * fixture supplies. They check both the settings each command writes and how many changes the
 * document records. NoteChange(false) is called before the commands under test, so ChangeCount is
 * expected to show only their effect. Precision is read back through PrecisionOf, and Reset is
 * judged by comparing a CaptureProfile taken before any edit with one taken afterwards.
 */
#include "documents/option_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "documents/image_document.h"
#include "engine/profile_binding.h"
#include "documents/document_host_for_test.h"
#include "imaging/call_queue_for_test.h"
#include "io/format_registry.h"

namespace qvx {
namespace {

using C = TCommand;

// QuietDocument provides document_, context_, host_ and settings_; Settings() is a shortcut to the
// result JPEG's working settings.
class OptionCommandsTest : public ::testing::Test, protected testing::QuietDocument {
 protected:
  TWorkingSettings& Settings() { return document_.ResultJPEG.settings; }
};

TEST_F(OptionCommandsTest, EachRadioCommandSetsItsValueAndRecordsAChange) {
  // Pairs a command with a predicate that must hold on the document after that command runs.
  struct Case {
    TCommand command;
    bool (*holds)(const TImageDocument&);
  };
  // In each pair the second command undoes the first, so its predicate proves the value actually
  // changed; for example, Opt follows Prog and must turn progressive encoding off.
  const Case cases[] = {
      {C::OptProgAction,
       [](const TImageDocument& d) { return d.ResultJPEG.settings.ProgressiveEncoding; }},
      {C::OptOptAction,
       [](const TImageDocument& d) { return !d.ResultJPEG.settings.ProgressiveEncoding; }},
      {C::OptGrayAction, [](const TImageDocument& d) { return d.ResultJPEG.settings.Grayscale; }},
      {C::OptColorAction, [](const TImageDocument& d) { return !d.ResultJPEG.settings.Grayscale; }},
      {C::OptEqFullAction,
       [](const TImageDocument& d) { return d.ResultJPEG.settings.EqualizerFullControl; }},
      {C::OptEqAdjAction,
       [](const TImageDocument& d) { return !d.ResultJPEG.settings.EqualizerFullControl; }},
      {C::OptPrecHighAction,
       [](const TImageDocument& d) { return PrecisionOf(d.ResultJPEG) == 1; }},
      {C::OptPrecLowAction, [](const TImageDocument& d) { return PrecisionOf(d.ResultJPEG) == 2; }},
      {C::OptPrecNormAction,
       [](const TImageDocument& d) { return PrecisionOf(d.ResultJPEG) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CommandName(c.command)));
    // Called before each command, so exactly one recorded change is expected after it.
    document_.NoteChange(false);
    ASSERT_TRUE(RunDocumentOption(document_, c.command));
    EXPECT_TRUE(c.holds(document_));
    EXPECT_EQ(document_.ChangeCount(), 1);
  }
  // A command outside the option set is refused.
  EXPECT_FALSE(RunDocumentOption(document_, C::FileOpenAction));
}

// Trace: Low sets precision 2, Gray saves 2 and reads back 0, a second Gray saves 2 again from the
// kept sampling factors, and Color restores 2.
TEST_F(OptionCommandsTest, GrayThenTrueColourBringsThePrecisionBack) {
  RunDocumentOption(document_, C::OptPrecLowAction);
  RunDocumentOption(document_, C::OptGrayAction);
  EXPECT_EQ(PrecisionOf(document_.ResultJPEG), 0);  // gray has no chroma sampling
  RunDocumentOption(document_, C::OptGrayAction);   // again: the saved precision stays
  RunDocumentOption(document_, C::OptColorAction);
  EXPECT_EQ(PrecisionOf(document_.ResultJPEG), 2);
}

// One band is set in the base array and another in the selected array, so the loop shows that both
// arrays are cleared across all kEqualizerBands.
TEST_F(OptionCommandsTest, SwitchingTheEqualizerModeClearsBothEqualizers) {
  Settings().QualityEqualizerBand[0] = 20;
  Settings().SelQualityEqualizerBand[4] = -30;
  RunDocumentOption(document_, C::OptEqFullAction);
  for (int band = 0; band < kEqualizerBands; ++band) {
    EXPECT_EQ(Settings().QualityEqualizerBand[band], 0);
    EXPECT_EQ(Settings().SelQualityEqualizerBand[band], 0);
  }
}

// The fresh document has no EXIF data and an empty comment. Each toggle still flips its bit, so
// the mask accumulates both XORs while the count stays 0.
TEST_F(OptionCommandsTest, KeptDataCountsAsAChangeOnlyWhenTheDocumentHoldsIt) {
  const uint32_t mask = Settings().KeepJPEGDataMask;
  RunDocumentOption(document_, C::OptKeepEXIFAction);
  EXPECT_EQ(Settings().KeepJPEGDataMask, mask ^ kKeepExifBit);
  EXPECT_EQ(document_.ChangeCount(), 0);  // no EXIF data to keep or drop
  RunDocumentOption(document_, C::OptKeepCommAction);
  EXPECT_EQ(Settings().KeepJPEGDataMask, mask ^ kKeepExifBit ^ kKeepCommentBit);
  EXPECT_EQ(document_.ChangeCount(), 0);
  document_.ResultJPEG.SetComment("taken at dawn");
  RunDocumentOption(document_, C::OptKeepCommAction);
  // NoteChange(false) is never called in this test, so this 1 also confirms that the two earlier
  // toggles recorded nothing.
  EXPECT_EQ(document_.ChangeCount(), 1);
}

TEST_F(OptionCommandsTest, ResetBringsEveryGroupAndModeBackToItsDefault) {
  // Captured before any edit, so it holds the document's starting values.
  const TJPEGProfile defaults = CaptureProfile(document_.ResultJPEG);
  for (TCommand c : {C::OptProgAction, C::OptPrecHighAction, C::OptGrayAction, C::OptEqFullAction})
    RunDocumentOption(document_, c);
  Settings().LumQuality = 12;
  Settings().SelChromQuality = 90;
  Settings().SelectiveCompression = true;
  Settings().QualityEqualizerBand[2] = 7;
  document_.NoteChange(false);
  RunDocumentOption(document_, C::OptResetAction);
  EXPECT_TRUE(ProfilesMatch(CaptureProfile(document_.ResultJPEG), defaults));
  EXPECT_FALSE(Settings().SelectiveCompression);
  // Reset counts as a single change, however many groups and modes it restores.
  EXPECT_EQ(document_.ChangeCount(), 1);
}

// The first toggle of each option is expected to give false, so settings_ starts with both options
// on; the second document is idle, so Maximum optimization records no change on it.
TEST_F(OptionCommandsTest, ProgramOptionsReachEveryOpenDocument) {
  TImageDocument second{context_, host_};
  const std::vector<TImageDocument*> documents{&document_, &second};
  ToggleKeepOriginalDate(settings_, documents);
  EXPECT_FALSE(settings_.KeepOrigDatetime);
  EXPECT_FALSE(document_.KeepDate());
  EXPECT_FALSE(second.KeepDate());
  ToggleMaximumOptimization(settings_, documents);
  EXPECT_FALSE(settings_.ExtraOptimization);
  EXPECT_FALSE(second.ResultJPEG.settings.MaxOptimization);
  EXPECT_EQ(second.ChangeCount(), 0);  // not a change of the picture
}

}  // namespace
}  // namespace qvx
