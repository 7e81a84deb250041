#include "documents/image_document.h"

#include <gtest/gtest.h>

// Designated initializers leave the fields they do not name at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <algorithm>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/profile_binding.h"
#include "engine/test_icc_profiles.h"
#include "engine/test_pictures.h"
#include "batch/workflow.h"
#include "engine/codec/jpeg_decoder.h"
#include "engine/exif.h"
#include "imaging/call_queue_for_test.h"
#include "imaging/files.h"
#include "imaging/process_memory_for_test.h"
#include "io/bmp_file.h"
#include "io/bitmap_graphic.h"
#include "io/formats/standard_formats.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

using testing::TCallQueue;

// The document's window as a test sees it: records what the document
// shows and asks, answers from a list (Yes when it runs out), and serves
// the workers' calls from the test's thread like an event loop.
class FakeHost final : public TDocumentHost {
 public:
  FakeHost() = default;

  void Notify(TDocEvent event) override {
    events.push_back(event);
    if (on_event) on_event(event);
  }
  void Warn(const std::string& text) override { warnings.push_back(text); }
  TAnswer Ask(const std::string& text, bool cancel) override {
    questions.push_back(text);
    asked_with_cancel.push_back(cancel);
    return NextAnswer();
  }
  TAnswer AskOnce(const std::string& key, const std::string& text) override {
    once_keys.push_back(key);
    questions.push_back(text);
    return NextAnswer();
  }
  void RunSaveCommand() override {
    if (save_command) save_command();
  }
  void RequestClose() override { ++close_requests; }

  int Count(TDocEvent event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }

  std::vector<TDocEvent> events;
  std::vector<std::string> warnings;
  std::vector<std::string> questions;
  std::vector<bool> asked_with_cancel;
  std::vector<std::string> once_keys;
  std::deque<TAnswer> answers;
  std::function<void()> save_command;
  std::function<void(TDocEvent)> on_event;
  int close_requests = 0;

