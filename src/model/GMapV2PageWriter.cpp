// The old map web page. The text uses LF alone: the UTF-16 save writes CR LF
// for every LF.
#include "GMapV2PageWriter.h"

#include "kySys.h"

namespace {

// Gives scheme and host without a trailing slash, since the callers' formats add "/maps". Any mode
// but 2 and 4 gets the default host, so an unexpected value still yields a complete address.
const kyWChar* MapHost(int mode)
{
  switch (mode) {
    case 2: return u"http://ditu.google.cn";
    case 4: return u"http://maps.google.com.hk";
    default: return u"http://maps.google.com";
  }
}

// The file name alone decides between the caller's icon and the default: a relPath without a
// fileName is ignored, and with a fileName the sizes and anchors are taken as they stand, even 0.
// The item ends in a comma, so the caller must write another member after it.
void AppendIcon(kyWStr_C* out, const kyWChar* name, const GMapIconOption_S& icon, const kyWChar* defFile, int w,
                int h, int ax, int ay)
{
  const bool own = !icon.fileName.IsEmpty();
  kyWStr_C rel(own ? icon.relPath.GetBuffer() : u"web/js/imgctrl/images/");
  rel.EscapeJs();
  kyWStr_C file(own ? icon.fileName.GetBuffer() : defFile);
  file.EscapeJs();
  kyWStr_C item;
  item.Format(u"        %s: {relPath: '%s', fileName: '%s', width: %d, height: %d, anchorX: %d, anchorY: %d},\n", name,
              rel, file, own ? icon.width : w, own ? icon.height : h, own ? icon.anchorX : ax,
              own ? icon.anchorY : ay);
  out->AppendStr(item);
}

}  // namespace

// Leaves the script element and its CDATA section open, so what the marker and line calls append
// lands inside it as statements. Save writes the closing part, so it must come last.
GMapV2PageWriter_C::GMapV2PageWriter_C(const GMapPageOption_S* opt) : options(opt)
{
  // Null options fall back to one shared default object; the member itself stays null.
  static const GMapPageOption_S kDefaults;
  const GMapPageOption_S& o = options ? *options : kDefaults;
  kyWStr_C product(kyGetDataDir());
  product.Replace(u"\\", u"/");
  // Two forms of the same path: the plain one goes into href and src attributes, the escaped one
  // into a quoted script string.
  kyWStr_C productJs(product);
  productJs.EscapeJs();
  kyWStr_C key(o.apiKey);
  kyWStr_C text;
  buf.Append(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
             u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
             u"<!-- saved from url=(0014)about:internet -->\n"
             u"<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:v=\"urn:schemas-microsoft-com:vml\">\n"
             u"<head>\n"
             u"<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-16\"/>\n"
             u"<title></title>\n");
  text.Format(u"<link href=\"%sweb/css/obgmapview.css\" rel=\"stylesheet\" type=\"text/css\"/>\n"
              u"<link href=\"%sweb/js/imgctrl/lytebox.css\" rel=\"stylesheet\" type=\"text/css\"/>\n",
              product, product);
  buf.Append(text.GetBuffer());
  // Mode 1 asks for script version 2.140, every other mode for plain 2. The ampersands are written
  // as entities because the address stands in an XHTML attribute.
  if (o.mapMode == 1)
    text.Format(u"<script src=\"%s/maps?file=api&amp;v=2.140&amp;key=%s\" type=\"text/javascript\"></script>\n",
                MapHost(o.mapMode), key);
  else
    text.Format(u"<script src=\"%s/maps?file=api&amp;v=2&amp;key=%s\" type=\"text/javascript\"></script>\n",
                MapHost(o.mapMode), key);
  buf.Append(text.GetBuffer());
  // The language index is the file name of the string table script: language 0 loads stbl/0.js.
  text.Format(u"<script src=\"%sweb/js/gmap/tlabel2.js\" type=\"text/javascript\"></script>\n"
              u"<script src=\"%sweb/js/gmap/stbl/%d.js\" type=\"text/javascript\"></script>\n"
              u"<script src=\"%sweb/js/gmap/obgmapview.js\" type=\"text/javascript\"></script>\n"
              u"<script src=\"%sweb/js/imgctrl/lytebox.js\" type=\"text/javascript\"></script>\n",
              product, product, o.language, product, product);
  buf.Append(text.GetBuffer());
  buf.Append(u"<script type=\"text/javascript\">\n//<![CDATA[\n");
  text.Format(u"    var gvsProductPath = '%s';\n"
              u"    var gvbChinaMap = %s;\n"
              u"    var gvnPoiType = 9;\n"
              u"    var gvnLineType = 11;\n"
              u"    var gvbBullonOnfocus = %s;\n"
              u"    var gvnCurPOIID = %d;\n",
              productJs, o.mapMode == 2 ? u"true" : u"false", o.balloonOnFocus ? u"true" : u"false", o.curPOIID);
  buf.Append(text.GetBuffer());
  // The object literal stays open here; the three icons follow as further members.
  text.Format(u"    var gvoInitOption = {\n"
              u"        language: %d, mapMode: %d, mapType: %d, controlFlags: %d, zoomLevel: %d,\n"
              u"        balloonOnFocus: %d, callByReload: %d, startLat: %f, startLon: %f, curPOIID: %d,\n"
              u"        toolbar: %d, reloadButton: %d, slideShowButton: %d, addPOIButton: %d, editCommand: %d,\n"
              u"        saveAsTargetCommand: %d, statusBar: %d, width: %d, height: %d,\n",
              o.language, o.mapMode, o.mapType, o.controlFlags, o.zoomLevel, o.balloonOnFocus, o.callByReload,
              o.startLat, o.startLon, o.curPOIID, o.toolbar, o.reloadButton, o.slideShowButton, o.addPOIButton,
              o.editCommand, o.saveAsTargetCommand, o.statusBar, o.width, o.height);
  AppendIcon(&text, u"lineIcon", o.lineIcon, u"lineflag.png", 16, 16, 0, 16);
  AppendIcon(&text, u"positionIcon", o.positionIcon, u"position.png", 16, 16, 8, 8);
  AppendIcon(&text, u"smallMapPOIIcon", o.smallMapPOIIcon, u"smallpoi.png", 8, 8, 4, 4);
  // This last member has no comma after it, which makes the comma left by the third icon valid.
  text.Append(u"        end: 0\n    };\n");
  buf.Append(text.GetBuffer());
}

