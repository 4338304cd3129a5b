/*
 * Writes the trip page by filling an HTML export with the chosen tracks and photos, the map's
 * start options and the track summaries. fbPrepareGMapHtml drives the run: it gathers pointer
 * lists, builds the options object, links the scripts and style sheets, adds the script variables
 * and then exports. The language script and the summary array come from two functions that can
 * also be called alone. The map position, the units and the server addresses are read from
 * program-wide objects, not from the input, so they must be right before the call.
 */
#include "tripPage.h"

#include <memory>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "MapCoordSys.h"
#include "UnitConv.h"
#include "appUi.h"
#include "facebookPages.h"
#include "kyGeo.h"
#include "kyJson.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "prjTripStats.h"
#include "qelProj.h"
#include "qelProjExportHtml.h"
#include "qelRecords.h"
#include "shareOptions.h"
#include "uiUtil.h"

namespace {

void Member(kyJson_C& obj, const kyWChar* name, const kyWStr_C& text)
{
  obj.SetMember(name, new kyJson_C(text.GetBuffer()));
}

// Makes a JSON true or false literal, so the page's script gets a real boolean and not a number or
// a text.
kyJson_C* Flag(bool on)
{
  auto* v = new kyJson_C;
  v->SetLiteral(on ? kyJL_True : kyJL_False);
  return v;
}

kyJson_C* IconOption(const kyWChar* file, int size, int anchorX, int anchorY)
{
  auto* o = new kyJson_C(kyJT_Object);
  o->SetMember(u"relPath", new kyJson_C(u"images/"));
  o->SetMember(u"fileName", new kyJson_C(file));
  o->SetMember(u"width", new kyJson_C(size));
  o->SetMember(u"height", new kyJson_C(size));
  o->SetMember(u"anchorX", new kyJson_C(anchorX));
  o->SetMember(u"anchorY", new kyJson_C(anchorY));
  return o;
}

QString DateTimeText(const kyFileTime_S& t, int bias)
{
  // One time value and one bias serve both halves, so the date and the clock time cannot fall on
  // different sides of midnight.
  const uint64_t ft = t.GetValue();
  return fbFormatDate(ft, bias) + u' ' + fbFormatTime(ft, bias);
}

// A text for a single-quoted script string that also keeps the page's
// CDATA section closed only where the page closes it.
kyWStr_C ScriptString(const kyWStr_C& text)
{
  // The replacement follows EscapeJs so that the backslash it adds is not itself run through the
  // escaping. "]]>" becomes "]]\x3E", which the script reads as the same three characters while
  // the XML parser sees no end of the section.
  kyWStr_C s = text;
  s.EscapeJs();
  s.Replace(u"]]>", u"]]\\x3E");
  return s;
}

}  // namespace

// The position in the table is the language index, so the order of the names must match the map
// page's numbering. Index 3 gives "/js/gmap/stbl/Dutch.js"; a negative index, or 11 and above,
// falls back to "EN.js". A new language needs both a table entry and a higher limit in the range
// test.
kyWStr_C fbMapLanguageScript()
{
  static const kyWChar* const files[] = {u"EN.js",    u"SimplifiedChinese.js", u"TraditionalChinese.js",
                                         u"Dutch.js", u"French.js",            u"German.js",
                                         u"Italian.js", u"Japanese.js",        u"Portuguese.js",
                                         u"Russian.js", u"Spanish.js"};
  // The first pair of brackets fetches the hook, the second calls it.
  const int index = fbMapLanguageIndex()();
  kyWStr_C path(u"/js/gmap/stbl/");
  path.Append(index >= 0 && index < 11 ? files[index] : files[0]);
  return path;
}

