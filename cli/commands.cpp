#include "cli/commands.h"

#include <cstdio>
#include <iostream>

#include "cli/compress_options.h"
#include "engine/jpeg_image.h"
#include "engine/profile_binding.h"
#include "engine/profile_file.h"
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

int RunCompress(const std::string& input, const std::string& output,
                const CompressOptions& options, const CommonOptions& common) {
  try {
    TBitmap picture = LoadPicture(input);
    TJPEGImage engine;
    engine.AssignBitmap(picture);
    if (!options.profile.empty()) {
      TProfileFile file = LoadProfile(options.profile, CaptureProfile(engine));
      ApplyProfile(engine, file.Profile);
    }
    ApplyCompressOptions(options, engine);
    engine.CompressHeld();
    if (!engine.HasJPEGData()) {
      std::string why = engine.MessageList.empty() ? "the compression produced no data"
                                                   : engine.MessageList.back();
      throw EGraphicCompression(why);
    }
    engine.SaveToFile(output);
    if (!common.quiet) {
      int64_t raw = static_cast<int64_t>(engine.Width()) * engine.Height() * 3;
      char ratio[32];
      std::snprintf(ratio, sizeof ratio, "%.2f",
                    static_cast<double>(raw) / static_cast<double>(engine.CompressedSize()));
      std::cerr << input << " -> " << output << ": " << engine.Width() << " x " << engine.Height()
                << ", " << raw << " -> " << engine.CompressedSize() << " bytes, ratio 1:" << ratio
                << "\n";
      for (const std::string& m : engine.MessageList) std::cerr << "qvx: warning: " << m << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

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
