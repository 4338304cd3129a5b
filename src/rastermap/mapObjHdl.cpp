#include "mapObjHdl.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

#include "IconListHdl.h"
#include "MapLineTool.h"
#include "kyPtrList.h"
#include "mapView.h"
#include "prjTripStats.h"
#include "qelLineLook.h"
#include "qelLineSeg.h"
#include "qelRecords.h"

namespace {

constexpr int kLabelOffsets[4] = {0, 1, 2, 3};
constexpr QRgb kHalo = 0xFFFFFFFF;
// Popup content sizes: small pages and large ones.
constexpr int kSmallPage = 500;
// How far outside the view, in pixels, a turn of the globe of a line is
// still drawn (its width, the icons of its placemarks), and how many turns
// at most a view draws (the coarsest level on the widest screen).
constexpr int kTurnMargin = 32;
constexpr size_t kMaxTurns = 64;

bool PastTheEnds(const kyGeoQuad_C& area) { return area.min.lon < -180 || area.max.lon > 180; }

// The segments of a line that may be drawn inside an area of the view. Past
// 180 degrees (or -180) the area shows parts stored at the other end of the
// longitudes, which a query by the area itself would miss.
int QueryLineNear(qelLine_C* line, const kyGeoQuad_C& area, kyPtrList_C& nodes)
{
  return line->QuerySegments(&nodes, PastTheEnds(area) ? kyGeoQuad_C() : area);
}

// The segments of a line that may be hit inside an area: those above, and
// any run across 180 degrees at the area's latitudes. Such a run's box goes
// round nearly the whole globe and leaves out the longitudes nearest 180
// that the run is drawn through.
int QueryLineToHit(qelLine_C* line, const kyGeoQuad_C& area, kyPtrList_C& nodes)
{
  QueryLineNear(line, area, nodes);
  if (!PastTheEnds(area))
    for (qelLineSeg_C* s = line->GetFirstSegment(); s; s = s->next) {
      kyGeoQuad_C box;
      if (s->GetGeoBox(&box) && box.max.lon - box.min.lon > 180 && box.min.lat <= area.max.lat &&
          box.max.lat >= area.min.lat && !nodes.Find(s))
        nodes.AddTail(s);
    }
  return nodes.GetCount();
}

// Appends a segment's points to a chain, each step the short way round from
// the one before: a track across 180 degrees continues past it rather than
// running back across the whole globe.
void AppendChain(kyPtrList_C& pts, std::vector<kyGeoPoint_S>& chain)
{
  for (kyPtrNode_S* q = pts.GetHeadPosition(); q;) {
    kyGeoPoint_S c = static_cast<qelWayPoint_C*>(pts.GetNext(q))->GetCoord();
    if (!chain.empty() && std::isfinite(chain.back().lon) && std::isfinite(c.lon))
      c.lon += 360 * std::round((chain.back().lon - c.lon) / 360);
    chain.push_back(c);
  }
}

// The westmost and eastmost longitudes of a chain (not a number where one
// of its points has none).
void LonRange(const std::vector<kyGeoPoint_S>& chain, double& lo, double& hi)
{
  lo = chain.empty() ? 0 : chain.front().lon;
  hi = lo;
  for (const kyGeoPoint_S& c : chain) {
    lo = std::min(lo, c.lon);
    hi = std::max(hi, c.lon);
  }
}

// The turns of the globe (multiples of 360 degrees to add) at which a chain
// reaches into the longitudes from west to east; the chain's own turn alone
// where its longitudes are not all numbers.
std::vector<double> TurnsReaching(const std::vector<kyGeoPoint_S>& chain, double west, double east)
{
  double lo, hi;
  LonRange(chain, lo, hi);
  if (!std::isfinite(lo) || !std::isfinite(hi))
    return {0};
  std::vector<double> turns;
  const double first = std::ceil((west - hi) / 360);
  const double last = std::floor((east - lo) / 360);
  for (double k = first; k <= last && turns.size() < kMaxTurns; ++k)
    turns.push_back(360 * k);
  return turns;
}


Qt::PenStyle PenStyleOf(int pattern)
{
  switch (pattern) {
  case 1: return Qt::DashLine;
  case 2: return Qt::DotLine;
  case 3: return Qt::DashDotLine;
  case 4: return Qt::DashDotDotLine;
  case 5: return Qt::NoPen;
  default: return Qt::SolidLine;
  }
}

void SizeForPage(MapInfoPopup_I& popup, const QString& page)
{
  if (page.size() <= kSmallPage)
    popup.SetContentSize(200, 100);
  else
    popup.SetContentSize(400, 300);
}

// The label anchor near a point, kept inside the client area: 200 pixels
// left near the right edge, 120 up near the bottom.
QPoint LabelAnchor(const MapView_I& view, QPoint p)
{
  QPoint a(p.x() - 15, p.y() + 15);
  const QRect c = view.ClientRect();
  if (c.x() + c.width() - 300 < a.x())
    a.rx() -= 200;
  if (c.y() + c.height() - 120 < a.y())
    a.ry() -= 120;
  return a;
}

}  // namespace

