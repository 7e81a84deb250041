#include "batch/workflow.h"

#include <gtest/gtest.h>

// Designated initializers leave the fields they do not name at their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codec/jpeg_compressor.h"
#include "engine/codec/jpeg_decoder.h"
#include "engine/profile_binding.h"
#include "engine/test_icc_profiles.h"
#include "engine/test_pictures.h"
#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/format_registry.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

using Sampling = std::array<TComponentSampling, 3>;

constexpr Sampling kNormal{{{2, 2}, {1, 1}, {1, 1}}};
constexpr Sampling kHigh{{{1, 1}, {1, 1}, {1, 1}}};
constexpr Sampling kLow{{{1, 1}, {2, 2}, {2, 2}}};
constexpr Sampling kHorizontal{{{2, 1}, {1, 1}, {1, 1}}};

// What a JPEG source made with our own encoder carries.
struct JpegLayout {
  Sampling sampling = kNormal;
  bool gray = false;
  bool progressive = false;
  unsigned restart = 0;
  uint16_t dpi = 96;
  std::string comment;
  std::string icc_profile;  // written in one APP2 segment
};

std::span<const uint8_t> Text(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::vector<uint8_t> MakeJpeg(const JpegLayout& layout, int width = 48, int height = 32) {
  TBitmap picture = testing::MakePhotoLike(width, height, RowOrder::kTopDown);
  TCompressParams params;
  params.image_width = width;
  params.image_height = height;
  params.SetDefaults();
  params.sampling = layout.sampling;
  params.grayscale = layout.gray;
  params.progressive = layout.progressive;
  params.restart_interval = layout.restart;
  params.density_unit = 1;
  params.x_density = params.y_density = layout.dpi;
  TJPEGCompressor codec(params);
  codec.Start();
  if (!layout.icc_profile.empty()) {
    const std::string segment = testing::IccSegment(1, 1, layout.icc_profile);
    codec.WriteMarker(0xE2, Text(segment));
  }
  const std::string& comment = layout.comment;
  if (!comment.empty())
    codec.WriteMarker(0xFE, {reinterpret_cast<const uint8_t*>(comment.data()), comment.size()});
  codec.WriteScanlines(picture.ScanLine(0), picture.RowDistance(), height);
  return codec.Finish();
}

// Cuts a file half-way through the image data after its last scan header.
std::vector<uint8_t> CutInsideTheScan(std::vector<uint8_t> jpeg) {
  size_t scan = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  jpeg.resize(scan + (jpeg.size() - scan) / 2);
  return jpeg;
}

class WorkflowTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, std::span<const uint8_t> bytes) {
    return folder_.Write(name, bytes);
  }
  // The whole way from `source` to out.jpg; returns the result's header.
  TJPEGHeaderInfo Run(const fs::path& source, const fs::path& profile = {}) {
    TPictureWorkflow flow(formats_);
    RunPictureWorkflow(flow, {.Source = source, .Result = Out(), .Profile = profile});
    return ReadJPEGHeader(ReadWholeFile(Out()));
  }
  fs::path Out() const { return folder_.Path() / "out.jpg"; }

  TFileFormatList formats_ = MakeStandardFormatList();
  test::ScratchFolder folder_;
};

TEST_F(WorkflowTest, AJpegSourceHandsOverItsPrecision) {
  struct Case {
    const char* name;
    JpegLayout source;
    int components;
    Sampling written;
  };
  const Case cases[] = {
      {"4:2:0", {.sampling = kNormal}, 3, kNormal},
      {"4:4:4", {.sampling = kHigh}, 3, kHigh},
      {"luma 1x1, chroma 2x2", {.sampling = kLow}, 3, kLow},
      {"4:2:2 has no precision of its own", {.sampling = kHorizontal}, 3, kNormal},
      {"gray", {.gray = true}, 1, {}},
  };
  for (const Case& c : cases) {
    TJPEGHeaderInfo result = Run(Write("in.jpg", MakeJpeg(c.source)));
    ASSERT_EQ(result.components, c.components) << c.name;
    for (int i = 0; i < c.components && c.components == 3; ++i) {
      EXPECT_EQ(result.sampling[i].h, c.written[i].h) << c.name << ", component " << i;
      EXPECT_EQ(result.sampling[i].v, c.written[i].v) << c.name << ", component " << i;
    }
  }
}

