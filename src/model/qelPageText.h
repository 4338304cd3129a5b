// Encoded polylines for the map pages (the Encoded Polyline Algorithm
// Format with 18 zoom levels). The page-text methods of the records
// (balloons, markers, line objects, paths) are declared with the records.
#pragma once

#include "kyMem.h"

// The text of a non-negative value: groups of five bits, lowest first, each
// but the last as (bits + 95), the last as (bits + 63), escaped for a page
// script. One per-thread buffer, overwritten by the next call of either.
const kyWChar* kyPolylineEncodeUnsigned(int value);
// Zig-zag form of a signed value: 2v, or the complement of 2v when negative.
const kyWChar* kyPolylineEncodeSigned(int value);

#include <cstdint>

class kyPtrList_C;
class kyTextBuf_C;
class kyWStr_C;
class qelLine_C;
class qelMedia_C;
class qelPOI_C;
class qelWayPoint_C;

// The page texts of lines and the value and media texts the POI texts are
// made of. They serve the track records' GetLineJS, GetPathArrayJS,
// GetPathPoints, GetHtmlExportJS and GetDistanceTo and the POI's
// GetValuesHtml and the media record's GetPageJS, taking the record first.
//
// The line's shown points: its first and last point and every point between
// whose minimum zoom level is 0 or more. With chinaOffset the positions go
// through gmapChinaOffset.

// "[[lat,lon],...]" of the shown points; count the number written. False
// with "[]" and 0 when the line lacks a first or last point.
bool qelLineGetPathArrayJS(qelLine_C* line, int* count, kyWStr_C* text, bool chinaOffset);
// The shown points as an encoded polyline (floor of degrees x 100000, as
// differences) and their levels (17 - minimum zoom). Both texts replaced;
// false, texts untouched, for a missing text or a line without ends.
bool qelLineGetPathPoints(qelLine_C* line, kyWStr_C* points, kyWStr_C* levels, bool chinaOffset);
// 100 playback positions "[lat,lon]" joined by commas, appended: the first
// point, 98 samples at equal steps of time (of point count when the line
// has no usable times), the last point. False, nothing appended, below two
// points.
bool qelLineGetHtmlExportJS(qelLine_C* line, kyTextBuf_C* buf, bool chinaOffset);
// The line's page object; with encoded the path as 'num' and 'lev', else as
// 'pathAry'. Replaces text.
void qelLineGetLineJS(qelLine_C* line, kyWStr_C* text, bool chinaOffset, bool encoded);
// Kilometres along the line to one of its points: 0 for null, another
// line's point, the first point or a point outside the line index; the
// line's length for its last point.
double qelLineGetDistanceTo(qelLine_C* line, const qelWayPoint_C* point);
// "#rrggbb" of the line's own style and its width; "null" and 0 without one.
void qelLineStyleColor(const qelLine_C* line, kyWStr_C* color, int32_t* width);

// The POI's shown attribute values as HTML lines, appended.
void qelPOIGetValuesHtml(const qelPOI_C* poi, kyWStr_C* out);
// A media record's page object in an output form (0 map view, 2 trip
// export with thumbnails t<id>.jpg and photos p<id>.jpg in folder, 3 web
// addresses; others as 0). Replaces out.
void qelMediaGetPageJS(const qelMedia_C* media, kyWStr_C* out, const kyWChar* folder, int form);
