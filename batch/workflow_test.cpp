/*
 * Tests the picture workflow end to end: each test writes sources into a scratch folder, runs a
 * TPictureWorkflow over them, either through RunPictureWorkflow or step by step with Open, Load,
 * Decode and Compress, and then reads back the result's JPEG header, bytes and file times, or the
 * workflow's warnings. MakeJpeg builds JPEG sources with a chosen sampling, coding mode, density
 * and set of extra segments, so a test can check what the workflow carries over to the result and
 * what it drops. Other tests cover which result paths are refused, target sizes, stopped and
 * failed steps, and SkipIfLarger.
 */
#include "batch/workflow.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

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
#include "io/formats/standard_formats.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {
namespace fs = std::filesystem;

using Sampling = std::array<TComponentSampling, 3>;

// Horizontal and vertical factors per component, luma first; the tests call these 4:2:0, 4:4:4,
// luma 1x1 with chroma 2x2, and 4:2:2.
constexpr Sampling kNormal{{{2, 2}, {1, 1}, {1, 1}}};
constexpr Sampling kHigh{{{1, 1}, {1, 1}, {1, 1}}};
constexpr Sampling kLow{{{1, 1}, {2, 2}, {2, 2}}};
constexpr Sampling kHorizontal{{{2, 1}, {1, 1}, {1, 1}}};

// What a JPEG source made with our own encoder carries.
struct JpegLayout {
  // The default, so a layout that names no sampling gets 4:2:0.
  Sampling sampling = kNormal;
  bool gray = false;
  bool progressive = false;
  unsigned restart = 0;
  // MakeJpeg writes this as both the horizontal and the vertical density.
  uint16_t dpi = 96;
  std::string comment;
  std::string icc_profile;  // written in one APP2 segment
  // Further segments, written in order after the profile.
  std::vector<std::pair<int, std::string>> markers;
};

// Only views the string's bytes, so the span is valid only while the string lives and is
// unchanged.
std::span<const uint8_t> Text(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Segments are written in a fixed order after Start and before the scanlines: the APP2 profile
// first, then `markers` in order, then the comment. Width and height default to 48 by 32.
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
  // Density unit 1 is the JFIF unit for dots per inch, which matches the `dpi` field.
  params.density_unit = 1;
  params.x_density = params.y_density = layout.dpi;
  TJPEGCompressor codec(params);
  codec.Start();
  if (!layout.icc_profile.empty()) {
    const std::string segment = testing::IccSegment(1, 1, layout.icc_profile);
    // 0xE2 is the JPEG APP2 marker.
    codec.WriteMarker(0xE2, Text(segment));
  }
  for (const auto& [marker, data] : layout.markers) codec.WriteMarker(marker, Text(data));
  const std::string& comment = layout.comment;
  // 0xFE is the JPEG COM marker. An empty comment writes no segment at all.
  if (!comment.empty())
    codec.WriteMarker(0xFE, {reinterpret_cast<const uint8_t*>(comment.data()), comment.size()});
  // The picture was made top-down, so row 0 is the top row and all `height` rows follow at the
  // bitmap's row distance.
  codec.WriteScanlines(picture.ScanLine(0), picture.RowDistance(), height);
  return codec.Finish();
}

// Cuts a file half-way through the image data after its last scan header.
std::vector<uint8_t> CutInsideTheScan(std::vector<uint8_t> jpeg) {
  // Keeps the offset of the last 0xFF 0xDA (start of scan) pair. If there is none, `scan` stays 0
  // and the whole file is halved.
  size_t scan = 0;
  // The `i + 1` bound keeps the pair read inside the buffer, and the loop does not run on an empty
  // or one-byte input.
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  // Keeps the scan header and half of what follows it. For example, with 1000 bytes and the last
  // scan at 600, 600 + 400 / 2 gives 800 bytes.
  jpeg.resize(scan + (jpeg.size() - scan) / 2);
  return jpeg;
}

// Each test gets its own format list and scratch folder. Every source and result path a test uses
// lies in that folder.
class WorkflowTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, std::span<const uint8_t> bytes) {
    return folder_.Write(name, bytes);
  }
  // The whole way from `source` to out.jpg; returns the result's header.
  TJPEGHeaderInfo Run(const fs::path& source, const fs::path& profile = {}) {
    // A fresh workflow for each call, so nothing from an earlier run carries over. No Overwrite is
    // asked for, and repeated calls onto out.jpg still succeed because an existing JPEG result is
    // not refused.
    TPictureWorkflow flow(formats_);
    RunPictureWorkflow(flow, {.Source = source, .Result = Out(), .Profile = profile});
    return ReadJPEGHeader(ReadWholeFile(Out()));
  }
  fs::path Out() const { return folder_.Path() / "out.jpg"; }

  // Handed to every workflow the tests build.
  TFileFormatList formats_ = MakeStandardFormatList();
  test::ScratchFolder folder_;
};

