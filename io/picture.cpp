/*
 * Keeps the registry that maps lower-case file extensions to graphic classes, and loads a picture
 * file through it. TPicture::LoadFromFile asks RegisteredClassFor for the class and creates a
 * graphic of it. Unless the caller gave a sibling reader, it hands the graphic one that reads
 * same-named files in the same folder. TGraphic::LoadFromFile then reads the whole file and passes
 * it to LoadFromBytes. Extensions are lowered before every lookup or comparison, so "JPG" and
 * "jpg" share one entry.
 */
#include "io/picture.h"

#include <algorithm>
#include <cctype>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "io/messages.h"

namespace qvx {
namespace {

std::string ToLower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps bytes above 127 valid arguments for std::tolower.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The extension as written, without the dot.
std::string ExtensionOf(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // path::extension includes the dot, which is dropped here; a file with no extension gives empty
  // text.
  return ext.empty() ? ext : ext.substr(1);
}

// Reads the files beside `file` that share its name.
auto SiblingFileReader(const std::filesystem::path& file) {
  // The path is captured by copy, so the reader stays usable after the caller's path is gone.
  return [file](std::string_view extension) -> std::optional<std::vector<uint8_t>> {
    std::string dotted(1, '.');
    dotted.append(extension);
    std::filesystem::path sibling = file;
    // replace_extension swaps only the last extension, so "scan.tif" asked for "hdr" reads
    // "scan.hdr".
    sibling.replace_extension(dotted);
    std::error_code ec;
    // A missing sibling, or one that is not a regular file, gives nullopt. The error_code form
    // keeps this check from throwing.
    if (!std::filesystem::is_regular_file(sibling, ec)) return std::nullopt;
    try {
      // Only EQvxError from the read is turned into nullopt; other exceptions reach the caller.
      return ReadWholeFile(sibling, kMaxSiblingFileBytes);
    } catch (const EQvxError&) {
      return std::nullopt;
    }
  };
}

}  // namespace

std::string LowerExtensionOf(const std::filesystem::path& file) {
  return ToLower(ExtensionOf(file));
}

void TPictureFormats::RegisterFileFormat(std::string_view extension, std::string_view description,
                                         const TGraphicClass& graphic_class) {
  // A second registration of an extension replaces its description and class in place, keeping the
  // entry's position. Each lower-cased extension therefore appears at most once.
  std::string key = ToLower(extension);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.extension == key; });
  if (it == entries_.end()) {
    entries_.push_back({key, std::string(description), &graphic_class});
  } else {
    it->description = description;
    it->graphic_class = &graphic_class;
  }
}

void TPictureFormats::UnregisterFileFormat(std::string_view extension) {
  std::string key = ToLower(extension);
  std::erase_if(entries_, [&](const Entry& e) { return e.extension == key; });
}

void TPictureFormats::UnregisterGraphicClass(const TGraphicClass& graphic_class) {
  // Removes every extension whose class compares equal to the given one under TGraphicClass's ==.
  std::erase_if(entries_, [&](const Entry& e) { return *e.graphic_class == graphic_class; });
}

const TGraphicClass* TPictureFormats::ClassForExtension(std::string_view extension) const {
  std::string key = ToLower(extension);
  for (const Entry& e : entries_)
    if (e.extension == key) return e.graphic_class;
  return nullptr;
}

const TGraphicClass& RegisteredClassFor(const std::filesystem::path& file,
                                        const TPictureFormats& formats) {
  const TGraphicClass* graphic_class = formats.ClassForExtension(ExtensionOf(file));
  // An empty extension is refused even if an entry exists for it. The message carries the
  // extension as written, so "photo" gives "Unknown picture file extension (.)".
  if (graphic_class == nullptr || ExtensionOf(file).empty())
    throw EInvalidGraphic(messages::FormatMessage(messages::kUnknownExtension, ExtensionOf(file)),
                          GraphicFault::kUnsupported);
  return *graphic_class;
}

void TGraphic::LoadFromFile(const std::filesystem::path& file, const GraphicLoadOptions& options) {
  LoadFromBytes(ReadWholeFile(file), options);
}

void TPicture::LoadFromFile(const std::filesystem::path& file, const TPictureFormats& formats,
                            const GraphicLoadOptions& options) {
  const TGraphicClass& graphic_class = RegisteredClassFor(file, formats);
  GraphicLoadOptions file_options = options;
  if (!file_options.sibling_file) file_options.sibling_file = SiblingFileReader(file);
  // The new graphic is fully loaded before it replaces graphic_, so a load that throws leaves the
  // previous graphic in place.
  std::unique_ptr<TGraphic> graphic = graphic_class.create();
  graphic->LoadFromFile(file, file_options);
  graphic_ = std::move(graphic);
}

}  // namespace qvx
