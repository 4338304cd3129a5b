#include "destGlyphRasterQt.h"

#include <QPainter>

namespace {

// 96 dots per inch, as the screen the glyphs were designed on: 9 pt = 12 px.
constexpr int kDotsPerMetre = 3780;

}  // namespace

destGlyphRasterQt_C::destGlyphRasterQt_C() : m_image(kSize, kSize, QImage::Format_RGB32)
{
  m_image.setDotsPerMeterX(kDotsPerMetre);
  m_image.setDotsPerMeterY(kDotsPerMetre);
  m_image.fill(Qt::white);
  m_font.setFamily(QStringLiteral("DejaVu Sans"));
  m_font.setPointSize(9);
  // The thin weight asked for falls back to the regular face on the device
  // font; asking for the regular face keeps an installed light face of the
  // family from changing the glyphs.
  m_font.setWeight(QFont::Normal);
  m_font.setStyleStrategy(QFont::NoAntialias);
}

void destGlyphRasterQt_C::DrawChar(kyWChar ch, int left, int top, int right, int bottom)
{
  m_image.fill(Qt::white);
  QPainter painter(&m_image);
  painter.setFont(m_font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(left, top, right - left, bottom - top),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, QString(QChar(ch)));
}

bool destGlyphRasterQt_C::IsInk(int x, int y) const
{
  if (x < 0 || y < 0 || x >= kSize || y >= kSize)
    return false;
  return qRed(m_image.pixel(x, y)) == 0;
}