 private:
  TAnswer NextAnswer() {
    if (answers.empty()) return TAnswer::kYes;
    TAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class ImageDocumentTest : public ::testing::Test {
 protected:
  std::unique_ptr<TImageDocument> NewDocument() {
    auto document = std::make_unique<TImageDocument>(context_, host_);
    // Every pass reports, so a test can catch a worker inside a report.
    document->ResultJPEG.ProgressInterval = std::chrono::milliseconds(0);
    return document;
  }

  std::unique_ptr<TImageDocument> BitmapDocument(int width = 48, int height = 32) {
    auto document = NewDocument();
    EXPECT_TRUE(document->LoadBitmap(testing::MakePhotoLike(width, height, RowOrder::kTopDown), 1));
    return document;
  }

  // A picture the Open dialog has handed over as the file `file_name`.
  std::unique_ptr<TImageDocument> OpenedDocument(const std::string& file_name, int width,
                                                 int height) {
    TPicture picture;
    picture.Assign(std::make_unique<TBitmapGraphic>(
        testing::MakePhotoLike(width, height, RowOrder::kTopDown)));
    TImageFileInfo info;
    info.file_name = file_name;
    info.width = width;
    info.height = height;
    auto document = NewDocument();
    EXPECT_TRUE(document->LoadOpened(std::move(picture), info));
    return document;
  }

  // Starts a compression and serves the worker until it has ended.
  void Compress(TImageDocument& document) {
    document.StartCompression();
    queue_.RunUntil([&] { return !document.Busy(); });
  }

  // Lets every job end and serves whatever they posted, stale results too.
  void Drain() {
    ASSERT_TRUE(jobs_.WaitAll(std::chrono::seconds(60)));
    queue_.RunUntil([&] { return queue_.Pending() == 0; });
  }

  // The 100 ms timer of the main window in automatic mode, from `from` to
  // `to`; returns the times at which a compression started.
  std::vector<uint32_t> RunTimer(TImageDocument& document, uint32_t from, uint32_t to) {
    std::vector<uint32_t> starts;
    for (now_ = from; now_ != to; now_ += 100) {
      if (!document.IsDue()) continue;
      starts.push_back(now_);
      Compress(document);
    }
    return starts;
  }

  fs::path WriteJpeg(const std::string& name, int components = 3, bool progressive = false) {
    return folder_.Write(name, test::MakeJpeg(40, 24, components, progressive));
  }

  uint32_t now_ = 5000;
  TAppSettings settings_;
  TFileFormatList formats_ = MakeStandardFormatList();
  TCallQueue queue_;
  TJobs jobs_{queue_};
  FakeHost host_;
  TDocumentContext context_{formats_, nullptr, settings_, jobs_, [this] { return now_; }};
  test::ScratchFolder folder_;
};

// --- Loading ---------------------------------------------------------------------------------

// A JPEG cut short opens with its missing part grey; the codec's warning
// stays with the document through every later compression.
// An edit during a compression never waits for it: the document is idle at
// once, and the stopped job's result, whenever it arrives, is dropped.
TEST_F(ImageDocumentTest, AnEditDuringACompressionReturnsAtOnceAndDropsItsResult) {
  auto document = BitmapDocument(640, 480);
  document->StartCompression();
  ASSERT_TRUE(document->Busy());
  document->BeginEdit();
  EXPECT_FALSE(document->Busy());
  document->ResultJPEG.settings.LumQuality = 20;
  document->NoteChange(true);
  Drain();
  EXPECT_FALSE(document->HasResult());
  EXPECT_EQ(document->ResultSize(), 0);
  EXPECT_EQ(host_.Count(TDocEvent::kResultChanged), 1);  // the load's, none since
  EXPECT_TRUE(host_.warnings.empty());
  Compress(*document);
  EXPECT_TRUE(document->HasResult());
}

// Levels, selections, watermarks and texts edited while compressions run:
// the result at the end is exactly the one of the last settings, as if the
// earlier runs had never been.
TEST_F(ImageDocumentTest, EditsWhileCompressionsRunEndInTheResultOfTheLastSettings) {
  auto document = BitmapDocument(320, 240);
  document->ResultJPEG.settings.SelectiveCompression = true;
  for (int edit = 0; edit < 12; ++edit) {
    document->StartCompression();
    if (edit % 3 == 1) queue_.RunUntil([&] { return queue_.Pending() == 0; });
    document->BeginEdit();
    TJPEGImage& image = document->ResultJPEG;
    image.settings.LumQuality = static_cast<uint8_t>(10 + 7 * edit);
    TSelectionRecord area;
    area.start = {edit * 100, edit * 100};
    area.end = {4000 + edit * 100, 3000 + edit * 100};
    area.finished = true;
    image.Selections.push_back(area);
    if (edit % 4 == 0) image.AddWatermark().Lines = {"Edit " + std::to_string(edit)};
    image.SetComment("edit " + std::to_string(edit));
    document->NoteChange(true);
  }
  Compress(*document);
  Drain();
  ASSERT_TRUE(document->HasResult());

  // The same picture and settings in a document that never saw an edit.
  auto fresh = BitmapDocument(320, 240);
  TJPEGProfile last = CaptureProfile(document->ResultJPEG);
  ApplyProfile(fresh->ResultJPEG, last);
  fresh->ResultJPEG.Selections = document->ResultJPEG.Selections;
  fresh->ResultJPEG.SetComment(document->ResultJPEG.GetComment());
  Compress(*fresh);
  EXPECT_EQ(document->ResultJPEG.JPEGBytes(), fresh->ResultJPEG.JPEGBytes());
}

TEST_F(ImageDocumentTest, TheSourcesWarningsOutliveTheCompressions) {
  std::vector<uint8_t> bytes = test::MakeJpeg(240, 160, 3, false);
  bytes.resize(bytes.size() * 2 / 3);
  const fs::path file = folder_.Write("cut.jpg", bytes);
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadFiles({file.string()}));
  const std::string premature = "Premature end of JPEG file";
  auto has_it = [&] {
    const auto& w = document->Warnings();
    return std::count(w.begin(), w.end(), premature) == 1;
  };
  EXPECT_TRUE(has_it());
  Compress(*document);
  ASSERT_TRUE(document->HasResult());
  EXPECT_TRUE(has_it());
  document->ResultJPEG.settings.LumQuality = 20;
  Compress(*document);
  EXPECT_TRUE(has_it());
}

TEST_F(ImageDocumentTest, ALoadedPictureIsCompressedAtOnce) {
  auto document = BitmapDocument();
  EXPECT_EQ(document->Info().file_name, "NoName1");
  EXPECT_EQ(document->Info().raw_size_24, 48 * 32 * 3);
  EXPECT_EQ(document->Info().format_number, 1);
  EXPECT_TRUE(document->CompressionRequested());
  EXPECT_TRUE(document->IsDue());  // whatever the delay
  EXPECT_FALSE(document->HasResult());
  Compress(*document);
  EXPECT_TRUE(document->HasResult());
  EXPECT_EQ(document->ResultSize(), document->ResultJPEG.CompressedSize());
  EXPECT_EQ(document->ResultBitmap().Width(), 48);
  EXPECT_FALSE(document->Saved());
  EXPECT_EQ(document->ChangeCount(), 0);
  EXPECT_FALSE(document->IsDue());
  EXPECT_TRUE(host_.warnings.empty());
}

TEST_F(ImageDocumentTest, AFailedLoadWarnsWithTheNameAndLeavesTheDocumentIdle) {
  fs::path garbage = folder_.Write("broken.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0x00});
  fs::path missing = folder_.Path() / "missing.png";
  for (const fs::path& file : {garbage, missing}) {
    host_.warnings.clear();
    auto document = NewDocument();
    EXPECT_FALSE(document->LoadFiles({file.string()})) << file;
    ASSERT_EQ(host_.warnings.size(), 1u) << file;
    EXPECT_EQ(host_.warnings[0], "Cannot load an image from  " + file.string());
    EXPECT_FALSE(document->Busy());
    EXPECT_FALSE(document->IsDue());
  }
  // A picture over the size limit is refused from its header, and the
  // warning says why.
  std::vector<uint8_t> header(54, 0);
  auto put32 = [&header](size_t at, uint32_t value) {
    for (int n = 0; n < 4; ++n) header[at + n] = static_cast<uint8_t>(value >> (8 * n));
  };
  header[0] = 'B', header[1] = 'M';
  put32(10, 54), put32(14, 40), put32(18, 10000), put32(22, 10001);
  header[26] = 1, header[28] = 24;
  const fs::path huge = folder_.Write("huge.bmp", header);
  host_.warnings.clear();
  EXPECT_FALSE(NewDocument()->LoadFiles({huge.string()}));
  EXPECT_EQ(host_.warnings, std::vector<std::string>{"Cannot load an image from  " + huge.string() +
                                                     "\nPicture too large: 10000 x 10001 pixels"});
  // A picture without pixels fails the same way.
  host_.warnings.clear();
  auto empty = NewDocument();
  EXPECT_FALSE(empty->LoadBitmap(TBitmap(), 7));
  ASSERT_EQ(host_.warnings.size(), 1u);
  EXPECT_EQ(host_.warnings[0], "Cannot load an image from  NoName7");
}

TEST_F(ImageDocumentTest, AJpegSourceHandsOverItsSettingsUnlessAProfileWasApplied) {
  fs::path source = WriteJpeg("gray.jpg", 1, true);
  for (bool profile_applied : {false, true}) {
    auto document = NewDocument();
    if (profile_applied) document->MarkProfileApplied();
    ASSERT_TRUE(document->LoadFiles({source.string()}));
    EXPECT_TRUE(document->SourceIsJpeg());
    EXPECT_EQ(document->Info().width, 40);
    EXPECT_EQ(document->Info().format_number, 2);
    const TWorkingSettings& settings = document->ResultJPEG.settings;
    EXPECT_EQ(settings.ProgressiveEncoding, !profile_applied) << profile_applied;
    EXPECT_EQ(settings.Grayscale, !profile_applied) << profile_applied;
    EXPECT_EQ(document->Facts().progressive, !profile_applied) << profile_applied;
  }
}

TEST_F(ImageDocumentTest, APictureFromTheOpenDialogIsTakenOverWhole) {
  fs::path file = folder_.Write("big.jpg", test::MakeJpeg(400, 240, 3));
  TPicture picture;
  TImageFileInfo info;
  // The dialog's preview decodes a reduced picture.
  LoadPictureFile(formats_, picture, file, info, PreviewBox{40, 40});
  ASSERT_LT(picture.Graphic()->Bitmap().Width(), 400);
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadOpened(std::move(picture), info));
  EXPECT_EQ(document->Source().Width(), 400);
  EXPECT_EQ(document->Source().Height(), 240);
  EXPECT_TRUE(document->HasPath());
  EXPECT_TRUE(document->SourceIsJpeg());
  EXPECT_EQ(document->Info().file_name, info.file_name);
}

// The picture shown before the current result waits for the next pass to
// decode into, and is freed once the document has been left alone.
TEST_F(ImageDocumentTest, ASpareResultIsKeptForTheNextPassAndFreedWhenIdle) {
  auto document = BitmapDocument();
  Compress(*document);
  EXPECT_FALSE(document->FreeSpareResultWhenIdle()) << "no picture was shown before the first";
  document->NoteChange(true);
  Compress(*document);
  now_ += TImageDocument::kSpareResultKeepMs;
  EXPECT_FALSE(document->FreeSpareResultWhenIdle()) << "still at work";
  now_ += 1;
  EXPECT_TRUE(document->FreeSpareResultWhenIdle());
  EXPECT_FALSE(document->FreeSpareResultWhenIdle());
  EXPECT_EQ(document->ResultBitmap().Width(), 48) << "the shown result stays";
}

// --- When a document is due ------------------------------------------------------------------

TEST_F(ImageDocumentTest, TwoChangesASecondApartStartOneCompressionAfterTheDelay) {
  auto document = BitmapDocument();
  Compress(*document);
  now_ = 10000;
  document->NoteChange(true);
  now_ = 11000;
  document->NoteChange(true);
  std::vector<uint32_t> starts = RunTimer(*document, 11000, 20000);
  // More than 1,500 ms after the second change, at the first timer tick.
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], 12600u);
}

