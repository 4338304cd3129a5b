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
