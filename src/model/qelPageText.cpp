// Page text of the records: POI balloons and markers, media objects, line
// objects and paths, and the encoded polylines of the map pages. The KML
// exports, the HTML trip page and the map pages all use these texts.
#include "qelPageText.h"

#include <cmath>
#include <string>

#include "gmapChinaOffset.h"
#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyTextBuf.h"
#include "kyWStr.h"
#include "qelLineSeg.h"
#include "qelRecords.h"
#include "qelRecordUtil.h"

namespace {

// The tag of the project whose name is exactly the text; null for none.
const qelTag_C* FindTagNamed(qelObjStore_I* store, const kyWChar* name)
{
  if (!store || !name)
    return nullptr;
  for (qelObj_C* r = store->GetFirst(qelUT_TagD); r; r = store->GetNext(r)) {
    if (r->IsFree())
      continue;
    const auto* tag = static_cast<const qelTag_C*>(r);
    const kyWChar* n = tag->GetName();
    if (n && std::u16string_view(n) == std::u16string_view(name))
      return tag;
  }
  return nullptr;
}

}  // namespace

// Turns each shown value into one line by the kind of its definition: 9 as a rating picture, 17 as
// the show name of the tag it names, others as plain text. Appends to out, so a caller that wants
// only these lines must empty it first, as GetMarkerJS does.
void qelPOIGetValuesHtml(const qelPOI_C* poi, kyWStr_C* out)
{
  kyPtrList_C values;
  poi->QueryValues(&values, nullptr);
  kyWStr_C line, text;
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    const auto* value = static_cast<const qelValue_C*>(values.GetNext(pos));
    const qelValDef_C* def = value ? value->GetValDef() : nullptr;
    // Values without a definition, or whose definition has flag bit 128 set, are hidden;
    // GetGalleryHtml applies the same test.
    if (!def || (def->GetUserFlag() & 128))
      continue;
    const kyWChar* raw = value->GetText() ? value->GetText() : u"";
    if (def->GetKind() == 9) {
      const int stars = kyWStr_C(raw).ToInt();
      if (stars <= 0)
        continue;
      // The text as stored when it is all digits; anything more is not put into the page.
      bool digits = true;
      // Text "05" passes and keeps its zero, giving Rating_05.png; with any other character in it
      // only the parsed number reaches the address.
      for (const kyWChar* c = raw; *c; ++c)
        digits = digits && *c >= u'0' && *c <= u'9';
      if (digits)
        line.Format(u"<img src=\"../../res/Rating_%s.png\" /> <br />", raw);
      else
        line.Format(u"<img src=\"../../res/Rating_%d.png\" /> <br />", stars);
    } else if (def->GetKind() == 17) {
      qelObjStore_I* store = poi->GetObjStore();
      if (!store || !store->IsOpen())
        continue;
      // The value holds a tag's name, not its id. If no tag has that name, or the tag has no show
      // name, the stored text is shown.
      const qelTag_C* tag = FindTagNamed(store, raw);
      const kyWChar* shown = tag ? tag->GetShowName() : nullptr;
      text.Assign(shown ? shown : raw);
      text.EscapeHtml();
      line.Format(u"<b>%s</b> <br />", text);
    } else {
      text.Assign(raw);
      text.EscapeHtml();
      line.Format(u"%s <br />", text);
    }
    out->AppendStr(line);
  }
}

namespace {

// The upload ids of a media record, when it has all three.
bool MediaWebIds(const qelMedia_C* media, const kyWChar** id, const kyWChar** source, const kyWChar** thumb)
{
  qelObjStore_I* store = media->GetObjStore();
  if (!store)
    return false;
  const qelProp_C* a = store->FindProp(qelUT_PropText, media, u"fbID");
  const qelProp_C* b = store->FindProp(qelUT_PropText, media, u"fbSrc");
  const qelProp_C* c = store->FindProp(qelUT_PropText, media, u"fbThumb");
  // All three or none: the outputs are written only once every property has been found, so a false
  // result leaves them as they were.
  if (!a || !b || !c)
    return false;
  *id = a->GetText();
  *source = b->GetText();
  *thumb = c->GetText();
  return true;
}

}  // namespace

