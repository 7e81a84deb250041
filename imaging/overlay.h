// TOverlay: one watermark (a block of text or a picture) laid over a picture
// while it is compressed, so the compressed result shows it and the source
// stays untouched.
//
// A watermark is rendered once into a 1-bit mask as large as the image (bit 0
// where the watermark covers the pixel); each row is then blended on its way
// to the encoder. So a change of opacity needs no rendering, and a move
// renders the mask again but keeps the picture's transparency mask.
//
// Threads: PrepareOverlay writes the watermark and BlendOverlayRow only reads
// it; the caller makes sure the two never run on one watermark at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/bitmap.h"
#include "imaging/overlay_record.h"

namespace qvx {

class TFontRenderer;

enum TOverlayAlignment : uint8_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2 };

// A decoded picture for a graphic watermark and the description of its file
// format ("Windows Bitmap", "JPEG Image File", ...).
struct TOverlayPicture {
  TBitmap Bitmap;
  std::string FormatDescription;
};

// Reads the picture file of a graphic watermark at full size, or throws.
using TOverlayPictureLoader = std::function<TOverlayPicture(const std::string& file_name)>;
// Hands over a picture that is already loaded (the open dialog's), at full size.
using TOverlayPictureSource = std::function<TOverlayPicture()>;

// What PrepareOverlay needs from the layers around it. Made at start-up and
// read-only afterwards.
struct TOverlayContext {
  // The text rasteriser; when null, one is made for the call.
  TFontRenderer* Fonts = nullptr;
  // Installed by the file layer: loads any supported picture file, decoding
  // JPEG files at full size.
  TOverlayPictureLoader LoadPicture;
};

class TOverlay {
 public:
  enum Dirty : uint8_t { kDirtyContent = 1, kDirtyPosition = 2, kDirtyPicture = 4 };

  // A white bold "Sample" in 96-point Verdana, centred, opaque; the mask has
  // the image's size and is rendered by the first PrepareOverlay.
  TOverlay(int image_width, int image_height);

  // The stored form, and back. FromRecord marks the overlay for re-rendering.
  TOverlayRecord ToRecord() const;
  void FromRecord(const TOverlayRecord& record);

  // Image position of the content's top-left pixel (may be negative) and the
  // content's size; set by PrepareOverlay.
  int X = 0, Y = 0;
  int ContentWidth = 0, ContentHeight = 0;
  // Image-sized; bit 0 = covered by the watermark, 1 = the image shows.
  TBitmap Mask;
  // Picture-sized; bit 1 = the picture pixel is transparent. Empty until a
  // graphic watermark first uses its transparent colour.
  TBitmap TransparencyMask;
  uint8_t Type = kOverlayText;
  uint8_t DirtyFlags = kDirtyContent;
  uint8_t HPos = 50, VPos = 50;  // percent of the free space left of / above the content
  int32_t Opacity = 100;         // percent, used as min(|Opacity|, 100)
  std::vector<std::string> Lines{"Sample"};
  std::string FontName = "Verdana";
  int32_t FontSize = 96;  // points
  uint8_t FontStyle = 1;  // TFontStyle bits: bold
  TColor FontColor = 0xFFFFFF;
  uint8_t FontCharset = 1;
  uint8_t Alignment = kAlignRight;  // only blocks of two or more lines
  std::string ImageFileName;
  TBitmap Picture;  // 24 bits once prepared
  bool UseTranspColor = false;
  TColor TranspColor = 0xFFFFFF;
  int32_t Tolerance = 25;  // 0..250
  // "File Name: …", "Type: …", "Dimensions: …" of the loaded picture.
  std::string PictureDescription;
  // When set, the next picture load takes this picture instead of reading
  // the file, once.
  TOverlayPictureSource BorrowedPicture;
  // "Family Style" of the font the text was last drawn with, which differs
  // from FontName when that face is not installed.
  std::string MatchedFont;
  // The image size the mask was made for.
  int ImageWidth = 0, ImageHeight = 0;
};

// Renders the mask when the watermark is dirty or the image size differs
// from the one the mask was made for (so blending never reads outside the
// mask). A picture to (re)load comes from BorrowedPicture or
// context.LoadPicture; when that fails the error propagates, the watermark
// stays marked for another attempt and its PictureDescription is empty.
// Throws EInvalidGraphicOperation when no font can be opened.
void PrepareOverlay(TOverlay& overlay, int image_width, int image_height,
                    const TOverlayContext& context);

// Blends the watermark into image row `row` of `width` pixels (bytes blue,
// green, red): writes the whole of `dst` and returns true, or returns false
// and leaves `dst` untouched when the watermark does not touch the row.
// `dst` and `src` are the same row or do not overlap.
bool BlendOverlayRow(const TOverlay& overlay, uint8_t* dst, const uint8_t* src, int row, int width);

// Sizes the 1-bit `mask` to the 24-bit `picture` and sets bit 1 where the
// pixel lies within `tolerance` of `color` (summed per-channel distance
// below it); bits past the row's last pixel stay 1.
void BuildTransparencyMask(const TBitmap& picture, TBitmap& mask, TColor color, int32_t tolerance);

// Splits a watermark text into lines at CR LF, CR or LF; a break at the end
// does not start another line.
std::vector<std::string> SplitOverlayLines(std::string_view text);

}  // namespace qvx