TEST_F(WorkflowTest, SourceSettingsAreTakenOverOnlyWhenAdopting) {
  fs::path source = Write(
      "in.jpg",
      MakeJpeg(
          {.sampling = kHigh, .progressive = true, .restart = 4, .dpi = 300, .comment = "hello"}));
  for (bool adopt : {true, false}) {
    TPictureWorkflow flow(formats_);
    flow.Open(source, adopt);
    const TJPEGImage& image = flow.Image();
    EXPECT_EQ(image.GetComment(), adopt ? "hello" : "") << adopt;
    EXPECT_EQ(image.settings.ProgressiveEncoding, adopt) << adopt;
    EXPECT_EQ(image.settings.RestartInterval, adopt ? 4u : 0u) << adopt;
    EXPECT_EQ(PrecisionOf(image), adopt ? 1 : 0) << adopt;  // high, else the default normal
    // The resolution always comes with the picture.
    EXPECT_EQ(image.settings.XDensity, 300) << adopt;
  }
}

TEST_F(WorkflowTest, TheProfileResizesAndHoldsTheRatio) {
  fs::path profile =
      Write("p.jcp", Text("[ Main ]\r\nMatchMask=65535\r\nComprRatio=8\r\nResamplingPurpose=1\r\n"
                          "ResamplingWidth=24\r\nResamplingHeight=24\r\nResamplingMethod=3\r\n"));
  TPictureWorkflow flow(formats_);
  RunPictureWorkflow(
      flow,
      {.Source = Write("in.bmp", test::MakeBmp(64, 32)), .Result = Out(), .Profile = profile});
  TJPEGHeaderInfo result = ReadJPEGHeader(ReadWholeFile(Out()));
  EXPECT_EQ(result.width, 24);
  EXPECT_EQ(result.height, 12);
  EXPECT_GE(flow.Image().AttemptCount(), 1) << "the ratio search ran";
}

// A target size becomes the ratio of the picture as it is compressed (after
// resizing), within the ratios the search takes.
TEST_F(WorkflowTest, ATargetSizeHoldsTheRatioOfTheResizedPicture) {
  fs::path profile =
      Write("p.jcp", Text("[ Main ]\r\nMatchMask=65535\r\nComprRatio=3\r\nResamplingPurpose=1\r\n"
                          "ResamplingWidth=24\r\nResamplingHeight=24\r\n"));
  fs::path source = Write("in.bmp", test::MakeBmp(64, 32));
  struct Case {
    uint64_t bytes;
    float ratio;
  };
  const Case cases[] = {{24 * 12 * 3 / 8, 8}, {1, 24 * 12 * 3}, {1000000, 1}};
  for (const Case& c : cases) {
    TPictureWorkflow flow(formats_);
    RunPictureWorkflow(flow, {.Source = source,
                              .Result = Out(),
                              .Profile = profile,
                              .Save = {.Overwrite = true},
                              .TargetSize = c.bytes});
    EXPECT_EQ(flow.Image().settings.ComprRatio, c.ratio) << c.bytes;
  }
  TPictureWorkflow flow(formats_);
  flow.Open(source, true);
  EXPECT_THROW(flow.HoldTargetSize(0), EQvxError);
}

TEST_F(WorkflowTest, DecoderWarningsAreKept) {
  fs::path source = Write("cut.jpg", CutInsideTheScan(test::MakeJpeg(128, 128, 3)));
  TPictureWorkflow flow(formats_);
  RunPictureWorkflow(flow, {.Source = source, .Result = Out()});
  ASSERT_FALSE(flow.Warnings().empty());
  EXPECT_EQ(flow.Warnings()[0], "Premature end of JPEG file");
  EXPECT_TRUE(fs::exists(Out()));
}

TEST_F(WorkflowTest, DroppingAProfileThatIsNotSrgbWarns) {
  const std::string kWarning =
      "The source's ICC profile \"Adobe RGB (1998)\" is not sRGB and is not kept: the result's "
      "colours will look different";
  struct Case {
    const char* description;
    bool keep;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Adobe RGB (1998)", false, {kWarning}},
      {"Adobe RGB (1998)", true, {}},
      {"sRGB IEC61966-2.1", false, {}},
  };
  for (const Case& c : cases) {
    fs::path source = Write(
        "icc.jpg", MakeJpeg({.icc_profile = testing::MakeTestIccProfile(c.description, 600)}));
    TPictureWorkflow flow(formats_);
    const uint32_t keep = c.keep ? kKeepIcc : 0;
    RunPictureWorkflow(
        flow, {.Source = source, .Result = Out(), .AdjustSettings = [keep](TJPEGImage& image) {
                 image.settings.KeepJPEGDataMask |= keep;
               }});
    EXPECT_EQ(flow.Warnings(), c.warnings) << c.description << " " << c.keep;
    bool written = false;
    for (const TSavedMarker& m : ReadJPEGHeader(ReadWholeFile(Out())).markers)
      written = written || m.marker == 0xE2;
    EXPECT_EQ(written, c.keep);
  }
}

