// The picture container and the graphic classes it can hold.
//
// A graphic is one loaded picture file: a Windows bitmap, a JPEG image, or a
// picture read by one of the format readers. A graphic class describes one
// kind of graphic: its name, how to make an empty one and, for the format
// readers, how to recognise its files by content. The container picks the
// class for a file by its extension from a table of registrations that the
// format registry keeps; there is no program-wide table.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/limits.h"
#include "io/progress.h"

namespace qvx {

// What every load is given by its caller.
struct GraphicLoadOptions {
  ImageLimits limits;
  LoadProgressEvent progress;  // may be empty
  // The bytes of the file beside the one being loaded that has the same name
  // and the given extension (without the dot), or nothing when there is no
  // such file. Formats that keep part of a picture in a second file (the
  // Dr. Halo palette) use it. TPicture::LoadFromFile sets it when empty;
  // loads from memory have none.
  std::function<std::optional<std::vector<uint8_t>>(std::string_view extension)> sibling_file = {};
};

// What the file information shows of a picture, known from its header.
struct TPictureFacts {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;  // as ImageBitsPerPixel reports it after a load
  bool operator==(const TPictureFacts&) const = default;
};

// A picture file's resolution in dots per inch.
struct TStatedResolution {
  double x = 0;
  double y = 0;
};

class TGraphic {
 public:
  virtual ~TGraphic() = default;

  // The class name the file information reports the format by ("TBitmap",
  // "TJPEGImage", "TTIFFGraphic", ...).
  virtual std::string_view ClassName() const = 0;

  // Replaces the graphic with the picture in `data`, the whole bytes of a
  // file. Throws an EQvxError on anything it cannot read; the graphic is then
  // empty.
  virtual void LoadFromBytes(std::span<const uint8_t> data, const GraphicLoadOptions& options) = 0;
  // The same from a file; a class may read its pixels straight from the
  // file instead of from the whole file held in memory.
  virtual void LoadFromFile(const std::filesystem::path& file, const GraphicLoadOptions& options);

  // Reads only the header at the start of `data` (a file's first bytes or all
  // of them) and returns the facts a successful load of the whole file would
  // report, checked against the picture limits; decodes and allocates no
  // pixels and leaves the graphic empty. Throws like LoadFromBytes for a header this
  // class cannot use, or one that runs past the end of `data`.
  virtual TPictureFacts ReadFacts(std::span<const uint8_t> data,
                                  const GraphicLoadOptions& options) = 0;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }

  // The bits per pixel the file information shows for this picture.
  virtual int ImageBitsPerPixel() const = 0;

  // The picture as a bitmap; a graphic that keeps its file's coded data
  // (JPEG) decodes it on first use. Throws when decoding fails.
  virtual const TBitmap& Bitmap() = 0;
  // The picture moved out as a bitmap, for a caller that keeps it and drops
  // the graphic: no copy where the graphic holds a bitmap itself. The
  // graphic is left without pixels.
  virtual TBitmap TakeBitmap() { return Bitmap(); }

  // The resolution the loaded file states, in dots per inch, when it states
  // one (both directions above zero).
  virtual std::optional<TStatedResolution> StatedResolution() const { return std::nullopt; }
};

// A kind of graphic. Descriptors are constants; two are the same class when
// their names are equal.
struct TGraphicClass {
  std::string_view name;
  std::unique_ptr<TGraphic> (*create)() = nullptr;
  // Only the format readers have a content test; it looks at the start of a
  // file's bytes.
  bool (*matches_content)(std::span<const uint8_t> data) = nullptr;

  bool operator==(const TGraphicClass& other) const { return name == other.name; }
};

// The container's own extension table: which class opens files with which
// extension (stored in lower case, without the dot), with a description.
class TPictureFormats {
 public:
  struct Entry {
    std::string extension;
    std::string description;
    const TGraphicClass* graphic_class = nullptr;
  };

  // Adds the extension, or points an extension already there to `graphic_class`.
  void RegisterFileFormat(std::string_view extension, std::string_view description,
                          const TGraphicClass& graphic_class);
  void UnregisterFileFormat(std::string_view extension);
  // Removes every extension of the class.
  void UnregisterGraphicClass(const TGraphicClass& graphic_class);

  // The class for an extension in any case (without the dot), or nullptr.
  const TGraphicClass* ClassForExtension(std::string_view extension) const;
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The class `formats` registers for the extension of `file` (any case).
// Throws EInvalidGraphic "Unknown picture file extension (.%s)" when none.
const TGraphicClass& RegisteredClassFor(const std::filesystem::path& file,
                                        const TPictureFormats& formats);

// Holds at most one graphic.
class TPicture {
 public:
  // Loads the file with the class registered for its extension. Throws
  // EInvalidGraphic "Unknown picture file extension (.%s)" when there is
  // none, else whatever reading or loading raises; the graphic held before
  // stays on failure.
  void LoadFromFile(const std::filesystem::path& file, const TPictureFormats& formats,
                    const GraphicLoadOptions& options = {});

  void Assign(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  void Clear() { graphic_.reset(); }

  // The graphic held, or nullptr.
  TGraphic* Graphic() { return graphic_.get(); }
  const TGraphic* Graphic() const { return graphic_.get(); }
  bool Empty() const { return graphic_ == nullptr || graphic_->Empty(); }

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// The extension of a file name without the dot, in lower case ("" when none).
std::string LowerExtensionOf(const std::filesystem::path& file);

}  // namespace qvx