// The result keeps the source's sampling when it is one the compressor can take, falls back to
// 4:2:0 for 4:2:2, and writes one component for gray.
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
    // Every case rewrites the same in.jpg and out.jpg.
    TJPEGHeaderInfo result = Run(Write("in.jpg", MakeJpeg(c.source)));
    ASSERT_EQ(result.components, c.components) << c.name;
    // The `c.components == 3` condition skips the gray case, whose `written` is empty.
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
  // Open's second argument decides whether the source's comment, progressive mode, restart
  // interval and sampling precision become the image's settings. Without it they keep their
  // defaults.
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

// Resizing into 24 by 24 keeps the aspect ratio: for a 64 by 32 bitmap the scale is 24/64, so the
// result is 24 by 24 × 32/64 = 12.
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
  // Even with a fixed ratio in the profile, at least one compression attempt is counted.
  EXPECT_GE(flow.Image().AttemptCount(), 1) << "the ratio search ran";
}

// A target size becomes the ratio of the picture as it is compressed (after
// resizing), within the ratios the search takes.
TEST_F(WorkflowTest, ATargetSizeHoldsTheRatioOfTheResizedPicture) {
  // The resized picture is 24 by 12, or 864 bytes at 3 bytes per pixel, and the target ratios
  // below are worked from that.
  fs::path profile =
      Write("p.jcp", Text("[ Main ]\r\nMatchMask=65535\r\nComprRatio=3\r\nResamplingPurpose=1\r\n"
                          "ResamplingWidth=24\r\nResamplingHeight=24\r\n"));
  fs::path source = Write("in.bmp", test::MakeBmp(64, 32));
  struct Case {
    uint64_t bytes;
    float ratio;
    bool reachable;  // the headers of a JPEG of the picture alone take more
  };
  const Case cases[] = {
      {24 * 12 * 3 / 8, 8, false}, {1, 24 * 12 * 3, false}, {1000000, 1, true}};
  for (const Case& c : cases) {
    TPictureWorkflow flow(formats_);
    const TWorkflowRequest request{.Source = source,
                                   .Result = Out(),
                                   .Profile = profile,
                                   .Save = {.Overwrite = true},
                                   .TargetSize = c.bytes};
    // An unreachable target throws, but the ratio it set is still checked below.
    if (!c.reachable)
      EXPECT_THROW(RunPictureWorkflow(flow, request), EGraphicCompression);
    else
      RunPictureWorkflow(flow, request);
    EXPECT_EQ(flow.Image().settings.ComprRatio, c.ratio) << c.bytes;
  }
  TPictureWorkflow flow(formats_);
  flow.Open(source, true);
  // A target size of zero is refused.
  EXPECT_THROW(flow.HoldTargetSize(0), EQvxError);
}

TEST_F(WorkflowTest, DecoderWarningsAreKept) {
  // The source is a JPEG cut half-way through its scan, so decoding ends early.
  fs::path source = Write("cut.jpg", CutInsideTheScan(test::MakeJpeg(128, 128, 3)));
  TPictureWorkflow flow(formats_);
  RunPictureWorkflow(flow, {.Source = source, .Result = Out()});
  ASSERT_FALSE(flow.Warnings().empty());
  EXPECT_EQ(flow.Warnings()[0], "Premature end of JPEG file");
  EXPECT_TRUE(flow.SourceDamaged());
  // A damaged source still yields a result file.
  EXPECT_TRUE(fs::exists(Out()));

  // The next file of the same workflow starts undamaged.
  RunPictureWorkflow(flow, {.Source = Write("whole.jpg", test::MakeJpeg(128, 128, 3)),
                            .Result = Out(),
                            .Save = {.Overwrite = true}});
  EXPECT_FALSE(flow.SourceDamaged());
}

