// Export drivers: record selection, order and filters for each writer.
#include "qelExportDrivers.h"

#include <algorithm>
#include <vector>

#include "CsvWriter.h"
#include "GpxWriter.h"
#include "KmlWriter.h"
#include "NmeaWriter.h"
#include "PltWriter.h"
#include "GMapV2PageWriter.h"
#include "expSettings.h"
#include "gmapChinaOffset.h"
#include "kyFileTime.h"
#include "kyGeo.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelLineEdit.h"
#include "qelPageText.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace {

// A copy of the list's lines in start-time order.
std::vector<qelLine_C*> SortedLines(const kyPtrList_C* lines)
{
  std::vector<qelLine_C*> v;
  v.reserve(static_cast<size_t>(lines->GetCount()));
  for (kyPtrNode_S* pos = lines->GetHeadPosition(); pos;)
    v.push_back(static_cast<qelLine_C*>(lines->GetNext(pos)));
  // Lines that compare equal keep their list order, so repeated exports of one list come out the
  // same. The list itself is not touched here; qelSortLinesByTime builds on this copy to reorder
  // it.
  std::stable_sort(v.begin(), v.end(), qelLineTimeLess);
  return v;
}

// Copies the pointers in list order, for the exports that must not reorder the caller's lines.
std::vector<qelLine_C*> ListedLines(const kyPtrList_C* lines)
{
  std::vector<qelLine_C*> v;
  for (kyPtrNode_S* pos = lines->GetHeadPosition(); pos;)
    v.push_back(static_cast<qelLine_C*>(lines->GetNext(pos)));
  return v;
}

// Accepts null, so callers can test a list entry directly.
bool HasPoints(const qelLine_C* line) { return line && line->Get1stWPID() != 0; }

// The position KML gets: very low altitudes (the unset -5000 among them) as
// 0; false for a position that is not valid.
bool KmlPos(const kyGeoPoint_S& in, kyGeoPoint_S* out)
{
  *out = in;
  // The bound is inclusive: -5000 and -3000 both become 0, while -2999 is kept. This runs before
  // IsValid, so the validity test sees the corrected altitude. The output is written even when the
  // answer is false.
  if (out->alt <= -3000.0)
    out->alt = 0.0;
  return out->IsValid();
}

// Builds the id a style is declared under, such as "Road_7" for name "Road" and id 7. StyleRef has
// to use the same pattern with a leading '#', or placemarks no longer find their style.
void StyleId(const qelVStyle_C* style, kyWStr_C* out)
{
  out->Format(u"%s_%d", style->GetName(), style->GetID());
}

// The reference that matches StyleId: "#Road_7" for the style declared as "Road_7". A record
// without a style gets an empty text instead of a reference.
void StyleRef(const qelVStyle_C* style, kyWStr_C* out)
{
  if (style)
    out->Format(u"#%s_%d", style->GetName(), style->GetID());
  else
    out->Empty();
}

// Every style of the project as a KML style; with icons when an icon folder
// is given.
void WriteStyles(qelProj_C* proj, KmlWriter_C* kml, const kyWChar* iconDir, bool withIcons)
{
  // Without a project or a store no styles are written and the export goes on; this is not treated
  // as a failure.
  qelStore_C* store = proj ? proj->GetStore() : nullptr;
  if (!store)
    return;
  kyPtrList_C styles;
  store->QueryAll(&styles, qelUT_VStyle);
  kyWStr_C id, text;
  for (kyPtrNode_S* pos = styles.GetHeadPosition(); pos;) {
    const auto* style = static_cast<const qelVStyle_C*>(styles.GetNext(pos));
    StyleId(style, &id);
    kml->BeginStyle(id.GetBuffer());
    const kyWChar* icon = style->GetIconName();
    // withIcons is tested before iconDir is used, because the track export passes a null folder
    // together with false.
    if (withIcons && icon && *icon) {
      text.Format(u"%s/%s", iconDir, icon);
      kml->AddIconStyle(text.GetBuffer(), 0.7);
    }
    // One of the two is enough to write a line style: a colour of 0 with width 3 still writes both
    // values. With colour 0 and no positive width the line style is left out.
    if (style->GetFColor() != 0 || style->GetWidth() > 0) {
      // Eight hex digits always: KML reads the colour as aabbggrr.
      text.Format(u"%08x", style->GetFColor());
      kml->AddLineStyle(text.GetBuffer(), style->GetWidth());
    }
    kml->EndStyle();
  }
}

