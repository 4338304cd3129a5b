// Time matching of photos and media items to logged track points, and their
// grouping into placemarks.
//
// Each item is matched against one array of the timed track points, strictly
// increasing in time across all lines (lines by start time; a point not later
// than the last kept one is left out). The items are walked in time order
// with one index that only moves forward: the entry before the index (the
// last point earlier than the item) is tried first, then the entry at it.
// No interpolation: an item takes the position of the point itself.
#include <algorithm>
#include <utility>
#include <vector>

#include "CMedia.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "IconMgr.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "photoMarks.h"
#include "photoProject.h"
#include "photoTimeText.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace {

struct TimedPoint_S {
  qelWayPoint_C* point;
  uint64_t time;
};

bool PointTime(const qelWayPoint_C* point, uint64_t* time)
{
  uint32_t high = 0, low = 0;
  double speed = 0;
  if (!point || !point->GetLogTime(&high, &low, &speed))
    return false;
  *time = (static_cast<uint64_t>(high) << 32) | low;
  return true;
}

bool BindWithin(const qelWayPoint_C* point, uint64_t itemTime, int32_t maxMinutes)
{
  uint64_t t = 0;
  if (!PointTime(point, &t))
    return false;
  const uint64_t diff = t > itemTime ? t - itemTime : itemTime - t;
  return diff <= static_cast<uint64_t>(static_cast<int64_t>(maxMinutes)) * kPhotoTicksPerMinute;
}

// The forward-only walk over the items (already in time order).
template <class Item, class TimeOf, class Bind>
void MatchItems(Item* first, const std::vector<TimedPoint_S>& points, TimeOf timeOf, Bind bind)
{
  const size_t n = points.size();
  size_t index = 0;
  for (Item* item = first; item; item = item->m_pNext) {
    uint64_t time = 0;
    if (!timeOf(item, &time))
      continue;
    while (index < n && points[index].time < time)
      ++index;
    if (index == 0)
      bind(item, points[0].point, time);
    else if (index == n)
      bind(item, points[n - 1].point, time);
    else if (!bind(item, points[index - 1].point, time))
      bind(item, points[index].point, time);
  }
}

// The POI nearest to the position strictly within the group distance (the
// first listed of equal distances), or null. The search box is +- distance /
// 2000 degrees in both directions, as the placemarks have always been found.
qelPOI_C* NearestPOI(qelProj_C* proj, double lat, double lon, int32_t groupDistance)
{
  const double half = groupDistance / 2000.0;
  kyGeoQuad_C quad(lon - half, lat - half, lon + half, lat - half, lon - half, lat + half, lon + half, lat + half);
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, quad);
  const double limit = groupDistance / 1000.0;
  double best = limit + 1;
  qelPOI_C* choice = nullptr;
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    const kyGeoPoint_S c = poi->GetCoord();
    const double d = kyGeoDistanceKm(lon, lat, c.lon, c.lat);
    if (d < limit && d < best) {
      choice = poi;
      best = d;
    }
  }
  return choice;
}

qelPOI_C* NewPlacemark(qelProj_C* proj, const kyWChar* name, double lat, double lon, double alt)
{
  CProjectMgr* mgr = photoPrjMgr();
  qelPOI_C* poi = proj->CreatePOI(name, mgr->GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(lon, lat, alt),
                                  proj->GetWorldMap(), 0);
  if (poi)
    SetAutoBindMark(poi);
  return poi;
}

}  // namespace

bool CPhotoManager::BindPhoto(CPhoto* photo, qelWayPoint_C* point, uint64_t utcTime)
{
  if (!photo || !BindWithin(point, utcTime, m_nMaxTimeDiff))
    return false;
  photo->SetBoundPoint(point);
  return true;
}

bool CPhotoManager::BindMedia(CMedia* media, qelWayPoint_C* point, uint64_t time)
{
  if (!media || !BindWithin(point, time, m_nMaxTimeDiff))
    return false;
  media->SetBoundPoint(point);
  return true;
}

