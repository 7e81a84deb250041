// Compression profile files (".jcp"): Windows-1252 text, CR LF lines of
// key=value under informative section lines, keys matched without regard to
// case. In memory every text is UTF-8; the conversion happens here.
//
// Loading is split in two so that a file is read completely before anything
// changes. LoadProfile reads the file on top of a base profile, which must be
// the image's CaptureProfile (engine/profile_binding.h): every field the file
// does not set keeps the image's current value, except where a missing key
// has a default of its own. The load then ends with
//
//   TProfileFile f = LoadProfile(path, CaptureProfile(image));  // may throw
//   ApplyProfile(image, f.Profile);                             // as usual
//
// (the next compression pass prepares the watermarks ApplyProfile marked
// changed), and every rule of a profile load holds, because the record
// already says it:
//   - groups: the record's MatchMask is the file's (or the image's when the
//     file has none), with the watermark bit added for files of version 3 or
//     older, so ApplyProfile copies the groups that the file intends;
//   - resolution: without the resolution bit the DPI pair is the image's own;
//   - selective area: without "SelectiveCompression" on, every selected-area
//     field (the flag included) is the image's own, so loading never switches
//     selective compression off;
//   - watermarks: records 1..NumOverlays hold the file's values; the fields of
//     the other watermark type, and Description, are the image's record's;
//   - selections: NumSelUnits is 0 when the file lists none (or none fit), so
//     ApplyProfile leaves the image's selections alone; otherwise SelData
//     holds the units that fit and SelDataLength counts them;
//   - ProfileName comes from the file name, KeepJPEGDataMask from the file or
//     the image.
//
// Texts (comment, watermark text, font and picture file names) that contain
// line breaks keep their first line under their key, which is all that a
// reader of plain key=value lines takes, and the rest under "<key>More" with
// "\\", "\r", "\n" and "\0" escaped, so no line of a text can end the
// entry early or pose as a key of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/profile.h"
#include "imaging/limits.h"

namespace qvx {

struct TProfileFile {
  TJPEGProfile Profile;
  int32_t Version = 3;          // "Version", 3 when absent
  bool HasNumSelUnits = false;  // the file has a "NumSelUnits" key
  int32_t DroppedSelUnits = 0;  // units listed but left out because SelData was full
};

// Reads a profile file. Throws EFOpenError / EReadError when it cannot be
// read, EOutOfResources above kMaxProfileFileBytes, and EConvertError
// ("'%s' is not a valid integer value") for a value that is not an integer.
TProfileFile LoadProfile(const std::filesystem::path& path, const TJPEGProfile& base);

// The same from bytes in memory; `file_name` only gives the ProfileName.
TProfileFile LoadProfileFromBytes(std::span<const uint8_t> bytes,
                                  const std::filesystem::path& file_name, const TJPEGProfile& base);

// Why the bytes are not a compression profile, or empty when they are one.
// The reader itself takes any text (it skips what it does not know), so a
// front end that is handed a file by the user asks this first: a profile is
// text, and it has at least one line "KEY=value" whose key a profile has.
// What comes before the first such line must be text too (a picture or
// another binary file fails here); the values after it are not judged, since
// a comment or watermark text may hold any byte.
std::string ProfileContentProblem(std::span<const uint8_t> bytes);

// The profile's name for a file: the file name without folder and without its
// last extension, at most 64 characters.
std::string ProfileNameOf(const std::filesystem::path& file_name);

// The file's bytes for a profile (the engine passes its CaptureProfile()).
std::string FormatProfile(const TJPEGProfile& profile);

// Writes FormatProfile(profile) to `path`, replacing an existing file only
// once the new one is complete. Throws EFCreateError / EWriteError.
void SaveProfile(const TJPEGProfile& profile, const std::filesystem::path& path);

}  // namespace qvx