// Declares a fixed icon style outside the project's own ones. The path is joined to the host as it
// stands, so it must begin with a slash. Placemarks refer to the id with a '#' in front, so both
// texts have to change together.
void WriteIconStyle(KmlWriter_C* kml, const kyWChar* id, const kyWChar* path, double scale)
{
  kyWStr_C href;
  href.Format(u"%s%s", expGetKmlIconHost(), path);
  kml->BeginStyle(id);
  kml->AddIconStyle(href.GetBuffer(), scale);
  kml->EndStyle();
}

// Writes one POI, or nothing when its position is not valid. The style reference counts on
// WriteStyles having declared the project's styles under the same ids. A null allowedMedia sets no
// limit on the photos.
void AddPoiPlacemark(KmlWriter_C* kml, const qelPOI_C* poi, const kyWChar* photoDir,
                     const kyPtrList_C* allowedMedia = nullptr)
{
  kyGeoPoint_S pos;
  if (!KmlPos(poi->GetCoord(), &pos))
    return;
  kyWStr_C ref, balloon;
  StyleRef(poi->GetStyle(), &ref);
  poi->GetBalloonHtml(photoDir, &balloon, allowedMedia);
  kml->AddPlacemark(poi->GetName(), ref.GetBuffer(), balloon.GetBuffer(), pos.lon, pos.lat, pos.alt, 6000, 45, 0);
}

// A negative minimum zoom marks a point that the simplified output drops; 0 and above stay.
// Without simplification each point passes, whatever its zoom.
bool PassesFilter(const qelWayPoint_C* pt, bool simplified) { return !simplified || pt->GetMinZoom() >= 0; }

// Writes the line as one path. A point that fails the filter or has no valid position is left out,
// and its neighbours are then joined directly. The filter is tested first, and pos is used only
// after KmlPos has filled it.
void WriteLinePlacemark(KmlWriter_C* kml, qelLine_C* line, bool simplified)
{
  kyWStr_C ref;
  StyleRef(line->GetStyle(), &ref);
  kml->BeginLinePlacemark(line->GetName(), ref.GetBuffer(), u"");
  kyGeoPoint_S pos;
  for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1))
    if (PassesFilter(pt, simplified) && KmlPos(pt->GetCoord(), &pos))
      kml->AddLinePoint(pos.lon, pos.lat, pos.alt);
  kml->EndLinePlacemark();
}

// The shared loop behind the two layout exports: it sorts the caller's list in place, walks the
// timed points and leaves the choice of columns to rowFn. An empty or null list ends it before the
// writer is created.
template <class Fn>
bool CsvLayout(const kyWChar* path, kyPtrList_C* lines, int tzMinutes, int layout, Fn rowFn)
{
  if (!lines || lines->IsEmpty())
    return false;
  CsvWriter_C csv(tzMinutes, layout);
  csv.StreamTo(path);
  qelSortLinesByTime(lines);
  csv.WriteHeader();
  int index = 0;
  for (kyPtrNode_S* pos = lines->GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(lines->GetNext(pos));
    // Counted before the null test, so line numbers start at 1 and match the place in the sorted
    // list even if an entry is null.
    ++index;
    for (qelWayPoint_C* pt = line ? line->GetFirstPoint() : nullptr; pt; pt = pt->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      double speed = 0;
      // h and l hold the two halves of the time and mean something only when GetLogTime answers
      // true; untimed points get no row.
      if (pt->GetLogTime(&h, &l, &speed))
        rowFn(csv, index, pt, h, l, speed);
    }
  }
  return csv.Save(path);
}

}  // namespace

void qelSortLinesByTime(kyPtrList_C* lines)
{
  if (!lines)
    return;
  // The pointers are copied out before the list is emptied and then put back in the new order. The
  // nodes are rebuilt but the records stay the same, so a list position taken before this call
  // must not be used after it.
  std::vector<qelLine_C*> v = SortedLines(lines);
  lines->RemoveAll();
  for (qelLine_C* line : v)
    lines->AddTail(line);
}

