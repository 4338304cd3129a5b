/*
 * Keeps an ordered list of points for a line being drawn or edited, each held as a pixel plus the
 * keys of its track point and POI. BeginEdit fills the list from an existing line, clicks extend
 * it at the head or tail, and ApplyEdit or CreateLine turns entries into track points in list
 * order. Keys are resolved again at each use, so a record that has gone shows up as null. The
 * drawing methods go through the same resolution, and m_current marks the entry that follows the
 * pointer. ApplyEdit works only after BeginEdit has set the line.
 */
#include "MapLineTool.h"

#include <QPainter>
#include <algorithm>

#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "mapObjHdl.h"
#include "mapView.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

qelProj_C* Project() { return CProjectMgr::g_PrjMgr().GetActiveProj(); }

qelPOI_C* PoiOf(const qelObjKey_S& k) { return qelResolveAs<qelPOI_C>(k, qelUT_POI); }
qelWayPoint_C* PointOf(const qelObjKey_S& k) { return qelResolveAs<qelWayPoint_C>(k, qelUT_WP); }

// Does nothing without an active project; the POI lends its name and type to the VP.
void MakeVP(qelLine_C* line, qelPOI_C* poi, qelWayPoint_C* point)
{
  if (qelProj_C* proj = Project())
    proj->CreateVPAtPoint(poi->GetName(), poi->GetType(), line, poi, point);
}

}  // namespace

void MapLineTool_C::Reset()
{
  m_points.clear();
  m_current = -1;
  m_addMode = kAddAtTail;
  m_line = qelObjKey_S();
  m_editPoint = qelObjKey_S();
}

qelLine_C* MapLineTool_C::GetLine() const { return qelResolveAs<qelLine_C>(m_line, qelUT_Line); }

void MapLineTool_C::AddPoint(const QPoint& pixel, qelObj_C* hit)
{
  QPoint p = pixel;
  qelPOI_C* poi = hit && hit->GetUserType() == qelUT_POI ? static_cast<qelPOI_C*>(hit) : nullptr;
  if (poi) {
    const kyIntPoint_S mp = poi->GetMapPos();
    p = QPoint(mp.x, mp.y);
    // A map position counts only on the POI's own map, so on another map the pixel comes from the
    // coordinates.
    if (poi->GetMap() != m_view->GetMap())
      p = m_view->GeoToPixel(poi->GetCoord());
  }
  // Only the working end is compared, so a click on the opposite end's pixel is still accepted and
  // can close a loop.
  if (!m_points.empty()) {
    const WayPoint_S& end = m_addMode == kAddAtHead ? m_points.front() : m_points.back();
    if (end.pos == p)
      return;
  }
  WayPoint_S w{p, qelObjKey_S(), poi ? poi->GetKey() : qelObjKey_S()};
  if (m_addMode == kAddAtHead) {
    m_points.insert(m_points.begin(), w);
    // Inserting in front shifts every index by one, so an m_current of 0 becomes 1 and still names
    // the same entry.
    if (m_current >= 0)
      ++m_current;
  } else {
    m_points.push_back(w);
  }
}

void MapLineTool_C::Append(const qelWayPoint_C* point)
{
  qelVP_C* vp = point->GetVP();
  qelPOI_C* poi = vp ? vp->GetPOI() : nullptr;
  m_points.push_back({m_view->GeoToPixel(point->GetCoord()), point->GetKey(), poi ? poi->GetKey() : qelObjKey_S()});
}

bool MapLineTool_C::BeginEdit(qelLine_C* line, qelWayPoint_C* editPoint, int mode)
{
  Reset();
  m_addMode = mode;
  m_editPoint = editPoint ? editPoint->GetKey() : qelObjKey_S();
  m_line = line ? line->GetKey() : qelObjKey_S();
  if (!line)
    return false;
  const int zoom = m_view->GetZoom();
  if (mode != kEditPoint || !editPoint) {
    kyPtrList_C list;
    line->QueryPoints(&list, zoom);
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) {
      auto* pt = static_cast<qelWayPoint_C*>(list.GetNext(pos));
      if (!pt)
        continue;
      // Taken before Append, the list size is the index this point is about to get. If the zoom
      // hides the edit point, m_current stays -1.
      if (pt == editPoint)
        m_current = int(m_points.size());
      Append(pt);
    }
    return !m_points.empty();
  }
  if (qelWayPoint_C* prev = editPoint->GetPrev(zoom))
    Append(prev);
  // This is 1 when a previous point was loaded and 0 when the edited point is the first one
  // visible.
  m_current = int(m_points.size());
  Append(editPoint);
  if (qelWayPoint_C* next = editPoint->GetNext(zoom))
    Append(next);
  return true;
}

