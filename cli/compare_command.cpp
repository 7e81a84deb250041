/*
 * Declares and runs the compare subcommand. Both files are loaded through the standard format list
 * into bitmaps, and their sizes are checked to match. ComparePictures then supplies the figures,
 * which are printed either as aligned text or as one JSON object. The first file is loaded before
 * the second, so a failure names the file that was loading at the time. In JSON mode a failure
 * still writes an object with an "error" key to standard output before the message on standard
 * error.
 */
#include "cli/compare_command.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "batch/workflow.h"
#include "cli/commands.h"
#include "cli/report.h"
#include "cli/std_streams.h"
#include "imaging/errors.h"
#include "imaging/quality_metrics.h"
#include "io/formats/standard_formats.h"
#include "io/jpeg_graphic.h"
#include "io/picture_loader.h"

namespace qvx::cli {
namespace {

// SSIM as --metrics writes it.
constexpr int kSsimDecimals = 6;

// The pixels of a picture file as the loaders read it (a JPEG decoded, not
// turned by its EXIF orientation); the decoder's warnings are printed.
TBitmap LoadPixels(const TFileFormatList& formats, const std::string& name,
                   const CommonOptions& common) {
  const InputFile file(name);
  // A refusal reason becomes an EFOpenError so that RunCompare's catch reports it the same way as
  // any other load failure.
  if (std::string why = SourceRefusal(file.Path()); !why.empty())
    throw EFOpenError("Cannot open file " + name + ": " + why);
  TPicture picture;
  TImageFileInfo info;
  LoadPictureFile(formats, picture, file.Path(), info);
  // Called before the warnings are read, because the JPEG's MessageList is filled only by this
  // decode.
  picture.Graphic()->Bitmap();  // a JPEG is decoded here
  if (auto* jpeg = dynamic_cast<TJpegGraphic*>(picture.Graphic()))
    PrintWarnings(name, jpeg->Image().MessageList, common);
  return picture.Graphic()->TakeBitmap();
}

std::string Decibels(double psnr) {
  // PSNR of identical pictures is infinite, so it is spelled out instead of formatted; otherwise
  // 38.456 prints as "38.46 dB".
  if (std::isinf(psnr)) return "inf dB (identical)";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", psnr);
  return text;
}

std::string SizeText(const TBitmap& picture) {
  return std::to_string(picture.Width()) + " x " + std::to_string(picture.Height());
}

void PrintText(const TBitmap& picture, const TPictureDifference& d) {
  char ssim[32];
  std::snprintf(ssim, sizeof ssim, "%.*f", kSsimDecimals, d.luma.ssim);
  std::cout << "Size:            " << SizeText(picture) << "\n"
            << "PSNR Y:          " << Decibels(d.luma.psnr) << "\n"
            << "PSNR RGB:        " << Decibels(d.rgb_psnr) << "\n"
            << "SSIM:            " << ssim << "\n"
            << "Max difference:  " << d.max_difference << "\n";
}

// Both file names open every JSON object, whether it reports figures or an error.
JsonObject Names(const CompareCommandOptions& o) {
  JsonObject facts;
  facts.AddFileName("first", o.first).AddFileName("second", o.second);
  return facts;
}

}  // namespace

CLI::App* AddCompareCommand(CLI::App& app, CompareCommandOptions& o) {
  CLI::App* command = app.add_subcommand(
      "compare", "Compare two pictures of the same size: PSNR (luma and RGB), SSIM and the "
                 "largest sample difference");
  command->add_option("FIRST", o.first, "Picture file (- for standard input)")->required();
  command->add_option("SECOND", o.second, "Picture file of the same size")->required();
  command->add_flag("--json", o.json,
                    "Write the figures as one JSON object to standard output (PSNR of identical "
                    "pictures as null)");
  return command;
}

int RunCompare(const CompareCommandOptions& o, const CommonOptions& common) {
  // Standard input can be read only once, so it cannot stand for both pictures.
  if (IsStandardStream(o.first) && IsStandardStream(o.second))
    return UsageError("-: standard input can be only one of the two pictures");
  const TFileFormatList formats = MakeStandardFormatList();
  TBitmap first, second;
  // Names the file being loaded; it moves to the second name only after the first load has
  // succeeded.
  std::string failing = o.first;
  try {
    first = LoadPixels(formats, o.first, common);
    failing = o.second;
    second = LoadPixels(formats, o.second, common);
  } catch (const std::exception& e) {
    if (o.json) std::cout << Names(o).Add("error", e.what()).Text() << "\n";
    std::cerr << "qvx: " << failing << ": " << e.what() << "\n";
    return 1;
  }
  // A size mismatch is bad usage (status 2), not a failed file (status 1).
  if (first.Width() != second.Width() || first.Height() != second.Height()) {
    // For a 640x480 first picture and a 320x240 second one, this reads "is 320 x 240, FIRST is 640
    // x 480", following the second name.
    const std::string why = "is " + SizeText(second) + ", " + o.first + " is " + SizeText(first);
    if (o.json) std::cout << Names(o).Add("error", why).Text() << "\n";
    return UsageError(o.second + ": " + why + " (compare takes two pictures of the same size)");
  }
  const TPictureDifference d = ComparePictures(first, second);
  if (o.json) {
    std::cout << Names(o)
                     .Add("width", first.Width())
                     .Add("height", first.Height())
                     .Add("psnr_y", d.luma.psnr)
                     .Add("psnr_rgb", d.rgb_psnr)
                     .Add("ssim", d.luma.ssim, kSsimDecimals)
                     .Add("max_difference", d.max_difference)
                     .Add("identical", d.max_difference == 0)
                     .AddNull("error")
                     .Text()
              << "\n";
    return 0;
  }
  PrintText(first, d);
  return 0;
}

}  // namespace qvx::cli