Qt::PenStyle mapPenStyle(int pattern) { return PenStyleOf(pattern); }

QString MapView_I::ResText(unsigned id) const
{
  switch (id) {
  case 243: return QStringLiteral("Altitude:");
  case 266: return QStringLiteral("km/h");
  case 290: return QStringLiteral("Elapsed Time:");
  case 291: return QStringLiteral("Speed:");
  case 304: return QStringLiteral("mi/h");
  case 305: return QStringLiteral("m");
  case 306: return QStringLiteral("ft");
  default: return QString();
  }
}

double i_PixelDist(QPoint a, QPoint b)
{
  const double dx = double(a.x()) - b.x(), dy = double(a.y()) - b.y();
  return std::sqrt(dx * dx + dy * dy);
}

double i_PointSegDist(QPoint a, QPoint b, QPoint p)
{
  // The squared length from the integers: through the square root it can
  // come out a hair too large, and the truncated projection a pixel short.
  const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0)
    return i_PixelDist(p, a);
  const double t = ((double(p.x()) - a.x()) * dx + (double(p.y()) - a.y()) * dy) / len2;
  if (t < 0 || t > 1)
    return std::min(i_PixelDist(p, a), i_PixelDist(p, b));
  const QPoint q(a.x() + int((b.x() - a.x()) * t), a.y() + int((b.y() - a.y()) * t));
  return i_PixelDist(p, q);
}

uint32_t i_SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void mapDrawHaloText(QPainter& p, const QFont& font, QPoint anchor, const QString& text, int index, QColor colour,
                     QColor halo)
{
  p.save();
  p.setFont(font);
  const QFontMetrics fm(font);
  const int off = kLabelOffsets[index & 3];
  const QPoint base(anchor.x() + off, anchor.y() + off + fm.ascent());
  static const QPoint kAround[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
  p.setPen(halo);
  for (const QPoint& d : kAround)
    p.drawText(base + d, text);
  p.setPen(colour);
  p.drawText(base, text);
  p.restore();
}

const QImage& mapSelectionIcon()
{
  static const QImage icon = [] {
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 140, 0), 2));
    p.setBrush(QColor(255, 220, 80, 110));
    p.drawEllipse(QRectF(2, 2, 20, 20));
    return img;
  }();
  return icon;
}

// ---- POIs -----------------------------------------------------------------

qelPOIHdl_C::qelPOIHdl_C(qelObj_C* obj) : qelObjHdl_V(obj) { (void)mapSelectionIcon(); }

qelPOI_C* qelPOIHdl_C::POI() const { return static_cast<qelPOI_C*>(m_obj); }

void qelPOIHdl_C::GetName(kyWStr_C& name) const { name = POI()->GetName() ? POI()->GetName() : u""; }

qelMap_C* qelPOIHdl_C::GetLayer() const { return POI()->GetMap(); }

void qelPOIHdl_C::GetIconName(kyWStr_C& name) const
{
  qelVStyle_C* style = POI()->GetStyle();
  name = style && style->GetIconName() ? style->GetIconName() : u"";
}