// A file size is a ceiling: the result never has more bytes, across sizes
// on both sides of where the ratio search lands.
TEST_F(WorkflowTest, ATargetSizeIsNeverExceeded) {
  fs::path source = Write("in.jpg", MakeJpeg({}, 200, 150));
  // Targets run 2000, 3100 and so on up to 29500, which gives 26 sizes.
  for (uint64_t target = 2000; target <= 30000; target += 1100) {
    TPictureWorkflow flow(formats_);
    RunPictureWorkflow(flow, {.Source = source,
                              .Result = Out(),
                              .Save = {.Overwrite = true},
                              .TargetSize = target});
    EXPECT_LE(fs::file_size(Out()), target);
  }
  // Below what the lowest levels give: a failure, and no file.
  fs::remove(Out());
  TPictureWorkflow flow(formats_);
  EXPECT_THROW(RunPictureWorkflow(flow, {.Source = source, .Result = Out(), .TargetSize = 300}),
               EGraphicCompression);
  EXPECT_FALSE(fs::exists(Out()));
}

// "Exif\0\0" and a little-endian TIFF block whose first directory holds
// the orientation tag.
std::string ExifWithOrientation(uint16_t orientation) {
  // The explicit length keeps the embedded zero bytes; building the string from the bare literal
  // would stop at the first zero.
  std::string b("Exif\0\0II\x2a\0\x08\0\0\0\x01\0", 16);
  // The orientation goes into one byte of this 12-byte directory entry, so only its low byte is
  // kept.
  const char entry[12] = {0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<char>(orientation), 0, 0, 0};
  b.append(entry, sizeof entry);
  b.append(4, '\0');  // no next directory
  return b;
}

// An XMP packet after the EXIF block leaves the block's orientation in force.
TEST_F(WorkflowTest, TheExifOrientationCountsWhenXmpFollows) {
  // With this orientation value, dropping the EXIF turns the picture: the 48 by 32 source comes
  // out 32 by 48.
  const std::pair<int, std::string> exif{0xE1, ExifWithOrientation(6)};
  // The explicit length of 33 keeps the zero between the namespace and the packet.
  const std::pair<int, std::string> xmp{0xE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)};
  fs::path source = Write("turned.jpg", MakeJpeg({.markers = {exif, xmp}}, 48, 32));
  struct Case {
    bool keep_exif;
    int width, height;
    size_t app1_segments;
  } cases[] = {{false, 32, 48, 0}, {true, 48, 32, 2}};
  for (const Case& c : cases) {
    TPictureWorkflow flow(formats_);
    const uint32_t keep = c.keep_exif ? kKeepExif : 0;
    RunPictureWorkflow(flow, {.Source = source,
                              .Result = Out(),
                              .AdjustSettings =
                                  [keep](TJPEGImage& image) {
                                    image.settings.KeepJPEGDataMask |= keep;
                                  },
                              .Save = {.Overwrite = true}});
    const TJPEGHeaderInfo result = ReadJPEGHeader(ReadWholeFile(Out()));
    EXPECT_EQ(result.width, c.width) << c.keep_exif;
    EXPECT_EQ(result.height, c.height) << c.keep_exif;
    size_t app1 = 0;
    // 0xE1 is the JPEG APP1 marker.
    for (const TSavedMarker& m : result.markers) app1 += m.marker == 0xE1 ? 1 : 0;
    EXPECT_EQ(app1, c.app1_segments) << c.keep_exif;
  }
}