TEST_F(ImageDocumentTest, AChangeDuringACompressionLeadsToExactlyOneMore) {
  auto document = BitmapDocument(160, 120);
  document->StartCompression();
  document->NoteChange(true);
  EXPECT_FALSE(document->Busy());  // the run was stopped and forgotten
  Drain();
  EXPECT_EQ(document->ChangeCount(), 2);
  EXPECT_FALSE(document->IsDue());  // the delay has not passed
  std::vector<uint32_t> starts = RunTimer(*document, now_, now_ + 10000);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_GT(starts[0] - 5000, 1500u);
  EXPECT_EQ(document->ChangeCount(), 0);
}

TEST_F(ImageDocumentTest, TheDelayIsMeasuredAcrossTheTickCounterWrap) {
  struct Case {
    uint32_t now, then, distance;
  };
  const Case cases[] = {
      {1000, 400, 600}, {400, 1000, 600}, {0x100, 0xFFFFFF00u, 0x200}, {0xFFFFFF00u, 0x100, 0x200},
      {7, 7, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TickDistance(c.now, c.then), c.distance) << c.now << " " << c.then;

  auto document = BitmapDocument();
  Compress(*document);
  now_ = 0xFFFFFC00u;  // 1,024 ms before the wrap
  document->NoteChange(true);
  now_ = 0x100;  // 1,280 ms later
  EXPECT_FALSE(document->IsDue());
  now_ = 0x200;  // 1,536 ms later
  EXPECT_TRUE(document->IsDue());
}

TEST_F(ImageDocumentTest, TouchingAControlWithoutAChangeNeitherStartsNorCancels) {
  auto document = BitmapDocument();
  Compress(*document);
  document->NoteChange(document->ChangeCount() > 0);  // nothing pending: cleared
  EXPECT_EQ(document->ChangeCount(), 0);
  document->NoteChange(true);
  document->NoteChange(document->ChangeCount() > 0);  // pending: kept
  EXPECT_EQ(document->ChangeCount(), 2);
  document->NoteChange(false);
  EXPECT_EQ(document->ChangeCount(), 0);
}

// Reports are posted and only the newest waiting one is served, so which
// of them a document sees depends on timing; the stage order and the final
// state do not. (That reports carry the search's progress is the engine's
// to show.)
TEST_F(ImageDocumentTest, ProgressShowsTheStageWhileARatioIsHeldOrNot) {
  for (float ratio : {0.0f, 8.0f}) {
    auto document = BitmapDocument(160, 120);
    document->ResultJPEG.settings.ComprRatio = ratio;
    std::vector<TOpKind> kinds;
    host_.on_event = [&](TDocEvent event) {
      if (event != TDocEvent::kStateChanged || !document->Busy()) return;
      kinds.push_back(document->OpKind());
      EXPECT_GE(document->Progress(), 0);
      EXPECT_LE(document->Progress(), 100);
      if (document->SearchProgress()) {
        EXPECT_EQ(document->OpKind(), TOpKind::kCompressing);
      }
    };
    Compress(*document);
    host_.on_event = nullptr;
    ASSERT_FALSE(kinds.empty()) << ratio;
    EXPECT_EQ(kinds.front(), TOpKind::kCompressing) << ratio;
    EXPECT_EQ(kinds.back(), TOpKind::kDecompressing) << ratio;
    EXPECT_FALSE(document->SearchProgress());
    EXPECT_EQ(document->Progress(), 0);
  }
}

// --- The same workflow as qvx ------------------------------------------------------

// A photograph as cameras write it: turned a quarter (EXIF orientation 6)
// and tagged with a wide-gamut ICC profile, both right after SOI.
std::vector<uint8_t> OrientedIccTaggedJpeg() {
  std::vector<uint8_t> jpeg = test::MakeJpeg(40, 24, 3, false);
  const std::string exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
  const std::string icc =
      testing::IccSegment(1, 1, testing::MakeTestIccProfile("Adobe RGB (1998)", 600));
  std::vector<uint8_t> segments;
  for (const std::string* data : {&exif, &icc}) {
    const size_t length = data->size() + 2;
    segments.insert(segments.end(), {0xFF, static_cast<uint8_t>(data == &exif ? 0xE1 : 0xE2),
                                     static_cast<uint8_t>(length >> 8),
                                     static_cast<uint8_t>(length & 0xFF)});
    segments.insert(segments.end(), data->begin(), data->end());
  }
  jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
  return jpeg;
}

// Opened on the desktop or given to qvx, the same file with the same
// settings gives the same bytes: turned upright, and the dropped profile
// said in the warnings.
TEST_F(ImageDocumentTest, TheDesktopAndQvxMakeTheSameFileOfAnOrientedIccTaggedPhoto) {
  const fs::path source = folder_.Write("camera.jpg", OrientedIccTaggedJpeg());
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadFiles({source.string()}));
  EXPECT_EQ(document->Source().Width(), 24) << "upright";
  EXPECT_EQ(document->Source().Height(), 40);
  Compress(*document);
  ASSERT_TRUE(document->HasResult());

  TFileFormatList formats = MakeStandardFormatList();
  TPictureWorkflow flow(formats);
  const fs::path result = folder_.Path() / "qvx.jpg";
  RunPictureWorkflow(flow, {.Source = source, .Result = result});
  EXPECT_EQ(document->ResultJPEG.JPEGBytes(), ReadWholeFile(result));
  const std::string dropped = DroppedIccProfileWarning(document->ResultJPEG);
  ASSERT_FALSE(dropped.empty());
  EXPECT_EQ(std::count(document->Warnings().begin(), document->Warnings().end(), dropped), 1);
  EXPECT_NE(std::find(flow.Warnings().begin(), flow.Warnings().end(), dropped),
            flow.Warnings().end());
}