bool qelPOIHdl_C::OwnMapRule(const MapView_I& view) const
{
  qelMap_C* map = POI()->GetMap();
  return map && map == view.GetMap() && !map->IsGlobal();
}

bool qelPOIHdl_C::Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary)
{
  if (OwnMapRule(view))
    return false;
  const QPoint pt = view.GeoToPixel(POI()->GetCoord()) + offset;
  IconListHdl_C& icons = rmapIconPoolList();
  const int w = icons.GetWidth(), h = icons.GetHeight();
  if (selected || primary)
    p.drawImage(QRect(pt.x() - 3 - h / 2, pt.y() - 4 - h / 2, 24, 24), mapSelectionIcon());
  kyWStr_C icon;
  GetIconName(icon);
  if (!icon.IsEmpty())
    p.drawImage(QRect(pt.x() + 1 - h / 2, pt.y() - h / 2, w, h), icons.GetImage(icons.Lookup(icon.GetBuffer())));
  return true;
}

bool qelPOIHdl_C::DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index, QColor colour)
{
  if (OwnMapRule(view))
    return false;
  const QPoint pt = view.GeoToPixel(POI()->GetCoord()) + offset;
  const int h = rmapIconPoolList().GetHeight();
  mapDrawHaloText(p, font, QPoint(pt.x() - h / 2, pt.y() + h / 2), rmapQString(POI()->GetName()), index, colour, QColor(kHalo));
  return true;
}

bool qelPOIHdl_C::MoveBy(MapView_I& view, QPoint delta)
{
  qelPOI_C* poi = POI();
  qelMap_C* map = poi->GetMap();
  if (map && map == view.GetMap() && !map->IsGlobal()) {
    const kyIntPoint_S mp = poi->GetMapPos();
    poi->SetMapPos(kyIntPoint_S(mp.x + delta.x(), mp.y + delta.y()));
    return true;
  }
  const kyGeoPoint_S c = poi->GetCoord();
  const kyGeoPoint_S g = view.PixelToGeo(view.GeoToPixel(c) + delta);
  poi->SetCoord(kyGeoPoint_S(g.lon, g.lat, c.alt));
  return true;
}

double qelPOIHdl_C::HitTest(MapView_I& view, const QRect& box, QPoint point)
{
  const QPoint pt = view.GeoToPixel(POI()->GetCoord());
  return box.contains(pt) ? i_PixelDist(pt, point) : -1;
}

void qelPOIHdl_C::ShowInfoPopup(MapView_I& view, MapInfoPopup_I& popup)
{
  if (OwnMapRule(view))
    return;
  const QPoint pt = view.GeoToPixel(POI()->GetCoord());
  const QRect anchor = view.ClientToScreen(QRect(pt.x() - 8, pt.y() - 8, 16, 16));
  popup.ClearIcon();
  popup.SetObject(m_obj);
  SizeForPage(popup, popup.BuildPage(m_obj, view.LatLongUnit()));
  popup.Show(anchor, true);
}

void qelPOIHdl_C::FillInfoPopup(MapInfoPopup_I& popup)
{
  popup.ClearIcon();
  popup.SetObject(m_obj);
  popup.RefreshInfo(false);
}

// ---- Lines ----------------------------------------------------------------

qelLine_C* qelLineHdl_C::Line() const { return static_cast<qelLine_C*>(m_obj); }

void qelLineHdl_C::GetName(kyWStr_C& name) const { name = Line()->GetName() ? Line()->GetName() : u""; }

qelMap_C* qelLineHdl_C::GetLayer() const { return Line()->GetMap(); }

bool qelLineHdl_C::Draw(MapView_I& view, QPainter& p, QPoint, bool selected, bool)
{
  qelVStyle_C* style = Line()->GetStyle();
  // A track whose style row is gone (a file another tool edited, a benchmark
  // project) is still the user's track, and the photos bound to it are drawn
  // with it: it gets the look of a track without a style.
  if (!style) {
    const qelLineLook_S& look = qelStylelessLineLook;
    return DrawSegments(view, p, QColor(look.red, look.green, look.blue), look.width, 0, selected);
  }
  uint8_t r, g, b, a;
  style->GetFColorRGBA(&r, &g, &b, &a);
  return DrawSegments(view, p, QColor(r, g, b), style->GetWidth(), style->GetPattern(), selected);
}