// Walks the list front to back, with last holding the track point that the next new one must
// follow. With new A and B ahead of existing X, A is prepended, B goes after A, and X then becomes
// last, giving A, B, X.
bool MapLineTool_C::ApplyEdit()
{
  qelLine_C* line = GetLine();
  qelProj_C* proj = Project();
  if (!line || m_points.empty() || !proj)
    return false;
  qelWayPoint_C* last = nullptr;
  for (WayPoint_S& w : m_points) {
    qelWayPoint_C* tp = PointOf(w.trackPoint);
    qelPOI_C* poi = PoiOf(w.poi);
    // A point already in the line keeps its position; only its POI attachment is brought into
    // step, by making a missing VP or deleting one no longer wanted.
    if (tp) {
      last = tp;
      qelVP_C* vp = tp->GetVP();
      if (poi && !vp)
        MakeVP(line, poi, tp);
      else if (!poi && vp)
        vp->Delete();
      continue;
    }
    const kyGeoPoint_S g = m_view->PixelToGeo(w.pos);
    const kyIntPoint_S mp(w.pos.x(), w.pos.y());
    const kyGeoPoint_S coord(g.lon, g.lat, 0);
    qelWayPoint_C* made = last ? qelLine_C::InsertPointAfter(proj, line, mp, coord, m_view->GetMap(), last, 0, 0, 0, 0, 0)
                               : qelLine_C::PrependPoint(proj, line, mp, coord, m_view->GetMap(), 0, 0, 0, 0, 0);
    // After a failed insert last is unchanged, so the next point follows the last one that
    // succeeded.
    if (!made)
      continue;
    // Keeping the key makes a second ApplyEdit find this point instead of inserting it again.
    w.trackPoint = made->GetKey();
    if (poi)
      MakeVP(line, poi, made);
    last = made;
  }
  return true;
}

qelLine_C* MapLineTool_C::CreateLine(const kyWChar* name, qelType_C* type, int colour, int width, int style)
{
  qelProj_C* proj = Project();
  if (m_points.empty() || !proj)
    return nullptr;
  qelLine_C* line = proj->CreateLine(name, type, m_view->GetMap(), nullptr);
  if (!line)
    return nullptr;
  // The colour holds red in its low byte: 0xFF8040 gives red 64, green 128, blue 255.
  if (qelVStyle_C* vs = proj->CreateObjStyle(line))
    vs->SetFColorRGBA(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255);
  line->SetLineWidth(width);
  line->SetLineStyle(style);
  qelWayPoint_C* last = nullptr;
  for (WayPoint_S& w : m_points) {
    const kyGeoPoint_S g = m_view->PixelToGeo(w.pos);
    qelWayPoint_C* made = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(w.pos.x(), w.pos.y()),
                                                      kyGeoPoint_S(g.lon, g.lat, 0), m_view->GetMap(), last, 0, 0,
                                                      0, 0, 0);
    if (!made)
      continue;
    w.trackPoint = made->GetKey();
    if (qelPOI_C* poi = PoiOf(w.poi))
      MakeVP(line, poi, made);
    last = made;
  }
  return line;
}

QPoint MapLineTool_C::PointPixel(const WayPoint_S& w) const
{
  // A written point is converted from its current coordinates, so it follows a change to the
  // record; an unwritten one has only its clicked pixel.
  if (qelWayPoint_C* tp = PointOf(w.trackPoint))
    return m_view->GeoToPixel(tp->GetCoord());
  return w.pos;
}

