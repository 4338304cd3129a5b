#include "uploadThumb.h"

#include <QPainter>

#include "CPhoto.h"
#include "platImage.h"

ThumbFit_S uiFitImageRect(int w, int h, int W, int H)
{
  ThumbFit_S fit;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0)
    return fit;
  const float sx = float(W) / float(w);
  const float sy = float(H) / float(h);
  float s;
  if (sx > sy) {
    s = sy;
    fit.x0 = int((float(W) - float(w) * s) * 0.5f);
  } else {
    s = sx;
    fit.y0 = int((float(H) - float(h) * s) * 0.5f);
  }
  fit.width = int(float(w) * s);
  fit.height = int(float(h) * s);
  return fit;
}

QImage FitImageToBitmap(const plat::Image* image, int W, int H)
{
  // RGB32 is the painter's own opaque format: a tile in it is drawn without
  // converting every span and becomes a pixmap as it stands, which is most
  // of the cost of a fill whose thumbnails are cached.
  QImage tile(W, H, QImage::Format_RGB32);
  tile.fill(Qt::white);
  if (!image || image->IsEmpty())
    return tile;
  const QImage::Format format = image->Channels() == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
  const QImage source(image->Row(0), image->Width(), image->Height(), qsizetype(image->Stride()), format);
  const ThumbFit_S fit = uiFitImageRect(image->Width(), image->Height(), W, H);
  QPainter painter(&tile);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRect(fit.x0, fit.y0, fit.width, fit.height),
                    source.convertToFormat(image->Channels() == 4 ? QImage::Format_ARGB32_Premultiplied
                                                                  : QImage::Format_RGB32));
  return tile;
}

QImage MakeThumbTile(CPhoto* photo)
{
  return FitImageToBitmap(photo ? photo->GetThumbnail(100) : nullptr, kThumbTileW, kThumbTileH);
}