bool qelLineHdl_C::i_ShownChain(MapView_I& view, std::vector<kyGeoPoint_S>& chain, std::vector<double>& turns)
{
  kyPtrList_C nodes;
  const kyGeoQuad_C shown = view.PixelRectToGeo(view.ClientRect());
  const double westEdge = shown.min.lon, eastEdge = shown.max.lon;
  if (QueryLineNear(Line(), shown, nodes) <= 0)
    return false;
  int z = view.GetZoom();
  if (nodes.GetCount() > 5 && z > 16)
    z = 16;
  for (kyPtrNode_S* pos = nodes.GetHeadPosition(); pos;) {
    auto* node = static_cast<qelLineSeg_C*>(nodes.GetNext(pos));
    kyPtrList_C pts;
    if (!node || node->QueryPoints(&pts, z) <= 0)
      return false;
    AppendChain(pts, chain);
  }
  // The line is drawn at every turn of the globe that the view shows of it:
  // a track that starts east of 180 and crosses it lies past 180 as drawn,
  // while a view west of 180 shows its end at the longitudes stored, and a
  // view wider than the globe (the coarsest levels) shows it several times.
  // A turn just outside the view still has its line's width and its
  // placemarks' icons inside it.
  const double margin = kTurnMargin * std::abs(view.PixelToGeo(QPoint(1, 0)).lon - view.PixelToGeo(QPoint()).lon);
  turns = TurnsReaching(chain, westEdge - margin, eastEdge + margin);
  return !turns.empty();
}

namespace {

// The pixel offset that moves a POI to the turn of the globe nearest to a
// line as drawn: a photo or via point of a track across 180 degrees stands
// on the track, not a globe's width away from it.
QPoint PoiOffsetNearChain(MapView_I& view, qelPOI_C* poi, const std::vector<kyGeoPoint_S>& chain)
{
  const kyGeoPoint_S c = poi->GetCoord();
  if (chain.empty() || !std::isfinite(c.lon))
    return QPoint();
  double lo, hi;
  LonRange(chain, lo, hi);
  const double target = std::clamp(c.lon, lo, hi);
  kyGeoPoint_S moved = c;
  moved.lon += 360 * std::round((target - c.lon) / 360);
  if (moved.lon == c.lon)
    return QPoint();
  return view.GeoToPixel(moved) - view.GeoToPixel(c);
}

}  // namespace

