/*
 * Draws UTF-8 lines as 1-bit glyph masks with FreeType, choosing fonts through fontconfig.
 * TFontRenderer::Open turns a family, size and style into a substituted fontconfig pattern,
 * matches it, opens the font file through OpenMatch and passes the face and the pattern to a
 * TTextFace. A TTextFace decodes code points with NextCodePoint and caches each character's face,
 * glyph index and 26.6 advance in glyphs_. When its own face lacks a character, it asks the
 * renderer for a covering font and appends that face to faces_. MeasureLine and DrawLine both sum
 * the cached advances, so measured width and drawn pen positions agree; calls that open or release
 * faces hold the renderer's mutex.
 */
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
  // Leads F0–F4 give 4 bytes, E0–FF give 3, and C2–DF give 2; continuation bytes and the overlong
  // leads C0/C1 give 0. F5–FF are rejected on the next line.
  int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  // A sequence cut short by the end of the text gives U+FFFD for its lead byte alone. For example,
  // "a\xE2\x82" has E2 needing 3 bytes with only 2 left, and the lone 0x82 then has length 0, so
  // it decodes as two replacements.
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) {
    ++pos;
    return kReplacementCharacter;
  }
  // This keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For example,
  // 0xC3 & 0x1F = 3.
  char32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    uint8_t next = byte(pos + i);
    // Only the lead is consumed, so the offending byte is decoded again as the start of the next
    // character.
    if ((next & 0xC0) != 0x80) {
      ++pos;
      return kReplacementCharacter;
    }
    code = (code << 6) | (next & 0x3F);
  }
  // These are the smallest values each length may encode, indexed by length. E0 80 80 decodes to
  // 0, which is below 0x800, so it is rejected as overlong.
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
  // FT_MulFix yields 26.6 pixels, and adding 63 before the shift rounds up. At 128 ppem with 2048
  // units per em, y_scale is 4.0, so 1901 units becomes 7604, then (7604+63)>>6 = 119.
  FT_Long v = FT_MulFix(units, scale);
  return static_cast<int>(std::max<FT_Long>(0, (v + 63) >> 6));
}

// Adding 32 before the arithmetic shift rounds to the nearest pixel, with halves going up, for
// negative values too.
int ScaledRound(FT_Long units, FT_Fixed scale) {
  return static_cast<int>((FT_MulFix(units, scale) + 32) >> 6);
}

std::string PatternString(FcPattern* pattern, const char* key) {
  FcChar8* value = nullptr;
  // A missing key gives an empty string, which OpenMatch treats as "no font file".
  if (FcPatternGetString(pattern, key, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// Sets the size of `face` for `points` at the screen resolution; a font made
// only of fixed bitmap strikes gets its strike nearest in height.
void SetFaceSize(FT_Face face, int points) {
  // The height is given in 26.6 points; a width of 0 means the same as the height.
  if (FT_Set_Char_Size(face, 0, points * 64, TFontRenderer::kDotsPerInch,
                       TFontRenderer::kDotsPerInch) == 0)
    return;
  if (face->num_fixed_sizes <= 0) throw EInvalidGraphicOperation("Cannot size the font");
  // Wanted is the pixel height, for example 12 pt → 12*96/72 = 16. On a tie, the earlier strike is
  // kept.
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
  // The destructor does not run when the constructor throws, so the library is released here.
  if (!config_) {
    FT_Done_FreeType(library_);
    throw EOutOfResources("Cannot read the font configuration");
  }
}

TFontRenderer::~TFontRenderer() {
  FcConfigDestroy(config_);
  FT_Done_FreeType(library_);
}

namespace {

// C0 and C1 controls have no glyph in any font; looking for one is wasted.
bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// A font's slant or shear, as fontconfig asks for it (a synthetic italic).
bool MatrixOf(FcPattern* match, FT_Matrix& transform) {
  FcMatrix* m = nullptr;
  if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) != FcResultMatch || !m) return false;
  // FcMatrix doubles become 16.16 fixed point, so 1.0 becomes 0x10000.
  transform = {static_cast<FT_Fixed>(m->xx * 0x10000), static_cast<FT_Fixed>(m->xy * 0x10000),
               static_cast<FT_Fixed>(m->yx * 0x10000), static_cast<FT_Fixed>(m->yy * 0x10000)};
  return true;
}

// The advance of glyph `index` of `face` in 26.6 pixels; 0 when it cannot be loaded.
int64_t LoadAdvance(FT_Face face, FT_UInt index, bool embolden) {
  // This uses the same load flags as DrawLine, so the cached advance is the hinted one the drawn
  // glyph uses. Emboldening first lets the widened advance of a synthetic bold be counted.
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return 0;
  if (embolden) FT_GlyphSlot_Embolden(face->glyph);
  return face->glyph->advance.x;
}

}  // namespace

TFontRenderer::TLoadedFace TFontRenderer::OpenMatch(FcPattern* match, int points,
                                                    const std::string& face_name) {
  TLoadedFace loaded;
  loaded.file = PatternString(match, FC_FILE);
  loaded.name = PatternString(match, FC_FAMILY);
  std::string style = PatternString(match, FC_STYLE);
  if (!style.empty()) loaded.name += " " + style;
  // Without FC_INDEX, the index stays 0, the first face in the file.
  FcPatternGetInteger(match, FC_INDEX, 0, &loaded.index);
  FcBool embolden = FcFalse;
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  loaded.embolden = embolden == FcTrue;
  FT_Matrix transform{};
  bool has_matrix = MatrixOf(match, transform);

  FT_Face face = nullptr;
  if (loaded.file.empty() || FT_New_Face(library_, loaded.file.c_str(), loaded.index, &face) != 0)
    throw EInvalidGraphicOperation("No font available for \"" + face_name + "\"");
  // Until the face is stored in loaded, nothing else releases it, so a sizing failure must free it
  // here.
  try {
    SetFaceSize(face, points);
  } catch (...) {
    FT_Done_Face(face);
    throw;
  }
  // The transform applies to every later glyph load of this face, both measuring and drawing.
  if (has_matrix) FT_Set_Transform(face, &transform, nullptr);
  loaded.face = face;
  return loaded;
}

FcPattern* TFontRenderer::MatchCovering(FcPattern* request, char32_t code) {
  // The request is duplicated so it stays free of a character set for later lookups. It is already
  // substituted, so no further substitution is done here.
  FcPattern* pattern = FcPatternDuplicate(request);
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, code);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcCharSetDestroy(wanted);
  FcResult result = FcResultNoMatch;
  // The character set outranks the family in fontconfig's scoring, so the
  // best match has the character whenever any installed font does.
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  FcCharSet* has = nullptr;
  // A match without the character is destroyed, so callers only ever see a covering font or
  // nullptr.
  if (match && (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) != FcResultMatch || !has ||
                !FcCharSetHasChar(has, code))) {
    FcPatternDestroy(match);
    match = nullptr;
  }
  return match;
}