void qelMediaGetPageJS(const qelMedia_C* media, kyWStr_C* out, const kyWChar* folder, int form)
{
  const bool haveFolder = folder && *folder;
  const kyWChar* path = media->GetPath() ? media->GetPath() : u"";
  const kyWChar *webId = nullptr, *webSrc = nullptr, *webThumb = nullptr;
  const bool web = form == 3 && MediaWebIds(media, &webId, &webSrc, &webThumb);
  kyWStr_C thumb, link, title(media->GetTitle());
  if (form == 3)
    thumb.Assign(web ? webThumb : u"");
  else if (haveFolder)
    thumb.Format(form == 2 ? u"%s/t%d.jpg" : u"%s/p%d.jpg", folder, media->GetID());
  else
    thumb.Assign(path);
  if (form == 2)
    link.Format(u"%s/p%d.jpg", haveFolder ? folder : u"", media->GetID());
  else if (form == 3)
    link.Assign(web ? webSrc : u"");
  else
    link.Assign(path);
  // Escaped as finished texts, since they end up between single quotes in the page script.
  thumb.EscapeJs();
  link.EscapeJs();
  title.EscapeJs();
  if (media->GetKind() == 5)
    out->Format(u"{'id':%d,'thumb':'%s','link':'%s','title':'%s'}", media->GetID(), thumb, link, title);
  else
    out->Format(u"{'id':%d,'link':'%s','title':'%s'}", media->GetID(), link, title);
}

namespace {
// Room for 15 characters and the closing zero. A 32-bit value gives at most seven groups of five
// bits, which leaves space for escapes.
thread_local kyWChar t_polyline[16];
}  // namespace

// ---- Encoded polylines ------------------------------------------------------

const kyWChar* kyPolylineEncodeUnsigned(int value)
{
  // Unsigned, so that the shift below brings in zeros and the loop ends even for a value whose top
  // bit is set, as kyPolylineEncodeSigned can pass.
  unsigned v = static_cast<unsigned>(value);
  std::u16string s;
  // For 300 the low five bits are 12, giving 12 + 95 = 107, 'k'; what remains is 9, giving 9 + 63
  // = 72, 'H'. The 95 is 63 plus 32, the bit that says more groups follow.
  while (v >= 32) {
    s.push_back(static_cast<kyWChar>((v & 31) + 95));
    v >>= 5;
  }
  s.push_back(static_cast<kyWChar>(v + 63));
  kyWStr_C text(s.c_str());
  // A last group of 29 becomes 92, a backslash, which would spoil a quoted script string if left
  // as it is. Callers therefore must not escape the result again.
  text.EscapeJs();
  const int n = text.GetLength() < 15 ? text.GetLength() : 15;
  for (int i = 0; i < n; ++i)
    t_polyline[i] = text.GetBuffer()[i];
  t_polyline[n] = 0;
  return t_polyline;
}

const kyWChar* kyPolylineEncodeSigned(int value)
{
  // 3 becomes 6 and -3 becomes 5, so small values of either sign stay short. The shift is done
  // unsigned because doubling a large int could overflow.
  const unsigned twice = static_cast<unsigned>(value) << 1;
  return kyPolylineEncodeUnsigned(static_cast<int>(value < 0 ? ~twice : twice));
}

// ---- POIs --------------------------------------------------------------------

void qelPOI_C::GetBalloonHtml(const kyWChar* photoFolder, kyWStr_C* result, const kyPtrList_C* allowedMedia) const
{
  if (!result)
    return;
  uint32_t h = 0, l = 0;
  kyWStr_C line;
  // This line is in local time, whereas GetMarkerJS writes UTC; a POI without a time gets no such
  // line.
  if (GetTime(&h, &l)) {
    int y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
    kyFileTime_S(h, l).ToLocal(&y, &mo, &d, &hh, &mi, &s);
    line.Format(u"%d/%d/%d %d:%d:%d <br />", y, mo, d, hh, mi, s);
    result->AppendStr(line);
  }
  qelPOIGetValuesHtml(this, result);
  // Null asks for a balloon without photos; an empty folder name does not stop here.
  if (!photoFolder)
    return;
  kyPtrList_C photos;
  QueryFiles(&photos, 5);
  for (kyPtrNode_S* pos = photos.GetHeadPosition(); pos;) {
    const auto* media = static_cast<const qelMedia_C*>(photos.GetNext(pos));
    if (allowedMedia && !allowedMedia->Find(media))
      continue;
    line.Format(u"<br /><img src=\"%s/p%d.jpg\" /><br />", photoFolder, media->GetID());
    result->AppendStr(line);
    const kyWChar* title = media->GetTitle();
    if (title && *title) {
      result->Append(title);
      result->Append(u"<br />");
    }
  }
}

