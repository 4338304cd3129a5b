// The object list of the raster map view: a list of record pointers with the
// shape of the store's result list, so one type serves both. AddHead creates
// the node pool on first use and links the new node before the old head.
#pragma once

#include "kyPtrList.h"

using qelObjList_C = kyPtrList_C;
