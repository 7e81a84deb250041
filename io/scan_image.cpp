/*
 * Assembles the frames a scanner delivers into one packed device-independent bitmap (info header,
 * palette, bottom-up rows), and writes such a packed bitmap out as a BMP file. ScanImageAssembler
 * needs BeginFrame, any number of Append calls and EndFrame for each frame. A grey or interleaved
 * RGB frame stands alone, while separate red, green and blue planes come as three frames, the last
 * flagged last_frame. TakePackedBitmap then brings samples to 8 bits or keeps 1-bit line art,
 * orders colour as B, G, R, and resets the assembler for the next scan. WriteNativeImageToFile
 * adds the 14-byte file header the packed form lacks.
 */
#include "io/scan_image.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "imaging/errors.h"
#include "imaging/rounding.h"

namespace qvx {
namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0, kBiBitFields = 3;

[[noreturn]] void Refuse(const std::string& why, GraphicFault fault = GraphicFault::kUnsupported) {
  throw EInvalidGraphic("The scanner delivered a picture that cannot be used: " + why + ".", fault);
}

bool IsColourPlane(ScanFrameFormat f) {
  return f == ScanFrameFormat::kRed || f == ScanFrameFormat::kGreen || f == ScanFrameFormat::kBlue;
}

int Channels(ScanFrameFormat f) { return f == ScanFrameFormat::kRgb ? 3 : 1; }

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  Put16(out, at, v & 0xFFFF);
  Put16(out, at + 2, v >> 16);
}
uint32_t Get32(std::span<const uint8_t> in, size_t at) {
  return uint32_t{in[at]} | uint32_t{in[at + 1]} << 8 | uint32_t{in[at + 2]} << 16 |
         uint32_t{in[at + 3]} << 24;
}
uint16_t Get16(std::span<const uint8_t> in, size_t at) {
  return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

// Sample `index` of a line as 8 bits: 16-bit samples are in the machine's
// byte order and keep their high byte; a 1-bit sample set means full.
uint8_t Sample8(const uint8_t* line, int index, int depth) {
  switch (depth) {
    case 8: return line[index];
    case 16: {
      uint16_t v;
      std::memcpy(&v, line + 2 * static_cast<size_t>(index), 2);
      return static_cast<uint8_t>(v >> 8);
    }
    // 1-bit samples are packed most significant bit first: index 10 is bit 5 of byte 1.
    default: return (line[index >> 3] >> (7 - (index & 7))) & 1 ? 255 : 0;
  }
}

// A BITMAPINFOHEADER with image size 0 (the writer computes it) and the
// resolution in pixels per metre.
std::vector<uint8_t> InfoHeader(int width, int height, int bits, uint32_t colours_used, int dpi) {
  std::vector<uint8_t> h(kInfoHeaderSize, 0);
  // Inches to metres: 300 dpi gives 300 × 10000 ÷ 254, rounded to 11811 pixels per metre.
  const uint32_t per_metre = dpi > 0 ? static_cast<uint32_t>(Round(dpi * 10000.0 / 254.0)) : 0;
  Put32(h, 0, kInfoHeaderSize);
  Put32(h, 4, static_cast<uint32_t>(width));
  Put32(h, 8, static_cast<uint32_t>(height));
  Put16(h, 12, 1);
  Put16(h, 14, static_cast<uint32_t>(bits));
  Put32(h, 24, per_metre);
  Put32(h, 28, per_metre);
  // colours_used is 2 for line art and 0 otherwise; 0 with 8 bits stands for a full 256-entry
  // table.
  Put32(h, 32, colours_used);
  return h;
}

void AppendPaletteEntry(std::vector<uint8_t>& out, uint8_t level) {
  out.insert(out.end(), {level, level, level, 0});
}

}  // namespace

ScanImageAssembler::ScanImageAssembler(const ImageLimits& limits) : limits_(limits) {}