void qelPOI_C::GetGalleryHtml(const kyWChar* folder, kyWStr_C* result) const
{
  if (!result)
    return;
  kyWStr_C line, text;
  // The values as plain lines: the gallery page puts them into script text.
  kyPtrList_C values;
  QueryValues(&values, nullptr);
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    const auto* value = static_cast<const qelValue_C*>(values.GetNext(pos));
    const qelValDef_C* def = value ? value->GetValDef() : nullptr;
    if (!def || (def->GetUserFlag() & 128))
      continue;
    text.Assign(value->GetText() ? value->GetText() : u"");
    text.EscapeJs();
    line.Format(u"%s <br />", text);
    result->AppendStr(line);
  }
  const bool haveFolder = folder && *folder;
  kyPtrList_C files;
  QueryFiles(&files, 0);
  int n = 0;
  for (kyPtrNode_S* pos = files.GetHeadPosition(); pos;) {
    const auto* media = static_cast<const qelMedia_C*>(files.GetNext(pos));
    if (!media)
      continue;
    // Adds a break before the second file, the fourth and so on. Null entries are passed over
    // above and do not count.
    if (n++ % 2 == 1)
      result->Append(u"<br />");
    const kyWChar* path = media->GetPath() ? media->GetPath() : u"";
    if (haveFolder)
      line.Format(u"<br /><a href='%s' rel='lyteshow[Vantoria]' title='title' ><img src=\"%s/p%d.jpg\" /></a><br />",
                  path, folder, media->GetID());
    else
      line.Format(u"<br /><a href='%s' rel='lyteshow[Vantoria]' title='title' ><img src='%s' border='0' width='%d' "
                  u"/></a><br />",
                  path, path, 240);
    result->AppendStr(line);
    if (media->GetTitle())
      result->Append(media->GetTitle());
  }
}

// Builds one script object piece by piece, so quotes and brackets opened by one Append are closed
// by a later one and the order of the calls matters. mediaBase and mediaKind go to
// qelMediaGetPageJS as its folder and form.
bool qelPOI_C::GetMarkerJS(kyWStr_C* result, const kyWChar* mediaBase, bool chinaOffset, int mediaKind,
                           kyPtrList_C* allowedMedia) const
{
  if (!result)
    return false;
  kyGeoPoint_S pos(fRealLong, fRealLati, kyGeoUnset);
  if (chinaOffset)
    pos = gmapChinaOffset(pos);
  kyWStr_C part;
  result->Format(u"{'id':%d,'lat':%f,'lon':%f,", GetID(), pos.lat, pos.lon);
  part.Assign(GetName());
  part.EscapeJs();
  result->Append(u"'name':'");
  result->AppendStr(part);
  result->Append(u"', 'UTC':[");
  uint32_t h = 0, l = 0;
  int y = 0, mo = 0, d = 0, hh = 0, mi = 0, s = 0;
  // Without a usable time the array stays empty, as 'UTC':[], and the object is still well formed.
  if (GetTime(&h, &l) && kyFileTime_S(h, l).ToUtc(&y, &mo, &d, &hh, &mi, &s)) {
    part.Format(u"%d,%d,%d,%d,%d,%d", y, mo, d, hh, mi, s);
    result->AppendStr(part);
  }
  result->Append(u"],'memo':'");
  // part still holds earlier text and the values helper appends, so it is emptied first. The
  // finished HTML is then escaped once as a whole for the script string.
  part.Empty();
  qelPOIGetValuesHtml(this, &part);
  part.EscapeJs();
  result->AppendStr(part);
  const qelType_C* type = GetType();
  const bool dest = type && type->GetName() && std::u16string_view(type->GetName()) == u"Dest";
  result->Append(dest ? u"','isdest':true" : u"','isdest':false");
  const qelVStyle_C* style = GetStyle();
  const kyWChar* icon = style ? style->GetIconName() : nullptr;
  if (icon && *icon) {
    // The icon name comes from the project like any other text.
    kyWStr_C iconJs(icon);
    iconJs.EscapeJs();
    part.Format(u",'icon':'%s'", iconJs);
    result->AppendStr(part);
  } else {
    result->Append(u",'icon':null");
  }
  result->Append(u",'lineid':0,'marker':null,");
  kyPtrList_C files;
  QueryFiles(&files, 0);
  kyWStr_C photos, others, object;
  for (kyPtrNode_S* p = files.GetHeadPosition(); p;) {
    const auto* media = static_cast<const qelMedia_C*>(files.GetNext(p));
    if (!media || (allowedMedia && !allowedMedia->Find(media)))
      continue;
    // Kind 5 goes to the first list and kind 7 to the second; a file of another kind is left out.
    kyWStr_C* list = media->GetKind() == 5 ? &photos : media->GetKind() == 7 ? &others : nullptr;
    if (!list)
      continue;
    qelMediaGetPageJS(media, &object, mediaBase, mediaKind);
    if (!list->IsEmpty())
      list->Append(u",");
    list->AppendStr(object);
  }
  result->Append(u"'photos':[");
  result->AppendStr(photos);
  result->Append(u"],'vedios':[");
  result->AppendStr(others);
  result->Append(u"]}");
  return true;
}