// Walks the lines twice, because GPX wants all waypoints ahead of the first track. The caller's
// order is kept in both passes, unlike in the other track exports, which go by start time.
bool qelProj_ExportGpx(qelProj_C*, const kyWChar* path, kyPtrList_C* lines, int variant)
{
  if (!lines || lines->IsEmpty())
    return false;
  GpxWriter_C gpx(variant);
  gpx.StreamTo(path);
  const std::vector<qelLine_C*> list = ListedLines(lines);
  for (qelLine_C* line : list) {
    kyPtrList_C vps;
    line->QueryVPs(&vps);
    for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
      const qelPOI_C* poi = static_cast<qelVP_C*>(vps.GetNext(pos))->GetPOI();
      if (!poi)
        break;
      uint32_t h = 0, l = 0;
      // Both halves are set back to 0 when there is no time, so the writer gets 0, 0 and not
      // whatever the failed call may have left.
      if (!poi->GetTime(&h, &l))
        h = l = 0;
      gpx.AddWaypoint(poi->GetName(), poi->fRealLati, poi->fRealLong, poi->fAltitude, h, l);
    }
  }
  for (qelLine_C* line : list) {
    gpx.BeginTrack(line->GetName());
    for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      double speed = 0;
      // Untimed points stay in the track as plain points, so the shape of the line is complete.
      // The NMEA, PLT and CSV exports drop them.
      if (pt->GetLogTime(&h, &l, &speed))
        gpx.AddTimedTrackPoint(pt->fLatitude, pt->fLongitude, pt->fAltitude, speed, h, l);
      else
        gpx.AddTrackPoint(pt->fLatitude, pt->fLongitude, pt->fAltitude);
    }
    gpx.EndTrack();
  }
  return gpx.Save(path);
}

bool qelProj_ExportNmea(qelProj_C*, const kyWChar* path, kyPtrList_C* lines)
{
  if (!lines || lines->IsEmpty())
    return false;
  NmeaWriter_C nmea;
  nmea.StreamTo(path);
  for (qelLine_C* line : SortedLines(lines)) {
    const qelWayPoint_C* prev = nullptr;
    // prev moves on in the loop header, so it also advances past an untimed point skipped by
    // continue. The course is therefore measured from the direct neighbour on the line, not from
    // the last fix written.
    for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; prev = pt, pt = pt->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      double speed = 0, course = 0;
      if (!pt->GetLogTime(&h, &l, &speed))
        continue;
      // The first point of a line has no predecessor and keeps course 0. prev is declared per
      // line, so no course is measured across the gap between two lines.
      if (prev)
        course = kyGeoBearing(prev->fLongitude, prev->fLatitude, pt->fLongitude, pt->fLatitude);
      nmea.AddFix(pt->fLatitude, pt->fLongitude, pt->fAltitude, speed, course, h, l);
    }
  }
  return nmea.Save(path);
}

