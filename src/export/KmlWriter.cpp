// KML 2.0 writer.
#include "KmlWriter.h"

#include "expXmlText.h"
#include "kyFileTime.h"

namespace {
// The namespace of KML 2.0 (not of a later version).
constexpr const kyWChar* kKmlNamespace = u"http://earth.google.com/kml/2.0";
}  // namespace

// The head goes into buf before any caller can append, and a later StreamTo still carries it
// along. Document itself takes no tab, so the single Indent puts its children at one tab; Save
// undoes it.
KmlWriter_C::KmlWriter_C()
{
  buf.Append(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  line.Format(u"<kml xmlns=\"%s\">\r\n", kKmlNamespace);
  buf.Append(line.GetBuffer());
  buf.Append(u"<Document>\r\n");
  Indent();
}

// The result points into line, which OpenTagLine and CloseTagLine overwrite too, so it must be
// appended before any of them runs again. Only text is escaped; name goes into the tags as it
// stands and has to be a valid element name.
const kyWChar* KmlWriter_C::ElementLine(const kyWChar* name, const kyWChar* text, bool cdata)
{
  if (!text || !*text) {
    line.Empty();
    return line.GetBuffer();
  }
  if (cdata) {
    expEscapeCData(text, &esc);
    line.Format(u"%s<%s><![CDATA[%s]]></%s>\r\n", indent, name, esc, name);
  } else {
    expEscapeXml(text, false, &esc);
    line.Format(u"%s<%s>%s</%s>\r\n", indent, name, esc, name);
  }
  return line.GetBuffer();
}

const kyWChar* KmlWriter_C::OpenTagLine(const kyWChar* name, const kyWChar* id)
{
  if (id && *id) {
    expEscapeXml(id, true, &esc);
    line.Format(u"%s<%s id=\"%s\">\r\n", indent, name, esc);
  } else {
    line.Format(u"%s<%s>\r\n", indent, name);
  }
  return line.GetBuffer();
}

const kyWChar* KmlWriter_C::CloseTagLine(const kyWChar* name)
{
  line.Format(u"%s</%s>\r\n", indent, name);
  return line.GetBuffer();
}

// Longitude comes first, as KML orders coordinates, and there are no blanks, since a blank
// separates the points of a line. The result has its own string, coord, because ElementLine
// formats into line while reading it. 8.5, 47.25 and 400 give "8.500000,47.250000,400.000000".
const kyWChar* KmlWriter_C::CoordText(double lon, double lat, double alt)
{
  coord.Format(u"%f,%f,%f", lon, lat, alt);
  return coord.GetBuffer();
}

void KmlWriter_C::Indent()
{
  ++depth;
  indent.AppendChar(u'\t');
}

// Keeps indent at exactly depth tabs: from depth 3, Mid(0, 2) drops one tab. An Outdent too many
// stays at depth 0 with an empty indent instead of going negative.
void KmlWriter_C::Outdent()
{
  --depth;
  if (depth <= 0) {
    depth = 0;
    indent.Empty();
  } else if (depth < indent.GetLength()) {
    indent = indent.Mid(0, depth);
  }
}

// The tag is formatted before Indent so that it stands at its parent's child level; i_Close runs
// Outdent first to reach the same column. Each i_Open therefore needs its i_Close, or later lines
// are shifted.
void KmlWriter_C::i_Open(const kyWChar* name, const kyWChar* id)
{
  buf.Append(OpenTagLine(name, id));
  Indent();
}

void KmlWriter_C::i_Close(const kyWChar* name)
{
  Outdent();
  buf.Append(CloseTagLine(name));
}

void KmlWriter_C::i_Element(const kyWChar* name, const kyWChar* text, bool cdata)
{
  const kyWChar* s = ElementLine(name, text, cdata);
  if (*s)
    buf.Append(s);
}

void KmlWriter_C::BeginStyle(const kyWChar* id) { i_Open(u"Style", id); }

void KmlWriter_C::AddIconStyle(const kyWChar* href, double scale)
{
  i_Open(u"IconStyle");
  kyWStr_C text;
  text.Format(u"%.2f", scale);
  i_Element(u"scale", text.GetBuffer());
  i_Open(u"Icon");
  i_Element(u"href", href);
  i_Close(u"Icon");
  i_Close(u"IconStyle");
}

void KmlWriter_C::AddLineStyle(const kyWChar* color, int width)
{
  i_Open(u"LineStyle");
  i_Element(u"color", color);
  if (width > 0) {
    kyWStr_C text;
    text.Format(u"%d", width);
    i_Element(u"width", text.GetBuffer());
  }
  i_Close(u"LineStyle");
}

void KmlWriter_C::EndStyle() { i_Close(u"Style"); }

void KmlWriter_C::BeginFolder(const kyWChar* name)
{
  i_Open(u"Folder");
  i_Element(u"name", name);
}

void KmlWriter_C::EndFolder() { i_Close(u"Folder"); }

void KmlWriter_C::AddPlacemark(const kyWChar* name, const kyWChar* styleUrl, const kyWChar* description,
                               double lon, double lat, double alt, int range, int tilt, int heading)
{
  i_Open(u"Placemark");
  i_Element(u"name", name);
  // CDATA lets the description keep its markup unescaped.
  i_Element(u"description", description, true);
  i_Element(u"styleUrl", styleUrl);
  i_Open(u"LookAt");
  kyWStr_C text;
  // One string can serve all five values in turn, because i_Element has formatted and appended
  // each before the next Format.
  text.Format(u"%f", lon);
  i_Element(u"longitude", text.GetBuffer());
  text.Format(u"%f", lat);
  i_Element(u"latitude", text.GetBuffer());
  text.Format(u"%d", range);
  i_Element(u"range", text.GetBuffer());
  text.Format(u"%d", tilt);
  i_Element(u"tilt", text.GetBuffer());
  text.Format(u"%d", heading);
  i_Element(u"heading", text.GetBuffer());
  i_Close(u"LookAt");
  i_Open(u"Point");
  i_Element(u"coordinates", CoordText(lon, lat, alt));
  i_Close(u"Point");
  i_Close(u"Placemark");
}

void KmlWriter_C::AddTimedPlacemark(const kyWChar* styleUrl, int64_t seconds, double lon, double lat, double alt)
{
  i_Open(u"Placemark");
  i_Element(u"styleUrl", styleUrl);
  i_Open(u"Point");
  i_Element(u"coordinates", CoordText(lon, lat, alt));
  i_Close(u"Point");
  if (seconds > 0) {
    kyFileTime_S ft;
    // For example, 86400 seconds ends up as 1970-01-02T00:00:00Z.
    ft.Set(seconds, 0);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // A time the calendar cannot break down gets no time stamp.
    if (ft.ToUtc(&y, &mo, &d, &h, &mi, &s)) {
      i_Open(u"TimeInstant");
      kyWStr_C text;
      text.Format(u"%d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
      i_Element(u"timePosition", text.GetBuffer());
      i_Close(u"TimeInstant");
    }
  }
  i_Close(u"Placemark");
}

void KmlWriter_C::BeginLinePlacemark(const kyWChar* name, const kyWChar* styleUrl, const kyWChar* description)
{
  i_Open(u"Placemark");
  i_Element(u"name", name);
  i_Element(u"description", description, true);
  i_Element(u"styleUrl", styleUrl);
  i_Open(u"LineString");
  i_Element(u"tessellate", u"1");
  // Written without i_Open, so depth does not change: the points follow on the next line without
  // tabs, and no Outdent is due for this tag.
  buf.Append(OpenTagLine(u"coordinates", nullptr));
}

void KmlWriter_C::AddLinePoint(double lon, double lat, double alt)
{
  buf.Append(CoordText(lon, lat, alt));
  buf.Append(u" ", 1);
}

void KmlWriter_C::EndLinePlacemark()
{
  // Literal and without indent, since it follows the last point on the same line; i_Close would
  // add tabs and lower depth once too often.
  buf.Append(u"</coordinates>\r\n");
  i_Close(u"LineString");
  i_Close(u"Placemark");
}

bool KmlWriter_C::Save(const kyWChar* path)
{
  Outdent();
  buf.Append(u"</Document>\r\n");
  buf.Append(u"</kml>");
  return buf.Save(path, kyTextEncUtf8Bom);
}
