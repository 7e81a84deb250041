/*
 * Turns a watermark's settings into an image-sized 1-bit mask, then blends that mask into image
 * rows one at a time. PrepareOverlay is the entry point: it reads DirtyFlags and the image size,
 * loads a picture through LoadPicture when the picture flag is set, and hands off to RenderText or
 * RenderPicture. Both renderers compute X, Y and the content size with PlaceInFreeSpace and redraw
 * Mask starting from all white. BlendOverlayRow then reads only those results plus Opacity,
 * FontColor and Picture, so it must follow a PrepareOverlay for the same image size. The remaining
 * functions are shared helpers: line splitting, record conversion, the colour-distance tables
 * behind the transparency mask and the opacity blend table.
 */
#include "imaging/overlay.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

#include "imaging/errors.h"
#include "imaging/overlay_internal.h"
#include "imaging/rounding.h"
#include "imaging/shapes.h"
#include "imaging/text_render.h"

namespace qvx {

TOverlay::TOverlay(int image_width, int image_height)
    : Mask(image_width, image_height, TPixelFormat::pf1bit, RowOrder::kTopDown),
      ImageWidth(image_width),
      ImageHeight(image_height) {}

// Writes every line followed by CR LF, so FromRecord's split returns the same lines; an empty
// middle line survives as a bare CR LF.
TOverlayRecord TOverlay::ToRecord() const {
  TOverlayRecord r;
  r.Type = Type;
  r.HPos = HPos;
  r.VPos = VPos;
  r.Opacity = Opacity;
  for (const std::string& line : Lines) r.Text += line + "\r\n";
  r.FontName = FontName;
  r.FontSize = FontSize;
  r.FontColor = FontColor;
  r.FontStyle = FontStyle;
  r.FontCharset = FontCharset;
  r.TextAlignment = Alignment;
  r.ImageFileName = ImageFileName;
  r.UseTranspColor = UseTranspColor;
  r.TranspColor = TranspColor;
  r.ToleranceLevel = Tolerance;
  r.Description = PictureDescription;
  return r;
}

// Copies every stored field and ORs in the content flag without clearing other flags, so the next
// PrepareOverlay renders again; the picture file is not marked for reloading here.
void TOverlay::FromRecord(const TOverlayRecord& r) {
  Type = r.Type;
  HPos = r.HPos;
  VPos = r.VPos;
  Opacity = r.Opacity;
  Lines = SplitOverlayLines(r.Text);
  FontName = r.FontName;
  FontSize = r.FontSize;
  FontColor = r.FontColor;
  FontStyle = r.FontStyle;
  FontCharset = r.FontCharset;
  Alignment = r.TextAlignment;
  ImageFileName = r.ImageFileName;
  UseTranspColor = r.UseTranspColor;
  TranspColor = r.TranspColor;
  Tolerance = r.ToleranceLevel;
  PictureDescription = r.Description;
  DirtyFlags |= kDirtyContent;
}

// Scans for CR or LF, and a CR directly followed by LF counts as one break. Example: "a\rb\n\r\n"
// gives "a" at the CR, "b" at the LF and an empty line at the CR LF; nothing follows the last
// break, because start then equals the size.
std::vector<std::string> SplitOverlayLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Only text left after the last break adds a line, so empty text gives no lines at all.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

// Clamps 64-bit positions and sizes into int for the public X, Y and content-size fields.
int SaturateToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Offset of the content inside the image: the given percent of the free
// space, round((image − content) × percent × 0.01) with the integer product
// formed first. Negative when the content is larger than the image.
int64_t PlaceInFreeSpace(int64_t image_extent, int64_t content_extent, int percent) {
  // Example: image 41, content 10, percent 50 gives 31 × 50 = 1550, and 15.5 rounds to 16. Image 4
  // gives -6 × 50 = -300, so the offset is -3.
  int64_t product = (image_extent - content_extent) * percent;
  return Round(static_cast<double>(product) * 0.01);
}

// Sets every bit to 1 (uncovered), padding included, before each rendering draws the new content.
void FillMaskWhite(TBitmap& mask) { std::memset(mask.Bits(), 0xFF, mask.SizeInBytes()); }

// Column where line `i` of width `line_width` starts inside a block of
// `block_width` at `x`. A single line always starts at the block's left.
int64_t LineStart(const TOverlay& o, int64_t x, int64_t block_width, int64_t line_width) {
  if (o.Lines.size() < 2) return x;
  if (o.Alignment == kAlignCenter) return x + (block_width - line_width) / 2;
  if (o.Alignment == kAlignRight) return x + block_width - line_width;
  return x;
}

// Opens the face from the context's renderer, or from one made just for this call, and records
// which face was actually matched. The block is as wide as its widest line and as high as the line
// count times one line height; it is then placed in the free space the same way as a picture.
void RenderText(TOverlay& o, const TOverlayContext& context) {
  std::optional<TFontRenderer> own;
  TFontRenderer& fonts = context.Fonts ? *context.Fonts : own.emplace();
  TTextFace face = fonts.Open({o.FontName, o.FontSize, o.FontStyle});
  o.MatchedFont = face.MatchedFont();

  std::vector<int64_t> widths;
  int64_t block_width = 0;
  for (const std::string& line : o.Lines) {
    widths.push_back(face.MeasureLine(line));
    block_width = std::max(block_width, widths.back());
  }
  int64_t line_height = face.LineHeight();
  int64_t block_height = static_cast<int64_t>(o.Lines.size()) * line_height;
  int64_t x = PlaceInFreeSpace(o.ImageWidth, block_width, o.HPos);
  int64_t y = PlaceInFreeSpace(o.ImageHeight, block_height, o.VPos);
  o.X = SaturateToInt(x);
  o.Y = SaturateToInt(y);
  o.ContentWidth = SaturateToInt(block_width);
  o.ContentHeight = SaturateToInt(block_height);

  // Cleared first, so nothing from a previous position or text remains.
  FillMaskWhite(o.Mask);
  for (size_t i = 0; i < o.Lines.size(); ++i) {
    int64_t top = y + static_cast<int64_t>(i) * line_height;
    // Lines are drawn top-down, so once a line starts at or below the mask's bottom edge, no later
    // line can reach the mask. Lines starting above the top are still passed to DrawLine.
    if (top >= o.Mask.Height()) break;
    face.DrawLine(o.Mask, o.Lines[i], LineStart(o, x, block_width, widths[i]), top);
  }
}

// Copies the transparency mask bit for bit onto the mask with its top-left
// at (x, y), skipping what falls outside the mask.
void CopyTransparency(const TBitmap& transparency, TBitmap& mask, int x, int y) {
  // The four bounds clip in picture coordinates. For y = -2, a picture 6 high and a mask 3 high,
  // picture rows 2 up to min(6, 5) = 5 are copied, landing on mask rows 0 to 2.
  int64_t py0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
  int64_t py1 = std::min<int64_t>(transparency.Height(), static_cast<int64_t>(mask.Height()) - y);
  int64_t px0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
  int64_t px1 = std::min<int64_t>(transparency.Width(), static_cast<int64_t>(mask.Width()) - x);
  for (int64_t py = py0; py < py1; ++py)
    for (int64_t px = px0; px < px1; ++px)
      mask.SetRawPixel(static_cast<int>(x + px), static_cast<int>(y + py),
                       transparency.RawPixel(static_cast<int>(px), static_cast<int>(py)));
}

// Ensures the picture is 24 bits, places it, and rebuilds the mask as all white with the picture's
// rectangle cleared to covered. When a transparent colour is used, the transparency bits are then
// copied over that rectangle, so matching pixels show the image again.
void RenderPicture(TOverlay& o) {
  if (!o.Picture.Empty() && o.Picture.PixelFormat() != TPixelFormat::pf24bit)
    o.Picture = o.Picture.To24Bit();
  int width = o.Picture.Width(), height = o.Picture.Height();
  o.ContentWidth = width;
  o.ContentHeight = height;
  o.X = SaturateToInt(PlaceInFreeSpace(o.ImageWidth, width, o.HPos));
  o.Y = SaturateToInt(PlaceInFreeSpace(o.ImageHeight, height, o.VPos));
  FillMaskWhite(o.Mask);
  if (width == 0 || height == 0) return;  // no picture: the watermark is invisible
  if (!o.Mask.Empty()) FillRectangle(o.Mask, o.X, o.Y, o.X + width, o.Y + height, false);
  if (!o.UseTranspColor) return;
  // A transparency mask of a different size belongs to an older picture, so it is rebuilt even
  // when only the position is dirty; otherwise a move reuses it.
  if (o.TransparencyMask.Width() != width || o.TransparencyMask.Height() != height)
    o.DirtyFlags |= TOverlay::kDirtyContent;
  if (o.DirtyFlags & TOverlay::kDirtyContent)
    BuildTransparencyMask(o.Picture, o.TransparencyMask, o.TranspColor, o.Tolerance);
  CopyTransparency(o.TransparencyMask, o.Mask, o.X, o.Y);
}

// Builds the three-line text stored as PictureDescription; a space follows the file name before
// its CR LF.
std::string DescribePicture(const std::string& file_name, const std::string& format, int width,
                            int height) {
  return "File Name: " + file_name + " \r\nType: " + format +
         "\r\nDimensions: " + std::to_string(width) + " x " + std::to_string(height);
}

// Takes the borrowed picture or loads the file. On failure the watermark is
// left marked for another attempt, without a description.
void LoadPicture(TOverlay& o, const TOverlayContext& context) {
  try {
    // Loaded into a local, so o.Picture is replaced only after loading and conversion have both
    // succeeded.
    TOverlayPicture loaded;
    if (o.BorrowedPicture)
      loaded = o.BorrowedPicture();
    else if (context.LoadPicture)
      loaded = context.LoadPicture(o.ImageFileName);
    else
      throw EInvalidGraphicOperation("No picture loader is installed");
    if (!loaded.Bitmap.Empty() && loaded.Bitmap.PixelFormat() != TPixelFormat::pf24bit)
      loaded.Bitmap = loaded.Bitmap.To24Bit();
    o.Picture = std::move(loaded.Bitmap);
    o.PictureDescription = DescribePicture(o.ImageFileName, loaded.FormatDescription,
                                           o.Picture.Width(), o.Picture.Height());
    // Assignment rather than OR: the picture flag is dropped, and the content flag makes
    // RenderPicture rebuild the transparency mask for the new picture.
    o.DirtyFlags = TOverlay::kDirtyContent;
    // The borrowed picture is taken once; later loads read the file.
    o.BorrowedPicture = nullptr;
  } catch (...) {
    // Leaves both flags set so the next PrepareOverlay retries the load and renders again; the
    // rethrow also skips PrepareOverlay's clearing of the flags.
    o.DirtyFlags = TOverlay::kDirtyContent | TOverlay::kDirtyPicture;
    o.PictureDescription.clear();
    throw;
  }
}

}  // namespace

