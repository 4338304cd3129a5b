// Button pictures whose disabled form is faded: the style's own disabled form
// is a grey version of the picture, and a light picture on a dark outline
// (as the program's pictures are drawn, to read on light and dark buttons)
// looks in grey as it does in colour.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

inline QIcon uiFadedWhenDisabled(const QImage& picture)
{
  QImage faded(picture.size(), QImage::Format_ARGB32_Premultiplied);
  faded.setDevicePixelRatio(picture.devicePixelRatio());
  faded.fill(Qt::transparent);
  {
    QPainter p(&faded);
    p.setOpacity(0.35);
    p.drawImage(0, 0, picture);
  }
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(faded), QIcon::Disabled);
  return icon;
}
