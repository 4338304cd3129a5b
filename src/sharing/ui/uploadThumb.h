// The photo tiles of the upload pages: a thumbnail fitted into a fixed box,
// centred, on white.
#pragma once

#include <QImage>

class CPhoto;
namespace plat {
class Image;
}

// Where a w x h picture goes in a W x H box: the scale that fits it whole,
// computed in single precision, the offsets and sizes truncated.
struct ThumbFit_S {
  int x0 = 0;
  int y0 = 0;
  int width = 0;
  int height = 0;
};
ThumbFit_S uiFitImageRect(int w, int h, int W, int H);

// The picture fitted into W x H on opaque white; an empty picture gives a
// white box.
QImage FitImageToBitmap(const plat::Image* image, int W, int H);
// The 120 x 90 tile of a photo from its cached 100-pixel thumbnail; white
// when the photo cannot be decoded.
QImage MakeThumbTile(CPhoto* photo);

constexpr int kThumbTileW = 120;
constexpr int kThumbTileH = 90;
