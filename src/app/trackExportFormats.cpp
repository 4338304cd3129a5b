/*
 * Keeps the export formats in one constant table and builds the save dialog's texts from it, so
 * filter and extension list follow the row order. A caller looks up a row by extension and calls
 * its write pointer, which leads through a small adapter to the export driver. The rows live for
 * the whole run, so the returned pointers and span stay valid.
 */
#include "trackExportFormats.h"

#include "appUi.h"
#include "prjServices.h"
#include "qelExportDrivers.h"
#include "resStrings.h"
#include "resource.h"

namespace {

bool WriteGpx(qelProj_C* proj, const kyWChar* file, kyPtrList_C* lines)
{
  return qelProj_ExportGpx(proj, file, lines, 0);
}

bool WriteNmea(qelProj_C* proj, const kyWChar* file, kyPtrList_C* lines)
{
  return qelProj_ExportNmea(proj, file, lines);
}

// Asks whether to simplify, then writes under the wait cursor.
bool WriteKml(qelProj_C* proj, const kyWChar* file, kyPtrList_C* lines)
{
  kyWStr_C ask;
  LoadResString(IDS_ASK_SIMPLIFY_KML, ask);
  // An answer other than Yes writes the lines unsimplified. The wait cursor is made after the
  // question, so it does not cover the box.
  const bool simplify = AppMessageBox(ask.GetBuffer(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  CWaitCursor wait;
  return qelProj_ExportTrackKml(proj, file, lines, true, simplify, false);
}

// Times in the photo manager's display zone (UTC = local + bias).
bool WriteCsv(qelProj_C* proj, const kyWChar* file, kyPtrList_C* lines)
{
  const int bias = prjServices().displayTimeZoneBias();
  // Local time is UTC minus the bias, so the negated bias is the amount to add: a bias of -480 is
  // passed as 480.
  return qelProj_ExportCsv(proj, file, lines, -bias);
}

constexpr TrackExportFormat_S kFormats[] = {
    {IDS_FILTER_GPX_FILE, u"gpx", WriteGpx},
    {IDS_FILTER_NMEA_FILE, u"nmea", WriteNmea},
    {IDS_FILTER_KML_FILE, u"kml", WriteKml},
    {IDS_FILTER_CSV_FILE, u"csv", WriteCsv},
};

}  // namespace

std::span<const TrackExportFormat_S> TrackExportFormats()
{
  return kFormats;
}

const TrackExportFormat_S* FindTrackExportFormat(const kyWChar* ext)
{
  const kyWStr_C kind(ext);
  for (const TrackExportFormat_S& f : kFormats)
    if (kind == f.ext)
      return &f;
  return nullptr;
}

kyWStr_C TrackExportFilter()
{
  kyWStr_C filter;
  for (const TrackExportFormat_S& f : kFormats) {
    filter.AppendStr(LoadResText(f.nameId));
    filter.Append(u" (*.");
    filter.Append(f.ext);
    filter.Append(u")|*.");
    filter.Append(f.ext);
    filter.AppendChar(u'|');
  }
  // Each row already ends in one bar; this extra one makes the double bar that closes the list.
  filter.AppendChar(u'|');
  return filter;
}

kyWStr_C TrackExportDefaultExt()
{
  kyWStr_C exts;
  for (const TrackExportFormat_S& f : kFormats) {
    if (!exts.IsEmpty())
      exts.AppendChar(u' ');
    exts.Append(f.ext);
  }
  return exts;
}
