// The POI project handle's exports. They live here rather than beside the
// handle because the exporters sit above the project library.
#include "qelExportDrivers.h"
#include "qelPOIProj.h"

// Forwards each export of the handle to the matching driver, with the handle's project as first
// argument. The state is tested first and && stops there, so a handle that is not open answers
// false without touching the project or writing a file. A false result can therefore mean a closed
// handle as well as an export that failed or refused an empty list.
bool qelPOIProj_C::ExportKML(const kyWChar* path, const kyWChar* photoDir, const kyWChar* iconDir)
{
  // Leaves allowedMedia at its default of null, so photos in the balloons are not limited to a
  // list.
  return state == stOpen && qelProj_ExportPOIKml(project, path, photoDir, iconDir);
}

bool qelPOIProj_C::ExportGMapHtml(const kyWChar* path, kyPtrList_C* lines, kyPtrList_C* pois,
                                  const GMapPageOption_S* options, const kyWChar* mediaBase)
{
  return state == stOpen && qelProj_ExportGMapHtml(project, path, lines, pois, options, mediaBase);
}

bool qelPOIProj_C::ExportGPX(const kyWChar* path, kyPtrList_C* lines, int variant)
{
  return state == stOpen && qelProj_ExportGpx(project, path, lines, variant);
}

bool qelPOIProj_C::ExportNMEA(const kyWChar* path, kyPtrList_C* lines)
{
  return state == stOpen && qelProj_ExportNmea(project, path, lines);
}

bool qelPOIProj_C::ExportKML2(const kyWChar* path, kyPtrList_C* lines, bool withWayPoints, bool simplified,
                              bool perLineFolders)
{
  return state == stOpen && qelProj_ExportTrackKml(project, path, lines, withWayPoints, simplified, perLineFolders);
}

bool qelPOIProj_C::ExportPLT(const kyWChar* path, kyPtrList_C* lines)
{
  return state == stOpen && qelProj_ExportPlt(project, path, lines);
}

bool qelPOIProj_C::ExportCSV(const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  return state == stOpen && qelProj_ExportCsv(project, path, lines, tzMinutes);
}

bool qelPOIProj_C::ExportCSV2(const kyWChar* path, kyPtrList_C* lines, int tzMinutes)
{
  // CSV2 means layout 1 of the driver.
  return state == stOpen && qelProj_ExportCsvLayout1(project, path, lines, tzMinutes);
}
