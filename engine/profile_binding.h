// Moving a whole parameter set between a TJPEGProfile and an engine's
// working settings, group by group.
#pragma once

#include <filesystem>

#include "engine/jpeg_image.h"
#include "engine/profile.h"

namespace qvx {

// The engine's working settings as a profile.
TJPEGProfile CaptureProfile(const TJPEGImage& image);

// Copies the groups set in the profile's own MatchMask onto the engine.
// Without the resolution group the profile's DPI pair is first refreshed
// from the engine, which is why the profile is taken by reference.
void ApplyProfile(TJPEGImage& image, TJPEGProfile& profile);

// A whole profile load: reads the file on top of the engine's own settings
// (so what the file leaves out stays) and applies it. Throws what reading
// the file throws, before the engine has changed.
void ApplyProfileFile(TJPEGImage& image, const std::filesystem::path& file);

// Precision of the engine's sampling factors: 1 high (luma and chroma 1×1),
// 2 low (luma 1×1, chroma 2×2), else 0 normal; always 0 for a gray engine.
uint8_t PrecisionOf(const TJPEGImage& image);
// The precision the sampling factors stand for, gray or not.
uint8_t SamplingPrecision(const TWorkingSettings& settings);
// Sets the sampling factors of precision 0, 1 or 2; other values change nothing.
void SetPrecision(TWorkingSettings& settings, uint8_t precision);

// The groups of the panels' reset buttons.
enum class TResetGroup {
  kBaseLevels,         // luma and chroma levels to 50
  kSelectedLevels,     // selected-area levels and threshold to 50
  kBaseEqualizer,      // equalizer bands to 0
  kSelectedEqualizer,  // selected-area bands to 0
  kBasePrefilter,      // no prefilter, default levels and radius
  kSelectedPrefilter,  // the same for the selected area
  kWatermarks,         // every watermark deleted
};

// Resets one group of the working settings; returns whether anything changed.
bool ResetGroup(TJPEGImage& image, TResetGroup group);

}  // namespace qvx