TEST_F(WorkflowTest, StopsAndFailuresWriteNothing) {
  fs::path source = Write("in.jpg", MakeJpeg({}, 256, 256));
  auto stop = [](int) { throw EAbort(); };
  {
    TPictureWorkflow flow(formats_);
    flow.Load(source);
    EXPECT_THROW(flow.Decode(stop), EAbort);
  }
  {
    TPictureWorkflow flow(formats_);
    flow.Open(source, true);
    EXPECT_THROW(flow.Compress(stop), EAbort);
    EXPECT_FALSE(flow.Image().HasJPEGData());
  }
  EXPECT_FALSE(fs::exists(Out()));
}

// A compression that cannot give a JPEG says why, in the words of its cause
// rather than the codec's or a general one, and writes nothing.
TEST_F(WorkflowTest, FailedCompressionsNameTheirCause) {
  const fs::path source = Write("in.jpg", MakeJpeg({}, 64, 64));
  const std::string missing = (folder_.Path() / "gone.png").string();
  struct Case {
    const char* what;
    std::function<void(TJPEGImage&)> setup;
    std::string message;
  };
  const Case cases[] = {
      {"a comment longer than its segment",
       [](TJPEGImage& image) {
         image.SetComment(std::string(70000, 'x'));
         image.settings.KeepJPEGDataMask |= kKeepComment;
       },
       "comment is 70000 bytes; a JPEG comment holds at most 65533"},
      {"a missing watermark picture",
       [&missing](TJPEGImage& image) {
         TOverlay& w = image.AddWatermark();
         w.Type = kOverlayGraphic;
         w.ImageFileName = missing;
         w.DirtyFlags |= TOverlay::kDirtyPicture | TOverlay::kDirtyContent;
       },
       "watermark picture " + missing + ": No such file"},
  };
  for (const Case& c : cases) {
    TPictureWorkflow flow(formats_);
    flow.Open(source, true);
    c.setup(flow.Image());
    try {
      flow.Compress();
      ADD_FAILURE() << c.what << " compressed";
    } catch (const EGraphicCompression& e) {
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
    EXPECT_TRUE(flow.Warnings().empty()) << c.what;
    EXPECT_FALSE(flow.Image().HasJPEGData()) << c.what;
  }
  // A comment that fills its segment exactly is written whole.
  TPictureWorkflow flow(formats_);
  flow.Open(source, true);
  flow.Image().SetComment(std::string(65533, 'x'));
  flow.Image().settings.KeepJPEGDataMask |= kKeepComment;
  flow.Compress();
  EXPECT_TRUE(flow.Image().HasJPEGData());
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(WorkflowTest, SavingMakesFoldersAndKeepsTheSourceTime) {
  fs::path source = Write("in.bmp", test::MakeBmp(16, 8));
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(source, old);
  fs::path result = folder_.Path() / "a" / "b" / "in.jpg";
  TPictureWorkflow flow(formats_);
  RunPictureWorkflow(flow, {.Source = source,
                            .Result = result,
                            .Save = {.CreateFolders = true, .KeepSourceTime = true}});
  EXPECT_EQ(fs::last_write_time(result), old);
}

// A result over its own source, over a file that is not a JPEG or over a
// folder is refused before anything is read or written; an existing JPEG,
// an empty file and a new name are not. Overwrite lifts the refusal.
TEST_F(WorkflowTest, ResultsThatWouldDestroyAFileAreRefused) {
  const std::vector<uint8_t> jpeg = MakeJpeg({});
  fs::path source = Write("in.jpg", jpeg);
  fs::path other_jpeg = Write("other.jpg", MakeJpeg({}, 16, 16));
  fs::path bitmap = Write("picture.png", test::MakeBmp(4, 4));
  fs::path empty = Write("empty.jpg", Text(""));
  fs::create_directories(folder_.Path() / "folder");
  struct Case {
    fs::path result;
    bool refused;
  };
  for (const Case& c :
       {Case{source, true}, Case{bitmap, true}, Case{folder_.Path() / "folder", true},
        Case{other_jpeg, false}, Case{empty, false}, Case{folder_.Path() / "new.jpg", false}}) {
    SCOPED_TRACE(c.result.string());
    EXPECT_EQ(!ResultRefusal(source, c.result).empty(), c.refused);
    TPictureWorkflow flow(formats_);
    const std::vector<uint8_t> before =
        fs::is_regular_file(c.result) ? ReadWholeFile(c.result) : std::vector<uint8_t>{};
    if (c.refused) {
      EXPECT_THROW(RunPictureWorkflow(flow, {.Source = source, .Result = c.result}), EFCreateError);
      if (fs::is_regular_file(c.result)) {
        EXPECT_EQ(ReadWholeFile(c.result), before);
      }
    } else {
      EXPECT_NO_THROW(RunPictureWorkflow(flow, {.Source = source, .Result = c.result}));
    }
  }
  // The same source path written differently is still the source.
  EXPECT_FALSE(ResultRefusal(source, folder_.Path() / "." / "in.jpg").empty());
  TPictureWorkflow flow(formats_);
  flow.Image().settings.LumQuality = 20;
  RunPictureWorkflow(flow, {.Source = source, .Result = source, .Save = {.Overwrite = true}});
  EXPECT_NE(ReadWholeFile(source), jpeg);
}

TEST_F(WorkflowTest, MissingSourcesAndFoldersSaySo) {
  TPictureWorkflow flow(formats_);
  try {
    flow.Load(folder_.Path() / "none.png");
    ADD_FAILURE() << "a missing file loaded";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
  try {
    flow.Load(folder_.Path());
    ADD_FAILURE() << "a folder loaded";
  } catch (const EFOpenError& e) {
    EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos) << e.what();
  }
}

// With SkipIfLarger a result larger than its source keeps the source's
// bytes: copied to another target, left alone when saved over itself.
TEST_F(WorkflowTest, SkipIfLargerKeepsTheSourceBytes) {
  // A strongly compressed source grows when compressed at best quality.
  TPictureWorkflow first(formats_);
  fs::path small = folder_.Path() / "small.jpg";
  first.Image().settings.LumQuality = first.Image().settings.ChromQuality = 5;
  RunPictureWorkflow(first, {.Source = Write("in.bmp", test::MakeBmp(64, 64)), .Result = small});
  const std::vector<uint8_t> source = ReadWholeFile(small);
  auto best_quality = [](TJPEGImage& image) {
    image.settings.LumQuality = image.settings.ChromQuality = 100;
  };
  TPictureWorkflow copy(formats_);
  RunPictureWorkflow(copy, {.Source = small,
                            .Result = Out(),
                            .AdjustSettings = best_quality,
                            .Save = {.SkipIfLarger = true}});
  EXPECT_TRUE(copy.KeptSource());
  EXPECT_GT(static_cast<size_t>(copy.Image().CompressedSize()), source.size());
  EXPECT_EQ(ReadWholeFile(Out()), source);
  TPictureWorkflow in_place(formats_);
  RunPictureWorkflow(in_place, {.Source = small,
                                .Result = small,
                                .AdjustSettings = best_quality,
                                .Save = {.Overwrite = true, .SkipIfLarger = true}});
  EXPECT_TRUE(in_place.KeptSource());
  EXPECT_EQ(ReadWholeFile(small), source);
  // A smaller result is written as usual.
  TPictureWorkflow smaller(formats_);
  RunPictureWorkflow(
      smaller,
      {.Source = folder_.Path() / "in.bmp", .Result = Out(), .Save = {.SkipIfLarger = true}});
  EXPECT_FALSE(smaller.KeptSource());
  // A tiny bitmap is smaller than any JPEG, but its bytes are no JPEG result.
  TPictureWorkflow tiny(formats_);
  RunPictureWorkflow(tiny, {.Source = Write("tiny.bmp", test::MakeBmp(2, 2)),
                            .Result = Out(),
                            .Save = {.SkipIfLarger = true}});
  EXPECT_FALSE(tiny.KeptSource());
  EXPECT_NO_THROW(ReadJPEGHeader(ReadWholeFile(Out())));
}

}  // namespace
}  // namespace qvx
