// Grid folders: tiling, thumbnail and index, putting the whole picture back
// together, and the conversions between the older "image" folder and grids.
#include "prjImageGrid.h"

#include <string>
#include <vector>

#include "CFileInfo.h"
#include "NameList.h"
#include "kyAStr.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "prjMessageUI.h"

namespace {

bool IsFolder(const kyWStr_C& path)
{
  plat::FileEntry e;
  return plat::Files().Stat(kyWcsToUtf8(path), e) && (e.attributes & plat::kAttrDirectory);
}

kyPath_C TilePath(const kyWChar* folder, int n)
{
  kyWStr_C name;
  name.Format(u"image_%d.jpg", n);
  return prjGridJoin(folder, name.GetBuffer());
}

// Saves as JPEG, quality 90. Tiles are working files of the project folder,
// written by the thousand: they are not synced one by one (the archive is
// the project's lasting form).
bool SaveJpeg(const plat::Image& img, const kyWStr_C& path)
{
  return plat::SaveImageFile(img, kyWcsToUtf8(path), plat::ImageFormat::Jpeg, plat::EncodeOptions(), false).ok();
}

// Reads a decimal integer after blanks; false when there is none.
bool ParseInt(const char*& p, const char* end, int32_t& value)
{
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  if (p >= end || *p < '0' || *p > '9') return false;
  int64_t v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    if (v > INT32_MAX) return false;
  }
  value = int32_t(negative ? -v : v);
  return true;
}

void ShowCannotOpen(prjMessageUI_I* ui, const kyWChar* imagePath)
{
  if (!ui) return;
  kyWStr_C text(u"Can not open image file %s");
  text.Replace(u"%s", imagePath ? imagePath : u"");
  ui->ShowMessage(text.GetBuffer());
}

// The sub-folders (grids) or files of a folder in listing order.
std::vector<kyWStr_C> ListNames(const kyWChar* folder, bool folders)
{
  std::vector<kyWStr_C> names;
  CFileInfoArray list;
  list.AddDir(folder, u"*");
  for (int i = 0; i < list.GetSize(); ++i)
    if (list[i].IsDirectory() == folders) names.push_back(list[i].GetFileName());
  return names;
}

// The extension of a name without its dot; empty when it has none.
kyWStr_C ExtNoDot(const kyWStr_C& name)
{
  const kyWChar* dot = kyWcsRChr(name.GetBuffer(), nullptr, u'.');
  return kyWStr_C(dot ? dot + 1 : u"");
}

}  // namespace

int GetImageTypeByExt(const kyWChar* ext)
{
  static const struct {
    const kyWChar* ext;
    int kind;
  } kKinds[] = {
    {u"bmp", 1},  {u"gif", 2},  {u"jpg", 3},  {u"jpeg", 3}, {u"png", 4},  {u"ico", 5},  {u"tif", 6},
    {u"tiff", 6}, {u"tga", 7},  {u"pcx", 8},  {u"wbmp", 9}, {u"wmf", 10}, {u"emf", 10}, {u"jp2", 11},
    {u"j2k", 11}, {u"jpc", 12}, {u"j2c", 12}, {u"pgx", 13}, {u"pnm", 14}, {u"pgm", 14}, {u"ppm", 14},
    {u"ras", 15},
  };
  if (!ext) return 0;
  for (const auto& k : kKinds)
    if (kyWcsEqual(ext, k.ext, true)) return k.kind;
  return 0;
}

plat::ImageFormat prjImageFormatOfKind(int kind)
{
  switch (kind) {
  case 1: return plat::ImageFormat::Bmp;
  case 3: return plat::ImageFormat::Jpeg;
  case 4: return plat::ImageFormat::Png;
  case 6: return plat::ImageFormat::Tiff;
  default: return plat::ImageFormat::Unknown;
  }
}

kyPath_C prjGridJoin(const kyWChar* folder, const kyWChar* name)
{
  kyPath_C p(folder ? folder : u"");
  p.SetTrailingSlash(0);
  p.AddFile(name);
  return p;
}

