/*
 * Builds each result path from a source path and the run's options, and checks the options before
 * a run. Split divides a path into folder, name and last extension. BuildResultFileName puts these
 * back together with a prefix, a suffix, and either the source's own folder or the destination
 * plus the source's sub-folder below the run's folder. CheckBatchOptions returns the first check
 * that fails, in a fixed order, and last compares the first file's result with its source, both
 * without extensions.
 */
#include "batch/batch_options.h"

#include <filesystem>
#include <system_error>

namespace qvx {
namespace {

struct SplitPath {
  std::string folder;     // "" or ending in "/"
  std::string name;       // without the last extension
  std::string extension;  // from the last "." on, or ""
};

// The file name is everything after the last "/"; its extension runs from
// its last "." on (a name without "." has none).
SplitPath Split(const std::string& path) {
  SplitPath parts;
  // Only "/" separates folders, so a path with no slash is all file name and has an empty folder.
  size_t slash = path.rfind('/');
  size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  parts.folder = path.substr(0, name_start);
  std::string file = path.substr(name_start);
  // The dot is sought in the file name alone, so a dot in a folder never counts: "/a.b/c" has no
  // extension.
  size_t dot = file.rfind('.');
  if (dot == std::string::npos) {
    parts.name = file;
  } else {
    parts.name = file.substr(0, dot);
    parts.extension = file.substr(dot);
  }
  return parts;
}

// The part of `folder` below `run_folder`, ending in "/"; empty when the
// folder is the run's folder itself or lies outside it.
std::string SubFolderBelow(const std::string& folder, const std::string& run_folder) {
  if (run_folder.empty()) return {};
  std::string base = WithTrailingSlash(run_folder);
  // The length test rejects the run's folder itself. Comparing against base, which ends in "/",
  // keeps "/srcx/" from counting as below "/src". For example, folder "/src/a/b/" with run "/src"
  // gives "a/b/".
  if (folder.size() <= base.size() || folder.compare(0, base.size(), base) != 0) return {};
  return folder.substr(base.size());
}

std::string NamePart(uint8_t kind, const std::string& text, int32_t number,
                     const TBatchProcOptions& options) {
  // Any other kind, kNamePartNone included, adds nothing.
  if (kind == kNamePartText) return text;
  if (kind == kNamePartNumber)
    return FormatBatchNumber(number, options.LeadingZeros, options.DigitCount);
  return {};
}

std::string WithoutExtension(const std::string& path) {
  SplitPath parts = Split(path);
  return parts.folder + parts.name;
}

}  // namespace

std::string WithTrailingSlash(const std::string& folder) {
  // An empty folder stays empty rather than becoming "/".
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

std::string FormatBatchNumber(int32_t number, bool leading_zeros, int32_t digits) {
  std::string text = std::to_string(number);
  // Pads only when the text is shorter: 7 with 3 digits gives "007", while 12345 with 4 digits
  // stays whole.
  if (leading_zeros && digits > 0 && text.size() < static_cast<size_t>(digits))
    text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
  return text;
}

std::string BuildResultFileName(const std::string& source, const TBatchProcOptions& options) {
  SplitPath parts = Split(source);
  std::string extension = parts.extension.empty() ? ".jpg" : parts.extension;
  std::string body = options.KeepOriginalName ? parts.name : std::string();
  // The prefix goes in front of whatever body was chosen, so without KeepOriginalName the body is
  // just prefix plus suffix.
  body = NamePart(options.PrefixKind, options.PrefixText, options.PrefixNumber, options) + body;
  body += NamePart(options.SuffixKind, options.SuffixText, options.SuffixNumber, options);
  // A source outside the run's folder adds no sub-folder and lands straight in the destination.
  std::string folder = options.DestFolder.empty()
                           ? parts.folder
                           : WithTrailingSlash(options.DestFolder) +
                                 SubFolderBelow(parts.folder, options.SourceFolder);
  if (options.ForceJpegExtension) {
    extension = ".jpg";
    // A forced ".jpg" on an empty body would leave a bare ".jpg", so "TEMP" takes its place.
    if (body.empty()) body = "TEMP";
  }
  return folder + body + extension;
}

std::string ResultNameExample(const TBatchProcOptions& options) {
  // The destination and the per-file ".jpg" forcing are cleared, so the example shows only the
  // name the options make.
  TBatchProcOptions example = options;
  example.DestFolder.clear();
  example.ForceJpegExtension = false;
  return BuildResultFileName("filename.jpg", example);
}

TBatchOptionsCheck CheckBatchOptions(const TBatchProcOptions& options, bool other_destination,
                                     const std::string& first_file, bool profile_required) {
  using V = TBatchOptionsVerdict;
  const bool no_profile = options.ProfileFile.empty();
  if (no_profile && profile_required)
    return {V::kNoProfile, "Compresssion profile is not selected"};
  std::error_code error;
  // A profile is looked for only when one is named. An error from exists counts as missing.
  if (!no_profile && !std::filesystem::exists(options.ProfileFile, error))
    return {V::kProfileMissing, "Cannot load file " + options.ProfileFile};
  // This comes before the name checks, so a missing destination is reported even when names would
  // also clash.
  if (other_destination && options.DestFolder.empty())
    return {V::kNoDestination, "Destination folder is not selected"};
  // Without the original name and without a number in front or behind, every file would get the
  // same name.
  if (!options.KeepOriginalName && options.PrefixKind != kNamePartNumber &&
      options.SuffixKind != kNamePartNumber)
    return {V::kNamesWillNotDiffer, "Resulting file names will not differ"};
  // For example, "/in/a.png" with no destination and no name parts builds "/in/a.png", and both
  // become "/in/a".
  if (!first_file.empty() &&
      WithoutExtension(BuildResultFileName(first_file, options)) == WithoutExtension(first_file))
    return {V::kConfirmOverwrite,
            "Source and resulting file names are identical. This may cause: \r\n\r\n1     Source "
            "images will be replaced by processed images. The size, quality, or other values of "
            "original images may be lost"
            "\r\n2     The destination folder will contain processed images mixed amid source "
            "images\r\n\r\nWould you like to proceed?"};
  return {};
}

}  // namespace qvx