// ---- Lines -------------------------------------------------------------------

namespace {

// The ends are shown whatever their zoom level, so the drawn line keeps its full extent.
bool IsShown(const qelWayPoint_C* pt, const qelLine_C* line)
{
  return pt->GetMinZoom() >= 0 || pt->GetID() == line->Get1stWPID() || pt->GetID() == line->GetLstWPID();
}

kyGeoPoint_S PagePos(const qelWayPoint_C* pt, bool chinaOffset)
{
  const kyGeoPoint_S p = pt->GetCoord();
  return chinaOffset ? gmapChinaOffset(p) : p;
}

// Whole seconds since 1970 of a point's fix; false when it has none.
bool LogSeconds(const qelWayPoint_C* pt, int64_t* seconds)
{
  uint32_t h = 0, l = 0;
  if (!pt->GetLogTime(&h, &l, nullptr))
    return false;
  kyFileTime_S(h, l).ToTime64(seconds);
  return true;
}

}  // namespace

bool qelLineGetPathArrayJS(qelLine_C* line, int* count, kyWStr_C* text, bool chinaOffset)
{
  if (count)
    *count = 0;
  if (text)
    text->Assign(u"[]");
  if (!line || !text || !line->GetFirstPoint() || !line->GetLastPoint())
    return false;
  std::u16string s = u"[";
  kyWStr_C item;
  int n = 0;
  // The limit bounds the walk, so it ends even if the point links were to form a ring.
  uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
  for (qelWayPoint_C* pt = line->GetFirstPoint(); pt && limit--; pt = pt->GetNext(-1)) {
    if (!IsShown(pt, line))
      continue;
    const kyGeoPoint_S p = PagePos(pt, chinaOffset);
    item.Format(n ? u",[%f,%f]" : u"[%f,%f]", p.lat, p.lon);
    s += item.GetBuffer();
    ++n;
  }
  s += u"]";
  text->Assign(s.c_str());
  if (count)
    *count = n;
  return true;
}

bool qelLineGetPathPoints(qelLine_C* line, kyWStr_C* points, kyWStr_C* levels, bool chinaOffset)
{
  if (!line || !points || !levels || !line->GetFirstPoint() || !line->GetLastPoint())
    return false;
  std::u16string p, l;
  int prevLat = 0, prevLon = 0;
  uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
  for (qelWayPoint_C* pt = line->GetFirstPoint(); pt && limit--; pt = pt->GetNext(-1)) {
    // A skipped point leaves prevLat and prevLon alone, so the next difference is taken from the
    // last shown point.
    if (!IsShown(pt, line))
      continue;
    const kyGeoPoint_S pos = PagePos(pt, chinaOffset);
    // Floor rounds down for both signs: -1.5 becomes -2, not -1. Differences are taken between the
    // rounded values, so rounding errors do not add up along the line. Latitudes 38.5 and then
    // 40.75 become 3850000 and 4075000, written as 3850000 and 225000.
    const int lat = static_cast<int>(std::floor(pos.lat * 100000));
    const int lon = static_cast<int>(std::floor(pos.lon * 100000));
    // Each result is appended before the next call overwrites the shared buffer.
    p += kyPolylineEncodeSigned(lat - prevLat);
    p += kyPolylineEncodeSigned(lon - prevLon);
    prevLat = lat;
    prevLon = lon;
    // A minimum zoom of 5 gives level 12, the single character 'K'. One level goes with each pair
    // of differences.
    l += kyPolylineEncodeUnsigned(17 - pt->GetMinZoom());
  }
  points->Assign(p.c_str());
  levels->Assign(l.c_str());
  return true;
}