bool prjReadGridIndex(const kyWChar* gridFolder, prjGridIndex_S* index)
{
  std::vector<uint8_t> bytes;
  if (!index || !plat::ReadWholeFile(kyWcsToUtf8(prjGridJoin(gridFolder, u"index")), bytes, 4096)) return false;
  const char* p = reinterpret_cast<const char*>(bytes.data());
  const char* end = p + bytes.size();
  int32_t version = 0;
  if (!ParseInt(p, end, version) || version != 1) return false;
  prjGridIndex_S v;
  if (!ParseInt(p, end, v.nextTile) || !ParseInt(p, end, v.levels) || !ParseInt(p, end, v.tileSize) ||
      !ParseInt(p, end, v.width) || !ParseInt(p, end, v.height))
    return false;
  *index = v;
  return true;
}

void prjWriteGridLevels(plat::Image& picture, const kyWChar* gridFolder)
{
  if (picture.IsEmpty()) return;
  plat::Image level = std::move(picture);
  int fullWidth = level.Width(), fullHeight = level.Height();
  int n = 1, levels = 0;
  for (;;) {
    int w = level.Width(), h = level.Height();
    plat::Image tile;
    for (int y = 0; y < h; y += prjGridTileSize)
      for (int x = 0; x < w; x += prjGridTileSize, ++n) {
        int right = x + prjGridTileSize < w ? x + prjGridTileSize : w;
        int bottom = y + prjGridTileSize < h ? y + prjGridTileSize : h;
        if (plat::Crop(level, x, y, right, bottom, tile).ok()) SaveJpeg(tile, TilePath(gridFolder, n));
      }
    ++levels;
    int64_t nextW = w / 2, nextH = h / 2;
    if (nextW * nextH < prjGridMinLevelPixels || levels >= prjGridMaxLevels) break;
    plat::Image smaller;
    if (!plat::Resample(level, int(nextW), int(nextH), smaller).ok()) break;
    level = std::move(smaller);
  }

  // The thumbnail: the last level with its longer side brought to 240; a
  // level already smaller than that stays as it is.
  int w = level.Width(), h = level.Height();
  int tw = w > h ? prjGridThumbSide : int(int64_t(w) * prjGridThumbSide / h);
  int th = w > h ? int(int64_t(h) * prjGridThumbSide / w) : prjGridThumbSide;
  if (tw < 1) tw = 1;
  if (th < 1) th = 1;
  kyPath_C thumbPath = prjGridJoin(gridFolder, u"thumbnail.jpg");
  if (w < tw || h < th) {
    SaveJpeg(level, thumbPath);
  } else {
    plat::Image thumb;
    if (plat::Resample(level, tw, th, thumb).ok()) SaveJpeg(thumb, thumbPath);
  }

  // Text mode on the original platform: the first line ends with CR LF.
  kyAStr_C text;
  text.Format("%d\r\n%d %d %d %d %d", 1, n, levels, prjGridTileSize, fullWidth, fullHeight);
  plat::WriteFileReplacing(kyWcsToUtf8(prjGridJoin(gridFolder, u"index")), text.GetBuffer(), size_t(text.GetLength()), false);
}

