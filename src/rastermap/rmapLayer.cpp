#include "rmapLayer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "CProjectMgr.h"
#include "kyUnicode.h"

namespace {

// Magnifications beyond this show nothing useful (integer division: 30.9 draws).
constexpr int kMaxMagnification = 30;
constexpr int kMinDrawnSide = 10;

// Regular files of the folder ending in the suffix (case as written), in
// listing order; sub-folders are not entered.
std::vector<std::string> ListFiles(const std::string& folder, const char* suffix)
{
  std::vector<std::string> out;
  std::error_code ec;
  const std::string want(suffix);
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (!it->is_regular_file(ec2))
      continue;
    const std::string name = it->path().filename().string();
    if (name.size() > want.size() && name.compare(name.size() - want.size(), want.size(), want) == 0)
      out.push_back(folder + "/" + name);
  }
  return out;
}

// The pixels as a QImage over the same memory (no copy).
QImage Wrap(const plat::Image& img)
{
  return QImage(img.Row(0), img.Width(), img.Height(), qsizetype(img.Stride()),
                img.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
}

bool DecodeFull(RasterMapImage_S& image)
{
  if (!image.decodeTried && !image.decodeFailed) {
    image.decodeTried = true;
    plat::Image px;
    if (plat::LoadImageFile(image.imagePath, px) && px.Width() == image.width && px.Height() == image.height)
      image.pixels = std::move(px);
    else
      image.decodeFailed = true;
  }
  return !image.pixels.IsEmpty();
}

// The level of reduction for a scale (target / source): the largest k with
// scale * 2^k <= 1/2, so the smooth stretch never reduces by more than half
// and the box filter does the rest.
int LevelFor(const RasterMapImage_S& image, double scale)
{
  int k = 0;
  while (k < 24 && scale * double(1 << (k + 1)) <= 1.0 && (image.width >> (k + 1)) >= 1 &&
         (image.height >> (k + 1)) >= 1)
    ++k;
  return k;
}

// The copy at level k (0: the picture itself), made on demand from the
// nearest finer copy, or decoded straight at a reduced scale when nothing
// is decoded yet; null when the picture does not decode.
const plat::Image* Source(RasterMapImage_S& image, int k)
{
  if (k == 0)
    return DecodeFull(image) ? &image.pixels : nullptr;
  if (image.decodeFailed)
    return nullptr;
  if (image.reduced.size() < size_t(k))
    image.reduced.resize(size_t(k));
  if (!image.reduced[size_t(k - 1)].IsEmpty())
    return &image.reduced[size_t(k - 1)];
  int j = k - 1;
  while (j >= 1 && image.reduced[size_t(j - 1)].IsEmpty())
    --j;
  const plat::Image* base = j >= 1 ? &image.reduced[size_t(j - 1)] : nullptr;
  if (!base && !image.pixels.IsEmpty()) {
    base = &image.pixels;
    j = 0;
  }
  if (!base) {
    // Nothing decoded yet: a JPEG comes out at 1/2, 1/4 or 1/8 directly.
    const int d = std::min(k, 3);
    plat::DecodeOptions opt;
    opt.minWidth = (image.width + (1 << d) - 1) >> d;
    opt.minHeight = (image.height + (1 << d) - 1) >> d;
    plat::Image px;
    if (!plat::LoadImageFile(image.imagePath, px, opt)) {
      image.decodeFailed = true;
      return nullptr;
    }
    j = 0;
    for (int e = 0; e <= 3; ++e) {
      if (px.Width() == (image.width + (1 << e) - 1) >> e && px.Height() == (image.height + (1 << e) - 1) >> e) {
        j = e;
        break;
      }
      if (e == 3) {
        image.decodeFailed = true;
        return nullptr;
      }
    }
    if (j == 0) {
      image.decodeTried = true;
      image.pixels = std::move(px);
      base = &image.pixels;
    } else {
      image.reduced[size_t(j - 1)] = std::move(px);
      base = &image.reduced[size_t(j - 1)];
    }
  }
  for (int l = j + 1; l <= k; ++l) {
    plat::Image half;
    if (!plat::Resample(*base, std::max(1, base->Width() / 2), std::max(1, base->Height() / 2), half))
      return base;
    image.reduced[size_t(l - 1)] = std::move(half);
    base = &image.reduced[size_t(l - 1)];
  }
  return base;
}

}  // namespace

bool rmapCompareScale(const RasterMapImage_S* a, const RasterMapImage_S* b)
{
  if (a->width == 0 || a->height == 0 || b->width == 0 || b->height == 0)
    return false;
  return (a->lonRight - a->lonLeft) / a->width > (b->lonRight - b->lonLeft) / b->width;
}

CRMapView::CRMapView(const std::string& folder)
{
  LoadGmiFiles(folder);
  LoadOziFiles(folder);
  SortImages();
}

void CRMapView::Add(std::unique_ptr<RasterMapImage_S> image)
{
  m_images.insert(m_images.begin(), std::move(image));
}

bool CRMapView::LoadGmiFile(const std::string&, const std::string& path)
{
  auto img = rmapLoadGmi(path);
  if (!img)
    return false;
  Add(std::move(img));
  return true;
}

bool CRMapView::LoadOziFile(const std::string&, const std::string& path)
{
  auto img = rmapLoadOzi(path);
  if (!img)
    return false;
  Add(std::move(img));
  return true;
}

void CRMapView::LoadGmiFiles(const std::string& folder)
{
  for (const std::string& path : ListFiles(folder, ".gmi"))
    LoadGmiFile(folder, path);
}

void CRMapView::LoadOziFiles(const std::string& folder)
{
  for (const std::string& path : ListFiles(folder, ".map"))
    LoadOziFile(folder, path);
}

