// LoadPictureFile: the one way every part of the program loads a picture
// file, and the facts about the file that the document status, the image
// information and the batch log show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "io/format_registry.h"
#include "io/picture.h"

namespace qvx {

// A date and time of the local time zone, to the second.
struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const LocalDateTime&) const = default;
};

// "YYYY-MM-DD HH:MM:SS".
std::string FormatDateTime(const LocalDateTime& time);

struct TImageFileInfo {
  int32_t width = 0;
  int32_t height = 0;
  int64_t file_size = 0;
  // Bytes of the decoded picture at its own depth: rows of width × bits per
  // pixel rounded up to whole 4-byte words, times the height; and at 24 bits.
  int64_t raw_size = 0;
  int64_t raw_size_24 = 0;
  int32_t bits_per_pixel = 0;
  double ratio = 0;                // raw_size ÷ file_size, when file_size > 0
  double ratio_24 = 0;             // raw_size_24 ÷ file_size, when file_size > 0
  double file_bits_per_pixel = 0;  // file_size × 8 ÷ (width × height), when positive
  LocalDateTime created;           // birth time where the file system keeps one, else status change
  LocalDateTime modified;
  uint8_t format_number = 0;  // 0 none; see FormatNumberOf
  std::string format_description;
  std::string file_name;
  bool loaded_by_content = false;
  bool format_recognised = false;
  bool jpeg_preview_scaled = false;
  bool file_facts_read = false;
};

// The row of a graphic class in the table of format numbers: 1 TBitmap,
// 2 TJPEGImage, 3 TTIFFGraphic, 4 TEPSGraphic, 5 TPCXGraphic, 6 TPSDGraphic,
// 7 TGIFGraphic, 8 TPNGGraphic, 9 TPCDGraphic, 10 TTargaGraphic,
// 11 TPSPGraphic, 12 TCUTGraphic, 13 TPPMGraphic, 14 TSGIGraphic,
// 15 TRLAGraphic, 16 TAutodeskGraphic; 0 for any other name.
uint8_t FormatNumberOf(std::string_view class_name);

// The preview pane of the open dialog: its client size.
struct PreviewBox {
  int width = 0;
  int height = 0;
};

// Loads `file_name` into `picture` and fills `info`. The class registered for
// the file's extension is tried first; when it fails, the content decides:
// "BM" as a Windows bitmap, 0xFF 0xD8 as JPEG, then the first reader whose
// content test accepts the file (loaded_by_content is then set). When nothing
// loads the file, the failure of the first attempt is raised again (EAbort
// from the progress event is passed on at once). `preview` is set only by
// the open dialog's preview pane.
void LoadPictureFile(const TFileFormatList& formats, TPicture& picture,
                     const std::filesystem::path& file_name, TImageFileInfo& info,
                     std::optional<PreviewBox> preview = std::nullopt,
                     const GraphicLoadOptions& options = {});

// The facts LoadPictureFile would put into `info`, from the file's header
// alone: the same choice of class (by extension, then by content), the same
// size, depth, ratios, dates and flags, without decoding or allocating pixels.
// Only the start of the file is read when the class for its extension can
// take its header from there; anything else reads the whole file once. When
// no header can be read, the failure of the attempt by extension is raised.
// A file whose header is sound but whose pixel data is damaged, or coded in a
// way the reader does not decode, gets its facts here where the full load
// fails; JPEG preview scaling is not asked for.
void ReadPictureFileFacts(const TFileFormatList& formats, const std::filesystem::path& file_name,
                          TImageFileInfo& info, const GraphicLoadOptions& options = {});

// The content fallback over a file's bytes: a graphic, or nullptr when no way
// loads them.
std::unique_ptr<TGraphic> LoadGraphicByContent(const TFileFormatList& formats,
                                               std::span<const uint8_t> data,
                                               const GraphicLoadOptions& options = {});

}  // namespace qvx
