// The registry of picture file formats: which graphic class opens which
// extension, the descriptions shown for them, and the content tests that find
// a reader for a file whose extension lies. One registry is made at start-up
// (io/formats/standard_formats.h) and passed to whoever loads pictures; it keeps the
// picture container's extension table in step with its own lists.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/picture.h"

namespace qvx {

// Kinds of format an extension stands for.
enum FormatKind : uint8_t {
  kFormatRaster = 1,
  kFormatVector = 2,
  kFormatMultiImage = 4,
  kFormatLayered = 8,
  kFormatAnimation = 16,
};
using FormatKinds = uint8_t;

class TFileFormatList {
 public:
  // A graphic class, its common description and how many extensions use it.
  struct TClassEntry {
    const TGraphicClass* graphic_class = nullptr;
    std::string description;
    int count = 0;
  };
  // An extension (lower case, no dot), its own description and its class.
  struct TExtensionEntry {
    std::string extension;
    std::string description;
    FormatKinds kinds = kFormatRaster;
    const TGraphicClass* graphic_class = nullptr;
  };

  // Registers `extension` for `graphic_class` (see the .cpp for the rules).
  // The list keeps a pointer to the descriptor, which must outlive it (the
  // descriptors are constants).
  // Throws EInvalidGraphicOperation "Attempt to register %s twice." when the
  // extension is taken and `replace` is false.
  void RegisterFormat(std::string_view extension, std::string_view common_description,
                      std::string_view individual_description, FormatKinds kinds, bool replace,
                      const TGraphicClass& graphic_class);
  // Removes one extension; its class goes when no extension is left to it.
  void UnregisterFormat(std::string_view extension);
  // Removes a class with all its extensions.
  void UnregisterFormat(const TGraphicClass& graphic_class);

  // The first class, in registration order, whose content test accepts the
  // start of the file or the bytes; nullptr when none does. A file that
  // cannot be read matches nothing.
  const TGraphicClass* ClassForFile(const std::filesystem::path& file) const;
  const TGraphicClass* ClassForStream(std::span<const uint8_t> data) const;

  // The class entry's common description, or "" for an unregistered class.
  std::string DescriptionOf(const TGraphicClass& graphic_class) const;

  const std::vector<TClassEntry>& ClassEntries() const { return classes_; }
  const std::vector<TExtensionEntry>& ExtensionEntries() const { return extensions_; }
  // The picture container's extension table that this registry keeps.
  const TPictureFormats& PictureFormats() const { return picture_formats_; }

 private:
  TClassEntry& FindOrAddClass(const TGraphicClass& graphic_class);
  void DropClassReference(const TGraphicClass& graphic_class);

  std::vector<TClassEntry> classes_;
  std::vector<TExtensionEntry> extensions_;
  TPictureFormats picture_formats_;
};


}  // namespace qvx
