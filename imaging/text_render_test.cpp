#include "imaging/text_render.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace qvx {
namespace {

TBitmap WhiteMask(int width, int height) {
  TBitmap mask(width, height, TPixelFormat::pf1bit, RowOrder::kTopDown);
  std::memset(mask.Bits(), 0xFF, mask.SizeInBytes());
  return mask;
}

struct Ink {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive bounds
  int count = 0;
};

Ink InkOf(const TBitmap& mask) {
  Ink ink;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (mask.RawPixel(x, y) == 0) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

class TextRenderTest : public ::testing::Test {
 protected:
  TFontRenderer fonts_;
};

TEST_F(TextRenderTest, MatchesInstalledFacesAndFallsBackForMissingOnes) {
  EXPECT_EQ(fonts_.Open({"DejaVu Sans", 12, 0}).MatchedFont(), "DejaVu Sans Book");
  EXPECT_EQ(fonts_.Open({"DejaVu Sans", 12, kFontBold}).MatchedFont(), "DejaVu Sans Bold");
  EXPECT_EQ(fonts_.Open({"DejaVu Sans", 12, kFontBold | kFontItalic}).MatchedFont(),
            "DejaVu Sans Bold Oblique");
  // A face that no machine has still gets the configured default font.
  EXPECT_FALSE(fonts_.Open({"No Such Face 7f3a", 12, 0}).MatchedFont().empty());
}

// 96 points at 96 dpi is an em of 128 pixels; DejaVu Sans's Windows ascent
// and descent are 1901 and 483 of 2048 units, its "Sample" about 7679 units.
TEST_F(TextRenderTest, MeasuresLinesAtTheScreenResolution) {
  TTextFace face = fonts_.Open({"DejaVu Sans", 96, 0});
  EXPECT_EQ(face.Ascent(), 119);
  EXPECT_EQ(face.LineHeight(), 119 + 31);
  int64_t sample = face.MeasureLine("Sample");
  EXPECT_NEAR(sample, 7679 * 128 / 2048, 10);
  EXPECT_EQ(face.MeasureLine(""), 0);
  // Hinted advances are whole pixels and there is no kerning, so widths add up.
  EXPECT_EQ(face.MeasureLine("SampleSample"), 2 * sample);
  // Malformed UTF-8 is measured as replacement characters, not skipped or overrun.
  EXPECT_EQ(face.MeasureLine("\xFF"), face.MeasureLine("\xEF\xBF\xBD"));
  EXPECT_EQ(face.MeasureLine("a\xE2\x82"), face.MeasureLine("a\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST_F(TextRenderTest, BoldIsWiderAndHugeSizesAreCapped) {
  int64_t regular = fonts_.Open({"DejaVu Sans", 48, 0}).MeasureLine("Sample");
  int64_t bold = fonts_.Open({"DejaVu Sans", 48, kFontBold}).MeasureLine("Sample");
  EXPECT_GT(bold, regular);
  TTextFace huge = fonts_.Open({"DejaVu Sans", INT_MAX, 0});
  TTextFace capped = fonts_.Open({"DejaVu Sans", TFontRenderer::kMaxPoints, 0});
  EXPECT_EQ(huge.LineHeight(), capped.LineHeight());
}

TEST_F(TextRenderTest, DrawsOneBitGlyphsInsideTheLineCell) {
  TTextFace face = fonts_.Open({"DejaVu Sans", 96, 0});
  TBitmap mask = WhiteMask(600, 200);
  int64_t width = face.MeasureLine("Sample");
  face.DrawLine(mask, "Sample", 10, 20);
  Ink ink = InkOf(mask);
  ASSERT_GT(ink.count, 0);
  EXPECT_GE(ink.left, 10);
  EXPECT_LE(ink.right, 10 + width);
  EXPECT_GE(ink.top, 20);
  EXPECT_LT(ink.bottom, 20 + face.LineHeight());
  // Capital S to the descender of p: most of the cell.
  EXPECT_GT(ink.bottom - ink.top, face.LineHeight() / 2);
}

TEST_F(TextRenderTest, ClipsAtEveryEdgeLikeAShiftedDrawing) {
  TTextFace face = fonts_.Open({"DejaVu Sans", 40, kFontUnderline | kFontStrikeOut});
  TBitmap whole = WhiteMask(300, 80);
  face.DrawLine(whole, "Sample", 0, 0);
  for (auto [dx, dy] : {std::pair{-37, 0}, {0, -21}, {-100, -30}, {150, 40}}) {
    TBitmap shifted = WhiteMask(300, 80);
    face.DrawLine(shifted, "Sample", dx, dy);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 300; ++x) {
        int sx = x - dx, sy = y - dy;
        uint32_t expected = sx >= 0 && sx < 300 && sy >= 0 && sy < 80 ? whole.RawPixel(sx, sy) : 1;
        ASSERT_EQ(shifted.RawPixel(x, y), expected) << dx << "," << dy << " at " << x << "," << y;
      }
  }
  TBitmap far = WhiteMask(300, 80);
  face.DrawLine(far, "Sample", -4'000'000'000LL, 5'000'000'000LL);
  EXPECT_EQ(InkOf(far).count, 0);
}

TEST_F(TextRenderTest, UnderlineRunsTheWholeLineBelowTheBaseline) {
  TTextFace face = fonts_.Open({"DejaVu Sans", 40, kFontUnderline});
  int64_t width = face.MeasureLine("Sample");
  TBitmap mask = WhiteMask(300, 80);
  face.DrawLine(mask, "Sample", 5, 0);
  bool found = false;
  for (int y = face.Ascent(); y < face.LineHeight() && !found; ++y) {
    int run = 0;
    for (int x = 5; x < 5 + width; ++x) run += mask.RawPixel(x, y) == 0;
    found = run == width;
  }
  EXPECT_TRUE(found);
}

// True when fontconfig knows an installed font with the character. A
// configuration of its own: fontconfig's default one is never released.
bool SomeFontHas(char32_t code) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* charset = FcCharSetCreate();
  FcCharSetAddChar(charset, code);
  FcPatternAddCharSet(pattern, FC_CHARSET, charset);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(charset);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return found;
}

TEST_F(TextRenderTest, CharactersTheFontLacksComeFromAFontThatHasThem) {
  if (!SomeFontHas(U'東') || !SomeFontHas(U'京'))
    GTEST_SKIP() << "no installed font has CJK characters (scripts/install-deps installs one)";
  const std::string text = "\u00A9 2026 Z\u00FCrich \u6771\u4EAC";  // © 2026 Zürich 東京
  TTextFace face = fonts_.Open({"DejaVu Sans", 24, 0});
  const std::vector<TGlyphSource> glyphs = face.GlyphSources(text);
  ASSERT_EQ(glyphs.size(), 16u);
  for (size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_NE(glyphs[i].GlyphIndex, 0u) << "character " << i << " is a .notdef box";
    if (i < 14) {
      EXPECT_EQ(glyphs[i].Font, face.MatchedFont()) << "character " << i;
    }
  }
  EXPECT_NE(glyphs[14].Font, face.MatchedFont());
  EXPECT_EQ(glyphs[15].Font, glyphs[14].Font);

  // The fallback glyphs are drawn and measured: the CJK pair adds ink and
  // width beyond the Latin part, on the same baseline.
  const int64_t latin = face.MeasureLine("\u00A9 2026 Z\u00FCrich ");
  const int64_t whole = face.MeasureLine(text);
  EXPECT_GT(whole, latin + face.LineHeight() / 2);
  TBitmap mask = WhiteMask(static_cast<int>(whole) + 20, face.LineHeight());
  face.DrawLine(mask, text, 0, 0);
  int cjk_ink = 0;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = static_cast<int>(latin); x < mask.Width(); ++x)
      cjk_ink += mask.RawPixel(x, y) == 0;
  EXPECT_GT(cjk_ink, 40);
}

TEST_F(TextRenderTest, ControlCharactersAndUnknownCodePointsStayWithTheOwnFont) {
  TTextFace face = fonts_.Open({"DejaVu Sans", 24, 0});
  // U+10FFFD is a private-use character no standard font draws.
  for (const TGlyphSource& glyph : face.GlyphSources("\x01\t\U0010FFFD")) {
    EXPECT_EQ(glyph.Font, face.MatchedFont());
    EXPECT_EQ(glyph.GlyphIndex, 0u);
  }
}

}  // namespace
}  // namespace qvx