// Kept on the desktop, the EXIF block then says the picture is stored as it
// is to be shown, so no viewer turns it a second time.
TEST_F(ImageDocumentTest, AKeptExifBlockOfATurnedPhotoSaysItIsUpright) {
  const fs::path source = folder_.Write("camera.jpg", OrientedIccTaggedJpeg());
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadFiles({source.string()}));
  document->ResultJPEG.settings.KeepJPEGDataMask |= kKeepExif;
  Compress(*document);
  const TJPEGHeaderInfo header = ReadJPEGHeader(document->ResultJPEG.JPEGBytes());
  EXPECT_EQ(header.width, 24);
  TJPEGImage saved;
  saved.LoadFromBytes(document->ResultJPEG.JPEGBytes());
  saved.DecodeResult();
  const TEXIFInfo exif(saved.MarkerTexts[kExifMarkerText]);
  const TTagEntry* orientation = exif.FindTag("Orientation");
  ASSERT_TRUE(orientation);
  EXPECT_EQ(orientation->Value, 1);
}

// --- Stopping ----------------------------------------------------------------------------------

TEST_F(ImageDocumentTest, AStopLeavesTheDocumentIdleUntilTheNextChange) {
  auto document = BitmapDocument(160, 120);
  Compress(*document);
  document->NoteChange(true);
  now_ += 2000;
  document->StartCompression();
  queue_.WaitForPending();
  document->Stop();
  queue_.RunUntil([&] { return !document->Busy(); });
  EXPECT_TRUE(document->Stopped());
  EXPECT_EQ(document->ChangeCount(), 1);  // the stopped run compressed nothing away
  EXPECT_TRUE(host_.warnings.empty());  // a stop is no failure
  now_ += 5000;
  EXPECT_FALSE(document->IsDue());
  document->NoteChange(true);
  EXPECT_FALSE(document->Stopped());
  now_ += 1600;
  EXPECT_TRUE(document->IsDue());
}

TEST_F(ImageDocumentTest, DestroyingABusyDocumentLeavesItsJobToEndAlone) {
  for (bool stop_first : {false, true}) {
    auto document = BitmapDocument(160, 120);
    document->StartCompression();
    queue_.WaitForPending();  // a report waits for this thread
    if (stop_first) document->Stop();
    size_t events = host_.events.size();
    document.reset();  // must neither wait nor run the document's handlers later
    Drain();
    EXPECT_EQ(host_.events.size(), events) << stop_first;
  }
}

// --- Resizing ---------------------------------------------------------------------------------

