#include "cli/commands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string_view>
#include <utility>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "imaging/resample_params.h"
#include "imaging/resampler.h"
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

// A whole decimal number in 0..max; an empty text reads as 0 when allowed.
std::optional<int32_t> ParseSide(std::string_view text, int32_t max, bool empty_is_zero) {
  if (text.empty()) return empty_is_zero ? std::optional<int32_t>(0) : std::nullopt;
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > max)
    return std::nullopt;
  return value;
}

// "WxH" in pixels, each side at most a picture's largest side.
std::optional<ResampleSettings> ParsePixelBox(const std::string& text, bool empty_is_zero) {
  size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return std::nullopt;
  constexpr auto kMaxSide = static_cast<int32_t>(ImageLimits::kMaxSide);
  auto w = ParseSide(std::string_view(text).substr(0, x), kMaxSide, empty_is_zero);
  auto h = ParseSide(std::string_view(text).substr(x + 1), kMaxSide, empty_is_zero);
  if (!w || !h) return std::nullopt;
  ResampleSettings p;
  p.Width = *w;
  p.Height = *h;
  p.WUnits = p.HUnits = 0;
  p.KeepAspect = true;
  p.Method = kResampleBicubicHQ;
  p.Fidelity = kFullFidelity;
  return p;
}

}  // namespace

std::optional<ResampleSettings> ParseResizeSize(const std::string& text) {
  if (!text.empty() && text.back() == '%') {
    // The resize dialog's percentages go up to 10000.
    auto percent = ParseSide(std::string_view(text).substr(0, text.size() - 1), 10000, false);
    if (!percent || *percent == 0) return std::nullopt;
    ResampleSettings p;
    p.Width = p.Height = *percent;
    p.WUnits = p.HUnits = 1;
    p.KeepAspect = true;
    p.Method = kResampleBicubicHQ;
    p.Fidelity = kFullFidelity;
    return p;
  }
  auto p = ParsePixelBox(text, true);
  if (!p || p->Width + p->Height == 0) return std::nullopt;
  return p;
}

std::optional<ResampleSettings> ParseThumbnailSize(const std::string& text) {
  auto p = ParsePixelBox(text, false);
  if (!p || p->Width == 0 || p->Height == 0) return std::nullopt;
  p->Purpose = 1;
  return p;
}

std::optional<int> ParseResampleMethod(const std::string& name) {
  if (name == "bicubic-hq") return kResampleBicubicHQ;
  if (name == "b-spline") return kResampleBSpline;
  if (name == "bell") return kResampleBell;
  if (name == "mitchell") return kResampleMitchell;
  return std::nullopt;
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

int RunResize(const std::string& input, const std::string& output, const ResampleSettings& params,
              const CommonOptions& common) {
  try {
    TBitmap picture = LoadPicture(input);
    const int w = picture.Width(), h = picture.Height();
    if (ResampleNotNeeded(params, w, h)) {
      SaveBmpFile(picture.To24Bit(), output);
      if (!common.quiet)
        std::cerr << input << " -> " << output << " (" << w << " x " << h
                  << ", no resizing needed)\n";
      return 0;
    }
    TBitmap target = CreateTargetBitmap(params, w, h);
    Resample(picture, target, params.Method, {}, params.Fidelity);
    SaveBmpFile(target, output);
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << target.Width() << " x "
                << target.Height() << ", " << ResampleMethodName(params.Method) << ")\n";
    return 0;
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

std::optional<PrefilterOption> ParsePrefilterOption(const std::string& text) {
  static constexpr std::pair<std::string_view, TPrefilterKind> kKinds[] = {
      {"smoothing", TPrefilterKind::pkSmoothing},
      {"unsharp", TPrefilterKind::pkUnsharpMasking},
      {"noise", TPrefilterKind::pkNoiseRemoving},
      {"luma", TPrefilterKind::pkLumaEqualizing},
      {"range", TPrefilterKind::pkRangeEqualizing}};
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  PrefilterOption option;
  const std::string_view name = std::string_view(text).substr(0, colon);
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const auto& k) { return k.first == name; });
  if (kind == std::end(kKinds)) return std::nullopt;
  option.kind = kind->second;
  std::string_view rest = std::string_view(text).substr(colon + 1);
  const size_t second = rest.find(':');
  auto number = [](std::string_view digits, int low, int high) -> std::optional<int> {
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < low || value > high)
      return std::nullopt;
    return value;
  };
  std::optional<int> level = number(rest.substr(0, second), 0, 100);
  if (!level) return std::nullopt;
  option.level = *level;
  if (second != std::string_view::npos) {
    std::optional<int> radius = number(rest.substr(second + 1), 1, 9);
    if (!radius) return std::nullopt;
    option.radius = *radius;
  }
  return option;
}

int RunPrefilter(const std::string& input, const std::string& output,
                 const PrefilterOption& filter, const CommonOptions& common) {
  try {
    TBitmap picture = LoadPicture(input).To24Bit();
    TBitmap filtered = PrefilterBitmap(picture, filter.kind, filter.level, filter.radius);
    SaveBmpFile(filtered, output);
    if (!common.quiet)
      std::cerr << input << " -> " << output << " (" << filtered.Width() << " x "
                << filtered.Height() << ", level " << filter.level << ", radius " << filter.radius
                << ")\n";
    return 0;
  } catch (const std::exception& e) {
    return Fail(input, e);
  }
}

}  // namespace qvx::cli
