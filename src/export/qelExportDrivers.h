// The export operations of an open project: they pick lines and POIs, put
// them in order, apply their filters and feed one writer record by record;
// the writer saves the whole file once at the end.
//
// These are the facade's export operations (ExportGpx, ExportNmea, ...). They
// live in the export library, above the model, so they take the facade as
// their first argument. Every one shows no message and answers true when its
// file was written. The record pointers of the lists belong to the store.
#pragma once

#include "kyMem.h"

class kyPtrList_C;
class qelProj_C;
struct GMapPageOption_S;

// The track operations refuse an empty line list (false, no file written).
// variant 4: the older GPX head without track point descriptions.
bool qelProj_ExportGpx(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int variant);
// Timed points only, lines in start-time order.
bool qelProj_ExportNmea(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines);
// simplified keeps only the points the level-of-detail analysis keeps.
bool qelProj_ExportTrackKml(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, bool withWayPoints,
                            bool simplified, bool perLineFolders);
// tzMinutes: local = UTC + tzMinutes. ExportCsv writes "<name>_poi.csv"
// beside the file first (its result does not count) and sorts the list in
// place by start time, as does ExportPoiCsv.
bool qelProj_ExportCsv(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes);
bool qelProj_ExportPoiCsv(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes);
bool qelProj_ExportCsvLayout1(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes);
bool qelProj_ExportCsvLayout2(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, int tzMinutes);
bool qelProj_ExportPlt(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines);
// Every POI and line of the project; icons as iconDir/<icon name>, photos in
// the balloons as photoDir/p<media id>.jpg.
// With allowedMedia, only the photos of that list get a picture in the balloons.
bool qelProj_ExportPOIKml(qelProj_C* proj, const kyWChar* path, const kyWChar* photoDir, const kyWChar* iconDir,
                          const kyPtrList_C* allowedMedia = nullptr);
// The old map page; map type 2 in the options turns the China map offset on.
bool qelProj_ExportGMapHtml(qelProj_C* proj, const kyWChar* path, kyPtrList_C* lines, kyPtrList_C* pois,
                            const GMapPageOption_S* options, const kyWChar* mediaBase);

// Rebuilds the list in start-time order (timed lines first, the earliest
// first; the order among equal times is kept).
void qelSortLinesByTime(kyPtrList_C* lines);