TEST_F(ImageDocumentTest, AResizeAskedByTheProfileRunsBeforeTheCompression) {
  auto document = BitmapDocument(64, 32);
  document->ResultJPEG.settings.Resample = {.Purpose = 0, .Width = 16, .KeepAspect = true};
  document->StartCompression();
  EXPECT_EQ(document->OpKind(), TOpKind::kResampling);
  queue_.RunUntil([&] { return !document->Busy(); });
  // The resampled source replaced the document's own, and being due it
  // went straight on to compress.
  EXPECT_EQ(document->Source().Width(), 16);
  EXPECT_TRUE(document->Resampled());
  queue_.RunUntil([&] { return document->HasResult(); });
  EXPECT_EQ(document->ResultBitmap().Width(), 16);
}

TEST_F(ImageDocumentTest, TheResizeCommandOpensTheResizedCopyInANewDocument) {
  auto document = OpenedDocument("/pictures/holiday.beach.png", 64, 32);
  Compress(*document);
  document->SetPendingResize({.Purpose = 0, .Width = 32, .KeepAspect = true});
  std::unique_ptr<TImageDocument> copy;
  document->StartResample(TResizeFrom::kDialog, [&](TImageDocument& resized) {
    copy = NewDocument();
    EXPECT_TRUE(copy->LoadResampled(resized));
  });
  queue_.RunUntil([&] { return !document->Busy(); });
  ASSERT_TRUE(copy);
  EXPECT_EQ(document->Source().Width(), 64);  // the document keeps its own
  EXPECT_EQ(copy->Source().Width(), 32);
  EXPECT_EQ(copy->Source().Height(), 16);
  EXPECT_EQ(copy->Info().file_name, "/pictures/holiday");
  EXPECT_EQ(copy->ResultJPEG.settings.Resample.Width, 32);
  EXPECT_TRUE(copy->Resampled());
  EXPECT_TRUE(copy->IsDue());
}

TEST_F(ImageDocumentTest, AResizeMayStartTheNextFromItsDoneCallback) {
  auto document = BitmapDocument(64, 32);
  std::vector<int> widths;
  TImageDocument::TResampleDone keep = [&](TImageDocument& resized) {
    auto copy = NewDocument();
    EXPECT_TRUE(copy->LoadResampled(resized));
    widths.push_back(copy->Source().Width());
  };
  document->SetPendingResize({.Width = 32, .KeepAspect = true});
  document->StartResample(TResizeFrom::kDialog, [&](TImageDocument& resized) {
    keep(resized);
    resized.SetPendingResize({.Width = 16, .KeepAspect = true});
    resized.StartResample(TResizeFrom::kDialog, keep);  // frees the worker that called
  });
  queue_.RunUntil([&] { return widths.size() == 2 && !document->Busy(); });
  EXPECT_EQ(widths, (std::vector<int>{32, 16}));
}

TEST_F(ImageDocumentTest, ADuplicateCopiesPictureProfileAndViewAndCompressesAtOnce) {
  auto document = BitmapDocument(64, 32);
  document->ResultJPEG.settings.LumQuality = 33;
  document->SetZoom(50);
  document->SetArrangement(kStacked);
  document->SetTool(TTool::kSelection);
  document->SetSelShape(kSelEllipse);
  document->SetTied(true, true);
  document->SetKeepDate(false);
  document->SetHideSelections(true);
  Compress(*document);
  auto duplicate = NewDocument();
  duplicate->LoadDuplicate(*document);
  EXPECT_EQ(duplicate->Tool(), TTool::kSelection);
  EXPECT_EQ(duplicate->SelShape(), kSelEllipse);
  EXPECT_TRUE(duplicate->Tied(true));
  EXPECT_FALSE(duplicate->Tied(false));
  EXPECT_FALSE(duplicate->KeepDate());
  EXPECT_TRUE(duplicate->HideSelections());
  EXPECT_EQ(duplicate->Info().file_name, document->Info().file_name);
  EXPECT_EQ(duplicate->ResultJPEG.settings.LumQuality, 33);
  EXPECT_EQ(duplicate->Zoom(), 50);
  EXPECT_EQ(duplicate->Arrangement(), kStacked);
  EXPECT_FALSE(duplicate->TakesInitialZoom());
  EXPECT_TRUE(document->TakesInitialZoom());
  EXPECT_EQ(&duplicate->Source(), &document->Source()) << "shared, not copied";
  EXPECT_TRUE(duplicate->IsDue());
}

// The picked watermark always points into the list, whatever is added,
// deleted or picked; adding and deleting are edits that stop a running pass.
TEST_F(ImageDocumentTest, ThePickedWatermarkFollowsTheList) {
  auto document = BitmapDocument(64, 32);
  EXPECT_FALSE(document->DeleteCurrentWatermark());
  for (int i = 0; i < 3; ++i) document->AddWatermark();
  EXPECT_EQ(document->CurrentWatermark(), 2);
  document->SelectWatermark(7);
  EXPECT_EQ(document->CurrentWatermark(), 0);
  document->SelectWatermark(2);
  ASSERT_TRUE(document->DeleteCurrentWatermark());
  EXPECT_EQ(document->CurrentWatermark(), 1) << "the last one's neighbour";
  ASSERT_TRUE(document->DeleteCurrentWatermark());
  ASSERT_TRUE(document->DeleteCurrentWatermark());
  EXPECT_EQ(document->CurrentWatermark(), 0);
  EXPECT_TRUE(document->ResultJPEG.WatermarkList.empty());

  document->StartCompression();
  ASSERT_TRUE(document->Busy());
  document->AddWatermark();
  EXPECT_FALSE(document->Busy()) << "an added watermark stops the pass of the old list";
}

// --- Settings edits ----------------------------------------------------------------------