// Builds one object per track, in the order given, and returns the array as text; no tracks give
// an empty array. The unit system is set on the shared converter and stays set after the return.
kyWStr_C fbGetTrackSummaryJson(const std::vector<qelLine_C*>& tracks, int displayBias)
{
  UnitConv_C& units = g_UnitConv();
  units.SetUnitSystem(optGetDistanceUnit());
  kyJson_C array(kyJT_Array);
  for (qelLine_C* line : tracks) {
    TrackSummary_S s{};
    CalcTrackSummary(line, s);
    kyJson_C obj(kyJT_Object);
    obj.SetMember(u"lineID", new kyJson_C(int(line->GetID())));
    // These two texts are reused for each measure, so a value and its unit must be stored before
    // the next Format call overwrites them. The same holds for span below.
    kyWStr_C value, unit;
    units.FormatDistance(s.distance, value, unit, true);
    Member(obj, u"dist", value);
    Member(obj, u"distUnit", unit);
    Member(obj, u"startTime", uiKyStr(DateTimeText(s.startTime, displayBias)));
    Member(obj, u"endTime", uiKyStr(DateTimeText(s.endTime, displayBias)));
    kyWStr_C span;
    FormatDuration(s.totalTime, span);
    Member(obj, u"totalTime", span);
    FormatDuration(s.movingTime, span);
    Member(obj, u"movingTime", span);
    FormatDuration(s.stoppedTime, span);
    Member(obj, u"stoppedTime", span);
    units.FormatSpeed(s.avgMovingSpeed, value, unit, 2);
    Member(obj, u"avgMovingSpeed", value);
    Member(obj, u"avgMovingSpeedUnit", unit);
    units.FormatSpeed(s.maxSpeed, value, unit, 2);
    Member(obj, u"maxSpeed", value);
    Member(obj, u"maxSpeedUnit", unit);
    units.FormatAltitude(s.totalAscent, value, unit);
    Member(obj, u"totalAscent", value);
    Member(obj, u"totalAscentUnit", unit);
    // A descent that is not above zero is shown as zero: -3.0 is formatted as 0.0.
    units.FormatAltitude(s.totalDescent > 0 ? s.totalDescent : 0.0, value, unit);
    Member(obj, u"totalDescent", value);
    Member(obj, u"totalDescentUnit", unit);
    array.AppendCopy(obj);
  }
  std::u16string text;
  array.AppendText(text, u"", true);
  return kyWStr_C(text.c_str());
}

