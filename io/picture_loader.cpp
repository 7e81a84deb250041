#include "io/picture_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <vector>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "io/bitmap_graphic.h"
#include "io/bmp_file.h"
#include "io/jpeg_graphic.h"

namespace qvx {
namespace {

constexpr std::array<std::string_view, 16> kFormatClassNames{
    "TBitmap",     "TJPEGImage",  "TTIFFGraphic", "TEPSGraphic",     "TPCXGraphic", "TPSDGraphic",
    "TGIFGraphic", "TPNGGraphic", "TPCDGraphic",  "TTargaGraphic",   "TPSPGraphic", "TCUTGraphic",
    "TPPMGraphic", "TSGIGraphic", "TRLAGraphic",  "TAutodeskGraphic"};

LocalDateTime ToLocal(const struct statx_timestamp& stamp) {
  const time_t seconds = static_cast<time_t>(stamp.tv_sec);
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Size and times of the file; any failure leaves them unset.
void ReadFileFacts(const std::filesystem::path& file, TImageFileInfo& info) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct statx st {};
  const int rc =
      statx(fd, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &st);
  close(fd);
  if (rc != 0) return;
  info.file_size = static_cast<int64_t>(st.stx_size);
  // Not every file system keeps a birth time; the status-change time is the
  // closest stand-in.
  info.created = ToLocal((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
  info.modified = ToLocal(st.stx_mtime);
  info.file_facts_read = true;
}

int64_t RawSize(int64_t width, int64_t height, int bits_per_pixel) {
  if (width <= 0 || height <= 0 || bits_per_pixel <= 0) return 0;
  auto row = PaddedRowBytes(width, bits_per_pixel);
  auto total = row ? CheckedMul(*row, static_cast<uint64_t>(height)) : std::nullopt;
  return total ? static_cast<int64_t>(*total) : 0;
}

// The bits per pixel the information shows for a graphic of a class.
int InfoBitsPerPixel(std::string_view class_name, int bits) {
  // GIF pixels are palette indices, whatever the properties record says.
  if (class_name == "TGIFGraphic") bits = std::min(bits, 8);
  return bits;
}

// The facts of the picture, its ratios and the format by class name.
void FillPictureFacts(std::string_view class_name, const TPictureFacts& picture,
                      const TFileFormatList& formats, TImageFileInfo& info) {
  info.format_number = FormatNumberOf(class_name);
  if (info.format_number != 0) {
    info.format_recognised = true;
    info.format_description = formats.DescriptionOf(TGraphicClass{class_name});
    info.width = picture.width;
    info.height = picture.height;
    info.bits_per_pixel = InfoBitsPerPixel(class_name, picture.bits_per_pixel);
  }
  info.raw_size = RawSize(info.width, info.height, info.bits_per_pixel);
  info.raw_size_24 = RawSize(info.width, info.height, 24);
  if (info.file_size > 0) {
    info.ratio = static_cast<double>(info.raw_size) / static_cast<double>(info.file_size);
    info.ratio_24 = static_cast<double>(info.raw_size_24) / static_cast<double>(info.file_size);
  }
  const int64_t pixels = static_cast<int64_t>(info.width) * info.height;
  if (pixels > 0)
    info.file_bits_per_pixel =
        static_cast<double>(info.file_size) * 8.0 / static_cast<double>(pixels);
}

// The facts of a class's header in `data`, or nullopt when it refuses them
// (its failure then goes to `failure` when given).
std::optional<TPictureFacts> TryReadFacts(const TGraphicClass& graphic_class,
                                          std::span<const uint8_t> data,
                                          const GraphicLoadOptions& options,
                                          std::exception_ptr* failure = nullptr) {
  try {
    return graphic_class.create()->ReadFacts(data, options);
  } catch (const std::exception&) {
    if (failure) *failure = std::current_exception();
    return std::nullopt;
  }
}

struct ClassFacts {
  std::string_view class_name;
  TPictureFacts facts;
};

// The content fallback of LoadGraphicByContent, reading headers only.
std::optional<ClassFacts> FactsByContent(const TFileFormatList& formats,
                                         std::span<const uint8_t> data,
                                         const GraphicLoadOptions& options) {
  const TGraphicClass* ways[] = {IsBmpContent(data) ? &BitmapGraphicClass() : nullptr,
                                 IsJpegContent(data) ? &JpegGraphicClass() : nullptr,
                                 formats.ClassForStream(data)};
  for (const TGraphicClass* way : ways)
    if (way != nullptr)
      if (auto facts = TryReadFacts(*way, data, options)) return ClassFacts{way->name, *facts};
  return std::nullopt;
}

// Large enough for every header the readers meet in practice (a JPEG's EXIF
// and ICC segments come before its frame header) and small beside a photo.
constexpr uint64_t kFileStartBytes = 64 * 1024;

// One way of the content fallback: a graphic of `graphic_class` loaded from
// the bytes, or nullptr when it refuses them. A user stop is passed on.
std::unique_ptr<TGraphic> TryLoad(const TGraphicClass& graphic_class, std::span<const uint8_t> data,
                                  const GraphicLoadOptions& options) {
  try {
    std::unique_ptr<TGraphic> graphic = graphic_class.create();
    graphic->LoadFromBytes(data, options);
    return graphic;
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

std::string FormatDateTime(const LocalDateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

uint8_t FormatNumberOf(std::string_view class_name) {
  for (size_t i = 0; i < kFormatClassNames.size(); ++i)
    if (kFormatClassNames[i] == class_name) return static_cast<uint8_t>(i + 1);
  return 0;
}

std::unique_ptr<TGraphic> LoadGraphicByContent(const TFileFormatList& formats,
                                               std::span<const uint8_t> data,
                                               const GraphicLoadOptions& options) {
  if (IsBmpContent(data))
    if (auto graphic = TryLoad(BitmapGraphicClass(), data, options)) return graphic;
  if (IsJpegContent(data))
    if (auto graphic = TryLoad(JpegGraphicClass(), data, options)) return graphic;
  if (const TGraphicClass* reader = formats.ClassForStream(data))
    if (auto graphic = TryLoad(*reader, data, options)) return graphic;
  return nullptr;
}

void LoadPictureFile(const TFileFormatList& formats, TPicture& picture,
                     const std::filesystem::path& file_name, TImageFileInfo& info,
                     std::optional<PreviewBox> preview, const GraphicLoadOptions& options) {
  // Everything from an earlier load is cleared, flags included.
  info = TImageFileInfo{};
  info.file_name = file_name.string();
  ReadFileFacts(file_name, info);

  std::exception_ptr first_failure;
  try {
    picture.LoadFromFile(file_name, formats.PictureFormats(), options);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    first_failure = std::current_exception();
  }
  if (first_failure) {
    std::unique_ptr<TGraphic> graphic;
    try {
      graphic = LoadGraphicByContent(formats, ReadWholeFile(file_name), options);
    } catch (const EAbort&) {
      throw;
    } catch (const std::exception&) {
    }
    if (graphic == nullptr) std::rethrow_exception(first_failure);
    picture.Assign(std::move(graphic));
    info.loaded_by_content = true;
  }

  TGraphic& graphic = *picture.Graphic();
  FillPictureFacts(graphic.ClassName(),
                   {graphic.Width(), graphic.Height(), graphic.ImageBitsPerPixel()}, formats, info);
  if (preview)
    if (auto* jpeg = dynamic_cast<TJpegGraphic*>(picture.Graphic()))
      info.jpeg_preview_scaled = jpeg->PrepareReducedDecode(preview->width, preview->height);
}

void ReadPictureFileFacts(const TFileFormatList& formats, const std::filesystem::path& file_name,
                          TImageFileInfo& info, const GraphicLoadOptions& options) {
  info = TImageFileInfo{};
  info.file_name = file_name.string();
  ReadFileFacts(file_name, info);

  std::exception_ptr first_failure;
  const TGraphicClass* by_extension = nullptr;
  try {
    by_extension = &RegisteredClassFor(file_name, formats.PictureFormats());
  } catch (const std::exception&) {
    first_failure = std::current_exception();
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadFileStart(file_name, kFileStartBytes);
  } catch (const std::exception&) {
    if (first_failure) std::rethrow_exception(first_failure);
    throw;
  }
  // A header that runs past the start is read again from the whole file, and
  // the content fallback always sees the whole file, as the full load does.
  const bool whole = bytes.size() < kFileStartBytes;
  std::optional<TPictureFacts> facts;
  if (by_extension) facts = TryReadFacts(*by_extension, bytes, options, &first_failure);
  if (!facts && !whole) {
    bytes = ReadWholeFile(file_name);
    if (by_extension) facts = TryReadFacts(*by_extension, bytes, options, &first_failure);
  }
  if (facts) {
    FillPictureFacts(by_extension->name, *facts, formats, info);
    return;
  }
  const std::optional<ClassFacts> by_content = FactsByContent(formats, bytes, options);
  if (!by_content) std::rethrow_exception(first_failure);
  info.loaded_by_content = true;
  FillPictureFacts(by_content->class_name, by_content->facts, formats, info);
}

}  // namespace qvx
