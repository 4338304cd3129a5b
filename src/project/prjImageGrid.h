// The grid folder of a raster map: the picture cut into a pyramid of JPEG
// tiles, a thumbnail, an index file and (usually) the whole picture, and the
// operations that make and read such folders.
//
// Layout of a grid folder:
//   "full"            the whole picture at its own size, JPEG (no extension)
//   "image_<n>.jpg"   tiles of 240 x 240 pixels, n = 1, 2, ... over all levels:
//                     level 0 is the picture itself, each further level halves
//                     width and height while the result keeps at least 160000
//                     pixels, at most 20 levels; every level is cut row by row
//                     from the top left, the last column and row cut short
//   "thumbnail.jpg"   the last level reduced so that its longer side is 240
//   "index"           "1" CR LF, then "<next tile> <levels> 240 <width> <height>"
//                     (ASCII, no line end after the second line)
// JPEG files are written with quality 90.
#pragma once

#include <cstdint>

#include "kyPath.h"
#include "platImage.h"

class prjMessageUI_I;

constexpr int prjGridTileSize = 240;
constexpr int prjGridMaxLevels = 20;
constexpr int64_t prjGridMinLevelPixels = 160000;
constexpr int prjGridThumbSide = 240;

// The picture kind of a file extension (without its dot, any letter case):
// 1 bmp, 2 gif, 3 jpg/jpeg, 4 png, 5 ico, 6 tif/tiff, 7 tga, 8 pcx, 9 wbmp,
// 10 wmf/emf, 11 jp2/j2k, 12 jpc/j2c, 13 pgx, 14 pnm/pgm/ppm, 15 ras; 0 for
// anything else (not a picture).
int GetImageTypeByExt(const kyWChar* ext);
// The format a kind is written in; Unknown for kinds the image layer cannot
// write (everything but BMP, JPEG, PNG and TIFF).
plat::ImageFormat prjImageFormatOfKind(int kind);

struct prjGridIndex_S {
  int32_t nextTile = 0;  // number of tiles + 1
  int32_t levels = 0;
  int32_t tileSize = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// folder + '/' + name, without a trailing separator.
kyPath_C prjGridJoin(const kyWChar* folder, const kyWChar* name);
// Reads the grid's index; false when it cannot be read, its version is not 1
// or it does not hold five numbers.
bool prjReadGridIndex(const kyWChar* gridFolder, prjGridIndex_S* index);
// Writes the tiles of every level, the thumbnail and the index of the
// picture into the folder, which must exist. The picture is used up (it is
// shrunk level by level). Files that cannot be written are not reported.
void prjWriteGridLevels(plat::Image& picture, const kyWChar* gridFolder);
// The whole picture put together from the level-0 tiles as the index
// describes them (RGB; a tile that cannot be read leaves its area black);
// false when the index is unusable.
bool prjAssembleGridImage(const kyWChar* gridFolder, plat::Image& out);

// Loads the picture file, writes it as "full" and as the grid of the folder.
// When the picture cannot be read, or "full" cannot be written, the box "Can
// not open image file <path>" is shown (when ui is given) and the result is
// false.
bool prjSplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder, prjMessageUI_I* ui);
// Writes "full" again from the level-0 tiles; nothing when the index is unusable.
void prjRebuildFullImage(const kyWChar* gridFolder);
// Turns the pictures of the project's older "image" folder into grid folders
// of a new, empty "imagegrid" folder, each named after its picture file
// (extension included); no "full" is written.
void prjConvertImageFolder(const kyWChar* projectFolder);
// Writes the whole picture of every grid whose folder name has a picture
// extension back into the project's "image" folder, in that format; grids
// without such an extension or a usable index, and formats that cannot be
// written, are skipped.
void prjExportGridImages(const kyWChar* projectFolder);