bool qelProj_ExportTrackKml(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, bool withWayPoints,
                            bool simplified, bool perLineFolders)
{
  if (!lines || lines->IsEmpty())
    return false;
  KmlWriter_C kml;
  kml.StreamTo(path);
  // Styles come first, then the optional waypoint folder, the POIs and the tracks. No icon folder
  // is given here, so the project's styles carry line colours and widths but no icons.
  WriteStyles(proj, &kml, nullptr, false);
  // Each icon style is declared under the same condition as the placemarks that use it: "#wpIcon"
  // in the WayPoints folder and "#taIcon" in the Points folders.
  if (withWayPoints)
    WriteIconStyle(&kml, u"wpIcon", u"/mapfiles/kml/shapes/placemark_square.png", 0.7);
  if (perLineFolders)
    WriteIconStyle(&kml, u"taIcon", u"/mapfiles/kml/pushpin/ylw-pushpin.png", 1.0);
  const std::vector<qelLine_C*> sorted = SortedLines(lines);

  kyGeoPoint_S pos;
  if (withWayPoints) {
    kml.BeginFolder(u"WayPoints");
    kyWStr_C desc;
    for (qelLine_C* line : sorted) {
      // A line with a first point lists at least that point at every level.
      if (!HasPoints(line) || !line->GetFirstPoint())
        continue;
      for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
        uint32_t h = 0, l = 0;
        double speed = 0;
        // KmlPos comes last and has to succeed before pos is read below. A point must pass the
        // filter, have a time and have a valid position to get a placemark.
        if (!PassesFilter(pt, simplified) || !pt->GetLogTime(&h, &l, &speed) || !KmlPos(pt->GetCoord(), &pos))
          continue;
        int y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
        kyFileTime_S(h, l).ToLocal(&y, &mo, &d, &hh, &mi, &s);
        desc.Format(u"Time: %d/%02d/%02d %02d:%02d:%02d \nSpeed: %f", y, mo, d, hh, mi, s, speed);
        kml.AddPlacemark(nullptr, u"#wpIcon", desc.GetBuffer(), pos.lon, pos.lat, pos.alt, 6000, 45, 0);
      }
    }
    kml.EndFolder();
  }

  for (qelLine_C* line : sorted) {
    if (!HasPoints(line))
      continue;
    kyPtrList_C vps;
    // The POIs come from the line's links, so POIs of the project that no exported line links to
    // are not written here. Links without a POI are passed over.
    line->QueryVPs(&vps);
    for (kyPtrNode_S* p = vps.GetHeadPosition(); p;)
      if (const qelPOI_C* poi = static_cast<qelVP_C*>(vps.GetNext(p))->GetPOI())
        AddPoiPlacemark(&kml, poi, nullptr);
  }

  kml.BeginFolder(u"Tracks");
  for (qelLine_C* line : sorted) {
    if (!HasPoints(line))
      continue;
    // With folders per line the nesting is Tracks, then the line's name, then Points beside the
    // path itself. The matching EndFolder depends on the same flag, so the two tests must stay
    // alike.
    if (perLineFolders)
      kml.BeginFolder(line->GetName());
    if (line->GetFirstPoint()) {
      if (perLineFolders) {
        kml.BeginFolder(u"Points");
        for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
          uint32_t h = 0, l = 0;
          // The dots need a time but the path does not: an untimed point gets no dot here, yet
          // WriteLinePlacemark still draws the line through it.
          if (!PassesFilter(pt, simplified) || !KmlPos(pt->GetCoord(), &pos) || !pt->GetLogTime(&h, &l, nullptr))
            continue;
          int64_t seconds = 0;
          kyFileTime_S(h, l).ToTime64(&seconds);
          kml.AddTimedPlacemark(u"#taIcon", seconds, pos.lon, pos.lat, pos.alt);
        }
        kml.EndFolder();
      }
      WriteLinePlacemark(&kml, line, simplified);
    }
    if (perLineFolders)
      kml.EndFolder();
  }
  kml.EndFolder();
  return kml.Save(path);
}

bool qelProj_ExportCsv(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  if (!lines || lines->IsEmpty())
    return false;
  // "<name>.csv" -> "<name>_poi.csv", built to the path's own length.
  kyWStr_C poiPath(path);
  // Drops the last four characters, whatever they are: "trip.csv" has 8, so "trip" is kept and
  // "trip_poi.csv" results. With four characters or fewer nothing is kept and the name becomes
  // "_poi.csv".
  const int keep = poiPath.GetLength() > 4 ? poiPath.GetLength() - 4 : 0;
  poiPath = poiPath.Mid(0, keep);
  poiPath.Append(u"_poi.csv");
  qelProj_ExportPoiCsv(proj, poiPath.GetBuffer(), lines, tzMinutes);

  CsvWriter_C csv(tzMinutes);
  csv.StreamTo(path);
  qelSortLinesByTime(lines);
  csv.WriteHeader();
  int lineIndex = 0;
  for (kyPtrNode_S* pos = lines->GetHeadPosition(); pos;) {
    auto* line = static_cast<qelLine_C*>(lines->GetNext(pos));
    // Raised before the null test, so a null entry uses up its number and the later lines keep
    // their place in the sorted list.
    ++lineIndex;
    if (!line)
      continue;
    // Decided once per line, so all rows of a line show their times in the same form.
    const bool withMs = qelLine_C::HasSubSecondTimes(line->GetFirstPoint());
    double prevHeading = 0;
    for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      double speed = 0;
      if (!pt->GetLogTime(&h, &l, &speed))
        continue;
      const qelWayPoint_C* next = pt->GetNext(-1);
      // The heading points to the next point, timed or not. With points A, B and C, A gets the
      // bearing to B, B the bearing to C, and C, having no successor, repeats that of B. A line of
      // one point gets 0.
      const double heading =
          next ? kyGeoBearing(pt->fLongitude, pt->fLatitude, next->fLongitude, next->fLatitude) : prevHeading;
      double gx = 0, gy = 0, gz = 0;
      pt->GetGSensor(&gx, &gy, &gz);
      csv.AddRow(lineIndex, pt->fLatitude, pt->fLongitude, pt->fAltitude, h, l, speed, heading, pt->GetVP() ? 1 : 0,
                 pt->GetOrder(), gx, gy, gz, withMs);
      prevHeading = heading;
    }
  }
  return csv.Save(path);
}