bool fbPrepareGMapHtml(const TripPageInput_S& in, CPhotoManager& library)
{
  CWaitCursor wait;
  qelExportHtmlOpt_S opt;
  opt.mediaKind = 3;
  opt.outPath = in.file;
  opt.chinaOffset = optGetUseChinaGoogleMap();

  // The lists hold borrowed pointers to the caller's photos and tracks. A photo without a file
  // record still goes into photoList, but adds nothing to records.
  kyPtrList_C photoList, placemarks, records, lines;
  for (CPhoto* photo : in.photos) {
    photoList.AddTail(photo);
    if (qelMedia_C* record = photo->GetFileRecord())
      records.AddTail(record);
  }
  for (qelLine_C* line : in.tracks)
    lines.AddTail(line);
  // photoList must be complete by now, as the placemarks are collected from it. Without a project
  // the placemark list stays empty.
  if (in.project)
    library.CollectExportPlacemarks(&photoList, &placemarks);

  // The map's own view is used when a project is open and there is at least one track, placemark
  // or photo. Otherwise the page starts at zoom 2 around latitude 45, longitude 10, and the four
  // bounds are written as kyGeoUnset.
  const bool content = in.project && (!lines.IsEmpty() || !placemarks.IsEmpty() || !photoList.IsEmpty());
  // Built up here and handed to the page head as gvoInitOption further down; no return lies
  // between the two.
  auto* options = new kyJson_C(kyJT_Object);
  options->SetMember(u"mapType", new kyJson_C(0));
  options->SetMember(u"mapBigControl", Flag(true));
  options->SetMember(u"mapOverview", Flag(true));
  options->SetMember(u"callByReload", Flag(false));
  kyGeoQuad_C bounds;
  if (content) {
    const MapCoordSys_C& map = g_MapCoordSys();
    in.project->GetBounds(&bounds);
    options->SetMember(u"zoomLevel", new kyJson_C(map.zoom));
    options->SetMember(u"startLat", new kyJson_C(map.centreLat));
    options->SetMember(u"startLon", new kyJson_C(map.centreLon));
  } else {
    options->SetMember(u"zoomLevel", new kyJson_C(2));
    options->SetMember(u"startLat", new kyJson_C(45));
    options->SetMember(u"startLon", new kyJson_C(10));
  }
  options->SetMember(u"minLon", new kyJson_C(content ? bounds.min.lon : kyGeoUnset));
  options->SetMember(u"minLat", new kyJson_C(content ? bounds.min.lat : kyGeoUnset));
  options->SetMember(u"maxLat", new kyJson_C(content ? bounds.max.lat : kyGeoUnset));
  options->SetMember(u"maxLon", new kyJson_C(content ? bounds.max.lon : kyGeoUnset));
  auto* tBar = new kyJson_C(kyJT_Object);
  tBar->SetMember(u"funcReload", Flag(false));
  tBar->SetMember(u"funcSlideShow", Flag(true));
  tBar->SetMember(u"funcAddPOI", Flag(false));
  options->SetMember(u"tBar", tBar);
  auto* poiCmd = new kyJson_C(kyJT_Object);
  poiCmd->SetMember(u"funcEdit", Flag(false));
  poiCmd->SetMember(u"funcSaveAsTarget", Flag(false));
  options->SetMember(u"poiCmd", poiCmd);
  options->SetMember(u"sBar", Flag(false));
  options->SetMember(u"ie6Mht", Flag(false));
  options->SetMember(u"iconPosOpt", IconOption(u"locate.png", 32, 24, 25));
  options->SetMember(u"iconLineOpt", IconOption(u"line_flag.png", 32, 12, 28));
  options->SetMember(u"iconMinimapPoiOpt", IconOption(u"line_start.png", 16, 8, 8));

  // The writer gets the addresses of these locals, so they must outlive Export. Being declared
  // before it, they are destroyed after it.
  qelProjExportHtml_C writer(&opt, &lines, &placemarks, &records);
  qelExportHtmlPart_S& head = writer.headPart;
  const kyWStr_C base = in.webBase;
  const kyWStr_C host = kyWStrFromUtf8(GetSharingOptions().GetWebAppUrl());
  kyWStr_C ext = host;
  ext.Append(u"/webApp/extJS/ext-3.2.1");
  // Works on a copy of the root, so base and ext can be reused for the next address.
  auto at = [](const kyWStr_C& root, const kyWChar* rest) {
    kyWStr_C url = root;
    url.Append(rest);
    return url;
  };
  // The links are added in the order the page needs them: ext-base.js is the adapter that
  // ext-all.js builds on and must come before it. Keep the order when adding a script.
  head.AddScript(at(base, fbMapLanguageScript().GetBuffer()).GetBuffer(), false);
  head.AddCss(at(ext, u"/resources/css/ext-all.css").GetBuffer(), false);
  head.AddScript(at(ext, u"/adapter/ext/ext-base.js").GetBuffer(), false);
  head.AddScript(at(ext, u"/ext-all.js").GetBuffer(), false);
  head.AddCss(at(base, u"/js/imgctrl/lytebox_preview.css").GetBuffer(), false);
  head.AddScript(at(base, u"/js/imgctrl/lytebox.js").GetBuffer(), false);
  head.AddCss(at(base, u"/slider/css/luna/luna.css").GetBuffer(), false);
  for (const kyWChar* s : {u"/slider/js/range.js", u"/slider/js/timer.js", u"/slider/js/slider.js",
                           u"/js/gmap/gmapviewV3.js"})
    head.AddScript(at(base, s).GetBuffer(), false);
  head.AddCss(at(base, u"/css/gmapviewV3.css").GetBuffer(), false);
  for (const kyWChar* s : {u"/js/webPage/trackListCtrl.js", u"/js/webPage/playCtrl.js", u"/js/webPage/photoList.js",
                           u"/js/webPage/historyView.js", u"/js/webPage/webPage.js"})
    head.AddScript(at(base, s).GetBuffer(), false);
  head.AddCss(at(base, u"/js/webPage/webPage.css").GetBuffer(), false);

  // Joins the parts into one finished script statement and passes it with a null value, unlike
  // gvoInitOption, which is passed as a name with an object. Each statement therefore brings its
  // own quotes and semicolon.
  auto line = [&head](std::initializer_list<kyWStr_C> parts) {
    kyWStr_C text;
    for (const kyWStr_C& p : parts)
      text.AppendStr(p);
    head.AddVar(text.GetBuffer(), nullptr);
  };
  // Escaped copies for use inside quotes; the links above take the plain addresses.
  const kyWStr_C jsBase = ScriptString(base), jsHost = ScriptString(host), jsExt = ScriptString(ext);
  head.AddVar(u"gvoInitOption", options);
  line({u"gvsProductPath = '", jsBase, u"/';"});
  line({u"gvoIconImageURLPath = '", jsBase, u"/images/';"});
  line({u"gDefaultTripThumbLink = '';"});
  line({u"var gvoExtJSPath = '", jsExt, u"';"});
  line({u"var gWebServerPath = '", jsHost, u"';"});
  line({u"var gBannerLogoImg = '", jsHost, u"/webApp/Mirelta/V3.0/logo/Mirelta_Normal.png';"});
  line({u"var gBannerLogoLink = '", ScriptString(kyWStrFromUtf8(GetSharingOptions().GetFirmSiteUrl())),
        u"/product.php?b=G';"});
  line({u"var gTripInfo = '", ScriptString(in.tripInfo), u"';"});
  // The summary is an array literal, so it is put in without quotes. Its times use the library's
  // display bias.
  line({u"var gTrackSummaryDataAry = ", fbGetTrackSummaryJson(in.tracks, library.GetDisplayTimeZoneBias()), u";"});
  // The file is written here, after the whole head is filled; the result tells the caller whether
  // that worked.
  return writer.Export();
}