void CRMapView::SortImages()
{
  m_sorted.clear();
  for (auto& img : m_images)
    m_sorted.push_back(img.get());
  // Stable, so maps of equal scale keep the list order.
  std::stable_sort(m_sorted.begin(), m_sorted.end(), rmapCompareScale);
}

void CRMapView::SetView(const MapDrawWindow_I* window, const kyGeoPoint_S& centre, int zoom)
{
  if (!window)
    return;
  m_window = window;
  m_centre = centre;
  const QSize size = window->ClientSize();
  m_width = size.width();
  m_height = size.height();
  m_coord.SetView(centre.lon, centre.lat, zoom, m_width, m_height);
  m_coord.PixelToGeo(0, 0, m_lonLeft, m_latTop);
  m_coord.PixelToGeo(m_width, m_height, m_lonRight, m_latBottom);
}

void CRMapView::Draw(QPainter& painter, const QRect& clip)
{
  for (RasterMapImage_S* img : m_sorted)
    DrawMapImage(painter, clip, *img);
}

bool CRMapView::DrawMapImage(QPainter& painter, const QRect& clip, RasterMapImage_S& image)
{
  if (!m_window)
    return false;
  // The view's longitudes run on past 180 degrees (and below -180); a map is
  // drawn a turn of the globe east or west where that brings it into view,
  // so a map across 180 degrees shows from either side.
  double lonLeft = image.lonLeft, lonRight = image.lonRight;
  for (const double turn : {-360.0, 360.0})
    if ((lonLeft >= m_lonRight || m_lonLeft >= lonRight) && image.lonLeft + turn < m_lonRight &&
        m_lonLeft < image.lonRight + turn) {
      lonLeft = image.lonLeft + turn;
      lonRight = image.lonRight + turn;
    }
  if (lonLeft >= m_lonRight || m_lonLeft >= lonRight || m_latBottom >= image.latTop ||
      image.latBottom >= m_latTop)
    return false;
  if (image.width == 0 || image.height == 0)
    return false;
  // Pixel positions far outside the window would overflow the conversion.
  const double limit = 1e9;
  const double degX = m_coord.degX[m_coord.zoom], degY = m_coord.degY[m_coord.zoom];
  if (std::fabs((lonLeft - m_coord.leftLon) / degX) > limit ||
      std::fabs((lonRight - m_coord.leftLon) / degX) > limit ||
      std::fabs((m_coord.topLat - image.latTop) / degY) > limit ||
      std::fabs((m_coord.topLat - image.latBottom) / degY) > limit)
    return false;
  int x1, y1, x2, y2;
  m_coord.GeoToPixel(lonLeft, image.latTop, x1, y1);
  m_coord.GeoToPixel(lonRight, image.latBottom, x2, y2);
  const long long dx = (long long)x2 - x1, dy = (long long)y2 - y1;
  if (dx < kMinDrawnSide && dy < kMinDrawnSide)
    return false;
  if (dx / image.width > kMaxMagnification || dy / image.height > kMaxMagnification)
    return false;
  if (dx <= 0 || dy <= 0)
    return false;
  const QRect target(x1, y1, int(dx), int(dy));
  const QRect visible = target.intersected(clip);
  if (visible.isEmpty())
    return true;
  const double scale = std::min(double(dx) / image.width, double(dy) / image.height);
  const int level = LevelFor(image, scale);
  const bool tiled = m_tiles.Tiled(image, level);
  const plat::Image* src = tiled ? nullptr : Source(image, level);
  if (!tiled && !src)
    return false;
  // The source part under the visible target part, in the chosen copy's pixels.
  const int srcW = tiled ? rmapScaledSide(image.width, level) : src->Width();
  const int srcH = tiled ? rmapScaledSide(image.height, level) : src->Height();
  const double sx = double(srcW) / double(dx), sy = double(srcH) / double(dy);
  QRectF from((visible.left() - x1) * sx, (visible.top() - y1) * sy, visible.width() * sx, visible.height() * sy);
  if (tiled) {
    // Only that part is decoded, with two pixels around it for the smooth
    // stretch to blend with, as it would from the whole picture.
    const int left = int(std::floor(from.left())) - 2, top = int(std::floor(from.top())) - 2;
    src = m_tiles.Window(image, level, left, top, int(std::ceil(from.right())) + 2,
                         int(std::ceil(from.bottom())) + 2);
    if (!src)
      return false;
    from.translate(-std::max(left, 0), -std::max(top, 0));
  }
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRectF(visible), Wrap(*src), from);
  painter.restore();
  return true;
}

MapLayerMgr_C::MapLayerMgr_C() : MapLayerMgr_C(std::make_unique<CRMapView>(rmapFolder())) {}

MapLayerMgr_C::MapLayerMgr_C(std::unique_ptr<CMapDraw> layer)
{
  m_layers.push_back(std::move(layer));
}

void MapLayerMgr_C::SetViewAll(const MapDrawWindow_I* window, const kyGeoPoint_S& centre, int zoom)
{
  for (auto& layer : m_layers)
    layer->SetView(window, centre, zoom);
}

void MapLayerMgr_C::DrawAll(QPainter& painter, const QRect& clip)
{
  for (auto& layer : m_layers)
    layer->Draw(painter, clip);
}

std::string rmapFolder()
{
  const kyWStr_C app = CProjectMgr::g_PrjMgr().GetAppFolder();
  std::string folder = app.IsEmpty() ? std::string(".") : kyWcsToUtf8(app.GetBuffer());
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  return folder + "/etc/RasterMap";
}

MapLayerMgr_C& g_MapLayerMgr()
{
  static MapLayerMgr_C mgr;
  return mgr;
}