// The mask format is checked as well, so a mask that is not 1-bit is remade even at the same size.
// A resize counts as a position change, which redraws the mask but keeps a transparency mask whose
// size still matches.
void PrepareOverlay(TOverlay& o, int image_width, int image_height,
                    const TOverlayContext& context) {
  bool resized = image_width != o.ImageWidth || image_height != o.ImageHeight ||
                 o.Mask.PixelFormat() != TPixelFormat::pf1bit;
  // Clean and the same size means last time's mask is still valid, so an opacity change on its own
  // costs nothing here.
  if (o.DirtyFlags == 0 && !resized) return;
  if (resized) {
    o.Mask.Reset(image_width, image_height, TPixelFormat::pf1bit, RowOrder::kTopDown);
    o.ImageWidth = image_width;
    o.ImageHeight = image_height;
    o.DirtyFlags |= TOverlay::kDirtyPosition;
  }
  // An empty file name skips loading and renders whatever Picture already holds; a throw from the
  // load leaves DirtyFlags set.
  if ((o.DirtyFlags & TOverlay::kDirtyPicture) && !o.ImageFileName.empty()) LoadPicture(o, context);
  if (o.Type == kOverlayGraphic)
    RenderPicture(o);
  else
    RenderText(o, context);
  // Reached only when rendering succeeds; if RenderText throws because no font opens, the flags
  // stay set for the next call.
  o.DirtyFlags = 0;
}