uint64_t ScanImageAssembler::MaxFrameBytes(const ScanFrameParameters& p) const {
  const uint64_t bpl = static_cast<uint64_t>(p.bytes_per_line);
  if (p.lines >= 0) return bpl * static_cast<uint64_t>(p.lines);
  // A frame of unknown length may grow to the largest picture the limits admit.
  const uint64_t by_pixels =
      static_cast<uint64_t>(limits_.max_pixels) / static_cast<uint64_t>(p.pixels_per_line);
  const uint64_t by_bytes = ImageLimits::kMaxAllocation / bpl;
  // Counted in whole lines, the cap is the least of three: the side limit, the pixel budget over
  // the line width, and the allocation limit over the line bytes.
  return bpl * std::min({static_cast<uint64_t>(ImageLimits::kMaxSide), by_pixels, by_bytes});
}

void ScanImageAssembler::BeginFrame(const ScanFrameParameters& p) {
  // Frames may start only between frames and before the picture is complete; TakePackedBitmap
  // clears complete_ for the next scan.
  if (in_frame_ || complete_) Refuse("a frame began out of order", GraphicFault::kCorrupt);
  if (p.depth != 1 && p.depth != 8 && p.depth != 16)
    Refuse(std::to_string(p.depth) + " bits per sample");
  // A line count of -1 means the length is unknown; 0 and other negatives are refused.
  if (p.pixels_per_line < 1 || p.pixels_per_line > ImageLimits::kMaxSide || p.lines == 0 ||
      p.lines < -1 || p.lines > ImageLimits::kMaxSide)
    Refuse("a size of " + std::to_string(p.pixels_per_line) + " x " + std::to_string(p.lines),
           GraphicFault::kCorrupt);
  // The fewest bytes a line can hold, rounded up: 10 one-bit grey pixels need 2, and 10 RGB pixels
  // of 16 bits need 60.
  const uint64_t least_bpl =
      (static_cast<uint64_t>(p.pixels_per_line) * Channels(p.format) * p.depth + 7) / 8;
  if (p.bytes_per_line < 0 || static_cast<uint64_t>(p.bytes_per_line) < least_bpl ||
      static_cast<uint64_t>(p.bytes_per_line) > ImageLimits::kMaxAllocation)
    Refuse("lines of " + std::to_string(p.bytes_per_line) + " bytes", GraphicFault::kCorrupt);
  // An unknown length is checked as one line here, at the 24 bits of the widest output; EndFrame
  // checks again with the lines received.
  CheckPictureSize(p.pixels_per_line, p.lines < 0 ? 1 : p.lines, 24, limits_);
  if (static_cast<uint64_t>(p.bytes_per_line) * static_cast<uint64_t>(std::max(p.lines, 1)) >
      ImageLimits::kMaxAllocation)
    Refuse("too much data", GraphicFault::kTooLarge);
  // Planes must not repeat a colour and must share width and depth with the earlier planes, so
  // TakePackedBitmap can read all three with one x; their line counts may differ.
  if (IsColourPlane(p.format)) {
    for (const Frame& f : frames_) {
      if (f.parameters.format == p.format) Refuse("a colour sent twice", GraphicFault::kCorrupt);
      if (f.parameters.pixels_per_line != p.pixels_per_line || f.parameters.depth != p.depth)
        Refuse("colour frames of different sizes", GraphicFault::kCorrupt);
    }
  } else if (!frames_.empty() || !p.last_frame) {
    Refuse("a grey or colour frame among others", GraphicFault::kCorrupt);
  }
  frames_.push_back({p, {}, 0});
  in_frame_ = true;
}

void ScanImageAssembler::Append(std::span<const uint8_t> data) {
  if (!in_frame_) Refuse("data outside a frame", GraphicFault::kCorrupt);
  Frame& frame = frames_.back();
  const uint64_t room = MaxFrameBytes(frame.parameters) - frame.data.size();
  if (data.size() > room) {
    // Too much data is a size-limit failure only for an unknown length; with a known length the
    // surplus lines are dropped.
    if (frame.parameters.lines < 0)
      Refuse("a picture beyond the size limits", GraphicFault::kTooLarge);
    data = data.first(static_cast<size_t>(room));  // beyond the announced lines
  }
  frame.data.insert(frame.data.end(), data.begin(), data.end());
  received_ += data.size();
}

