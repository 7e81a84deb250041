#include "cli/commands.h"

#include <cstdio>
#include <iostream>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/bmp_file.h"

namespace qvx::cli {
namespace {

// Reports a failure the way every subcommand does: "qvx: FILE: message".
int Fail(const std::string& file, const std::exception& e) {
  std::cerr << "qvx: " << file << ": " << e.what() << "\n";
  return 1;
}

TBitmap LoadPicture(const std::string& file) {
  std::vector<uint8_t> bytes = ReadWholeFile(file);
  if (!IsBmpContent(bytes)) throw EInvalidGraphic("Unknown picture file format");
  return ReadBmp(bytes);
}

}  // namespace

int RunInfo(const std::string& file, const CommonOptions&) {
  try {
    std::vector<uint8_t> bytes = ReadWholeFile(file);
    if (!IsBmpContent(bytes)) throw EInvalidGraphic("Unknown picture file format");
    BmpHeader h = ReadBmpHeader(bytes);
    std::cout << "File:           " << file << "\n"
              << "Format:         Windows bitmap\n"
              << "Width:          " << h.width << "\n"
              << "Height:         " << h.height << "\n"
              << "Bits per pixel: " << h.bits_per_pixel << "\n"
              << "File size:      " << bytes.size() << "\n";
    return 0;
  } catch (const std::exception& e) {
    return Fail(file, e);
  }
}

int RunDecode(const std::string& input, const std::string& output, const CommonOptions& common) {
  try {
    TBitmap picture = LoadPicture(input).To24Bit();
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