bool qelLineGetHtmlExportJS(qelLine_C* line, kyTextBuf_C* buf, bool chinaOffset)
{
  if (!line || !buf)
    return false;
  qelWayPoint_C* first = line->GetFirstPoint();
  qelWayPoint_C* last = line->GetLastPoint();
  if (!first || !last || first == last)
    return false;
  kyWStr_C item;
  auto put = [&](const qelWayPoint_C* pt, bool comma) {
    const kyGeoPoint_S p = PagePos(pt, chinaOffset);
    item.Format(comma ? u",[%f,%f]" : u"[%f,%f]", p.lat, p.lon);
    buf->Append(item.GetBuffer(), item.GetLength());
  };
  put(first, false);
  uint32_t sh = 0, sl = 0, eh = 0, el = 0;
  int64_t startSec = 0, endSec = 0, firstSec = 0;
  // Time is used only if the line has both times, the end is later than the start and the first
  // point has a fix; anything else falls back to counting points.
  const bool byTime = line->GetTime(&sh, &sl) && line->GetEndTime(&eh, &el) &&
                      kyCompareTime(eh, el, sh, sl) > 0 && LogSeconds(first, &firstSec);
  qelWayPoint_C* cur = first;
  if (byTime) {
    kyFileTime_S(sh, sl).ToTime64(&startSec);
    kyFileTime_S(eh, el).ToTime64(&endSec);
    // A line of 1000 seconds gives steps of 10, so the samples stand at 10, 20 and so on up to 980
    // seconds after the first point's time.
    const double step = static_cast<double>(endSec - startSec) / 100.0;
    double sample = static_cast<double>(firstSec);
    // One walk along the line over all samples.
    uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
    for (int i = 0; i < 98; ++i) {
      sample += step;
      // Moves on until the next point is at or past the sample, so cur stays just before it. cur
      // and limit carry over from sample to sample; in a long gap the same point is written
      // several times, which keeps the count at 98.
      for (qelWayPoint_C* next = cur->GetNext(-1); next && limit; next = cur->GetNext(-1)) {
        int64_t t = 0;
        // A point without a fix time cannot end the walk.
        if (LogSeconds(next, &t) && static_cast<double>(t) >= sample)
          break;
        cur = next;
        --limit;
      }
      put(cur, true);
    }
  } else {
    // With 250 points the step is 2.5 and the first samples are reached after 2, 5 and 7 moves.
    // With 50 it is 0.5, so points repeat.
    const double step = static_cast<double>(line->GetPointCount()) / 100.0;
    double running = 0;
    int64_t moved = 0;
    for (int i = 0; i < 98; ++i) {
      running += step;
      while (moved < static_cast<int64_t>(running) && cur->GetNext(-1)) {
        cur = cur->GetNext(-1);
        ++moved;
      }
      put(cur, true);
    }
  }
  put(last, true);
  return true;
}

void qelLineStyleColor(const qelLine_C* line, kyWStr_C* color, int32_t* width)
{
  const qelVStyle_C* style = line ? line->GetStyle() : nullptr;
  if (!style) {
    color->Assign(u"null");
    *width = 0;
    return;
  }
  uint8_t r = 0, g = 0, b = 0, a = 0;
  style->GetFColorRGBA(&r, &g, &b, &a);
  color->Format(u"#%02x%02x%02x", r, g, b);
  *width = style->GetWidth();
}