// The lines decide whether a file is written at all, but the rows come from the whole project:
// each POI linked to a timed track point gives one row. With a null project the file holds just
// the header.
bool qelProj_ExportPoiCsv(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  if (!lines || lines->IsEmpty())
    return false;
  qelSortLinesByTime(lines);
  CsvWriter_C csv(tzMinutes);
  csv.WriteHeader();
  kyPtrList_C pois;
  if (proj)
    proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    const auto* poi = static_cast<const qelPOI_C*>(pois.GetNext(pos));
    kyPtrList_C vps;
    if (poi->QueryVPs(&vps) <= 0)
      continue;
    // The first link alone supplies the row, so position, altitude and time are those of the track
    // point, not the POI's own. The count test above guarantees that the list has a head.
    qelWayPoint_C* pt = static_cast<qelVP_C*>(vps.GetHead())->GetPoint();
    if (!pt)
      continue;
    const bool withMs = qelLine_C::HasSubSecondTimes(pt);
    uint32_t h = 0, l = 0;
    double speed = 0;
    if (!pt->GetLogTime(&h, &l, &speed))
      continue;
    double gx = 0, gy = 0, gz = 0;
    pt->GetGSensor(&gx, &gy, &gz);
    // These rows belong to no line and have no direction, so line number and heading are 0; the
    // POI flag is fixed at 1.
    csv.AddRow(0, pt->fLatitude, pt->fLongitude, pt->fAltitude, h, l, speed, 0, 1, pt->GetOrder(), gx, gy, gz, withMs);
  }
  return csv.Save(path);
}

bool qelProj_ExportCsvLayout1(qelProj_C*, const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  return CsvLayout(path, lines, tzMinutes, 1,
                   [](CsvWriter_C& csv, int index, qelWayPoint_C* pt, uint32_t h, uint32_t l, double speed) {
                     // This layout fills the POI flag and passes 0 for heading, order and the
                     // three sensor values.
                     csv.AddRow(index, pt->fLatitude, pt->fLongitude, pt->fAltitude, h, l, speed, 0,
                                pt->GetVP() ? 1 : 0, 0, 0, 0, 0, false);
                   });
}

bool qelProj_ExportCsvLayout2(qelProj_C*, const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  return CsvLayout(path, lines, tzMinutes, 2,
                   [](CsvWriter_C& csv, int index, qelWayPoint_C* pt, uint32_t h, uint32_t l, double speed) {
                     // The reverse of layout 1: sensor values are filled, while the POI flag is
                     // passed as 0 even for a point that has a POI link.
                     double gx = 0, gy = 0, gz = 0;
                     pt->GetGSensor(&gx, &gy, &gz);
                     csv.AddRow(index, pt->fLatitude, pt->fLongitude, pt->fAltitude, h, l, speed, 0, 0, 0, gx, gy,
                                gz, false);
                   });
}

bool qelProj_ExportPlt(qelProj_C*, const kyWChar* path, kyPtrList_C* lines)
{
  if (!lines || lines->IsEmpty())
    return false;
  PltWriter_C plt;
  plt.Begin(0);
  // The points of all lines go to the writer in one run, with no call between lines. Sorting by
  // start time makes the earlier tracks come first in it.
  for (qelLine_C* line : SortedLines(lines))
    for (qelWayPoint_C* pt = line->GetFirstPoint(); pt; pt = pt->GetNext(-1)) {
      uint32_t h = 0, l = 0;
      if (pt->GetLogTime(&h, &l, nullptr))
        plt.AddPoint(pt->fLatitude, pt->fLongitude, pt->fAltitude, h, l);
    }
  return plt.Save(path);
}