// A tied area moves both levels: the luma slider at 30 stores quality 71
// and tells the panel where chroma goes; untied, or with chroma unable to
// move, it moves alone. Each edit is recorded on the document.
TEST_F(ImageDocumentTest, ATiedLumaEditMovesChromaAndIsRecorded) {
  auto document = NewDocument();
  const TWorkingSettings& s = document->Settings();
  document->SetTied(false, true);
  TLevelEdit edit = document->SetLevel(TArea::kBase, TChannel::kLuma, 30, true);
  EXPECT_TRUE(edit.differs);
  EXPECT_EQ(s.LumQuality, 71);
  EXPECT_EQ(edit.partner_position, 30);
  EXPECT_EQ(document->ChangeCount(), 1);
  EXPECT_FALSE(document->SetLevel(TArea::kBase, TChannel::kLuma, 40, false).partner_position)
      << "chroma cannot move";
  EXPECT_FALSE(document->SetLevel(TArea::kSelected, TChannel::kLuma, 40, true).partner_position)
      << "the selected area is not tied";
  EXPECT_EQ(s.SelLumQuality, 61);
  EXPECT_EQ(document->ChangeCount(), 3);
}

// Every settings edit follows the equal-value rule: a change makes the
// document due, an equal value keeps a pending change and otherwise clears.
TEST_F(ImageDocumentTest, EachSettingsEditRecordsOnlyARealChange) {
  const struct {
    const char* name;
    std::function<bool(TImageDocument&)> change, same;
  } cases[] = {
      {"threshold", [](TImageDocument& d) { return d.SetThreshold(12); },
       [](TImageDocument& d) { return d.SetThreshold(12); }},
      {"band", [](TImageDocument& d) { return d.SetBand(TArea::kSelected, 4, 0); },
       [](TImageDocument& d) { return d.SetBand(TArea::kSelected, 4, 0); }},
      {"prefilter", [](TImageDocument& d) { return d.SetPrefilterLevel(TArea::kBase, 5, 70).level_differs; },
       [](TImageDocument& d) { return d.SetPrefilterLevel(TArea::kBase, 5, 70).level_differs; }},
      {"button", [](TImageDocument& d) { return d.PressPrefilter(TArea::kBase, 1, true); },
       [](TImageDocument& d) { return d.PressPrefilter(TArea::kBase, 1, true); }},
      {"radius", [](TImageDocument& d) {
         d.PressPrefilter(TArea::kBase, 1, true);
         return d.SetRadius(TArea::kBase, 7);
       },
       [](TImageDocument& d) { return d.SetRadius(TArea::kBase, 7); }},
      {"hold", [](TImageDocument& d) { return d.HoldRatio(true, "12")->differs; },
       [](TImageDocument& d) { return d.HoldRatio(true, "12")->differs; }},
      {"reset", [](TImageDocument& d) {
         d.SetBand(TArea::kBase, 0, 100);
         d.NoteChange(false);
         return d.ResetSettings(TResetGroup::kBaseEqualizer);
       },
       [](TImageDocument& d) { return d.ResetSettings(TResetGroup::kBaseEqualizer); }},
  };
  for (const auto& c : cases) {
    auto document = NewDocument();
    ASSERT_TRUE(c.change(*document)) << c.name;
    EXPECT_TRUE(document->ChangeCount() > 0) << c.name;
    EXPECT_FALSE(c.same(*document)) << c.name;
    EXPECT_TRUE(document->ChangeCount() > 0) << c.name << ": still due";
    document->NoteChange(false);
    EXPECT_FALSE(c.same(*document)) << c.name;
    EXPECT_EQ(document->ChangeCount(), 0) << c.name << ": touched only";
  }
  // A ratio box without a number changes and records nothing.
  auto document = NewDocument();
  EXPECT_FALSE(document->HoldRatio(true, "x"));
  EXPECT_EQ(document->ChangeCount(), 0);
  EXPECT_EQ(document->Settings().ComprRatio, 0);
}

// A settings edit stops the pass of the old settings at once.
TEST_F(ImageDocumentTest, ASettingsEditStopsARunningPass) {
  auto document = BitmapDocument(640, 480);
  document->StartCompression();
  ASSERT_TRUE(document->Busy());
  document->SetBand(TArea::kBase, 2, 10);
  EXPECT_FALSE(document->Busy());
  document->StartCompression();
  ASSERT_TRUE(document->Busy());
  document->SetTied(false, true);
  document->SetLevel(TArea::kBase, TChannel::kChroma, 10, true);
  EXPECT_FALSE(document->Busy());
  Drain();
}

TEST_F(ImageDocumentTest, AResizeThatCannotStartIsReportedWithTheResourcesWarning) {
  const std::string warning =
      "There are not enough free resources in the system to proceed the current operation. ";
  // A resize whose target cannot be made does not start.
  auto resized = BitmapDocument(64, 32);
  resized->SetPendingResize({.Width = 70000, .Height = 70000});
  resized->StartResample(TResizeFrom::kDialog, [](TImageDocument&) { FAIL(); });
  EXPECT_FALSE(resized->Busy());
  EXPECT_EQ(host_.warnings, std::vector<std::string>{warning});
}

TEST_F(ImageDocumentTest, AStoppedResizeLeavesTheSourceAndWaitsForAChange) {
  auto document = BitmapDocument(1600, 1200);
  document->ResultJPEG.settings.Resample = {.Width = 800, .KeepAspect = true, .Method = 3};
  document->StartCompression();
  // The stop is read at the resampler's first report at the latest, long
  // before a picture of this size is done.
  document->Stop();
  queue_.RunUntil([&] { return !document->Busy(); });
  EXPECT_EQ(document->Source().Width(), 1600);
  EXPECT_FALSE(document->Resampled());
  EXPECT_FALSE(document->CompressionRequested());
  EXPECT_TRUE(document->Stopped());
  EXPECT_FALSE(document->IsDue());
  EXPECT_TRUE(host_.warnings.empty());
}