void qelLineGetLineJS(qelLine_C* line, kyWStr_C* text, bool chinaOffset, bool encoded)
{
  if (!line || !text)
    return;
  kyWStr_C name(line->GetName()), color, path, levels;
  name.EscapeJs();
  int32_t width = 0;
  qelLineStyleColor(line, &color, &width);
  kyGeoQuad_C box;
  double minLat = kyGeoUnset, minLon = kyGeoUnset, maxLat = kyGeoUnset, maxLon = kyGeoUnset;
  if (line->GetBox(&box)) {
    minLat = box.min.lat;
    minLon = box.min.lon;
    maxLat = box.max.lat;
    maxLon = box.max.lon;
  }
  // The results are ignored: on failure the array form is already "[]" and the encoded texts are
  // still empty, so the object stays well formed.
  if (encoded)
    qelLineGetPathPoints(line, &path, &levels, chinaOffset);
  else
    qelLineGetPathArrayJS(line, nullptr, &path, chinaOffset);
  const double distance = line->GetLength();
  uint32_t h = 0, l = 0;
  line->GetTime(&h, &l);  // lets a stale stored start time follow the first point
  kyGeoPoint_S start;
  if (const qelWayPoint_C* first = line->GetFirstPoint())
    start = PagePos(first, chinaOffset);
  if (encoded)
    text->Format(u"{'id':%d,'name':\"%s\",'num':\"%s\",'lev':\"%s\",'color':\"%s\",'width':%d,'distance':%f,"
                 u"'minLat':%f,'minLon':%f,'maxLat':%f,'maxLon':%f,'startLat':%f,'startLon':%f,'marker':null,"
                 u"'startMarker':null}",
                 line->GetID(), name, path, levels, color, width, distance, minLat, minLon, maxLat, maxLon,
                 start.lat, start.lon);
  else
    text->Format(u"{'id':%d,'name':\"%s\",'pathAry':%s,'color':\"%s\",'width':%d,'distance':%f,'minLat':%f,"
                 u"'minLon':%f,'maxLat':%f,'maxLon':%f,'startLat':%f,'startLon':%f,'marker':null,"
                 u"'startMarker':null}",
                 line->GetID(), name, path, color, width, distance, minLat, minLon, maxLat, maxLon, start.lat,
                 start.lon);
}

double qelLineGetDistanceTo(qelLine_C* line, const qelWayPoint_C* point)
{
  // 0 stands both for the first point and for a point that is not on this line.
  if (!line || !point || point->GetParentID() != line->GetID() || point->GetID() == line->Get1stWPID())
    return 0;
  if (point->GetID() == line->GetLstWPID())
    return line->GetLength();
  qelLineSeg_C* node = nullptr;
  qelLineSeg_C* prevNode = nullptr;
  if (line->LocatePoint(point, &node, &prevNode) == 0 || !node)
    return 0;
  double km = 0;
  // Whole segments before the point's own are added by their lengths, and only within that segment
  // are points walked. With segments of 2 and 3 km ahead and the point 0.4 km into the third, the
  // result is 5.4.
  for (qelLineSeg_C* seg = line->GetFirstSegment(); seg && seg != node; seg = seg->next)
    km += seg->GetLength();
  const qelWayPoint_C* prev = node->firstPoint;
  uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
  for (const qelWayPoint_C* pt = prev; pt && pt != point && limit--;) {
    const qelWayPoint_C* next = pt->GetNext(-1);
    if (!next)
      break;
    km += kyGeoPointDistanceKm(pt->GetCoord(), next->GetCoord());
    pt = next;
  }
  return km;
}

// ---- The line record's own names for these texts ----------------------------

bool qelLine_C::GetPathArrayJS(int* count, kyWStr_C* text, bool chinaOffset)
{
  return qelLineGetPathArrayJS(this, count, text, chinaOffset);
}

void qelLine_C::GetLineJS(kyWStr_C* text, bool chinaOffset, bool levelForm)
{
  // levelForm is the encoded switch: true gives 'num' and 'lev', false gives 'pathAry'.
  qelLineGetLineJS(this, text, chinaOffset, levelForm);
}

bool qelLine_C::GetHtmlExportJS(kyTextBuf_C* buf, bool chinaOffset)
{
  return qelLineGetHtmlExportJS(this, buf, chinaOffset);
}

bool qelLine_C::GetPathPoints(kyWStr_C* points, kyWStr_C* levels, bool chinaOffset)
{
  return qelLineGetPathPoints(this, points, levels, chinaOffset);
}