TEST_F(WorkflowTest, KeepingAProfileOfAnotherColourSpaceWarns) {
  std::string cmyk = testing::MakeTestIccProfile("U.S. Web Coated (SWOP) v2", 600);
  // Bytes 16 to 19 of an ICC header name the data colour space, so overwriting them sets the space
  // the workflow compares against the result.
  cmyk.replace(16, 4, "CMYK");
  std::string rgb = testing::MakeTestIccProfile("Adobe RGB (1998)", 600);
  rgb.replace(16, 4, "RGB ");
  struct Case {
    const std::string* profile;
    bool gray;
    std::vector<std::string> warnings;
  } cases[] = {
      {&cmyk, false,
       {"The source's ICC profile is made for CMYK and the result is RGB: the profile is not "
        "kept"}},
      {&rgb, true,
       {"The source's ICC profile is made for RGB and the result is GRAY: the profile is not "
        "kept"}},
      {&rgb, false, {}},
  };
  for (const Case& c : cases) {
    fs::path source = Write("icc.jpg", MakeJpeg({.icc_profile = *c.profile}));
    TPictureWorkflow flow(formats_);
    const bool gray = c.gray;
    RunPictureWorkflow(flow, {.Source = source,
                              .Result = Out(),
                              .AdjustSettings =
                                  [gray](TJPEGImage& image) {
                                    // The profile is always asked to be kept; only the result's
                                    // colour space varies between cases.
                                    image.settings.KeepJPEGDataMask |= kKeepIcc;
                                    image.settings.Grayscale = gray;
                                  },
                              .Save = {.Overwrite = true}});
    EXPECT_EQ(flow.Warnings(), c.warnings) << c.gray;
  }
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
  // Throws on its first call, whatever int it is given, so each step is stopped at its first
  // report.
  auto stop = [](int) { throw EAbort(); };
  {
    TPictureWorkflow flow(formats_);
    flow.Load(source);
    // After Load, Decode is the step that gets stopped.
    EXPECT_THROW(flow.Decode(stop), EAbort);
  }
  {
    TPictureWorkflow flow(formats_);
    flow.Open(source, true);
    EXPECT_THROW(flow.Compress(stop), EAbort);
    // A stopped compression leaves no JPEG data in the image.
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
         // 70000 bytes is over the 65533 a segment can carry: the 16-bit length field counts its
         // own two bytes, so 65535 − 2 = 65533.
         image.SetComment(std::string(70000, 'x'));
         image.settings.KeepJPEGDataMask |= kKeepComment;
       },
       "comment is 70000 bytes; a JPEG comment holds at most 65533"},
      {"a missing watermark picture",
       [&missing](TJPEGImage& image) {
         // A graphic watermark whose file does not exist, marked dirty in both its picture and its
         // content.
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
      // The message is compared whole, so it must name the cause rather than the codec's wording.
      EXPECT_EQ(e.what(), c.message) << c.what;
    }
    // These failures are thrown as errors, not recorded as warnings.
    EXPECT_TRUE(flow.Warnings().empty()) << c.what;
    EXPECT_FALSE(flow.Image().HasJPEGData()) << c.what;
  }
  // A comment that fills its segment exactly is written whole.
  TPictureWorkflow flow(formats_);
  flow.Open(source, true);
  // Exactly 65533 bytes is the largest comment that fits, and it compresses.
  flow.Image().SetComment(std::string(65533, 'x'));
  flow.Image().settings.KeepJPEGDataMask |= kKeepComment;
  flow.Compress();
  EXPECT_TRUE(flow.Image().HasJPEGData());
  // Compress on its own writes no file; saving is left to RunPictureWorkflow.
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(WorkflowTest, SavingMakesFoldersAndKeepsTheSourceTime) {
  fs::path source = Write("in.bmp", test::MakeBmp(16, 8));
  // A time 48 hours back cannot match the moment of saving, so equality shows the time was copied
  // from the source.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(source, old);
  fs::path result = folder_.Path() / "a" / "b" / "in.jpg";
  TPictureWorkflow flow(formats_);
  RunPictureWorkflow(flow, {.Source = source,
                            .Result = result,
                            .Save = {.CreateFolders = true, .KeepSourceTime = true}});
  EXPECT_EQ(fs::last_write_time(result), old);
}