bool prjAssembleGridImage(const kyWChar* gridFolder, plat::Image& out)
{
  out.Clear();
  prjGridIndex_S index;
  if (!prjReadGridIndex(gridFolder, &index) || index.tileSize < 1) return false;
  int64_t ts = index.tileSize;
  // The index comes with the project file: a tile size of 1 on a huge
  // picture would mean millions of files to look for.
  int64_t tiles = ((index.width + ts - 1) / ts) * ((index.height + ts - 1) / ts);
  if (index.width < 1 || index.height < 1 || tiles > (int64_t(1) << 20)) return false;
  if (!out.Create(index.width, index.height, 3)) return false;
  plat::DecodeOptions tileLimits;
  tileLimits.maxSide = index.tileSize;
  int n = 1;
  plat::Image tile;
  for (int64_t y = 0; y < index.height; y += ts)
    for (int64_t x = 0; x < index.width; x += ts, ++n) {
      if (!plat::LoadImageFile(kyWcsToUtf8(TilePath(gridFolder, n)), tile, tileLimits).ok()) continue;
      int cw = int(tile.Width() < index.width - x ? tile.Width() : index.width - x);
      int ch = int(tile.Height() < index.height - y ? tile.Height() : index.height - y);
      for (int j = 0; j < ch; ++j) {
        const uint8_t* s = tile.Row(j);
        uint8_t* d = out.Pixel(int(x), int(y) + j);
        for (int i = 0; i < cw; ++i, s += tile.Channels(), d += 3) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
  return true;
}

bool prjSplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder, prjMessageUI_I* ui)
{
  plat::Image picture;
  if (!plat::LoadImageFile(kyWcsToUtf8(imagePath), picture).ok()) {
    ShowCannotOpen(ui, imagePath);
    return false;
  }
  // Every file of the grid is JPEG, which keeps no transparency: all levels
  // show the colours as stored.
  picture.DropAlpha();
  kyPath_C full = prjGridJoin(gridFolder, u"full");
  if (!SaveJpeg(picture, full)) {
    // One more attempt from a fresh copy before giving up.
    plat::Image copy;
    if (!copy.CopyFrom(picture) || !SaveJpeg(copy, full)) {
      ShowCannotOpen(ui, imagePath);
      return false;
    }
  }
  prjWriteGridLevels(picture, gridFolder);
  return true;
}

void prjRebuildFullImage(const kyWChar* gridFolder)
{
  plat::Image full;
  if (prjAssembleGridImage(gridFolder, full)) SaveJpeg(full, prjGridJoin(gridFolder, u"full"));
}

void prjConvertImageFolder(const kyWChar* projectFolder)
{
  kyPath_C gridRoot = prjGridJoin(projectFolder, u"imagegrid");
  if (prjPathExists(gridRoot)) plat::Files().RemoveTree(kyWcsToUtf8(gridRoot));
  plat::Files().CreateDir(kyWcsToUtf8(gridRoot));
  kyPath_C imageFolder = prjGridJoin(projectFolder, u"image");
  for (const kyWStr_C& name : ListNames(imageFolder.GetBuffer(), false)) {
    if (GetImageTypeByExt(ExtNoDot(name).GetBuffer()) == 0) continue;
    plat::Image picture;
    if (!plat::LoadImageFile(kyWcsToUtf8(prjGridJoin(imageFolder.GetBuffer(), name.GetBuffer())), picture).ok()) continue;
    picture.DropAlpha();
    kyPath_C grid = prjGridJoin(gridRoot.GetBuffer(), name.GetBuffer());
    plat::Files().CreateDir(kyWcsToUtf8(grid));
    prjWriteGridLevels(picture, grid.GetBuffer());
  }
}

void prjExportGridImages(const kyWChar* projectFolder)
{
  kyPath_C gridRoot = prjGridJoin(projectFolder, u"imagegrid");
  if (!IsFolder(gridRoot)) return;
  kyPath_C imageFolder = prjGridJoin(projectFolder, u"image");
  plat::Files().CreateDir(kyWcsToUtf8(imageFolder));
  for (const kyWStr_C& name : ListNames(gridRoot.GetBuffer(), true)) {
    plat::ImageFormat format = prjImageFormatOfKind(GetImageTypeByExt(ExtNoDot(name).GetBuffer()));
    if (format == plat::ImageFormat::Unknown) continue;
    plat::Image picture;
    if (!prjAssembleGridImage(prjGridJoin(gridRoot.GetBuffer(), name.GetBuffer()).GetBuffer(), picture)) continue;
    plat::SaveImageFile(picture, kyWcsToUtf8(prjGridJoin(imageFolder.GetBuffer(), name.GetBuffer())), format);
  }
}