void CPhotoManager::AutoBind()
{
  SortPhotos();
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext) {
    p->SetBoundPoint(nullptr);
    p->ClearKeptText();
  }
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    m->SetBoundPoint(nullptr);

  qelProj_C* proj = photoActiveProj();
  if (!proj)
    return;

  kyPtrList_C lineList;
  qelTypeMask_S mask;
  mask.Fill(0);
  mask.Add(qelUT_Line);
  proj->QueryObjects(&lineList, nullptr, kyGeoQuad_C(), mask, nullptr, -1);
  if (lineList.GetCount() > 0) {
    // Lines by start time; a line without one counts as time 0.
    std::vector<std::pair<uint64_t, qelLine_C*>> lines;
    for (kyPtrNode_S* pos = lineList.GetHeadPosition(); pos;) {
      auto* line = static_cast<qelLine_C*>(lineList.GetNext(pos));
      uint32_t high = 0, low = 0;
      const bool hasTime = line->GetTime(&high, &low);
      // Untimed lines keep their place in the order but give no points.
      lines.emplace_back(hasTime ? (static_cast<uint64_t>(high) << 32) | low : 0, hasTime ? line : nullptr);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<kyPtrList_C> pointLists(lines.size());
    size_t total = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].second)
        total += static_cast<size_t>(lines[i].second->QueryPoints(&pointLists[i], -1));
    // No timed line with points: nothing to match, and the placemarks stay.
    if (total == 0)
      return;

    std::vector<TimedPoint_S> points;
    points.reserve(total);
    uint64_t lastKept = 0;
    for (kyPtrList_C& list : pointLists) {
      for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;) {
        auto* point = static_cast<qelWayPoint_C*>(list.GetNext(pos));
        uint64_t t = 0;
        if (PointTime(point, &t) && t > lastKept) {
          points.push_back({point, t});
          lastKept = t;
        }
      }
    }

    if (!points.empty()) {
      const int32_t bias = m_nPhotoBias;
      MatchItems(
          m_pFirstPhoto, points,
          [bias](CPhoto* p, uint64_t* t) {
            if (p->GetShotTime() < kPhotoTicksPerDay)
              return false;
            *t = photoAddMinutes(p->GetShotTime(), bias);
            return true;
          },
          [this](CPhoto* p, qelWayPoint_C* pt, uint64_t t) { return BindPhoto(p, pt, t); });
      MatchItems(
          m_pFirstMedia, points,
          [](CMedia* m, uint64_t* t) {
            if (m->GetTime() < kPhotoTicksPerDay)
              return false;
            *t = m->GetTime();
            return true;
          },
          [this](CMedia* m, qelWayPoint_C* pt, uint64_t t) { return BindMedia(m, pt, t); });
    }
  }

  // The automatic placemarks of the last run go; a name or description the
  // user gave one passes to its first photo placed by the program.
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    // A placemark of photos missing on this machine stays: nothing here
    // could place it again.
    if (!IsAutoBindPlacemark(poi) || IsManualBindPlacemark(poi) || IsLackedPlacemark(poi))
      continue;
    kyPtrList_C photos;
    GetPlacemarkPhotos(poi, &photos);
    for (kyPtrNode_S* ppos = photos.GetHeadPosition(); ppos;) {
      auto* photo = static_cast<CPhoto*>(photos.GetNext(ppos));
      if (!photo->IsManualPlaced()) {
        TakePlacemarkText(poi, photo);
        break;
      }
    }
    poi->Delete();
  }

  // A missing photo keeps the placemark it has: nothing could place it.
  for (CPhoto* p = m_pFirstPhoto; p; p = p->m_pNext)
    if (!p->IsManualPlaced() && !p->IsMissing())
      PlacePhoto(p);
  for (CMedia* m = m_pFirstMedia; m; m = m->m_pNext)
    PlaceMedia(m);
}

void CPhotoManager::PlacePhoto(CPhoto* photo)
{
  if (!photo)
    return;
  photo->SetPlacemark(nullptr, false);
  double lat = 0, lon = 0, alt = 0;
  qelWayPoint_C* point = photo->GetBoundPoint();
  if (point) {
    const kyGeoPoint_S c = point->GetCoord();
    lat = c.lat;
    lon = c.lon;
    alt = c.alt;
  } else if (!photo->HasExifPosition() || !photo->GetPosition(&lat, &lon, &alt)) {
    return;
  }
  qelProj_C* proj = photoActiveProj();
  if (!proj)
    return;

  qelPOI_C* placemark = NearestPOI(proj, lat, lon, m_nGroupDistance);
  if (!placemark) {
    kyWStr_C name = photo->GetKeptName().IsEmpty() ? photo->GetFileName() : photo->GetKeptName();
    placemark = NewPlacemark(proj, name.GetBuffer(), lat, lon, alt);
    if (!placemark)
      return;
    uint64_t t = 0;
    if (!point || !PointTime(point, &t))
      t = photo->GetShotTime();
    placemark->SetTime(static_cast<uint32_t>(t >> 32), static_cast<uint32_t>(t));
    if (!photo->GetKeptDescription().IsEmpty())
      SetPlacemarkDescription(placemark, photo->GetKeptDescription().GetBuffer());
    if (point)
      proj->CreateVP(placemark->GetName(), nullptr, point->GetLine(), placemark, point, nullptr);
    i_SetPlacemarkIcon(proj->CreateObjStyle(placemark), false);
  }
  photo->SetPlacemark(placemark, false);
  photo->SetPosition(lat, lon, alt);
}

void CPhotoManager::PlaceMedia(CMedia* media)
{
  if (!media)
    return;
  media->SetPlacemark(nullptr);
  double lat = 0, lon = 0, alt = 0;
  qelWayPoint_C* point = media->GetBoundPoint();
  if (point) {
    const kyGeoPoint_S c = point->GetCoord();
    lat = c.lat;
    lon = c.lon;
    alt = c.alt;
  } else if (!media->GetPosition(&lat, &lon, &alt)) {
    return;
  }
  qelProj_C* proj = photoActiveProj();
  if (!proj)
    return;

  qelPOI_C* placemark = NearestPOI(proj, lat, lon, m_nGroupDistance);
  if (placemark) {
    if (qelVStyle_C* style = placemark->GetStyle())
      i_SetPlacemarkIcon(style, true);
  } else {
    placemark = NewPlacemark(proj, media->GetFileName().GetBuffer(), lat, lon, alt);
    if (!placemark)
      return;
    if (point)
      proj->CreateVP(placemark->GetName(), nullptr, point->GetLine(), placemark, point, nullptr);
    i_SetPlacemarkIcon(proj->CreateObjStyle(placemark), true);
  }
  media->SetPlacemark(placemark);
  media->SetPosition(lat, lon, alt);
}

void CPhotoManager::i_SetPlacemarkIcon(qelVStyle_C* style, bool media)
{
  if (!style)
    return;
  const kyWChar* icon = media ? u"media" : u"camera";
  ProjectIconMgr& store = ProjectIconMgr::g_IconMgr();
  kyWStr_C name(icon);
  if (store.GetIconPath(icon).IsEmpty())
    name = store.ImportIcon(icon);
  if (name.IsEmpty())
    return;
  kyWStr_C file;
  file.Format(u"%s.png", name.GetBuffer());
  style->SetIconName(file.GetBuffer());
}
