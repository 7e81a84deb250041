// The text rasteriser: lines of UTF-8 text drawn as 1-bit pixels (no
// anti-aliasing) with the installed font that fontconfig finds closest to a
// requested face, size and style. Watermark masks are its main user.
//
// TFontRenderer owns the FreeType library and the fontconfig configuration.
// Make one at start-up and pass it to whoever draws text. Opening and
// releasing faces is serialised inside, so one renderer may serve several
// threads; each TTextFace belongs to the thread that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "imaging/bitmap.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct _FcConfig;

namespace qvx {

// Style bits of a font, as profiles store them.
enum TFontStyle : uint8_t {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

struct TFontRequest {
  std::string Face;    // family name, UTF-8
  int32_t Points = 0;  // size in points; by magnitude, limited to 1..kMaxPoints
  uint8_t Style = 0;   // TFontStyle bits
};

class TTextFace;

class TFontRenderer {
 public:
  // Points become pixels at the resolution of a standard desktop screen.
  static constexpr int kDotsPerInch = 96;
  // Sizes beyond this many points are drawn at this size: a watermark cannot
  // usefully exceed the largest picture, and a size read from a profile must
  // not make FreeType allocate glyph bitmaps without bound.
  static constexpr int kMaxPoints = 4096;

  // Throws EOutOfResources when FreeType or fontconfig cannot start.
  TFontRenderer();
  ~TFontRenderer();
  TFontRenderer(const TFontRenderer&) = delete;
  TFontRenderer& operator=(const TFontRenderer&) = delete;

  // The installed font closest to `request` (fontconfig's best match: a
  // missing family falls back to the configured default, DejaVu on Debian),
  // at the requested size. Throws EInvalidGraphicOperation when no font file
  // can be opened.
  TTextFace Open(const TFontRequest& request);

 private:
  friend class TTextFace;
  std::mutex mutex_;
  FT_LibraryRec_* library_ = nullptr;
  _FcConfig* config_ = nullptr;
};

// One font at one size, ready to measure and draw. Move-only.
class TTextFace {
 public:
  TTextFace(TTextFace&&) noexcept;
  TTextFace& operator=(TTextFace&&) = delete;
  ~TTextFace();

  // "Family Style" of the font file actually used, e.g. "DejaVu Sans Bold".
  const std::string& MatchedFont() const { return matched_; }
  // Height of one line of text (ascent + descent) and the baseline's
  // distance from the line's top, in pixels.
  int LineHeight() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }

  // Width in pixels of `line`: the sum of its glyphs' advances (no kerning,
  // as desktop text output does by default). Malformed UTF-8 counts as U+FFFD.
  int64_t MeasureLine(std::string_view line);

  // Clears to 0 the pixels of the 1-bit `mask` that the glyphs of `line`
  // cover, the line's top-left at (x, top), plus underline and strike-out
  // bars when the style asks for them. Pixels outside the mask are skipped,
  // and glyphs wholly outside it are not rendered.
  void DrawLine(TBitmap& mask, std::string_view line, int64_t x, int64_t top);

 private:
  friend class TFontRenderer;
  TTextFace(std::mutex& library_mutex, FT_FaceRec_* face, std::string matched, bool embolden,
            uint8_t style);
  int64_t Advance(char32_t code);
  void DrawBar(TBitmap& mask, int64_t x, int64_t width, int64_t top, int thickness);

  std::mutex* library_mutex_;  // guards the face's release
  FT_FaceRec_* face_ = nullptr;
  std::string matched_;
  bool embolden_ = false;
  uint8_t style_ = 0;
  int ascent_ = 0, descent_ = 0;
  std::unordered_map<char32_t, int64_t> advances_;  // 26.6 pixels
};

}  // namespace qvx