// --- Saving ------------------------------------------------------------------------------------

TEST_F(ImageDocumentTest, SavingOverTheSourceJpegAsksOnceAndKeepsItsExtension) {
  fs::path source = WriteJpeg("dropped.jpeg");
  auto old_time = fs::last_write_time(source) - std::chrono::hours(48);
  fs::last_write_time(source, old_time);
  std::vector<uint8_t> original = ReadWholeFile(source);
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadFiles({source.string()}));
  Compress(*document);

  host_.answers = {TAnswer::kNo};
  EXPECT_FALSE(document->Save(std::nullopt));
  EXPECT_EQ(ReadWholeFile(source), original);
  EXPECT_FALSE(document->Saved());

  EXPECT_TRUE(document->Save(std::nullopt));  // Yes this time
  EXPECT_TRUE(document->Save(std::nullopt));  // not asked again
  EXPECT_EQ(host_.once_keys, (std::vector<std::string>{"ConfirmOverwrite", "ConfirmOverwrite"}));
  EXPECT_EQ(host_.questions.back(), kOverwriteQuestion);
  EXPECT_EQ(ReadWholeFile(source), document->ResultJPEG.JPEGBytes());
  EXPECT_TRUE(document->Saved());
  EXPECT_EQ(fs::last_write_time(source), old_time);  // the kept date

  // Save As under ".jpg" keeps the source's ".jpeg".
  EXPECT_TRUE(document->Save((folder_.Path() / "copy.jpg").string()));
  EXPECT_TRUE(fs::exists(folder_.Path() / "copy.jpeg"));
  EXPECT_FALSE(fs::exists(folder_.Path() / "copy.jpg"));
  EXPECT_EQ(document->Info().file_name, (folder_.Path() / "copy.jpeg").string());
  EXPECT_EQ(host_.once_keys.size(), 2u);
}

TEST_F(ImageDocumentTest, AnotherSourceIsSavedAsJpgWithTheDateOfNow) {
  fs::path source = folder_.Write("ramp.bmp", test::MakeBmp(40, 24));
  auto old_time = fs::last_write_time(source) - std::chrono::hours(48);
  fs::last_write_time(source, old_time);
  auto document = NewDocument();
  ASSERT_TRUE(document->LoadFiles({source.string()}));
  EXPECT_FALSE(document->HasPath());
  document->SetKeepDate(false);
  Compress(*document);
  fs::path target = folder_.Path() / "ramp.png";
  EXPECT_TRUE(document->Save(target.string()));
  fs::path written = folder_.Path() / "ramp.jpg";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_NE(fs::last_write_time(written), old_time);
  EXPECT_TRUE(host_.once_keys.empty());
  EXPECT_TRUE(document->HasPath());

  // A pasted picture has no file of its own to be saved over.
  auto pasted = BitmapDocument();
  Compress(*pasted);
  EXPECT_FALSE(pasted->Save(std::nullopt));
  EXPECT_FALSE(pasted->Saved());
}

TEST_F(ImageDocumentTest, AFailedSaveKeepsWhatWasThereAndTheDocumentUnsaved) {
  auto document = BitmapDocument();
  Compress(*document);
  // The target is a folder with a file in it: the written data cannot take
  // its place.
  fs::path target = folder_.Path() / "out.jpg";
  fs::create_directory(target);
  std::vector<uint8_t> kept{1, 2, 3};
  WriteFileAtomically(target / "kept", kept);
  EXPECT_FALSE(document->Save(target.string()));
  ASSERT_EQ(host_.warnings.size(), 1u);
  EXPECT_EQ(host_.warnings[0], "Cannot save file " + target.string());
  EXPECT_EQ(ReadWholeFile(target / "kept"), kept);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
  EXPECT_FALSE(document->Saved());
  EXPECT_FALSE(document->HasPath());
  EXPECT_EQ(host_.close_requests, 1);  // the window closes through its close query
}

TEST_F(ImageDocumentTest, SavingAStoppedResultAsksFirst) {
  auto document = BitmapDocument(160, 120);
  Compress(*document);
  document->NoteChange(true);
  document->StartCompression();
  queue_.WaitForPending();
  document->Stop();
  queue_.RunUntil([&] { return !document->Busy(); });
  ASSERT_TRUE(document->Stopped());
  host_.answers = {TAnswer::kNo};
  EXPECT_FALSE(document->Save((folder_.Path() / "a.jpg").string()));
  EXPECT_EQ(host_.questions.back(), kNotAppliedQuestion);
  EXPECT_FALSE(fs::exists(folder_.Path() / "a.jpg"));
}

TEST_F(ImageDocumentTest, CopyTakesTheRectangleOrTheWholeSource) {
  auto document = BitmapDocument(20, 10);
  const TBitmap& source = document->Source();
  EXPECT_EQ(document->ClipboardBitmap(std::nullopt).Width(), 20);
  // Corners in any order; the part beyond the source stays black.
  TBitmap part = document->ClipboardBitmap(TRect{25, 8, 15, 2});
  ASSERT_EQ(part.Width(), 10);
  ASSERT_EQ(part.Height(), 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      uint32_t expected = x < 5 ? source.RawPixel(15 + x, 2 + y) : 0;
      EXPECT_EQ(part.RawPixel(x, y), expected) << x << "," << y;
    }
}

