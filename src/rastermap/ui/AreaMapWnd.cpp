/*
 * Turns the mouse, key, print and paint events of a map window into changes of one shared
 * coordinate system and into drawing. Zooms, pans and fits go through g_MapCoordSys, and DrawView
 * then composes the picture off screen from hooks that a derived window fills. A press, its moves
 * and its release form one gesture: m_ptDown keeps the start, m_ptLast follows the pointer, and
 * the release picks its action from the mode flags in a fixed order. Background loading shares its
 * last path and its warning state across the process.
 */
#include "AreaMapWnd.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "MapCoordSys.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "platImage.h"
#include "qelObjStore.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"

namespace {

// The last picture loaded and whether a failure was shown: once per process,
// so a run of failing loads warns once.
std::string g_lastImagePath;
bool g_warned = false;

// Tested on each axis by itself: a move of (4, 4) is still a click, a move of (5, 0) is not.
constexpr int kPanThreshold = 5;

// The rectangle between two corners; right() and bottom() are the larger
// coordinates, as a normalised client rectangle's right and bottom were.
QRect Normalised(const QPoint& a, const QPoint& b)
{
  // QRect takes both corners as inside, so (10, 20) and (4, 30) give left 4, right 10 and a width
  // of 7; two equal points give a 1 x 1 rectangle.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// Which keyboard modifiers a button message carried.
bool Ctrl(const QMouseEvent* e) { return e->modifiers() & Qt::ControlModifier; }
bool Shift(const QMouseEvent* e) { return e->modifiers() & Qt::ShiftModifier; }

// The project's box runs from its westernmost longitude to its easternmost.
// Where what it holds lies both sides of 180 degrees (a walk across it), the
// way round across 180 is the shorter one: the box then runs from the
// longitude east of the widest empty stretch eastward past 180 to the one
// west of it (east above 180).
void ShorterWayRound(qelMap_C* world, double& west, double& east)
{
  // A box of 180 degrees or less is already the shorter way, so the store is not walked for it.
  qelObjStore_I* store = east - west > 180 ? world->GetObjStore() : nullptr;
  if (!store)
    return;
  std::vector<double> lons;
  const auto add = [&](double lon) {
    if (std::isfinite(lon) && lon >= -180 && lon <= 180)
      lons.push_back(lon);
  };
  for (qelObj_C* r = store->GetFirst(qelUT_WP); r; r = store->GetNext(r))
    add(static_cast<qelWayPoint_C*>(r)->GetCoord().lon);
  // POIs and maps as the project's box takes them.
  for (qelObj_C* r = store->GetFirst(qelUT_POI); r; r = store->GetNext(r)) {
    const kyGeoPoint_S c = static_cast<qelPOI_C*>(r)->GetCoord();
    // Both coordinates must be non-zero, so a POI with either one at zero does not count.
    if (c.lon != 0.0 && c.lat != 0.0)
      add(c.lon);
  }
  for (qelObj_C* r = store->GetFirst(qelUT_Map); r; r = store->GetNext(r))
    if (!static_cast<qelMap_C*>(r)->IsGlobal()) {
      kyGeoQuad_C q;
      static_cast<qelMap_C*>(r)->GetBounds(&q);
      for (const kyGeoPoint_S& c : q.corner)
        add(c.lon);
    }
  // A gap needs two longitudes; with fewer the caller's box stays as it is.
  if (lons.size() < 2)
    return;
  // Sorting makes neighbours in the list neighbours on the globe. Take -170, -160, 150 and 175:
  // the gaps are 10, 310 and 25, and the stretch across 180 is -170 + 360 - 175 = 15.
  std::sort(lons.begin(), lons.end());
  // The stretch across 180 is the box's own outside.
  double widest = lons.front() + 360 - lons.back();
  size_t after = lons.size();
  for (size_t i = 1; i < lons.size(); ++i)
    if (lons[i] - lons[i - 1] > widest) {
      widest = lons[i] - lons[i - 1];
      after = i;
    }
  // No inner gap beat the stretch across 180, so the plain west to east box is already the
  // shortest.
  if (after == lons.size())
    return;
  // In the example the gap of 310 ends at 150, so west = 150 and east = -160 + 360 = 200: 50
  // degrees instead of 345.
  west = lons[after];
  east = lons[after - 1] + 360;
}

}  // namespace

double AreaMapWnd_V::WrappedLon(double lon)
{
  // The range is half open, so 180 itself becomes -180. Values that are not finite come back
  // unchanged.
  if (!std::isfinite(lon) || (lon >= -180 && lon < 180))
    return lon;
  // floor handles both directions: 190 gives 190 - 360 * 1 = -170, and -190 gives -190 + 360 =
  // 170.
  return lon - 360 * std::floor((lon + 180) / 360);
}

AreaMapWnd_V::AreaMapWnd_V(QWidget* parent) : QWidget(parent)
{
  // The view paints every pixel itself once it has a picture.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is down, and OnHover and the line being
  // drawn need them at other times too.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  AreaMapWnd_V::ResetView();
}

AreaMapWnd_V::~AreaMapWnd_V() = default;

void AreaMapWnd_V::ResetLoadWarning()
{
  // With the path forgotten, the next LoadMapImage reads its file even when keepIfSame is set.
  g_lastImagePath.clear();
  g_warned = false;
}

// Clears the map, the picture and the tool modes. The shared coordinate system and m_rcView stay
// as they are.
void AreaMapWnd_V::ResetView()
{
  m_map = qelObjKey_S();
  m_lineTool.Reset();
  m_image = QImage();
  m_ptDragOffset = QPoint();
  m_bAreaZoom = m_bAreaSelect = m_bAddMode = m_bLineDrawing = false;
  m_bObjectDrag = m_bPointDrag = m_bPanned = false;
  m_rcRubber = QRect();
  m_nMouseState = kIdle;
  m_pickedPoint = qelObjKey_S();
}

// The window holds a key, not a pointer, and looks the map up on each call; the methods here test
// the result for null.
qelMap_C* AreaMapWnd_V::GetMap() const { return qelResolveAs<qelMap_C>(m_map, qelUT_Map); }

int AreaMapWnd_V::GetZoom() const { return g_MapCoordSys().zoom; }

bool AreaMapWnd_V::PointerPos(QPoint& p) const
{
  p = mapFromGlobal(QCursor::pos());
  return true;
}

// Changes only the size of the view; centre and zoom level are passed back as they were. The
// fallback serves a window that has no size yet.
void AreaMapWnd_V::RecalcViewRect(const QRect* fallback)
{
  m_rcView = rect();
  if ((m_rcView.width() <= 0 || m_rcView.height() <= 0) && fallback)
    m_rcView = *fallback;
  MapCoordSys_C& cs = g_MapCoordSys();
  cs.SetView(cs.centreLon, cs.centreLat, cs.zoom, m_rcView.width(), m_rcView.height());
  m_bViewChanged = true;
}

void AreaMapWnd_V::SetMap(qelMap_C* map)
{
  // Stored before the fit, because FitToProject finds the map through GetMap.
  m_map = map ? map->GetKey() : qelObjKey_S();
  if (map && map->IsGeoRef() && map->IsGlobal())
    FitToProject();
}

bool AreaMapWnd_V::LoadMapImage(const std::string& path, bool keepIfSame)
{
  CWaitCursor wait;
  bool tried = false;
  // The path is shared by the process but m_image belongs to the window. When the path matches and
  // this window has no picture, nothing is read and the result is false without a message.
  if (!(keepIfSame && !path.empty() && path == g_lastImagePath)) {
    m_image = QImage();
    tried = true;
    plat::Image img;
    if (plat::LoadImageFile(path, img)) {
      const QImage wrapped(img.Row(0), img.Width(), img.Height(), qsizetype(img.Stride()),
                           img.HasAlpha() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
      // wrapped only points at the pixels of img, which end with this block; the copy owns its
      // own.
      m_image = wrapped.copy();
      g_lastImagePath = path;
    }
  }
  if (m_image.isNull() && tried) {
    // The first failure shows the message and later ones return silently, until a load succeeds or
    // a kept path passes through below.
    if (g_warned)
      return false;
    g_warned = true;
    kyWStr_C text, caption;
    LoadResString(IDS_OPEN_IMAGE_FAILED, text);
    LoadResString(IDS_OPEN_IMAGE_ERROR, caption);
    FillName(text, kyUtf8ToWcs(path.c_str()).c_str());
    GetAppUi()->MessageBox(text.GetBuffer(), caption.GetBuffer(), MB_OK | MB_ICONWARNING);
    return false;
  }
  g_warned = false;
  if (m_image.isNull())
    return false;
  m_bViewChanged = true;
  m_ptDragOffset = QPoint();
  // The map takes the picture's pixel size before OnViewChanged runs, so the hook sees the new
  // size.
  if (qelMap_C* map = GetMap())
    map->SetSize(kyIntPoint_S(m_image.width(), m_image.height()));
  OnViewChanged();
  return true;
}

bool AreaMapWnd_V::CreateBlankMapImage()
{
  qelMap_C* map = GetMap();
  if (!map)
    return false;
  m_image = QImage();
  const kyIntPoint_S size = map->GetSize();
  // A size out of range, or a QImage that cannot be allocated, leaves m_image null. OnViewChanged
  // still runs, and the result is false.
  if (size.x > 0 && size.y > 0 && size.x <= plat::kMaxImageSide && size.y <= plat::kMaxImageSide) {
    m_image = QImage(size.x, size.y, QImage::Format_RGB32);
    if (!m_image.isNull())
      m_image.fill(qRgb(204, 204, 204));
  }
  m_ptDragOffset = QPoint();
  if (!m_image.isNull())
    map->SetSize(kyIntPoint_S(m_image.width(), m_image.height()));
  OnViewChanged();
  return !m_image.isNull();
}

bool AreaMapWnd_V::FitToProject()
{
  qelMap_C* map = GetMap();
  if (!map)
    return false;
  // Set before the fit and kept even when the fit fails.
  map->SetSize(kyIntPoint_S(1000, 1000));
  if (!FitViewToMap(map))
    return false;
  // Only a window that already shows a picture gets a new grey one, now 1000 x 1000.
  if (!m_image.isNull())
    CreateBlankMapImage();
  return true;
}

// Changes the shared coordinate system only; repainting and m_bViewChanged are left to the caller.
bool AreaMapWnd_V::FitViewToMap(qelMap_C* map)
{
  kyGeoQuad_C bounds;
  map->GetBounds(&bounds);
  if (!bounds.HasExtent())
    return false;
  const kyGeoPoint_S& lo = bounds.GetMin();
  const kyGeoPoint_S& hi = bounds.max;
  double west = lo.lon, east = hi.lon;
  if (map->IsGlobal())
    ShorterWayRound(map, west, east);
  MapCoordSys_C& cs = g_MapCoordSys();
  // east may exceed 180 here, which keeps east - west the true width of the box across 180.
  const int zoom = cs.FitZoom(west, east, lo.lat, hi.lat, m_rcView.width(), m_rcView.height());
  double centre = (west + east) / 2;
  // West 170 and east 230 give a centre of 200, which becomes -160.
  if (centre > 180)
    centre -= 360;
  cs.SetView(centre, (lo.lat + hi.lat) / 2, zoom, m_rcView.width(), m_rcView.height());
  return true;
}

void AreaMapWnd_V::OnFitToWindow()
{
  HidePopups();
  qelMap_C* map = GetMap();
  if (!map)
    return;
  if (!FitViewToMap(map))
    return;
  m_bViewChanged = true;
  update();
}

void AreaMapWnd_V::ZoomIn()
{
  MapCoordSys_C& cs = g_MapCoordSys();
  if (cs.zoom >= 20)
    return;
  HidePopups();
  cs.SetView(cs.centreLon, cs.centreLat, cs.zoom + 1, m_rcView.width(), m_rcView.height());
  m_bViewChanged = true;
  update();
  OnViewChanged();
}

void AreaMapWnd_V::ZoomOut()
{
  MapCoordSys_C& cs = g_MapCoordSys();
  if (cs.zoom <= 0)
    return;
  HidePopups();
  // Called before SetView, so the hook still sees the old level.
  BeforeZoomOut();
  cs.SetView(cs.centreLon, cs.centreLat, cs.zoom - 1, m_rcView.width(), m_rcView.height());
  m_bViewChanged = true;
  update();
  OnViewChanged();
}

void AreaMapWnd_V::ToggleAreaZoom()
{
  HidePopups();
  // The press, move and release handlers test this flag; m_nMouseState is set along with it, and
  // switching off returns to idle.
  m_bAreaZoom = !m_bAreaZoom;
  m_nMouseState = m_bAreaZoom ? kAreaZoom : kIdle;
}

void AreaMapWnd_V::ToggleAreaSelect()
{
  HidePopups();
  m_bAreaSelect = !m_bAreaSelect;
  m_nMouseState = m_bAreaSelect ? kAreaSelect : kIdle;
}

void AreaMapWnd_V::PanBy(QPoint offset)
{
  if (offset.isNull())
    return;
  HidePopups();
  m_ptDragOffset = offset;
  // The hook takes the offset by reference and may change it. If it leaves zero, the centre does
  // not move, though the window still repaints.
  OnPanBy(m_ptDragOffset);
  if (!m_ptDragOffset.isNull())
    ApplyPanOffset();
  update();
}

void AreaMapWnd_V::ApplyPanOffset()
{
  if (GetMap() && !m_ptDragOffset.isNull()) {
    // The centre moves by the offset in pixels of the level. Going through
    // the centre's truncated pixel would lose up to a pixel a step, so a
    // pan back and forth would not come back.
    MapCoordSys_C& cs = g_MapCoordSys();
    // Pixel y grows downwards, so the latitude is subtracted. At 0.01 degrees a pixel, 100 pixels
    // to the right of 179.5 give 180.5, wrapped to -179.5.
    const double lon = WrappedLon(cs.centreLon + m_ptDragOffset.x() * cs.degX[cs.zoom]);
    const double lat = cs.centreLat - m_ptDragOffset.y() * cs.degY[cs.zoom];
    cs.SetView(lon, lat, cs.zoom, m_rcView.width(), m_rcView.height());
  }
  m_bViewChanged = true;
}

void AreaMapWnd_V::AreaZoomTo(const QRect& r)
{
  if (!GetMap())
    return;
  MapCoordSys_C& cs = g_MapCoordSys();
  double cLon, cLat, minLon, minLat, maxLon, maxLat;
  cs.PixelToGeo((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2, cLon, cLat);
  // The bottom edge gives the smaller latitude, as pixel y grows downwards.
  cs.PixelToGeo(r.left(), r.bottom(), minLon, minLat);
  cs.PixelToGeo(r.right(), r.top(), maxLon, maxLat);
  const int zoom = cs.FitZoom(minLon, maxLon, minLat, maxLat, m_rcView.width(), m_rcView.height());
  // Only the centre is wrapped; FitZoom got the corner longitudes as converted, since wrapping one
  // of them could turn the span round.
  cs.SetView(WrappedLon(cLon), cLat, zoom, m_rcView.width(), m_rcView.height());
  m_bViewChanged = true;
  update();
  OnViewChanged();
}

kyGeoPoint_S AreaMapWnd_V::PixelToGeo(const QPoint& p) const
{
  double lon, lat;
  g_MapCoordSys().PixelToGeo(p.x(), p.y(), lon, lat);
  // A pixel yields only longitude and latitude, so the third value is marked unset.
  return kyGeoPoint_S(lon, lat, kyGeoUnset);
}

QPoint AreaMapWnd_V::GeoToPixel(const kyGeoPoint_S& g) const
{
  int x, y;
  g_MapCoordSys().GeoToPixel(g.lon, g.lat, x, y);
  return QPoint(x, y);
}

kyGeoQuad_C AreaMapWnd_V::PixelRectToGeo(const QRect& r) const
{
  // Corners run top left, bottom left, bottom right, top right, as in ImageRectToGeo. right() and
  // bottom() are the last pixels inside, whereas ImageRectToGeo uses the full width and height.
  return kyGeoQuad_C(PixelToGeo(QPoint(r.left(), r.top())), PixelToGeo(QPoint(r.left(), r.bottom())),
                     PixelToGeo(QPoint(r.right(), r.bottom())), PixelToGeo(QPoint(r.right(), r.top())));
}

void AreaMapWnd_V::CentreOnPixel(const QPoint& p)
{
  // Converted first, because the result depends on the centre that SetView is about to replace.
  const kyGeoPoint_S g = PixelToGeo(p);
  g_MapCoordSys().SetView(WrappedLon(g.lon), g.lat, GetZoom(), m_rcView.width(), m_rcView.height());
  m_bViewChanged = true;
  update();
}

QPolygon AreaMapWnd_V::GeoQuadToPixel(const kyGeoQuad_C& quad) const
{
  QPolygon out;
  for (const kyGeoPoint_S& c : quad.corner)
    out.append(GeoToPixel(c));
  return out;
}

kyGeoQuad_C AreaMapWnd_V::ImageRectToGeo() const
{
  if (m_image.isNull())
    return kyGeoQuad_C();
  const int w = m_image.width(), h = m_image.height();
  // The picture's pixels are read as client pixels of the current view, so the result changes with
  // each pan or zoom.
  return kyGeoQuad_C(PixelToGeo(QPoint(0, 0)), PixelToGeo(QPoint(0, h)), PixelToGeo(QPoint(w, h)),
                     PixelToGeo(QPoint(w, 0)));
}

void AreaMapWnd_V::DrawThumbnail(QPainter& p) const
{
  if (m_image.isNull())
    return;
  // The state is saved so that the opacity does not carry over to what the caller draws next.
  p.save();
  p.setOpacity(200 / 255.0);
  p.drawImage(QRect(0, 0, m_image.width() / 10, m_image.height() / 10), m_image);
  p.restore();
}

void AreaMapWnd_V::PanStep(int direction)
{
  const int dx = frameGeometry().width() / 10, dy = frameGeometry().height() / 10;
  switch (direction) {
  case kPanDown: PanBy(QPoint(0, dy)); break;
  case kPanLeft: PanBy(QPoint(-dx, 0)); break;
  case kPanRight: PanBy(QPoint(dx, 0)); break;
  case kPanUp: PanBy(QPoint(0, -dy)); break;
  default: break;
  }
}

void AreaMapWnd_V::ToggleFlag()
{
  m_bFlag = !m_bFlag;
  update();
}

void AreaMapWnd_V::OnTimer(int id)
{
  if (id != kDragTimer || m_nMouseState != kObjectDrag)
    return;
  QPoint pointer;
  // Any distance from the press point is enough here; the 5 pixel threshold applies only in
  // mouseMoveEvent.
  if (PointerPos(pointer) && pointer != m_ptDown)
    m_bObjectDrag = true;
}

void AreaMapWnd_V::DrawView(QPainter& target, const QRect& paintRect)
{
  if (m_image.isNull() || paintRect.isEmpty())
    return;
  QImage buffer(paintRect.size(), QImage::Format_RGB32);
  // A new QImage starts with undefined pixels, so what the hooks leave untouched needs this
  // colour.
  buffer.fill(kBackground);
  {
    QPainter p(&buffer);
    // The hooks draw in client coordinates: with a paint rectangle at (100, 50), client pixel
    // (120, 60) lands at (20, 10) of the buffer. The block ends this painter before the buffer is
    // copied.
    p.translate(-paintRect.topLeft());
    DrawRasterLayers(p, paintRect);
    DrawObjects(p, paintRect);
    DrawEditStart(p, paintRect);
  }
  target.drawImage(paintRect.topLeft(), buffer);
  if ((m_bAreaZoom || m_bAreaSelect) && !m_rcRubber.isEmpty()) {
    // The frame lies outside the dragged rectangle, which it leaves visible.
    const QRect outer = m_rcRubber.adjusted(-kRubberFrame, -kRubberFrame, kRubberFrame, kRubberFrame);
    target.save();
    target.setPen(QPen(QColor(40, 90, 170), 2, Qt::DashLine));
    target.setBrush(Qt::NoBrush);
    // Drawn one pixel inside, so that the pen of width 2 stays within the frame.
    target.drawRect(outer.adjusted(1, 1, -1, -1));
    target.setPen(QPen(QColor(40, 90, 170, 120), 1));
    // QPainter's outline reaches one pixel beyond the size given, so one is taken off to end on
    // the rectangle's last pixel.
    target.drawRect(m_rcRubber.adjusted(0, 0, -1, -1));
    target.restore();
  }
  m_bRubberShown = false;
}

void AreaMapWnd_V::PrintView(QPagedPaintDevice& device)
{
  QPainter p(&device);
  if (!p.isActive() || m_image.isNull())
    return;
  const QRect client = rect();
  const QRect page = p.viewport();
  // The smaller ratio keeps the whole view on the page: a 4800 x 6800 page and a 1200 x 800 window
  // give 4 and 8.5, so 4 is used. The lower bound of 1 avoids dividing by zero.
  const double s = std::min(double(page.width()) / std::max(1, client.width()),
                            double(page.height()) / std::max(1, client.height()));
  p.scale(s, s);
  DrawView(p, client);
}

bool AreaMapWnd_V::OnPrintCommand(int id)
{
  if (id != 57607 && id != 57608 && id != 57609)
    return false;
  QPrinter printer(QPrinter::HighResolution);
  if (id == 57609) {
    QPrintPreviewDialog preview(&printer, this);
    // The preview may ask for the page again when its settings change. exec() blocks, so the local
    // printer outlives these calls.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* pr) { PrintView(*pr); });
    preview.exec();
    return true;
  }
  if (id == 57607) {
    QPrintDialog dlg(&printer, this);
    // Cancelling still returns true: the command was handled, only nothing is printed.
    if (dlg.exec() != QDialog::Accepted)
      return true;
  }
  PrintView(printer);
  return true;
}

void AreaMapWnd_V::paintEvent(QPaintEvent* event)
{
  QPainter p(this);
  DrawView(p, event->rect());
}

void AreaMapWnd_V::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  RecalcViewRect(nullptr);
  update();
}

void AreaMapWnd_V::mousePressEvent(QMouseEvent* event)
{
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  m_ptDragOffset = QPoint();
  m_ptDown = p;
  // Area zoom is tested before area selection here and in the release, so it wins when both are
  // on.
  if (m_bAreaZoom) {
    m_ptLast = p;
    m_nMouseState = kAreaZoom;
  } else if (m_bAreaSelect) {
    m_ptLast = p;
    m_nMouseState = kAreaSelect;
  } else {
    HidePopups();
    m_ptLast = p;
    // This replaces an add or line drawing state for the length of the press; the release sets it
    // again after a pan.
    m_nMouseState = kPressed;
    m_bPanned = false;
  }
  // Qt delivers the moves and the release of a press to this widget: that
  // is the capture.
  m_bCaptured = true;
}

void AreaMapWnd_V::mouseMoveEvent(QMouseEvent* event)
{
  const QPoint p = event->position().toPoint();
  OnHover(p.x(), p.y());
  // Depends on the state and not on a held button, so the line follows the pointer between clicks.
  if (m_nMouseState == kLineDrawing || m_nMouseState == kPointDrag)
    TrackEditPointer(p.x(), p.y());
  if (m_bCaptured) {
    if (m_bAreaZoom || m_bAreaSelect) {
      m_rcRubber = Normalised(m_ptDown, p);
      update();
    } else if (m_nMouseState == kObjectDrag) {
      OnDragStart(m_ptLast);
      if (m_bObjectDrag)
        HidePopups();
      // An object drag keeps the whole distance from the press, while a pan below keeps only the
      // last step.
      m_ptDragOffset = p - m_ptDown;
      if ((std::abs(m_ptDragOffset.x()) >= kPanThreshold || std::abs(m_ptDragOffset.y()) >= kPanThreshold) &&
          !m_bObjectDrag) {
        m_bObjectDrag = true;
        OnDragStart(p);
      }
    } else if (m_nMouseState == kPressed) {
      // The step since the last move, opposite to the pointer's motion.
      m_ptDragOffset = m_ptLast - p;
      const QPoint fromDown = p - m_ptDown;
      if (std::abs(fromDown.x()) >= kPanThreshold || std::abs(fromDown.y()) >= kPanThreshold) {
        m_bPanned = true;
        ApplyPanOffset();
        update();
      }
    }
  }
  // Updated last, since the pan step above needs the previous position.
  m_ptLast = p;
}

void AreaMapWnd_V::mouseReleaseEvent(QMouseEvent* event)
{
  // A release without a recorded press, such as the one after a double-click that ended a line, is
  // not taken as a click.
  if (event->button() != Qt::LeftButton || !m_bCaptured) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const QPoint p = event->position().toPoint();
  m_bCaptured = false;
  m_nMouseState = kIdle;
  if (m_bAreaZoom) {
    m_rcRubber = QRect();
    // The band is cleared first, so the repaint this requests shows no frame.
    AreaZoomTo(Normalised(m_ptDown, p));
    m_bAreaZoom = false;
    if (m_bAddMode)
      m_nMouseState = kAdd;
    if (m_bLineDrawing)
      m_nMouseState = kLineDrawing;
    UpdateButtons();
  } else if (m_bAreaSelect) {
    m_rcRubber = QRect();
    SelectInRect(Normalised(m_ptDown, p));
    m_bAreaSelect = false;
    update();
  } else if (m_bObjectDrag) {
    // Cleared before EndObjectDrag, so the hook finds the drag already over while m_ptDragOffset
    // holds its full distance.
    m_bObjectDrag = false;
    m_ptDragOffset = p - m_ptDown;
    EndObjectDrag(p);
  } else if (m_bPanned) {
    // Tested before the add and line modes, so dragging in those modes moves the map and places
    // nothing. The mode then resumes, line drawing taking precedence.
    m_bPanned = false;
    m_ptDragOffset = m_ptLast - p;
    ApplyPanOffset();
    update();
    m_ptLast = p;
    if (m_bAddMode)
      m_nMouseState = kAdd;
    if (m_bLineDrawing)
      m_nMouseState = kLineDrawing;
  } else if (m_bAddMode) {
    AddObjectAt(&p);
    m_bAddMode = false;
  } else if (m_bPointDrag) {
    m_ptDragOffset = p - m_ptDown;
    // A point moved less than the threshold stays where it was; the line tool is reset either way.
    if (std::abs(m_ptDragOffset.x()) >= kPanThreshold || std::abs(m_ptDragOffset.y()) >= kPanThreshold)
      EndPointDrag(&p);
    m_bPointDrag = false;
    m_lineTool.Reset();
  } else if (m_bLineDrawing) {
    // The mode stays on after each point, so the pointer goes on being tracked until a
    // double-click ends the line.
    m_nMouseState = kLineDrawing;
    m_lineTool.AddPoint(p, PickPOIAt(p.x(), p.y()));
    update();
  } else {
    SelectAt(p, Ctrl(event), Shift(event), true, false);
  }
}

void AreaMapWnd_V::mouseDoubleClickEvent(QMouseEvent* event)
{
  const QPoint p = event->position().toPoint();
  MapCoordSys_C& cs = g_MapCoordSys();
  if (event->button() == Qt::LeftButton) {
    if (m_bLineDrawing) {
      m_lineTool.AddPoint(p, PickPOIAt(p.x(), p.y()));
      // Without an existing line under edit a new object is made; otherwise the edit is finished.
      // The line tool is reset only after either has run.
      if (!m_lineTool.HasLine())
        AddObjectAt(nullptr);
      else
        EndPointDrag(nullptr);
      m_bLineDrawing = false;
      m_lineTool.Reset();
      // Returns before the base handler, which would start a new press at this point.
      return;
    }
    double lon, lat;
    cs.PixelToGeo(p.x(), p.y(), lon, lat);
    // Centred first, so that ZoomIn, which keeps the centre, enlarges around the clicked place.
    cs.SetView(WrappedLon(lon), lat, cs.zoom, cs.width, cs.height);
    ZoomIn();
  } else if (event->button() == Qt::RightButton) {
    double lon, lat;
    cs.PixelToGeo(p.x(), p.y(), lon, lat);
    cs.SetCentre(WrappedLon(lon), lat);
    ZoomOut();
  }
  // Qt's default handler calls mousePressEvent, so after a left double-click the release that
  // follows is handled as the end of a press.
  QWidget::mouseDoubleClickEvent(event);
}

void AreaMapWnd_V::keyPressEvent(QKeyEvent* event)
{
  QPoint offset;
  const int dx = frameGeometry().width() / 10, dy = frameGeometry().height() / 10;
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // True means the derived window used the key, which then goes no further.
    if (OnEnterKey())
      return;
    break;
  case Qt::Key_Left:
    offset.rx() -= dx;
    break;
  case Qt::Key_Right:
    offset.rx() += dx;
    break;
  case Qt::Key_Up:
    offset.ry() -= dy;
    break;
  case Qt::Key_Down:
    offset.ry() += dy;
    break;
  case Qt::Key_Delete:
    OnDeleteKey();
    break;
  default:
    break;
  }
  // The offset stays zero unless an arrow key was pressed. The key reaches the base class even
  // after a pan.
  if (!offset.isNull())
    PanBy(offset);
  QWidget::keyPressEvent(event);
}
