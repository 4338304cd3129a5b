// A node of the in-memory line index.
//
// The project's root node holds one container node per line (the line's
// segRoot); each line root holds the line's segment nodes, and each segment
// node covers a run of at most 512 consecutive track points. Consecutive
// segment nodes share one point: the last point of a node is the first point
// of the next, and belongs (segNode) to the later node. Every node keeps a
// pixel box (integer map positions), a geographic box and the length of its
// run; boxes are recomputed lazily (boxFresh), lengths partly incrementally
// (lengthFresh).
//
// Nodes are plain memory from the project's node pool: they own nothing and
// are never allocated one by one. None of this is stored in the database; it
// is rebuilt at every project open.
#pragma once

#include <cstdint>

#include "kyGeo.h"

class kyPtrList_C;
class qelWayPoint_C;

// A segment node holding more than this many points is full.
constexpr int32_t qelSegFullCount = 511;

class qelLineSeg_C {
 public:
  // All links null, both flags fresh, length 0, no points, boxes unset.
  void Init(bool container, bool leaf);
  // Both boxes unset (-1 and -5000).
  void ResetBox();
  void SetPixelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SetGeoBox(double lon1, double lat1, double lon2, double lat2, bool fresh);
  // The box as a quad or rectangle; true when it is valid.
  bool GetGeoBox(kyGeoQuad_C* quad) const;
  bool GetPixelBox(kyIntRect_S* rect) const;
  // grow: enlarges both boxes to include the position, true when either
  // changed. Otherwise tests whether the position lies on an edge of either
  // box (an unset geographic box counts as touched).
  bool AddPosition(int32_t x, int32_t y, double lon, double lat, bool grow);
  // The geographic half of AddPosition alone.
  bool AddGeoPosition(double lon, double lat, bool grow);
  // AddPosition with the corners of the other node's boxes; false for null.
  bool TouchesEdges(const qelLineSeg_C* node, bool grow);

  // Recomputes the length of a stale node from its points.
  double GetLength();
  void SetLength(double length, bool fresh) {
    this->length = length;
    lengthFresh = fresh ? 1 : 0;
  }
  bool IsFull() const { return pointCount > qelSegFullCount; }

  // Container nodes: link a child after `after` (first for null).
  void AddChild(qelLineSeg_C* child, qelLineSeg_C* after);
  // Unlinks a child of this node and marks the boxes it may have widened stale.
  void RemoveChild(qelLineSeg_C* child);
  // Resets the box and forgets the children without touching them.
  void ClearChildren();

  // Segment nodes: add a point already linked into the chain after `after`
  // (before the first point for null).
  void AddPoint(qelWayPoint_C* point, qelWayPoint_C* after);
  void RemovePoint(qelWayPoint_C* point);
  // A new last point, or (null) drops the last one.
  void ReplaceLastPoint(qelWayPoint_C* point);
  // Moves the second half of a full node's points into an empty node; the
  // split point stays as this node's last point and the other's first.
  void SplitInto(qelLineSeg_C* other);
  // Appends the points from firstPoint to lastPoint visible at the zoom (any
  // value outside 0..17 means all); returns the count.
  int QueryPoints(kyPtrList_C* list, int zoom) const;
  // The point before the given one within the node; null for the first point
  // or a point not in the node.
  qelWayPoint_C* FindPrevPoint(const qelWayPoint_C* point) const;
  void SetPointCount(int32_t n) { pointCount = n; }
  void IncPointCount() { ++pointCount; }
  void SetLastPoint(qelWayPoint_C* point, bool count);

  // Container nodes: join a child with its next sibling. The result is the
  // joined node; *removed is the unlinked sibling for the caller to free (null
  // when nothing was joined).
  qelLineSeg_C* MergeWithNext(qelLineSeg_C* node, qelLineSeg_C** removed);
  qelLineSeg_C* MergeWithPrev(qelLineSeg_C* node, qelLineSeg_C** removed);

  // Staleness: the node's ancestors, or the node and its ancestors.
  void MarkAncestorsStale();
  void MarkStale();

  qelLineSeg_C* parent;
  qelLineSeg_C* prev;
  qelLineSeg_C* next;
  qelLineSeg_C* firstChild;
  qelLineSeg_C* lastChild;
  uint8_t boxFresh;
  uint8_t lengthFresh;
  uint8_t isContainer;
  uint8_t isLeaf;
  int32_t pixelBox[4];  // min x, min y, max x, max y
  double geoBox[4];     // min lon, min lat, max lon, max lat
  double length;        // km
  int32_t pointCount;
  int32_t childCount;
  qelWayPoint_C* firstPoint;
  qelWayPoint_C* lastPoint;
};

// The zoom thresholds of the level of detail, 18 of them in degrees: entry i
// is 2^(17-i) * 0.00004 (qelProj_C::GetZoomThresholds answers the same).
const double* qelLineZoomThresholds();