bool qelProj_ExportPOIKml(qelProj_C* proj, const kyWChar* path, const kyWChar* photoDir, const kyWChar* iconDir,
                          const kyPtrList_C* allowedMedia)
{
  // There is no test for an empty project: a file is still written, without placemarks. A null
  // project is accepted too and gives no styles either.
  KmlWriter_C kml;
  WriteStyles(proj, &kml, iconDir, true);
  kyPtrList_C pois, lines;
  if (proj) {
    proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    proj->QueryLines(&lines, nullptr, true);
  }
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
    AddPoiPlacemark(&kml, static_cast<const qelPOI_C*>(pois.GetNext(pos)), photoDir, allowedMedia);
  // The query fills the list from the project, and the folder is opened only when it holds
  // something. Lines are written in full, without the simplified filter.
  if (!lines.IsEmpty()) {
    kml.BeginFolder(u"Tracks");
    for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;) {
      auto* line = static_cast<qelLine_C*>(lines.GetNext(pos));
      if (HasPoints(line) && line->GetFirstPoint())
        WriteLinePlacemark(&kml, line, false);
    }
    kml.EndFolder();
  }
  return kml.Save(path);
}

bool qelProj_ExportGMapHtml(qelProj_C*, const kyWChar* path, kyPtrList_C* lines, kyPtrList_C* pois,
                            const GMapPageOption_S* options, const kyWChar* mediaBase)
{
  GMapV2PageWriter_C page(options);
  // Null options count as no offset. The flag is used for markers, paths and start points alike,
  // because mixing shifted and unshifted positions would pull them apart on the map.
  const bool china = options && options->mapType == 2;

  std::vector<qelPOI_C*> poiArray;
  for (kyPtrNode_S* pos = pois ? pois->GetHeadPosition() : nullptr; pos;)
    poiArray.push_back(static_cast<qelPOI_C*>(pois->GetNext(pos)));
  // Up to 59 places are put in time order; more stay as listed.
  if (poiArray.size() >= 2 && poiArray.size() <= 59)
    std::stable_sort(poiArray.begin(), poiArray.end(), qelPOITimeLess);
  page.BeginMarkers(static_cast<int>(poiArray.size()));
  kyWStr_C marker;
  for (qelPOI_C* poi : poiArray) {
    kyGeoPoint_S pos;
    // Tested on the original position, before any offset is applied.
    if (!KmlPos(poi->GetCoord(), &pos))
      continue;
    if (china)
      pos = gmapChinaOffset(pos);
    poi->GetMarkerJS(&marker, mediaBase, china, 0, nullptr);
    page.AddMarker(pos.lon, pos.lat, marker.GetBuffer());
  }
  page.EndMarkers();

  std::vector<qelLine_C*> lineArray;
  // One line needs no sorting, and a null list leaves the array empty. Either way the caller's
  // list keeps its order.
  if (lines)
    lineArray = lines->GetCount() >= 2 ? SortedLines(lines) : ListedLines(lines);
  page.BeginLines(static_cast<int>(lineArray.size()));
  for (qelLine_C* line : lineArray) {
    const qelWayPoint_C* first = line ? line->GetFirstPoint() : nullptr;
    if (!first)
      continue;
    // A fresh entry per line, so that points, levels or a start time from the line before cannot
    // carry over.
    GMapLineEntry_S entry;
    entry.id = line->GetID();
    entry.name.Assign(line->GetName());
    qelLineGetPathPoints(line, &entry.points, &entry.levels, china);
    qelLineStyleColor(line, &entry.color, &entry.width);
    entry.length = line->GetLength();
    line->GetBox(&entry.box);
    // Taken straight from the first point, so it needs the offset applied separately; the path
    // points get theirs through the flag given to qelLineGetPathPoints.
    entry.start = first->GetCoord();
    if (china)
      entry.start = gmapChinaOffset(entry.start);
    uint32_t h = 0, l = 0;
    // A line without a time is still written, with startTime left at its default.
    if (line->GetTime(&h, &l))
      entry.startTime = kyFileTime_S(h, l);
    page.AddLine(entry);
  }
  page.EndLines();
  return page.Save(path);
}