TTextFace TFontRenderer::Open(const TFontRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The magnitude is taken in 64 bits so that negating INT_MIN cannot overflow. The clamp then
  // maps 0 to 1 and INT_MAX to kMaxPoints.
  int64_t asked = request.Points < 0 ? -static_cast<int64_t>(request.Points) : request.Points;
  int points = static_cast<int>(std::clamp<int64_t>(asked, 1, kMaxPoints));

  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.Face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      (request.Style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT,
                      (request.Style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // For example, 12 pt gives 16.0 pixels.
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, points * kDotsPerInch / 72.0);
  // Configuration substitution must run before the default substitution, and both must run before
  // FcFontMatch.
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  if (!match) {
    FcPatternDestroy(pattern);
    throw EInvalidGraphicOperation("No font available for \"" + request.Face + "\"");
  }
  TLoadedFace face;
  try {
    face = OpenMatch(match, points, request.Face);
  } catch (...) {
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    throw;
  }
  FcPatternDestroy(match);
  // The substituted pattern now belongs to the TTextFace, which matches fallbacks against it and
  // destroys it.
  return TTextFace(*this, std::move(face), pattern, points, request.Style);
}

TTextFace::TTextFace(TFontRenderer& renderer, TLoadedFace face, FcPattern* request, int points,
                     uint8_t style)
    : renderer_(&renderer), request_(request), points_(points), style_(style) {
  faces_.push_back(std::move(face));
  // A line's cell is the font's Windows ascent plus descent when the font
  // has them (what desktop text layout measures lines by), else the
  // ascender and descender of the horizontal header. Fallback glyphs sit on
  // the same baseline and do not change the cell.
  FT_Face f = faces_.front().face;
  const FT_Size_Metrics& m = f->size->metrics;
  // The size metrics are already in 26.6 pixels; negative values are clamped to 0.
  ascent_ = static_cast<int>(std::max<FT_Pos>(0, m.ascender >> 6));
  descent_ = static_cast<int>(std::max<FT_Pos>(0, -m.descender >> 6));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // Bitmap fonts and fonts whose Windows ascent and descent are both 0 keep the header values. At
  // 96 pt (128 ppem), DejaVu Sans gives 119 + 31 = 150 pixels per line.
  if (FT_IS_SCALABLE(f) && os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_ = ScaledCeil(os2->usWinAscent, m.y_scale);
    descent_ = ScaledCeil(os2->usWinDescent, m.y_scale);
  }
}

TTextFace::TTextFace(TTextFace&& other) noexcept
    : renderer_(other.renderer_),
      faces_(std::move(other.faces_)),
      request_(std::exchange(other.request_, nullptr)),
      points_(other.points_),
      style_(other.style_),
      ascent_(other.ascent_),
      descent_(other.descent_),
      glyphs_(std::move(other.glyphs_)) {
  // A moved-from vector need not be empty, so it is cleared to make the other destructor release
  // no face twice.
  other.faces_.clear();
}

TTextFace::~TTextFace() {
  if (request_) FcPatternDestroy(request_);
  if (faces_.empty()) return;
  // Faces share the renderer's FreeType library with other threads, so they are released under its
  // lock.
  std::lock_guard<std::mutex> lock(renderer_->mutex_);
  for (TLoadedFace& face : faces_) FT_Done_Face(face.face);
}

size_t TTextFace::FallbackFor(char32_t code) {
  // Index 0 is skipped because GlyphOf has already found the own face lacking the character.
  for (size_t i = 1; i < faces_.size(); ++i)
    if (FT_Get_Char_Index(faces_[i].face, code) != 0) return i;
  // faces_ counts the own face, so more than kMaxFallbackFaces entries means the limit is reached.
  // Further characters keep the own face's index 0.
  if (faces_.size() > kMaxFallbackFaces) return 0;
  std::lock_guard<std::mutex> lock(renderer_->mutex_);
  FcPattern* match = renderer_->MatchCovering(request_, code);
  if (!match) return 0;
  // A face opened already lacks the character (FreeType's map disagrees
  // with fontconfig's), so only a new one can help.
  const std::string file = PatternString(match, FC_FILE);
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  // If fontconfig's choice is a face already open, including the own face, FreeType has already
  // said it lacks the character.
  const bool opened = std::any_of(faces_.begin(), faces_.end(), [&](const TLoadedFace& f) {
    return f.file == file && f.index == index;
  });
  size_t found = 0;
  if (!opened) {
    try {
      faces_.push_back(renderer_->OpenMatch(match, points_, faces_.front().name));
      found = faces_.size() - 1;
    } catch (const EInvalidGraphicOperation&) {
      // A font file fontconfig lists but FreeType cannot open draws nothing.
    }
  }
  FcPatternDestroy(match);
  // The new face is checked against FreeType's own map. A face that fails stays in faces_ and
  // counts towards the limit.
  return found != 0 && FT_Get_Char_Index(faces_[found].face, code) != 0 ? found : 0;
}

const TTextFace::TGlyph& TTextFace::GlyphOf(char32_t code) {
  // Each code point is resolved once. Elements of an unordered_map keep their addresses across
  // inserts, so returned references stay valid.
  auto known = glyphs_.find(code);
  if (known != glyphs_.end()) return known->second;
  TGlyph glyph;
  glyph.index = FT_Get_Char_Index(faces_.front().face, code);
  // Control characters keep index 0 of the own face without a fontconfig lookup.
  if (glyph.index == 0 && !IsControl(code)) {
    glyph.face = FallbackFor(code);
    if (glyph.face != 0) glyph.index = FT_Get_Char_Index(faces_[glyph.face].face, code);
  }
  // The face is fetched only after FallbackFor, whose push_back may reallocate faces_.
  const TLoadedFace& face = faces_[glyph.face];
  glyph.advance = LoadAdvance(face.face, glyph.index, face.embolden);
  return glyphs_.emplace(code, glyph).first->second;
}

std::vector<TGlyphSource> TTextFace::GlyphSources(std::string_view line) {
  std::vector<TGlyphSource> sources;
  for (size_t pos = 0; pos < line.size();) {
    const TGlyph& glyph = GlyphOf(NextCodePoint(line, pos));
    sources.push_back({faces_[glyph.face].name, glyph.index});
  }
  return sources;
}

int64_t TTextFace::MeasureLine(std::string_view line) {
  int64_t sum = 0;
  for (size_t pos = 0; pos < line.size();) sum += GlyphOf(NextCodePoint(line, pos)).advance;
  // The 26.6 sum is rounded to the nearest pixel. With hinted whole-pixel advances, each advance
  // is a multiple of 64, so widths add exactly.
  return (sum + 32) >> 6;
}

namespace {

// Clears to 0 the mask pixels under the set pixels of a rendered glyph whose
// top-left pixel lands on (left, top).
void ClearUnderGlyph(TBitmap& mask, const FT_Bitmap& glyph, int64_t left, int64_t top) {
  // Bitmaps in other pixel modes leave the mask untouched.
  if (glyph.pixel_mode != FT_PIXEL_MODE_MONO && glyph.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  const uint8_t* first = glyph.buffer;
  // With a negative pitch, the top row lies (rows-1)*|pitch| bytes past buffer, and each row down
  // steps back by |pitch|.
  if (glyph.pitch < 0) first -= static_cast<ptrdiff_t>(glyph.rows - 1) * glyph.pitch;
  // Rows and columns are clipped to the mask in 64-bit arithmetic. For example, top = -5 starts at
  // glyph row 5, and a far-off left gives an empty range.
  int64_t r0 = std::max<int64_t>(0, -top);
  int64_t r1 = std::min<int64_t>(glyph.rows, mask.Height() - top);
  int64_t c0 = std::max<int64_t>(0, -left);
  int64_t c1 = std::min<int64_t>(glyph.width, mask.Width() - left);
  for (int64_t r = r0; r < r1; ++r) {
    const uint8_t* src = first + r * glyph.pitch;
    uint8_t* dst = mask.ScanLine(static_cast<int>(top + r));
    for (int64_t c = c0; c < c1; ++c) {
      // Mono rows hold one bit per pixel with the leftmost pixel in the high bit; gray pixels
      // count as set from 128 up.
      bool on = glyph.pixel_mode == FT_PIXEL_MODE_MONO ? (src[c >> 3] >> (7 - (c & 7))) & 1
                                                       : src[c] >= 128;
      if (!on) continue;
      int64_t x = left + c;
      // The mask also packs 8 pixels per byte with the high bit first. For example, x = 10 clears
      // bit 0x20 of byte 1.
      dst[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
    }
  }
}

}  // namespace

void TTextFace::DrawBar(TBitmap& mask, int64_t x, int64_t width, int64_t top, int thickness) {
  // Clamping to one pixel beyond each edge narrows the coordinates to int without overflow. Bars
  // lying wholly past an edge still start and end past it.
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
  // glyphs beyond that margin are skipped without rendering (fallbacks have
  // the same size in points).
  const FT_Face own = faces_.front().face;
  // For example, at 128 ppem each way the margin is 2*(128+128)+2 = 514 pixels.
  int64_t margin = 2 * (own->size->metrics.y_ppem + own->size->metrics.x_ppem) + 2;
  int64_t baseline = top + ascent_;
  // When the whole line is too far above or below the mask, nothing is drawn, including the bars.
  if (baseline + margin < 0 || baseline - margin > mask.Height()) return;
  // The pen is kept in 26.6 so fractional advances do not accumulate rounding errors.
  int64_t pen = x * 64;
  for (size_t pos = 0; pos < line.size();) {
    char32_t code = NextCodePoint(line, pos);
    int64_t pen_px = pen >> 6;
    // Glyphs after this point are neither drawn nor advanced past, so the bar width ends here too.
    if (pen_px - margin > mask.Width()) break;
    const TGlyph& glyph = GlyphOf(code);
    const int64_t advance = glyph.advance;
    // A glyph left of the margin is not rendered, but its advance still moves the pen.
    if (pen_px + margin >= 0) {
      const TLoadedFace& face = faces_[glyph.face];
      // The glyph slot holds only the last loaded glyph, so the glyph is loaded again here. A
      // failed load or render draws nothing, though the pen still advances.
      if (FT_Load_Glyph(face.face, glyph.index, FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face.face->glyph;
        if (face.embolden) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0)
          ClearUnderGlyph(mask, slot->bitmap, pen_px + slot->bitmap_left,
                          baseline - slot->bitmap_top);
      }
    }
    pen += advance;
  }
  if (!(style_ & (kFontUnderline | kFontStrikeOut))) return;
  // The bar spans the advanced width, rounded to whole pixels from x.
  int64_t width = (pen - x * 64 + 32) >> 6;
  FT_Fixed scale = own->size->metrics.y_scale;
  int thickness = std::max(1, ScaledRound(own->underline_thickness, scale));
  if (style_ & kFontUnderline) {
    // The underline position is the bar's centre line below the baseline.
    int centre = FT_IS_SCALABLE(own) ? -ScaledRound(own->underline_position, scale)
                                     : std::max(1, descent_ / 2);
    DrawBar(mask, x, width, baseline + centre - thickness / 2, thickness);
  }
  if (style_ & kFontStrikeOut) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(own, FT_SFNT_OS2));
    // The default bar has the underline thickness and its top a third of the ascent above the
    // baseline. An OS/2 strike-out size above 0 replaces both values.
    int bar = thickness, above = ascent_ / 3;
    if (os2 && os2->yStrikeoutSize > 0) {
      bar = std::max(1, ScaledRound(os2->yStrikeoutSize, scale));
      above = ScaledRound(os2->yStrikeoutPosition, scale);
    }
    DrawBar(mask, x, width, baseline - above, bar);
  }
}

}  // namespace qvx