void ScanImageAssembler::EndFrame() {
  if (!in_frame_) Refuse("a frame ended twice", GraphicFault::kCorrupt);
  in_frame_ = false;
  Frame& frame = frames_.back();
  const size_t bpl = static_cast<size_t>(frame.parameters.bytes_per_line);
  // A partial last line is dropped: 1000 bytes at 300 per line keep 3 lines, 900 bytes.
  frame.lines = static_cast<int>(frame.data.size() / bpl);
  frame.data.resize(static_cast<size_t>(frame.lines) * bpl);
  if (frame.lines == 0) Refuse("no lines", GraphicFault::kTruncated);
  CheckPictureSize(frame.parameters.pixels_per_line, frame.lines, 24, limits_);
  if (!frame.parameters.last_frame) return;
  // Together with the duplicate check in BeginFrame, three planes means red, green and blue.
  if (IsColourPlane(frame.parameters.format) && frames_.size() != 3)
    Refuse("a colour frame missing", GraphicFault::kTruncated);
  complete_ = true;
}

bool ScanImageAssembler::Complete() const { return complete_; }

uint64_t ScanImageAssembler::ExpectedBytes() const {
  if (frames_.empty() || frames_.front().parameters.lines < 0) return 0;
  const ScanFrameParameters& p = frames_.front().parameters;
  const uint64_t frame = static_cast<uint64_t>(p.bytes_per_line) * static_cast<uint64_t>(p.lines);
  return IsColourPlane(p.format) ? 3 * frame : frame;
}

std::vector<uint8_t> ScanImageAssembler::TakePackedBitmap(int dpi) {
  if (!complete_) Refuse("the scan did not end", GraphicFault::kTruncated);
  const ScanFrameParameters& first = frames_.front().parameters;
  const int width = first.pixels_per_line;
  int height = frames_.front().lines;
  // Planes of different lengths are cut to the shortest, so each row has all three colours.
  for (const Frame& f : frames_) height = std::min(height, f.lines);
  const int depth = first.depth;
  const bool gray = first.format == ScanFrameFormat::kGray;
  const bool line_art = gray && depth == 1;
  const int bits = line_art ? 1 : gray ? 8 : 24;
  // Rows are padded to 4-byte words; 5 pixels at 24 bits take 15 bytes, padded to 16.
  const size_t row_bytes = static_cast<size_t>(*PaddedRowBytes(width, bits));

  std::vector<uint8_t> out = InfoHeader(width, height, bits, line_art ? 2 : 0, dpi);
  if (line_art) {
    AppendPaletteEntry(out, 255);  // a clear bit is white, a set one black
    AppendPaletteEntry(out, 0);
  } else if (gray) {
    for (int level = 0; level < 256; ++level) AppendPaletteEntry(out, static_cast<uint8_t>(level));
  }
  const size_t pixels_at = out.size();
  out.resize(pixels_at + row_bytes * static_cast<size_t>(height), 0);

  // The planes of a colour picture: red, green, blue, from one frame or three.
  const uint8_t* planes[3] = {};
  size_t plane_bpl[3] = {};
  for (const Frame& f : frames_) {
    // Grey and interleaved RGB frames take slot 0 along with red; only green and blue planes use
    // slots 1 and 2.
    const int index = f.parameters.format == ScanFrameFormat::kGreen  ? 1
                      : f.parameters.format == ScanFrameFormat::kBlue ? 2
                                                                      : 0;
    planes[index] = f.data.data();
    plane_bpl[index] = static_cast<size_t>(f.parameters.bytes_per_line);
  }
  const bool interleaved = first.format == ScanFrameFormat::kRgb;
  for (int y = 0; y < height; ++y) {
    // Scanner line y goes to row height-1-y, as the positive height in the header means bottom-up
    // rows.
    uint8_t* row = out.data() + pixels_at + row_bytes * static_cast<size_t>(height - 1 - y);
    if (line_art) {
      std::memcpy(row, frames_.front().data.data() + static_cast<size_t>(y) * first.bytes_per_line,
                  (static_cast<size_t>(width) + 7) / 8);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      if (gray) {
        row[x] = Sample8(planes[0] + static_cast<size_t>(y) * plane_bpl[0], x, depth);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const int plane = interleaved ? 0 : c;
        const uint8_t* line = planes[plane] + static_cast<size_t>(y) * plane_bpl[plane];
        // BMP pixels are B, G, R, so colour c (0 for red) goes to byte 2 - c; an interleaved line
        // holds R, G, B of pixel x at 3x to 3x+2.
        row[3 * x + 2 - c] = Sample8(line, interleaved ? 3 * x + c : x, depth);
      }
    }
  }
  frames_.clear();
  complete_ = false;
  received_ = 0;
  return out;
}

