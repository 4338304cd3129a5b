// The device glyph rasteriser on Qt: a 20 x 20 picture drawn with QPainter in
// DejaVu Sans 9 pt, black on white without antialiasing, so every pixel is
// either ink or paper when the glyph is packed.
#pragma once

#include <QFont>
#include <QImage>

#include "destGlyphFont.h"

class destGlyphRasterQt_C : public destGlyphRaster_V {
public:
  destGlyphRasterQt_C();
  void DrawChar(kyWChar ch, int left, int top, int right, int bottom) override;
  bool IsInk(int x, int y) const override;
  const QImage& Image() const { return m_image; }

private:
  QImage m_image;
  QFont m_font;
};
