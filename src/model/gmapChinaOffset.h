// The China map offset: positions in and around mainland China are shown on
// the shifted map datum there, so every position sent to such a map page is
// moved by the shift of the nearest reference place, and positions read back
// from the page are moved back. A fixed table, no formula at run time; the
// functions keep no state.
#pragma once

#include "kyGeo.h"

constexpr int gmapChinaOffsetRows = 368;

// Per row: reference longitude, reference latitude (degrees), then the
// latitude shift and the longitude shift added near it (degrees).
extern const double g_ChinaOffsetTable[gmapChinaOffsetRows][4];

// The row whose reference place is nearest by the larger of the longitude and
// latitude differences, when that is below 2 degrees; the first of equally
// near rows. -1 when none is near enough.
int gmapChinaOffsetFindRow(double lon, double lat);
// True to map coordinates; unchanged away from every reference place. The
// altitude passes through.
kyGeoPoint_S gmapChinaOffset(const kyGeoPoint_S& pos);
// Map to true coordinates, with the row of the shifted position itself.
kyGeoPoint_S gmapChinaOffsetInverse(const kyGeoPoint_S& pos);
