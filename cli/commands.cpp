#include "cli/commands.h"

#include <cstdio>
#include <iostream>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/bmp_file.h"
#include "io/format_registry.h"
#include "io/picture_loader.h"

namespace qvx::cli {
namespace {

// Reports a failure the way every subcommand does: "qvx: FILE: message".
int Fail(const std::string& file, const std::exception& e) {
  std::cerr << "qvx: " << file << ": " << e.what() << "\n";
  return 1;
}

const char* YesNo(bool flag) { return flag ? "yes" : "no"; }

std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

void PrintInfo(const TImageFileInfo& info) {
  std::cout << "File:              " << info.file_name << "\n"
            << "Format:            "
            << (info.format_recognised ? info.format_description : std::string("not recognised"))
            << " (" << int{info.format_number} << ")\n"
            << "Loaded by content: " << YesNo(info.loaded_by_content) << "\n"
            << "Width:             " << info.width << "\n"
            << "Height:            " << info.height << "\n"
            << "Bits per pixel:    " << info.bits_per_pixel << "\n"
            << "File size:         " << info.file_size << "\n"
            << "Raw size:          " << info.raw_size << "\n"
            << "Raw size 24 bits:  " << info.raw_size_24 << "\n"
            << "Ratio:             " << Decimal(info.ratio) << "\n"
            << "Ratio 24 bits:     " << Decimal(info.ratio_24) << "\n"
            << "File bits/pixel:   " << Decimal(info.file_bits_per_pixel) << "\n"
            << "Created:           " << FormatDateTime(info.created) << "\n"
            << "Modified:          " << FormatDateTime(info.modified) << "\n";
}

}  // namespace

int RunInfo(const std::string& file, const CommonOptions&) {
  try {
    const TFileFormatList formats = MakeStandardFormatList();
    TPicture picture;
    TImageFileInfo info;
    LoadPictureFile(formats, picture, file, info);
    PrintInfo(info);
    return 0;
  } catch (const std::exception& e) {
    return Fail(file, e);
  }
}

int RunDecode(const std::string& input, const std::string& output, const CommonOptions& common) {
  try {
    const TFileFormatList formats = MakeStandardFormatList();
    TPicture container;
    TImageFileInfo info;
    LoadPictureFile(formats, container, input, info);
    TBitmap picture = container.Graphic()->Bitmap().To24Bit();
    SaveBmpFile(picture, output);
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << picture.Width() << " x "
                << picture.Height() << ", 24 bits)\n";
    return 0;
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

}  // namespace qvx::cli