// Makes a BMP file from a packed bitmap (info header, optional masks and colour table, pixels) by
// putting the 14-byte file header in front; an image size of 0 in the header is filled in.
void WriteNativeImageToFile(std::span<const uint8_t> packed, const std::filesystem::path& file) {
  if (packed.size() < kInfoHeaderSize)
    throw EInvalidGraphic("The scanned picture has no header.", GraphicFault::kTruncated);
  const uint32_t header_size = Get32(packed, 0);
  // Width and height are signed fields: a negative height marks top-down rows, hence the absolute
  // value below.
  const int64_t width = static_cast<int32_t>(Get32(packed, 4));
  const int64_t height = static_cast<int32_t>(Get32(packed, 8));
  const uint16_t bits = Get16(packed, 14);
  const uint32_t compression = Get32(packed, 16);
  uint32_t image_size = Get32(packed, 20);
  const uint32_t colours_used = Get32(packed, 32);
  if (header_size < kInfoHeaderSize || header_size > packed.size() || bits == 0 || bits > 32)
    throw EInvalidGraphic("The scanned picture's header is damaged.");
  // Colour table entries: colours_used when set, else 2^bits up to 8 bits, else none; 8 bits with
  // 0 gives 256.
  const uint64_t colours = colours_used != 0 ? colours_used : bits <= 8 ? 1u << bits : 0;
  // Bit-field masks follow a 40-byte header; larger headers hold them.
  const uint64_t masks = compression == kBiBitFields && header_size == kInfoHeaderSize ? 12 : 0;
  if (image_size == 0) {
    if (compression != kBiRgb && compression != kBiBitFields)
      throw EInvalidGraphic("The scanned picture is compressed without a size.");
    const std::optional<uint64_t> row = PaddedRowBytes(width, bits);
    const std::optional<uint64_t> size =
        row ? CheckedMul(*row, static_cast<uint64_t>(height < 0 ? -height : height)) : std::nullopt;
    if (!size || *size > ImageLimits::kMaxAllocation)
      throw EInvalidGraphic("The scanned picture's size is damaged.");
    image_size = static_cast<uint32_t>(*size);
  }
  // Offset of the pixels inside the packed data: header, masks, then colour table.
  const uint64_t table = header_size + masks + 4 * colours;
  if (table + image_size > packed.size())
    throw EInvalidGraphic("The scanned picture is shorter than its header says.",
                          GraphicFault::kTruncated);
  const uint64_t offset = kFileHeaderSize + table;
  if (offset + image_size > UINT32_MAX)
    throw EInvalidGraphic("The scanned picture is too large.", GraphicFault::kTooLarge);

  std::vector<uint8_t> head(kFileHeaderSize, 0);
  head[0] = 'B';
  head[1] = 'M';
  // Whole file size, then the offset of the pixels: 14 + 40 + 1024 = 1078 for 8-bit grey with a
  // full palette.
  Put32(head, 2, static_cast<uint32_t>(offset + image_size));
  Put32(head, 10, static_cast<uint32_t>(offset));
  std::vector<uint8_t> info(packed.begin(), packed.begin() + header_size);
  Put32(info, 20, image_size);

  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw EFCreateError("Cannot create file " + file.string());
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  out.write(reinterpret_cast<const char*>(info.data()), static_cast<std::streamsize>(info.size()));
  out.write(reinterpret_cast<const char*>(packed.data() + header_size),
            static_cast<std::streamsize>(table - header_size + image_size));
  out.close();
  // Checked after close so that failures of the buffered writes are caught too.
  if (!out) throw EWriteError("Cannot write file " + file.string());
}

}  // namespace qvx
