// The Qt glyph rasteriser: real DejaVu Sans drawn offscreen and packed.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "destGlyphRasterQt.h"
#include "missingTool.h"

namespace {

int InkCount(const destGlyphRaster_V& r)
{
  int n = 0;
  for (int y = 0; y < destGlyphRaster_V::kSize; ++y)
    for (int x = 0; x < destGlyphRaster_V::kSize; ++x)
      n += r.IsInk(x, y);
  return n;
}

bool AllZero(const uint8_t* p, int n)
{
  for (int i = 0; i < n; ++i)
    if (p[i])
      return false;
  return true;
}

}  // namespace

TEST(DestGlyphRasterQt, DrawsBlackOnWhiteAndPacksBothLayouts)
{
  if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
    MIRELTA_MISSING_TOOL("DejaVu Sans (fonts-dejavu-core)");
  destGlyphRasterQt_C raster;

  // Without antialiasing every pixel is pure ink or pure paper.
  raster.DrawChar(u'W', 0, 0, 20, 20);
  int ink = InkCount(raster);
  EXPECT_GT(ink, 10);
  EXPECT_LT(ink, 200);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      QRgb px = raster.Image().pixel(x, y);
      EXPECT_TRUE(px == qRgb(0, 0, 0) || px == qRgb(255, 255, 255)) << x << "," << y;
    }

  // Each draw starts from a white picture; a blank draws nothing.
  uint8_t rec22[kDestGlyph22Size], rec32[kDestGlyph32Size];
  destRenderGlyph22(raster, u' ', rec22);
  EXPECT_EQ(InkCount(raster), 0);
  EXPECT_TRUE(AllZero(rec22, 22));

  // The 22-byte glyph is trimmed to its ink: a vertical bar starts in column 0.
  destRenderGlyph22(raster, u'l', rec22);
  EXPECT_NE(rec22[0] | rec22[11], 0);
  // The 32-byte glyph is drawn two pixels in and never trimmed.
  destRenderGlyph32(raster, u'l', rec32);
  EXPECT_FALSE(AllZero(rec32, 32));
  for (int y = 0; y < 16; ++y)
    EXPECT_EQ(rec32[2 * y] & 0xC0, 0) << "row " << y;

  // Characters the font lacks still draw without failing.
  destGlyphFont_C font(kDestGlyph32Size, raster);
  EXPECT_EQ(font.Encode(u"\u4e2d\u00e9").GetLength(), 2);
}