// Converts a picture that is not 24-bit and recurses once on the copy. Each row starts as all 1
// (transparent), and a pixel's bit is cleared once its summed channel distance reaches the
// tolerance. So tolerance 0 makes nothing transparent, and no sum exceeds 3 × 85 = 255.
void BuildTransparencyMask(const TBitmap& picture, TBitmap& mask, TColor color, int32_t tolerance) {
  if (!picture.Empty() && picture.PixelFormat() != TPixelFormat::pf24bit) {
    BuildTransparencyMask(picture.To24Bit(), mask, color, tolerance);
    return;
  }
  if (mask.Width() != picture.Width() || mask.Height() != picture.Height() ||
      mask.PixelFormat() != TPixelFormat::pf1bit)
    mask.Reset(picture.Width(), picture.Height(), TPixelFormat::pf1bit, RowOrder::kTopDown);
  std::array<uint8_t, 256> d_blue = ColorDistanceTable(BlueOf(color));
  std::array<uint8_t, 256> d_green = ColorDistanceTable(GreenOf(color));
  std::array<uint8_t, 256> d_red = ColorDistanceTable(RedOf(color));
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.ScanLine(y);
    uint8_t* bits = mask.ScanLine(y);
    std::memset(bits, 0xFF, mask.RowBytes());
    for (int x = 0; x < picture.Width(); ++x, p += 3) {
      // Pixel bytes come in blue, green, red order, matching the three tables.
      int distance = d_blue[p[0]] + d_green[p[1]] + d_red[p[2]];
      // Bits run from the high bit down: x = 10 clears bit 0x20 of byte 1.
      if (distance >= tolerance) bits[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
}

// Example: channel 100 and v = 91 differ by 9, and (81 + 15) / 96 = 1. A difference of 91 or more
// hits the 8192 cap and gives 85; a difference of 90 gives 84.
std::array<uint8_t, 256> ColorDistanceTable(uint8_t channel) {
  std::array<uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    int diff = channel - v;
    table[v] = static_cast<uint8_t>((std::min(diff * diff, 8192) + 15) / 96);
  }
  return table;
}

// Negates in 64 bits so INT32_MIN still maps to 1; -50 gives 0.5 and 250 gives 1.
float OpacityFactor(int32_t opacity) {
  int64_t magnitude = opacity < 0 ? -static_cast<int64_t>(opacity) : opacity;
  return static_cast<float>(static_cast<double>(std::min<int64_t>(magnitude, 100)) * 0.01);
}

// For each parity of `in` and each d = target − in, stores round(parity + d × factor) − parity.
// Because in − parity is even, adding it back does not change which way a tie rounds to even.
// Example with factor 0.5: in 3, target 4 gives round(1.5) − 1 = 1, so 4; in 2, target 3 gives
// round(0.5) − 0 = 0, so 2. These match round(3.5) = 4 and round(2.5) = 2.
TBlendTable::TBlendTable(float factor) {
  for (int parity = 0; parity < 2; ++parity)
    for (int d = -255; d <= 255; ++d)
      delta_[parity][d + 255] =
          static_cast<int16_t>(RoundToInt(parity + d * static_cast<double>(factor)) - parity);
}

namespace {

// True when the mask bit is 0, read high bit first, the same order in which the masks are written.
bool Covered(const uint8_t* bits, int x) { return !((bits[x >> 3] >> (7 - (x & 7))) & 1); }

// Skipped when blending in place, since dst already holds the row.
void CopyRow(uint8_t* dst, const uint8_t* src, int width) {
  if (dst != src) std::memcpy(dst, src, static_cast<size_t>(width) * 3);
}

// Returns false before touching dst when the row is outside the content's rows, or the content
// lies wholly left of column 0 or right of the row. Otherwise it copies the row and blends
// FontColor into each covered pixel, up to the narrower of the row and the mask.
bool BlendTextRow(const TOverlay& o, uint8_t* dst, const uint8_t* src, int row, int width) {
  if (row < o.Y || row >= static_cast<int64_t>(o.Y) + o.ContentHeight ||
      static_cast<int64_t>(o.X) + o.ContentWidth <= 0 || o.X >= width)
    return false;
  if (row < 0 || row >= o.Mask.Height()) return false;  // the mask does not reach this row
  CopyRow(dst, src, width);
  // Built for every row from Opacity directly, which is why an opacity edit needs no rendering.
  TBlendTable table(OpacityFactor(o.Opacity));
  const uint8_t colour[3] = {BlueOf(o.FontColor), GreenOf(o.FontColor), RedOf(o.FontColor)};
  const uint8_t* bits = o.Mask.ScanLine(row);
  int covered_width = std::min(width, o.Mask.Width());
  for (int x = 0; x < covered_width; ++x) {
    if (!Covered(bits, x)) continue;
    uint8_t* pixel = dst + 3 * x;
    for (int c = 0; c < 3; ++c) pixel[c] = table.Blend(pixel[c], colour[c]);
  }
  return true;
}

// Needs a 24-bit picture, which RenderPicture and LoadPicture convert to.
bool BlendPictureRow(const TOverlay& o, uint8_t* dst, const uint8_t* src, int row, int width) {
  const TBitmap& picture = o.Picture;
  if (picture.Empty() || picture.PixelFormat() != TPixelFormat::pf24bit) return false;
  int64_t x0 = o.X, pw = picture.Width();
  if (row < o.Y || row >= static_cast<int64_t>(o.Y) + picture.Height() || x0 + pw <= 0 ||
      x0 >= width)
    return false;
  if (row < 0 || row >= o.Mask.Height()) return false;  // the mask does not reach this row
  CopyRow(dst, src, width);
  TBlendTable table(OpacityFactor(o.Opacity));
  const uint8_t* bits = o.Mask.ScanLine(row);
  const uint8_t* picture_row = picture.ScanLine(row - o.Y);
  // count is the overlap of [x0, x0 + pw) with [0, width). For x0 = -20, pw = 60, width 40, it is
  // 40 columns from column 0; for x0 = 16, pw = 4, width 20, it is 4 columns from column 16.
  int64_t first = std::max<int64_t>(x0, 0);
  int64_t count = std::min({static_cast<int64_t>(width), width - x0, pw, pw + x0});
  int64_t end = std::min<int64_t>(first + count, o.Mask.Width());
  for (int64_t x = first; x < end; ++x) {
    if (!Covered(bits, static_cast<int>(x))) continue;
    uint8_t* pixel = dst + 3 * x;
    // The picture column is the image column minus X.
    const uint8_t* over = picture_row + 3 * (x - x0);
    for (int c = 0; c < 3; ++c) pixel[c] = table.Blend(pixel[c], over[c]);
  }
  return true;
}

}  // namespace

// Dispatches on Type; a non-positive width returns false before either blend touches memory.
bool BlendOverlayRow(const TOverlay& o, uint8_t* dst, const uint8_t* src, int row, int width) {
  if (width <= 0) return false;
  return o.Type == kOverlayGraphic ? BlendPictureRow(o, dst, src, row, width)
                                   : BlendTextRow(o, dst, src, row, width);
}

}  // namespace qvx