bool qelLineHdl_C::DrawSegments(MapView_I& view, QPainter& p, QColor colour, int width, int penStyle, bool selected)
{
  std::vector<kyGeoPoint_S> chain;
  std::vector<double> turns;
  if (!i_ShownChain(view, chain, turns))
    return false;
  kyPtrList_C vps;
  Line()->QueryVPs(&vps);
  p.save();
  p.setPen(QPen(colour, std::max(1, width), PenStyleOf(penStyle), Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  std::vector<QPolygon> drawn;
  std::vector<std::vector<kyGeoPoint_S>> shifted;
  for (const double turn : turns) {
    shifted.push_back(chain);
    for (kyGeoPoint_S& c : shifted.back())
      c.lon += turn;
    QPolygon poly;
    for (const kyGeoPoint_S& c : shifted.back()) {
      const QPoint px = view.GeoToPixel(c);
      if (poly.isEmpty() || poly.last() != px)
        poly.append(px);
    }
    // A track whose points all fall on one pixel (a short walk seen from
    // far off) is still there: it shows as a dot of its width.
    if (poly.size() == 1)
      p.drawPoint(poly.first());
    else
      p.drawPolyline(poly);
    drawn.push_back(std::move(poly));
  }
  p.restore();
  // Its placemarks over it, by each turn drawn.
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    qelPOI_C* poi = vp ? vp->GetPOI() : nullptr;
    if (poi && poi != view.GetHoverObject() && poi != view.GetFirstSelected())
      for (const std::vector<kyGeoPoint_S>& at : shifted)
        view.DrawObject(p, poi, true, selected, PoiOffsetNearChain(view, poi, at));
  }
  if (selected)
    for (const QPolygon& poly : drawn)
      for (const QPoint& px : poly)
        mapDrawVertexMarker(p, px, false, false);
  return true;
}

bool qelLineHdl_C::DrawLabel(MapView_I& view, QPainter& p, QPoint, const QFont& font, int index, QColor colour)
{
  QPoint pointer;
  if (!view.PointerPos(pointer))
    return false;
  mapDrawHaloText(p, font, LabelAnchor(view, pointer), rmapQString(Line()->GetName()), index, colour, QColor(kHalo));
  return true;
}

double qelLineHdl_C::HitTest(MapView_I& view, const QRect& box, QPoint point)
{
  kyPtrList_C nodes;
  const kyGeoQuad_C area = view.PixelRectToGeo(box);
  if (QueryLineToHit(Line(), area, nodes) <= 0)
    return -1;
  double best = -1;
  for (kyPtrNode_S* pos = nodes.GetHeadPosition(); pos;) {
    auto* node = static_cast<qelLineSeg_C*>(nodes.GetNext(pos));
    kyPtrList_C pts;
    if (!node)
      continue;
    node->QueryPoints(&pts, -1);
    std::vector<kyGeoPoint_S> chain;
    AppendChain(pts, chain);
    // The line is hit where it is drawn: at each turn of the globe whose
    // copy of this segment reaches the box.
    const std::vector<double> turns = TurnsReaching(chain, area.min.lon, area.max.lon);
    for (const double turn : turns) {
      bool first = true;
      QPoint prev;
      for (kyGeoPoint_S c : chain) {
        c.lon += turn;
        const QPoint px = view.GeoToPixel(c);
        if (!first) {
          const QRect bounds = QRect(prev, px).normalized();
          const bool flat = prev.x() == px.x() || prev.y() == px.y();
          if (flat || bounds.intersects(box)) {
            const double d = i_PointSegDist(prev, px, point);
            if (best < 0 || d < best)
              best = d;
          }
        }
        prev = px;
        first = false;
      }
    }
  }
  return best;
}

qelWayPoint_C* qelLineHdl_C::PickPointAt(MapView_I& view, const QRect& box, QPoint point)
{
  kyPtrList_C nodes;
  if (QueryLineToHit(Line(), view.PixelRectToGeo(box), nodes) <= 0)
    return nullptr;
  const double clicked = view.PixelToGeo(point).lon;
  qelWayPoint_C* best = nullptr;
  double bestDist = 0;
  for (kyPtrNode_S* pos = nodes.GetHeadPosition(); pos;) {
    auto* node = static_cast<qelLineSeg_C*>(nodes.GetNext(pos));
    kyPtrList_C pts;
    if (!node)
      continue;
    node->QueryPoints(&pts, view.GetZoom());
    for (kyPtrNode_S* q = pts.GetHeadPosition(); q;) {
      auto* wp = static_cast<qelWayPoint_C*>(pts.GetNext(q));
      // Each point at the turn of the globe nearest the click.
      kyGeoPoint_S c = wp->GetCoord();
      if (std::isfinite(c.lon) && std::isfinite(clicked))
        c.lon += 360 * std::round((clicked - c.lon) / 360);
      const double d = i_PixelDist(view.GeoToPixel(c), point);
      if (d <= box.width() && (!best || d < bestDist)) {
        best = wp;
        bestDist = d;
      }
    }
  }
  return best;
}

void qelLineHdl_C::ShowInfoPopup(MapView_I& view, MapInfoPopup_I& popup)
{
  QPoint pointer;
  if (!view.PointerPos(pointer) || !view.ClientRect().contains(pointer))
    return;
  const QRect anchor = view.ClientToScreen(QRect(pointer.x() - 8, pointer.y() - 8, 16, 16));
  popup.ClearIcon();
  popup.SetObject(m_obj);
  SizeForPage(popup, popup.BuildPage(m_obj, -1));
  popup.Show(anchor, true);
}

void qelLineHdl_C::FillInfoPopup(MapInfoPopup_I& popup)
{
  popup.ClearIcon();
  popup.SetObject(m_obj);
  popup.RefreshInfo(false);
}

// ---- Track points ---------------------------------------------------------

qelWayPoint_C* qelWayPointHdl_C::Point() const { return static_cast<qelWayPoint_C*>(m_obj); }

void qelWayPointHdl_C::GetName(kyWStr_C& name) const
{
  qelLine_C* line = Point()->GetLine();
  name = line && line->GetName() ? line->GetName() : u"";
}

qelMap_C* qelWayPointHdl_C::GetLayer() const
{
  qelLine_C* line = Point()->GetLine();
  return line ? line->GetMap() : nullptr;
}

bool qelWayPointHdl_C::Draw(MapView_I& view, QPainter& p, QPoint offset, bool selected, bool primary)
{
  mapDrawVertexMarker(p, view.GeoToPixel(Point()->GetCoord()) + offset, primary && !selected, selected);
  return true;
}

double qelWayPointHdl_C::HitTest(MapView_I& view, const QRect& box, QPoint point)
{
  const QPoint pt = view.GeoToPixel(Point()->GetCoord());
  return box.contains(pt) ? i_PixelDist(pt, point) : -1;
}

bool qelWayPointHdl_C::DrawLabel(MapView_I& view, QPainter& p, QPoint offset, const QFont& font, int index,
                                  QColor colour)
{
  qelWayPoint_C* wp = Point();
  const QPoint pt = view.GeoToPixel(wp->GetCoord()) + offset;
  QPoint anchor = LabelAnchor(view, pt);
  kyWStr_C name;
  GetName(name);
  mapDrawHaloText(p, font, anchor, rmapQString(name.GetBuffer()), index, colour, QColor(kHalo));
  uint32_t high = 0, low = 0;
  double speed = 0;
  if (!wp->GetLogTime(&high, &low, &speed))
    return true;
  double altitude = wp->GetAltitude();
  const bool imperial = view.DistanceUnit() == 1;
  if (imperial) {
    speed *= 0.621504;
    altitude *= 3.2808399;
  }
  mapDrawVertexMarker(p, pt, true, false);
  auto line = [&](const QString& text) {
    anchor.ry() += 18;
    mapDrawHaloText(p, font, anchor, text, index, colour, QColor(kHalo));
  };
  // Log times are UTC FILETIMEs; the display bias turns them local.
  const int64_t ft = int64_t((uint64_t(high) << 32) | low);
  const int64_t local = ft - int64_t(view.DisplayBias()) * 600000000LL;
  const QDateTime t = QDateTime::fromMSecsSinceEpoch((local - 116444736000000000LL) / 10000, Qt::UTC);
  const QLocale loc = QLocale::system();
  line(loc.toString(t.date(), QLocale::ShortFormat) + QLatin1Char(' ') + loc.toString(t.time(), QLocale::ShortFormat));
  qelLine_C* owner = wp->GetLine();
  uint32_t sh = 0, sl = 0;
  if (owner && owner->GetTime(&sh, &sl)) {
    kyWStr_C span;
    FormatDuration(ft - int64_t((uint64_t(sh) << 32) | sl), span);
    line(view.ResText(290) + QLatin1Char(' ') + rmapQString(span.GetBuffer()));
  }
  line(QStringLiteral("%1 %2 %3").arg(view.ResText(291)).arg(int(speed)).arg(view.ResText(imperial ? 304 : 266)));
  line(QStringLiteral("%1 %2 %3").arg(view.ResText(243)).arg(int(altitude)).arg(view.ResText(imperial ? 306 : 305)));
  return true;
}

// ---- Holder ---------------------------------------------------------------

qelObjHdlPtr_C::qelObjHdlPtr_C(qelObj_C* obj)
{
  if (!obj)
    return;
  switch (obj->GetUserType()) {
  case qelUT_POI: m_hdl = std::make_unique<qelPOIHdl_C>(obj); break;
  case qelUT_WP: m_hdl = std::make_unique<qelWayPointHdl_C>(obj); break;
  case qelUT_Line: m_hdl = std::make_unique<qelLineHdl_C>(obj); break;
  default: break;
  }
}
