#include "imaging/text_render.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "imaging/errors.h"
#include "imaging/rounding.h"
#include "imaging/shapes.h"

namespace qvx {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point at `pos` and moves past it. Malformed, overlong and
// surrogate sequences give U+FFFD and consume one byte, so every input ends.
char32_t NextCodePoint(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  uint8_t lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) {
    ++pos;
    return kReplacementCharacter;
  }
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacementCharacter;
    }
    code = (code << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++pos;
    return kReplacementCharacter;
  }
  pos += length;
  return code;
}

// Font units → whole pixels, rounded up as FreeType rounds its own ascender.
int ScaledCeil(FT_Long units, FT_Fixed scale) {
  FT_Long v = FT_MulFix(units, scale);
  return static_cast<int>(std::max<FT_Long>(0, (v + 63) >> 6));
}

int ScaledRound(FT_Long units, FT_Fixed scale) {
  return static_cast<int>((FT_MulFix(units, scale) + 32) >> 6);
}

std::string PatternString(FcPattern* pattern, const char* key) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// Sets the size of `face` for `points` at the screen resolution; a font made
// only of fixed bitmap strikes gets its strike nearest in height.
void SetFaceSize(FT_Face face, int points) {
  if (FT_Set_Char_Size(face, 0, points * 64, TFontRenderer::kDotsPerInch,
                       TFontRenderer::kDotsPerInch) == 0)
    return;
  if (face->num_fixed_sizes <= 0) throw EInvalidGraphicOperation("Cannot size the font");
  int wanted = points * TFontRenderer::kDotsPerInch / 72, best = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (std::abs(face->available_sizes[i].height - wanted) <
        std::abs(face->available_sizes[best].height - wanted))
      best = i;
  if (FT_Select_Size(face, best) != 0) throw EInvalidGraphicOperation("Cannot size the font");
}

}  // namespace

TFontRenderer::TFontRenderer() {
  if (FT_Init_FreeType(&library_) != 0) throw EOutOfResources("Cannot start the font engine");
  config_ = FcInitLoadConfigAndFonts();
  if (!config_) {
    FT_Done_FreeType(library_);
    throw EOutOfResources("Cannot read the font configuration");
  }
}

TFontRenderer::~TFontRenderer() {
  FcConfigDestroy(config_);
  FT_Done_FreeType(library_);
}

TTextFace TFontRenderer::Open(const TFontRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64_t asked = request.Points < 0 ? -static_cast<int64_t>(request.Points) : request.Points;
  int points = static_cast<int>(std::clamp<int64_t>(asked, 1, kMaxPoints));

  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.Face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      (request.Style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT,
                      (request.Style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, points * kDotsPerInch / 72.0);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) throw EInvalidGraphicOperation("No font available for \"" + request.Face + "\"");

  std::string file = PatternString(match, FC_FILE);
  std::string matched = PatternString(match, FC_FAMILY);
  std::string style = PatternString(match, FC_STYLE);
  if (!style.empty()) matched += " " + style;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcBool embolden = FcFalse;
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  FcMatrix* slant = nullptr;
  bool has_matrix = FcPatternGetMatrix(match, FC_MATRIX, 0, &slant) == FcResultMatch && slant;
  FT_Matrix transform{};
  if (has_matrix)
    transform = {
        static_cast<FT_Fixed>(slant->xx * 0x10000), static_cast<FT_Fixed>(slant->xy * 0x10000),
        static_cast<FT_Fixed>(slant->yx * 0x10000), static_cast<FT_Fixed>(slant->yy * 0x10000)};
  FcPatternDestroy(match);

  FT_Face face = nullptr;
  if (file.empty() || FT_New_Face(library_, file.c_str(), index, &face) != 0)
    throw EInvalidGraphicOperation("No font available for \"" + request.Face + "\"");
  try {
    SetFaceSize(face, points);
  } catch (...) {
    FT_Done_Face(face);
    throw;
  }
  if (has_matrix) FT_Set_Transform(face, &transform, nullptr);
  return TTextFace(mutex_, face, std::move(matched), embolden == FcTrue, request.Style);
}

TTextFace::TTextFace(std::mutex& library_mutex, FT_FaceRec_* face, std::string matched,
                     bool embolden, uint8_t style)
    : library_mutex_(&library_mutex),
      face_(face),
      matched_(std::move(matched)),
      embolden_(embolden),
      style_(style) {
  // A line's cell is the font's Windows ascent plus descent when the font
  // has them (what desktop text layout measures lines by), else the
  // ascender and descender of the horizontal header.
  const FT_Size_Metrics& m = face_->size->metrics;
  ascent_ = static_cast<int>(std::max<FT_Pos>(0, m.ascender >> 6));
  descent_ = static_cast<int>(std::max<FT_Pos>(0, -m.descender >> 6));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  if (FT_IS_SCALABLE(face_) && os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_ = ScaledCeil(os2->usWinAscent, m.y_scale);
    descent_ = ScaledCeil(os2->usWinDescent, m.y_scale);
  }
}

