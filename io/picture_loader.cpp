#include "io/picture_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "imaging/limits.h"
#include "io/bitmap_graphic.h"
#include "io/bmp_file.h"
#include "io/jpeg_graphic.h"

namespace qvx {
namespace {

constexpr std::array<std::string_view, 16> kFormatClassNames{
    "TBitmap",     "TJPEGImage",   "TTIFFGraphic", "TEPSGraphic",      "TPCXGraphic",
    "TPSDGraphic", "TGIFGraphic",  "TPNGGraphic",  "TPCDGraphic",      "TTargaGraphic",
    "TPSPGraphic", "TCUTGraphic",  "TPPMGraphic",  "TSGIGraphic",      "TRLAGraphic",
    "TAutodeskGraphic"};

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
  const int rc = statx(fd, "", AT_EMPTY_PATH, STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME,
                       &st);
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

// The bits per pixel the information shows for a graphic.
int InfoBitsPerPixel(const TGraphic& graphic) {
  int bits = graphic.ImageBitsPerPixel();
  // GIF pixels are palette indices, whatever the properties record says.
  if (graphic.ClassName() == "TGIFGraphic") bits = std::min(bits, 8);
  return bits;
}

void FillPictureFacts(const TGraphic& graphic, const TFileFormatList& formats,
                      TImageFileInfo& info) {
  info.format_number = FormatNumberOf(graphic.ClassName());
  if (info.format_number != 0) {
    info.format_recognised = true;
    info.format_description = formats.DescriptionOf(TGraphicClass{graphic.ClassName()});
    info.width = graphic.Width();
    info.height = graphic.Height();
    info.bits_per_pixel = InfoBitsPerPixel(graphic);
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

// One way of the content fallback: a graphic of `graphic_class` loaded from
// the bytes, or nullptr when it refuses them. A user stop is passed on.
std::unique_ptr<TGraphic> TryLoad(const TGraphicClass& graphic_class,
                                  std::span<const uint8_t> data,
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

  FillPictureFacts(*picture.Graphic(), formats, info);
  if (preview)
    if (auto* jpeg = dynamic_cast<TJpegGraphic*>(picture.Graphic()))
      info.jpeg_preview_scaled = jpeg->PrepareReducedDecode(preview->width, preview->height);
}

}  // namespace qvx