TEST_F(ImageDocumentTest, ExportWritesTheSourceOrWarns) {
  auto document = BitmapDocument(20, 10);
  fs::path file = folder_.Path() / "source.bmp";
  EXPECT_TRUE(document->ExportBitmap(file.string()));
  EXPECT_EQ(ReadWholeFile(file), EncodeBmp(document->Source()));
  fs::path nowhere = folder_.Path() / "no" / "such" / "folder.bmp";
  EXPECT_FALSE(document->ExportBitmap(nowhere.string()));
  EXPECT_EQ(host_.warnings, (std::vector<std::string>{"Cannot save file " + nowhere.string()}));
}

// --- Closing -----------------------------------------------------------------------------------

// Closing never waits for a running compression: it is stopped, and the
// question is about the result the person sees.
TEST_F(ImageDocumentTest, ClosingWhileBusyStopsTheRunThenAsksAboutTheShownResult) {
  auto document = OpenedDocument("/pictures/cat.png", 160, 120);
  Compress(*document);
  const std::vector<uint8_t> shown = document->ResultJPEG.JPEGBytes();
  document->ResultJPEG.settings.LumQuality = 5;
  document->NoteChange(true);
  document->StartCompression();
  host_.answers = {TAnswer::kNo};
  EXPECT_TRUE(document->CloseQuery());
  EXPECT_FALSE(document->Busy());
  ASSERT_EQ(host_.questions.size(), 1u);
  EXPECT_EQ(host_.questions[0],
            "Current compression settings have been applied\r\nto the source image (cat.png)"
            "\r\n\r\nSave the result image ?");
  EXPECT_TRUE(host_.asked_with_cancel[0]);
  EXPECT_EQ(host_.events.back(), TDocEvent::kClosing);
  Drain();
  EXPECT_EQ(document->ResultJPEG.JPEGBytes(), shown);
}

// A close declined during a run leaves the document due, so the stopped
// run is made good by the timer.
TEST_F(ImageDocumentTest, ACloseDeclinedDuringARunLeavesTheDocumentDue) {
  auto document = BitmapDocument(160, 120);
  Compress(*document);
  document->NoteChange(true);
  now_ += 2000;
  document->StartCompression();
  host_.answers = {TAnswer::kCancel};
  EXPECT_FALSE(document->CloseQuery());
  Drain();
  now_ += 2000;
  EXPECT_TRUE(document->IsDue());
}

TEST_F(ImageDocumentTest, TheCloseQuestionFollowsItsConditions) {
  struct Case {
    const char* name;
    bool warn_to_save;
    bool compress;
    TAnswer answer;
    bool save_works;
    bool closes;
    bool asked;
  };
  const Case cases[] = {
      {"no result", true, false, TAnswer::kYes, true, true, false},
      {"warning off", false, true, TAnswer::kYes, true, true, false},
      {"cancel", true, true, TAnswer::kCancel, true, false, true},
      {"no", true, true, TAnswer::kNo, true, true, true},
      {"yes, saved", true, true, TAnswer::kYes, true, true, true},
      {"yes, not saved", true, true, TAnswer::kYes, false, false, true},
  };
  for (const Case& c : cases) {
    settings_.WarnToSave = c.warn_to_save;
    host_.questions.clear();
    host_.answers = {c.answer};
    auto document = BitmapDocument();
    if (c.compress) Compress(*document);
    fs::path target = folder_.Path() / "saved.jpg";
    host_.save_command = [&] {
      if (c.save_works) document->Save(target.string());
    };
    EXPECT_EQ(document->CloseQuery(), c.closes) << c.name;
    EXPECT_EQ(host_.questions.size(), c.asked ? 1u : 0u) << c.name;
    EXPECT_EQ(host_.events.back() == TDocEvent::kClosing, c.closes) << c.name;
  }
  EXPECT_EQ(host_.close_requests, 0);
}

// --- Facts for the commands -------------------------------------------------------------

TEST_F(ImageDocumentTest, TheFactsFollowTheWorker) {
  auto document = BitmapDocument(160, 120);
  document->StartCompression();
  queue_.WaitForPending();
  TDocumentFacts running = document->Facts();
  EXPECT_TRUE(running.busy);
  EXPECT_FALSE(running.has_result);
  queue_.RunUntil([&] { return !document->Busy(); });
  TDocumentFacts done = document->Facts(false, true);
  EXPECT_FALSE(done.busy);
  EXPECT_TRUE(done.has_result);
  EXPECT_FALSE(done.fitted);
  EXPECT_TRUE(done.can_crop);
}

// Five open 12-megapixel documents, each with its result: a document holds
// its source, the result's picture and the coefficients kept for the next
// level change, and little else, so five of them fit a desktop's memory
// (the goal is at most 4 pictures each, allocated and resident).
TEST_F(ImageDocumentTest, FiveLargeDocumentsEachHoldAFewPictures) {
// Under AddressSanitizer or ThreadSanitizer the allocator is the sanitizer's own and shadow
// memory is resident beside every picture, so the figures say nothing about ours.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#else
  using namespace process_memory_for_test;
  constexpr int kWidth = 4000, kHeight = 3000;
  const double allocated_before = AllocatedBytes(), resident_before = ResidentBytes();
  std::vector<std::unique_ptr<TImageDocument> > open;
  for (int n = 0; n < 5; ++n) {
    open.push_back(BitmapDocument(kWidth, kHeight));
    Compress(*open.back());
    ASSERT_TRUE(open.back()->HasResult());
  }
  const double picture = 3.0 * kWidth * kHeight;
  const double allocated = (AllocatedBytes() - allocated_before) / 5 / picture;
  const double resident = (ResidentBytes() - resident_before) / 5 / picture;
  EXPECT_LE(allocated, 3.6) << "pictures allocated per document";
  EXPECT_LE(resident, 4.0) << "pictures resident per document";
#endif
}

}  // namespace
}  // namespace qvx