TTextFace::TTextFace(TTextFace&& other) noexcept
    : library_mutex_(other.library_mutex_),
      face_(std::exchange(other.face_, nullptr)),
      matched_(std::move(other.matched_)),
      embolden_(other.embolden_),
      style_(other.style_),
      ascent_(other.ascent_),
      descent_(other.descent_),
      advances_(std::move(other.advances_)) {}

TTextFace::~TTextFace() {
  if (!face_) return;
  std::lock_guard<std::mutex> lock(*library_mutex_);
  FT_Done_Face(face_);
}

int64_t TTextFace::Advance(char32_t code) {
  auto found = advances_.find(code);
  if (found != advances_.end()) return found->second;
  int64_t advance = 0;
  FT_UInt glyph = FT_Get_Char_Index(face_, code);
  if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_MONO) == 0) {
    if (embolden_) FT_GlyphSlot_Embolden(face_->glyph);
    advance = face_->glyph->advance.x;
  }
  advances_.emplace(code, advance);
  return advance;
}

int64_t TTextFace::MeasureLine(std::string_view line) {
  int64_t sum = 0;
  for (size_t pos = 0; pos < line.size();) sum += Advance(NextCodePoint(line, pos));
  return (sum + 32) >> 6;
}

namespace {

// Clears to 0 the mask pixels under the set pixels of a rendered glyph whose
// top-left pixel lands on (left, top).
void ClearUnderGlyph(TBitmap& mask, const FT_Bitmap& glyph, int64_t left, int64_t top) {
  if (glyph.pixel_mode != FT_PIXEL_MODE_MONO && glyph.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const uint8_t* first = glyph.buffer;
  if (glyph.pitch < 0) first -= static_cast<ptrdiff_t>(glyph.rows - 1) * glyph.pitch;
  int64_t r0 = std::max<int64_t>(0, -top);
  int64_t r1 = std::min<int64_t>(glyph.rows, mask.Height() - top);
  int64_t c0 = std::max<int64_t>(0, -left);
  int64_t c1 = std::min<int64_t>(glyph.width, mask.Width() - left);
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* src = first + r * glyph.pitch;
    uint8_t* dst = mask.ScanLine(static_cast<int>(top + r));
    for (int64_t c = c0; c < c1; ++c) {
      bool on = glyph.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1
                                                       : src[c] >= 128;
      if (!on) continue;
      int64_t x = left + c;
      dst[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
}

}  // namespace

void TTextFace::DrawBar(TBitmap& mask, int64_t x, int64_t width, int64_t top, int thickness) {
  int64_t x1 = std::clamp<int64_t>(x, -1, mask.Width() + 1);
  int64_t x2 = std::clamp<int64_t>(x + width, -1, mask.Width() + 1);
  int64_t y1 = std::clamp<int64_t>(top, -1, mask.Height() + 1);
  int64_t y2 = std::clamp<int64_t>(top + thickness, -1, mask.Height() + 1);
  FillRectangle(mask, static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2),
                static_cast<int>(y2), false);
}

void TTextFace::DrawLine(TBitmap& mask, std::string_view line, int64_t x, int64_t top) {
  if (mask.PixelFormat() != TPixelFormat::pf1bit)
    throw EInvalidGraphicOperation("Text masks must be 1-bit");
  // No glyph reaches further than two em squares from its pen position, so
  // glyphs beyond that margin are skipped without rendering.
  int64_t margin = 2 * (face_->size->metrics.y_ppem + face_->size->metrics.x_ppem) + 2;
  int64_t baseline = top + ascent_;
  if (baseline + margin < 0 || baseline - margin > mask.Height()) return;
  int64_t pen = x * 64;
  for (size_t pos = 0; pos < line.size();) {
    char32_t code = NextCodePoint(line, pos);
    int64_t pen_px = pen >> 6;
    if (pen_px - margin > mask.Width()) break;
    int64_t advance = Advance(code);
    if (pen_px + margin >= 0) {
      FT_UInt glyph = FT_Get_Char_Index(face_, code);
      if (FT_Load_Glyph(face_, glyph, FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face_->glyph;
        if (embolden_) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0)
          ClearUnderGlyph(mask, slot->bitmap, pen_px + slot->bitmap_left,
                          baseline - slot->bitmap_top);
      }
    }
    pen += advance;
  }
  if (!(style_ & (kFontUnderline | kFontStrikeOut))) return;
  int64_t width = (pen - x * 64 + 32) >> 6;
  FT_Fixed scale = face_->size->metrics.y_scale;
  int thickness = std::max(1, ScaledRound(face_->underline_thickness, scale));
  if (style_ & kFontUnderline) {
    // The underline position is the bar's centre line below the baseline.
    int centre = FT_IS_SCALABLE(face_) ? -ScaledRound(face_->underline_position, scale)
                                       : std::max(1, descent_ / 2);
    DrawBar(mask, x, width, baseline + centre - thickness / 2, thickness);
  }
  if (style_ & kFontStrikeOut) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    int bar = thickness, above = ascent_ / 3;
    if (os2 && os2->yStrikeoutSize > 0) {
      bar = std::max(1, ScaledRound(os2->yStrikeoutSize, scale));
      above = ScaledRound(os2->yStrikeoutPosition, scale);
    }
    DrawBar(mask, x, width, baseline - above, bar);
  }
}

}  // namespace qvx
