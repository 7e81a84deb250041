// The text rasteriser: lines of UTF-8 text drawn as 1-bit pixels (no
// anti-aliasing) with the installed font that fontconfig finds closest to a
// requested face, size and style. A character that font lacks is drawn with
// the installed font that has it (fontconfig's character-set match), so
// mixed scripts such as "© 2026 Zürich 東京" show no empty boxes. Watermark
// masks are its main user.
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
#include <vector>

#include "imaging/bitmap.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct _FcConfig;
struct _FcPattern;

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

// Where the glyph of one character comes from (see TTextFace::GlyphSources).
struct TGlyphSource {
  std::string Font;         // "Family Style" of the font file drawing it
  uint32_t GlyphIndex = 0;  // 0 is the font's .notdef box: no font has it
};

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
  struct TLoadedFace;
  // Opens the font file of fontconfig's `match` at `points` (the caller
  // holds mutex_). Throws EInvalidGraphicOperation naming `face_name`.
  TLoadedFace OpenMatch(_FcPattern* match, int points, const std::string& face_name);
  // The font fontconfig finds for `request` (a substituted pattern) that
  // has `code`; nullptr when none has it. The caller owns the result.
  _FcPattern* MatchCovering(_FcPattern* request, char32_t code);

  std::mutex mutex_;
  FT_LibraryRec_* library_ = nullptr;
  _FcConfig* config_ = nullptr;
};

// A font file opened at one size, with how fontconfig says to draw it.
struct TFontRenderer::TLoadedFace {
  FT_FaceRec_* face = nullptr;
  std::string file;
  int index = 0;  // the face's number inside its file
  bool embolden = false;
  std::string name;  // "Family Style"
};

// One font at one size, ready to measure and draw, with the fallback fonts
// it opens for characters it lacks (each at most once per face, and each
// character looked up once). Move-only.
class TTextFace {
 public:
  TTextFace(TTextFace&&) noexcept;
  TTextFace& operator=(TTextFace&&) = delete;
  ~TTextFace();

  // "Family Style" of the font file actually used, e.g. "DejaVu Sans Bold".
  const std::string& MatchedFont() const { return faces_.front().name; }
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

  // The font and glyph that draw each character of `line`, in order.
  std::vector<TGlyphSource> GlyphSources(std::string_view line);

  // Fallback fonts one face opens at most; characters beyond them that
  // the face lacks draw as its .notdef box.
  static constexpr size_t kMaxFallbackFaces = 16;

 private:
  friend class TFontRenderer;
  using TLoadedFace = TFontRenderer::TLoadedFace;
  // A character's glyph: which of faces_ has it, its index there and its
  // advance in 26.6 pixels.
  struct TGlyph {
    size_t face = 0;
    uint32_t index = 0;
    int64_t advance = 0;
  };

  TTextFace(TFontRenderer& renderer, TLoadedFace face, _FcPattern* request, int points,
            uint8_t style);
  const TGlyph& GlyphOf(char32_t code);
  // The fallback face that has `code`, opening fontconfig's choice when no
  // face opened so far has it; 0 (the own face) when no font has it.
  size_t FallbackFor(char32_t code);
  void DrawBar(TBitmap& mask, int64_t x, int64_t width, int64_t top, int thickness);

  TFontRenderer* renderer_;         // opens fallbacks and guards releasing faces
  std::vector<TLoadedFace> faces_;  // the requested font first, then fallbacks
  _FcPattern* request_ = nullptr;   // what fallbacks are matched against
  int points_ = 0;
  uint8_t style_ = 0;
  int ascent_ = 0, descent_ = 0;
  std::unordered_map<char32_t, TGlyph> glyphs_;
};

}  // namespace qvx