// The times are those the source had before it was read, to the
// nanosecond, access time included; a result saved over its own source
// gets them back too.
TEST_F(WorkflowTest, KeepingTheSourceTimeKeepsBothTimes) {
  fs::path source = Write("in.jpg", test::MakeJpeg(16, 8, 3));
  // Non-zero nanoseconds check that sub-second precision is carried over, not only whole seconds.
  const timespec atime{1577934245, 500000000}, mtime{1614834367, 123456789};
  const timespec times[2] = {atime, mtime};
  // The second result is the source itself, saved over in place.
  for (const fs::path& result : {folder_.Path() / "out.jpg", source}) {
    // The times are set again before each case, so both cases start from the same access and
    // modification times.
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    TPictureWorkflow flow(formats_);
    RunPictureWorkflow(flow, {.Source = source,
                              .Result = result,
                              .Save = {.KeepSourceTime = true, .Overwrite = true}});
    struct stat st {};
    ASSERT_EQ(::stat(result.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, atime.tv_sec) << result;
    EXPECT_EQ(st.st_atim.tv_nsec, atime.tv_nsec) << result;
    EXPECT_EQ(st.st_mtim.tv_sec, mtime.tv_sec) << result;
    EXPECT_EQ(st.st_mtim.tv_nsec, mtime.tv_nsec) << result;
  }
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
  fs::path read_only = Write("read_only.jpg", MakeJpeg({}, 16, 16));
  // Read permission only, so writing the result is refused.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read |
                                 fs::perms::others_read);
  fs::create_directories(folder_.Path() / "folder");
  const fs::path pipe = folder_.Path() / "pipe.jpg";  // must not wait for a writer
  // A FIFO as the result. It must be refused without being opened for writing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  struct Case {
    fs::path result;
    bool refused;
  };
  for (const Case& c :
       {Case{source, true}, Case{bitmap, true}, Case{folder_.Path() / "folder", true},
        Case{read_only, true}, Case{pipe, true}, Case{other_jpeg, false}, Case{empty, false}, Case{folder_.Path() / "new.jpg", false}}) {
    SCOPED_TRACE(c.result.string());
    // ResultRefusal returns an empty string when the result is allowed, and a message otherwise.
    EXPECT_EQ(!ResultRefusal(source, c.result).empty(), c.refused);
    TPictureWorkflow flow(formats_);
    // Only regular files are read beforehand; reading the FIFO or the folder would block or fail.
    const std::vector<uint8_t> before =
        fs::is_regular_file(c.result) ? ReadWholeFile(c.result) : std::vector<uint8_t>{};
    if (c.refused) {
      EXPECT_THROW(RunPictureWorkflow(flow, {.Source = source, .Result = c.result}), EFCreateError);
      // A refused result's existing bytes must be unchanged.
      if (fs::is_regular_file(c.result)) {
        EXPECT_EQ(ReadWholeFile(c.result), before);
      }
    } else {
      EXPECT_NO_THROW(RunPictureWorkflow(flow, {.Source = source, .Result = c.result}));
    }
  }
  EXPECT_EQ(ResultRefusal(source, read_only), "The result " + read_only.string() + " is read-only");
  // The same source path written differently is still the source.
  EXPECT_FALSE(ResultRefusal(source, folder_.Path() / "." / "in.jpg").empty());
  // The lower quality makes the rewritten bytes differ from the original, so the check shows the
  // source really was replaced once Overwrite lifts the refusal.
  TPictureWorkflow flow(formats_);
  flow.Image().settings.LumQuality = 20;
  RunPictureWorkflow(flow, {.Source = source, .Result = source, .Save = {.Overwrite = true}});
  EXPECT_NE(ReadWholeFile(source), jpeg);
}

// A PNG or BMP result replaces only a file whose content is of its kind,
// whatever the existing file's name says.
TEST_F(WorkflowTest, PixelFileResultsReplaceOnlyTheirKind) {
  fs::path source = Write("in.jpg", MakeJpeg({}));
  // The eight-byte PNG file signature followed by two zero bytes; the content, not the name, marks
  // it as a PNG.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  fs::path png_file = Write("a.png", png);
  fs::path bmp_file = Write("b.bmp", test::MakeBmp(4, 4));
  fs::path bmp_named_png = Write("c.png", test::MakeBmp(4, 4));
  fs::path jpeg_file = Write("d.bmp", MakeJpeg({}, 16, 16));
  struct Case {
    fs::path result;
    TResultKind kind;
    bool refused;
  };
  // The kind is judged from content: a BMP named .png is refused as a PNG result, a JPEG named
  // .bmp is refused as a BMP result, and the source is refused even as a JPEG.
  for (const Case& c : {Case{png_file, TResultKind::kPng, false},
                        Case{bmp_file, TResultKind::kBmp, false},
                        Case{bmp_named_png, TResultKind::kPng, true},
                        Case{png_file, TResultKind::kBmp, true},
                        Case{jpeg_file, TResultKind::kBmp, true},
                        Case{bmp_file, TResultKind::kJpeg, true},
                        Case{source, TResultKind::kJpeg, true}}) {
    SCOPED_TRACE(c.result.string() + " as " + std::to_string(static_cast<int>(c.kind)));
    EXPECT_EQ(!ResultRefusal(source, c.result, c.kind).empty(), c.refused);
  }
  EXPECT_EQ(ResultRefusal(source, bmp_named_png, TResultKind::kPng),
            "The result " + bmp_named_png.string() + " would replace a file that is not a PNG");
}

// A missing file and a folder both throw EFOpenError, and each message names which of the two it
// was.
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
  // Quality 5 on a 64 by 64 bitmap makes a small JPEG that grows when compressed again at quality
  // 100.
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
  // The compressed size is still measured even though the source's bytes are the ones written.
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
  // Reuses the in.bmp written above; its JPEG is smaller than the bitmap, so the result is written
  // as usual.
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
  // The written file must be a readable JPEG, not a copy of the bitmap.
  EXPECT_NO_THROW(ReadJPEGHeader(ReadWholeFile(Out())));
}

}  // namespace
}  // namespace qvx
