// GPX 1.1 writer.
#include "GpxWriter.h"

#include "expSettings.h"
#include "expXmlText.h"
#include "kyFileTime.h"

namespace {
// Builds the document as text in buf: the constructor writes the head, later calls append elements
// in document order, and Save adds the closing tag and writes the file. Formatted lines pass
// through the shared scratch string line, and escaped names through esc, so each must be appended
// before the next is formatted. Nothing checks nesting: callers put track points between
// BeginTrack and EndTrack and call Save once, last.
constexpr const kyWChar* kGpxNamespace = u"http://www.topografix.com/GPX/1/1";
}  // namespace

GpxWriter_C::GpxWriter_C(int v) : variant(v) { WriteHeader(); }

void GpxWriter_C::i_AppendLine() { buf.Append(line.GetBuffer(), line.GetLength()); }

void GpxWriter_C::WriteHeader()
{
  buf.Append(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  if (variant == 4) {
    kyWStr_C creator;
    creator.Format(u"%s - %s", expGetGpxV4Company(), expGetGpxV4WebAddress());
    // The creator stands inside double quotes, so quotes are escaped here as well as &, < and >.
    expEscapeXml(creator.GetBuffer(), true, &esc);
    line.Format(u"<gpx version=\"v1.0.0\" creator=\"%s\">\r\n", esc);
    i_AppendLine();
    return;
  }
  // GPX 1.1 requires the creator attribute; readers that check the schema
  // refuse a file without it.
  line.Format(u"<gpx xmlns=\"%s\" version=\"1.1\" creator=\"Mirelta\">\r\n", kGpxNamespace);
  i_AppendLine();
  buf.Append(u"<metadata>\r\n");
  buf.Append(u"</metadata>\r\n");
}

void GpxWriter_C::WriteFooter() { buf.Append(u"</gpx>"); }

bool GpxWriter_C::i_AppendTime(uint32_t timeHigh, uint32_t timeLow)
{
  kyFileTime_S ft(timeHigh, timeLow);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!ft.ToUtc(&y, &mo, &d, &h, &mi, &s))
    return false;
  line.Format(u"<time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\r\n", y, mo, d, h, mi, s);
  i_AppendLine();
  return true;
}

void GpxWriter_C::AddWaypoint(const kyWChar* name, double lat, double lon, double alt, uint32_t timeHigh,
                              uint32_t timeLow)
{
  line.Format(u"<wpt lat=\"%f\" lon=\"%f\">\r\n", lat, lon);
  i_AppendLine();
  line.Format(u"<ele>%f</ele>\r\n", alt);
  i_AppendLine();
  // Both halves 0 mean that no time is known; i_AppendTime itself would still try to convert them.
  if (timeHigh != 0 || timeLow != 0)
    i_AppendTime(timeHigh, timeLow);
  expEscapeCData(name, &esc);
  line.Format(u"<name><![CDATA[%s]]></name>\r\n", esc);
  i_AppendLine();
  buf.Append(u"</wpt>\r\n");
}

void GpxWriter_C::BeginTrack(const kyWChar* name)
{
  buf.Append(u"<trk>\r\n");
  expEscapeCData(name, &esc);
  line.Format(u"<name><![CDATA[%s]]></name>\r\n", esc);
  i_AppendLine();
  buf.Append(u"<trkseg>\r\n");
}

void GpxWriter_C::AddTimedTrackPoint(double lat, double lon, double alt, double speed, uint32_t timeHigh,
                                     uint32_t timeLow)
{
  line.Format(u"<trkpt lat=\"%f\" lon=\"%f\">\r\n", lat, lon);
  i_AppendLine();
  line.Format(u"<ele>%f</ele>\r\n", alt);
  i_AppendLine();
  // There is no check for zero halves as in AddWaypoint: the element is left out only when the
  // conversion fails, and the point is written either way.
  i_AppendTime(timeHigh, timeLow);
  if (variant != 4) {
    line.Format(u"<desc><![CDATA[lat.=%f, lon.=%f, Alt.=%fm. Speed=%fm/h.]]></desc>\r\n", lat, lon, alt, speed);
    i_AppendLine();
  }
  buf.Append(u"</trkpt>\r\n");
}

void GpxWriter_C::AddTrackPoint(double lat, double lon, double alt)
{
  line.Format(u"<trkpt lat=\"%f\" lon=\"%f\">\r\n", lat, lon);
  i_AppendLine();
  line.Format(u"<ele>%f</ele>\r\n", alt);
  i_AppendLine();
  line.Format(u"<desc>lat.=%f, lon.=%f, Alt.=%fm.</desc>\r\n", lat, lon, alt);
  i_AppendLine();
  buf.Append(u"</trkpt>\r\n");
}

void GpxWriter_C::EndTrack()
{
  buf.Append(u"</trkseg>\r\n");
  buf.Append(u"</trk>\r\n");
}

bool GpxWriter_C::Save(const kyWChar* path)
{
  // Must follow the last waypoint or track, since no element may come after the root's closing
  // tag.
  WriteFooter();
  return buf.Save(path, kyTextEncUtf8Bom);
}