void MapLineTool_C::DrawRubber(QPainter& p, const QPoint& pointer)
{
  if (m_points.empty())
    return;
  QColor colour(0, 0, 255);
  qelLine_C* line = GetLine();
  if (line) {
    if (qelVStyle_C* vs = line->GetStyle()) {
      uint8_t r, g, b, a;
      vs->GetFColorRGBA(&r, &g, &b, &a);
      colour = QColor(r, g, b);
    }
  }
  p.save();
  p.setPen(QPen(colour, 3, Qt::DotLine));
  if (m_addMode == kAddAtHead) {
    p.drawLine(PointPixel(m_points.front()), pointer);
  } else if (m_addMode == kAddAtTail) {
    p.drawLine(PointPixel(m_points.back()), pointer);
  } else if (m_current >= 0) {
    // A first or last point has one neighbour and so gets one rubber line.
    if (m_current > 0)
      p.drawLine(PointPixel(m_points[size_t(m_current - 1)]), pointer);
    if (m_current + 1 < int(m_points.size()))
      p.drawLine(pointer, PointPixel(m_points[size_t(m_current + 1)]));
    if (line)
      mapDrawVertexMarker(p, pointer, true, false);
  }
  p.restore();
}

void MapLineTool_C::DrawPolyline(QPainter& p, bool marks)
{
  if (m_points.empty())
    return;
  QColor colour(0, 0, 255);
  int width = 3;
  Qt::PenStyle pen = Qt::SolidLine;
  if (qelLine_C* line = GetLine()) {
    if (qelVStyle_C* vs = line->GetStyle()) {
      uint8_t r, g, b, a;
      vs->GetFColorRGBA(&r, &g, &b, &a);
      colour = QColor(r, g, b);
      width = std::max(1, int(vs->GetWidth()));
      pen = mapPenStyle(vs->GetPattern());
    }
  }
  std::vector<QPoint> pixels;
  pixels.reserve(m_points.size());
  for (const WayPoint_S& w : m_points)
    pixels.push_back(PointPixel(w));
  // The edited point follows the pointer (the rubber lines): the polyline
  // stops on either side of it.
  auto part = [&](size_t from, size_t to) {
    // Covers indexes from up to but not including to. Consecutive equal pixels are merged, and
    // fewer than two remaining points draw nothing.
    QPolygon poly;
    for (size_t i = from; i < to; ++i)
      if (poly.isEmpty() || poly.last() != pixels[i])
        poly.append(pixels[i]);
    if (poly.size() >= 2)
      p.drawPolyline(poly);
  };
  p.save();
  p.setPen(QPen(colour, width, pen, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  // With five points and m_current 2, the parts join 0 to 1 and 3 to 4; the two segments touching
  // point 2 are left to DrawRubber.
  if (m_current >= 0 && m_current < int(pixels.size())) {
    part(0, size_t(m_current));
    part(size_t(m_current) + 1, pixels.size());
  } else {
    part(0, pixels.size());
  }
  p.restore();
  for (const WayPoint_S& w : m_points)
    if (qelPOI_C* poi = PoiOf(w.poi))
      m_view->DrawObject(p, poi, true, true, QPoint());
  if (!marks)
    return;
  for (const QPoint& px : pixels)
    mapDrawVertexMarker(p, px, false, false);
  if (m_view->CanInsertPoints())
    for (size_t i = 1; i < pixels.size(); ++i)
      mapDrawVertexMarker(p, (pixels[i - 1] + pixels[i]) / 2, false, true);
}

bool MapLineTool_C::RemovePointOf(const qelWayPoint_C* point)
{
  if (!point)
    return false;
  const qelObjKey_S key = point->GetKey();
  for (size_t i = 0; i < m_points.size(); ++i) {
    if (m_points[i].trackPoint == key) {
      m_points.erase(m_points.begin() + long(i));
      // Keeps m_current on the same entry: erasing index 1 turns 4 into 3, while erasing the
      // current entry itself leaves none.
      if (m_current == int(i))
        m_current = -1;
      else if (m_current > int(i))
        --m_current;
      return true;
    }
  }
  return false;
}

void mapDrawVertexMarker(QPainter& p, const QPoint& pt, bool picked, bool selected)
{
  p.save();
  p.setPen(QPen(Qt::black, 1));
  // Picked wins when both flags are set.
  p.setBrush(picked ? QColor(128, 0, 0) : (selected ? QColor(189, 222, 252) : QColor(255, 255, 255)));
  // (x - 3, y - 3) to (x + 3, y + 3), the right and bottom edges outside.
  p.drawRect(QRect(pt.x() - 3, pt.y() - 3, 5, 5));
  p.restore();
}
