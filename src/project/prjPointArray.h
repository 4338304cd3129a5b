// The per-point working arrays of drift correction and trip statistics start
// the same way: one zero-filled entry a point of the line (every level of
// detail), in order, with the distance along the line and the time offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kyGeo.h"
#include "kyMem.h"
#include "kyPtrList.h"
#include "qelRecords.h"

// One heap block (freed with kyFree) of an Entry a point; n receives the
// number of points. fill(entry, point, km, timeOffset) sets an entry: km along
// the line from the first point, timeOffset in 100-ns units after the first
// timed point's log time; a point without a log time takes the offset of the
// point before it. Null (n 0) for no line, no points or no memory.
template <typename Entry, typename Fill>
Entry* prjPointArray(qelLine_C* line, int& n, Fill fill)
{
  n = 0;
  if (!line) return nullptr;
  kyPtrList_C list;
  int total = line->QueryPoints(&list, -1);
  if (total <= 0) return nullptr;
  auto* a = static_cast<Entry*>(kyAlloc(sizeof(Entry) * size_t(total), true));
  if (!a) return nullptr;

  bool haveBase = false;
  int64_t base = 0;
  int64_t offset = 0;
  double km = 0;
  const qelWayPoint_C* prev = nullptr;
  int i = 0;
  for (kyPtrNode_S* pos = list.GetHeadPosition(); pos && i < total; ++i) {
    auto* p = static_cast<qelWayPoint_C*>(list.GetNext(pos));
    uint32_t high = 0, low = 0;
    if (p->GetLogTime(&high, &low, nullptr)) {
      int64_t t = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
      if (!haveBase) {
        base = t;
        haveBase = true;
      }
      offset = t - base;
    }
    if (prev) km += kyGeoPointDistanceKm(prev->GetCoord(), p->GetCoord());
    fill(a[i], p, km, offset);
    prev = p;
  }
  n = total;
  return a;
}
