// Moving a whole parameter set between a TJPEGProfile and an engine's
// working settings, group by group.
#pragma once

#include <filesystem>

#include "engine/jpeg_image.h"
#include "engine/profile.h"

namespace qvx {

// The engine's working settings as a profile.
TJPEGProfile CaptureProfile(const TJPEGImage& engine);

// Copies the groups set in the profile's own MatchMask onto the engine.
// Without the resolution group the profile's DPI pair is first refreshed
// from the engine, which is why the profile is taken by reference.
void ApplyProfile(TJPEGImage& engine, TJPEGProfile& profile);

// A whole profile load: reads the file on top of the engine's own settings
// (so what the file leaves out stays) and applies it. Throws what reading
// the file throws, before the engine has changed.
void ApplyProfileFile(TJPEGImage& engine, const std::filesystem::path& file);

// Precision of the engine's sampling factors: 1 high (luma and chroma 1×1),
// 2 low (luma 1×1, chroma 2×2), else 0 normal; always 0 for a gray engine.
uint8_t PrecisionOf(const TJPEGImage& engine);
// Sets the sampling factors of precision 0, 1 or 2; other values change nothing.
void SetPrecision(TWorkingSettings& settings, uint8_t precision);

// The panels' reset buttons: group 0 base levels, 1 selected-area levels,
// 2 base bands, 3 selected-area bands, 4 base prefilter, 5 selected-area
// prefilter, 6 watermarks. Returns whether anything changed.
bool ResetGroup(TJPEGImage& engine, int group);

}  // namespace qvx