GMapV2PageWriter_C::~GMapV2PageWriter_C()
{
  if (ownsOptions)
    delete options;
}

void GMapV2PageWriter_C::i_Widen(double lon, double lat)
{
  // The first position must set the box, not expand it, or the box's initial content would count
  // as a position. For example, (10, 50) and then (12, 49) give longitudes 10 to 12 and latitudes
  // 49 to 50.
  if (!haveBox) {
    box.SetBox(lon, lat, lon, lat);
    haveBox = true;
  } else {
    box.Expand(lon, lat);
  }
}

void GMapV2PageWriter_C::BeginMarkers(int) { buf.Append(u"    gvoaMarkers = [\n"); }

void GMapV2PageWriter_C::AddMarker(double lon, double lat, const kyWChar* markerText)
{
  i_Widen(lon, lat);
  if (markers++ > 0)
    buf.Append(u",\n");
  // The text goes in unchanged, so it must already be a script object literal. Null becomes an
  // empty object, which keeps the array's commas valid; its position has still widened the box.
  buf.Append(markerText ? markerText : u"{}");
}

void GMapV2PageWriter_C::EndMarkers() { buf.Append(u"    ];\n"); }

void GMapV2PageWriter_C::BeginLines(int) { buf.Append(u"    gvoaLines = [\n"); }

void GMapV2PageWriter_C::AddLine(const GMapLineEntry_S& e)
{
  // A track whose box is neither valid nor a single point is still listed but leaves the page box
  // alone. Two opposite corners are enough to take in the whole box.
  if (e.box.IsValid() || e.box.IsPoint()) {
    i_Widen(e.box.min.lon, e.box.min.lat);
    i_Widen(e.box.max.lon, e.box.max.lat);
  }
  kyWStr_C name(e.name);
  name.EscapeJs();
  kyWStr_C text;
  // The separator is chosen before the counter rises: empty for the first line, a comma for later
  // ones.
  text.Format(u"%s{'id':%d,'name':\"%s\",'num':\"%s\",'lev':\"%s\",'color':\"%s\",'width':%d,'distance':%f,"
              u"'minLat':%f,'minLon':%f,'maxLat':%f,'maxLon':%f,'startLat':%f,'startLon':%f,'marker':null,"
              u"'startMarker':null}",
              lines++ > 0 ? u"," : u"", e.id, name, e.points, e.levels, e.color, e.width, e.length, e.box.min.lat,
              e.box.min.lon, e.box.max.lat, e.box.max.lon, e.start.lat, e.start.lon);
  buf.Append(text.GetBuffer(), text.GetLength());
}

// Starts with a line break because AddLine ends its entry without one.
void GMapV2PageWriter_C::EndLines() { buf.Append(u"\n    ];\n"); }

// Each call appends the page end again, so call it once per writer. The inline initLayout runs
// while the body is parsed, hence before mapMain, which waits for the load event.
bool GMapV2PageWriter_C::Save(const kyWChar* path)
{
  buf.Append(u"    window.onload = mapMain;\n"
             u"//]]>\n"
             u"</script>\n"
             u"</head>\n"
             u"<body>\n"
             u"<script type=\"text/javascript\">\n"
             u"initLayout();\n"
             u"</script>\n"
             u"</body>\n"
             u"</html>");
  return buf.SaveToFile(path, kyTextEncUtf16);
}
