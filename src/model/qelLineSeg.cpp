// Nodes of the line index: boxes, lengths, children and runs of points.
#include "qelLineSeg.h"

#include "kyPtrList.h"
#include "qelRecords.h"

namespace {

kyGeoPoint_S i_Coord(const qelWayPoint_C* p) { return p->GetCoord(); }

double i_Dist(const qelWayPoint_C* a, const qelWayPoint_C* b) {
  return kyGeoPointDistanceKm(a->GetCoord(), b->GetCoord());
}

// A minimum zoom of 12 shows the point at zooms 12 to 17. The value -1 needs its own test, since
// -1 <= zoom would otherwise pass at every zoom; such a point is seen only when the zoom lies
// outside 0..17 and the filter is off.
bool i_Visible(const qelWayPoint_C* p, int zoom) {
  if (zoom < 0 || zoom > 17) return true;
  int level = p->GetMinZoom();
  return level != -1 && level <= zoom;
}

}  // namespace

// Sets every field, because a node from the pool is plain memory with no constructor to do it.
// Length 0 and unset boxes are exact for a node without points, so both flags may start fresh.
void qelLineSeg_C::Init(bool container, bool leaf) {
  parent = prev = next = firstChild = lastChild = nullptr;
  boxFresh = 1;
  lengthFresh = 1;
  isContainer = container ? 1 : 0;
  isLeaf = leaf ? 1 : 0;
  length = 0.0;
  pointCount = 0;
  childCount = 0;
  firstPoint = lastPoint = nullptr;
  ResetBox();
}

// Leaves boxFresh as it is; a caller that needs another state sets it separately.
void qelLineSeg_C::ResetBox() {
  for (int i = 0; i < 4; ++i) {
    pixelBox[i] = -1;
    geoBox[i] = kyGeoUnset;
  }
}

void qelLineSeg_C::SetPixelBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  kyIntRect_S r(x1, y1, x2, y2);
  pixelBox[0] = r.min.x;
  pixelBox[1] = r.min.y;
  pixelBox[2] = r.max.x;
  pixelBox[3] = r.max.y;
}

void qelLineSeg_C::SetGeoBox(double lon1, double lat1, double lon2, double lat2, bool fresh) {
  kyGeoQuad_C q;
  q.SetBox(lon1, lat1, lon2, lat2);
  geoBox[0] = q.min.lon;
  geoBox[1] = q.min.lat;
  geoBox[2] = q.max.lon;
  geoBox[3] = q.max.lat;
  boxFresh = fresh ? 1 : 0;
}

// The quad is filled even when the result is false, so test the result before using it.
bool qelLineSeg_C::GetGeoBox(kyGeoQuad_C* quad) const {
  if (!quad) return false;
  quad->SetBox(geoBox[0], geoBox[1], geoBox[2], geoBox[3]);
  return quad->IsValid();
}

bool qelLineSeg_C::GetPixelBox(kyIntRect_S* rect) const {
  if (!rect) return false;
  rect->Set(pixelBox[0], pixelBox[1], pixelBox[2], pixelBox[3]);
  return rect->IsValid();
}

// Without grow each coordinate is compared alone: in a box of longitudes 10 to 12, longitude 10
// counts as a touch at any latitude. Such a surplus hit only costs a recomputation of the box.
bool qelLineSeg_C::AddGeoPosition(double lon, double lat, bool grow) {
  bool unset = geoBox[0] == kyGeoUnset || geoBox[1] == kyGeoUnset || geoBox[2] == kyGeoUnset || geoBox[3] == kyGeoUnset;
  if (!grow) return unset || lon == geoBox[0] || lon == geoBox[2] || lat == geoBox[1] || lat == geoBox[3];
  // The first position makes a box of zero size. Plain comparisons with the marker would not do,
  // as a normal longitude is never below -5000 and the minimum would stay there.
  if (unset) {
    geoBox[0] = geoBox[2] = lon;
    geoBox[1] = geoBox[3] = lat;
    return true;
  }
  bool moved = false;
  if (lon < geoBox[0]) geoBox[0] = lon, moved = true;
  if (lon > geoBox[2]) geoBox[2] = lon, moved = true;
  if (lat < geoBox[1]) geoBox[1] = lat, moved = true;
  if (lat > geoBox[3]) geoBox[3] = lat, moved = true;
  return moved;
}

bool qelLineSeg_C::AddPosition(int32_t x, int32_t y, double lon, double lat, bool grow) {
  bool geo = AddGeoPosition(lon, lat, grow);
  bool pix;
  if (grow) {
    pix = false;
    // Each side tests for the marker itself: with -1 as the minimum, no ordinary map position
    // would be smaller and the side would stay unset.
    if (pixelBox[0] == -1 || x < pixelBox[0]) pixelBox[0] = x, pix = true;
    if (pixelBox[1] == -1 || y < pixelBox[1]) pixelBox[1] = y, pix = true;
    if (pixelBox[2] == -1 || x > pixelBox[2]) pixelBox[2] = x, pix = true;
    if (pixelBox[3] == -1 || y > pixelBox[3]) pixelBox[3] = y, pix = true;
  } else {
    pix = x == pixelBox[0] || x == pixelBox[2] || y == pixelBox[1] || y == pixelBox[3];
  }
  // Both halves have already run at this point, so growing the geographic box never skips the
  // pixel box.
  return geo || pix;
}

bool qelLineSeg_C::TouchesEdges(const qelLineSeg_C* node, bool grow) {
  if (!node) return false;
  const int32_t* p = node->pixelBox;
  const double* g = node->geoBox;
  if (grow) {
    // An unset box of the other node has nothing to add; growing by its
    // markers would stretch this node's boxes to -1 and -5000.
    bool changed = false;
    if (g[0] != kyGeoUnset && g[1] != kyGeoUnset && g[2] != kyGeoUnset && g[3] != kyGeoUnset) {
      changed = AddGeoPosition(g[0], g[1], true);
      // The call stands before the || so that it still runs when the first corner has changed the
      // box.
      changed = AddGeoPosition(g[2], g[3], true) || changed;
    }
    // Pass 0 takes the other box's minimum corner, pass 1 its maximum corner; each may widen any
    // side.
    for (int c = 0; c < 2; ++c) {
      int32_t x = p[c * 2], y = p[c * 2 + 1];
      if (x == -1 || y == -1) continue;
      if (pixelBox[0] == -1 || x < pixelBox[0]) pixelBox[0] = x, changed = true;
      if (pixelBox[1] == -1 || y < pixelBox[1]) pixelBox[1] = y, changed = true;
      if (pixelBox[2] == -1 || x > pixelBox[2]) pixelBox[2] = x, changed = true;
      if (pixelBox[3] == -1 || y > pixelBox[3]) pixelBox[3] = y, changed = true;
    }
    return changed;
  }
  // Every corner is tested; any touch is enough.
  bool touched = AddPosition(p[0], p[1], g[0], g[1], false);
  touched = AddPosition(p[2], p[3], g[2], g[3], false) || touched;
  touched = AddPosition(p[0], p[3], g[0], g[3], false) || touched;
  touched = AddPosition(p[2], p[1], g[2], g[1], false) || touched;
  return touched;
}

// A run of n points has n - 1 steps. As neighbouring nodes share their boundary point, the step up
// to it is counted in the earlier node and no step is lost or doubled between them.
double qelLineSeg_C::GetLength() {
  if (!lengthFresh) {
    double sum = 0.0;
    // The point count bounds the walk, so it ends even if lastPoint is not met on the chain.
    int32_t steps = pointCount;
    for (qelWayPoint_C* p = firstPoint; p && p != lastPoint && steps-- > 0;) {
      qelWayPoint_C* n = p->GetNext(-1);
      if (!n) break;
      sum += i_Dist(p, n);
      p = n;
    }
    length = sum;
    lengthFresh = 1;
  }
  return length;
}

// For a node whose own box has just been grown to fit: only the boxes above it still lack the
// change.
void qelLineSeg_C::MarkAncestorsStale() {
  for (qelLineSeg_C* n = parent; n; n = n->parent) n->boxFresh = 0;
}

void qelLineSeg_C::MarkStale() {
  boxFresh = 0;
  MarkAncestorsStale();
}

// The child's old links are overwritten, so it must already be out of any other list, and `after`
// must be a child of this node.
void qelLineSeg_C::AddChild(qelLineSeg_C* child, qelLineSeg_C* after) {
  if (!isContainer || !child) return;
  child->parent = this;
  if (!firstChild) {
    child->prev = child->next = nullptr;
    firstChild = lastChild = child;
  } else if (!after) {
    child->prev = nullptr;
    child->next = firstChild;
    firstChild->prev = child;
    firstChild = child;
  } else {
    child->prev = after;
    child->next = after->next;
    if (after->next) after->next->prev = child;
    after->next = child;
    if (after == lastChild) lastChild = child;
  }
  ++childCount;
  // The new child's box is not yet in this node's box, nor in those above.
  MarkStale();
}

void qelLineSeg_C::RemoveChild(qelLineSeg_C* child) {
  if (!isContainer || !child || child->parent != this) return;
  if (--childCount <= 0) {
    childCount = 0;
    ResetBox();
    firstChild = lastChild = nullptr;
  } else {
    if (child->prev)
      child->prev->next = child->next;
    else
      firstChild = child->next;
    if (child->next)
      child->next->prev = child->prev;
    else
      lastChild = child->prev;
    // A box that the child touched may shrink: walk up while that holds.
    const qelLineSeg_C* gone = child;
    // The walk stops at the first box that is already stale or that the removed box does not
    // touch. Marking a node stale leaves its coordinates in place, so they can still be tested
    // against its parent in the next round.
    for (qelLineSeg_C* n = this; n && n->boxFresh && n->TouchesEdges(gone, false); n = n->parent) {
      n->boxFresh = 0;
      gone = n;
    }
  }
  child->parent = child->prev = child->next = nullptr;
}

void qelLineSeg_C::ClearChildren() {
  ResetBox();
  childCount = 0;
  firstChild = lastChild = nullptr;
}

// The point must already be linked into the chain, because the length of an insertion in the
// middle is taken from its successor.
void qelLineSeg_C::AddPoint(qelWayPoint_C* point, qelWayPoint_C* after) {
  if (!point) return;
  kyGeoPoint_S c = i_Coord(point);
  bool changed = AddPosition(point->fPosX, point->fPosY, c.lon, c.lat, true);
  // The last node to add a point becomes its owner; SplitInto relies on this for the split point
  // and restores the owner of the final one.
  point->segNode = this;
  if (!firstPoint) {
    firstPoint = lastPoint = point;
  } else if (after) {
    // If A to C was 5 km and B goes between them with A to B 3 km and B to C 4 km, the length
    // changes by 3 + 4 - 5 = 2 km.
    length += i_Dist(after, point);
    if (after == lastPoint) {
      lastPoint = point;
    } else if (qelWayPoint_C* following = point->GetNext(-1)) {
      // Linked in between: the new detour replaces the direct step.
      length += i_Dist(point, following) - i_Dist(after, following);
    }
  } else {
    length += i_Dist(point, firstPoint);
    firstPoint = point;
  }
  ++pointCount;
  if (changed) MarkAncestorsStale();
}

// Call this while the point is still linked: the new first point comes from its successor, and the
// new last one is found by walking up to it.
void qelLineSeg_C::RemovePoint(qelWayPoint_C* point) {
  if (!point || !firstPoint) return;
  kyGeoPoint_S c = i_Coord(point);
  bool onEdge = AddPosition(point->fPosX, point->fPosY, c.lon, c.lat, false);
  if (point == firstPoint && point == lastPoint) {
    firstPoint = lastPoint = nullptr;
  } else if (point == firstPoint) {
    firstPoint = point->GetNext(-1);
  } else if (point == lastPoint) {
    lastPoint = FindPrevPoint(point);
  }
  --pointCount;
  // The steps around the gap are not corrected here; GetLength adds up the run again when next
  // asked.
  lengthFresh = 0;
  if (onEdge) MarkStale();
}

// A replacement keeps the point count and does not touch the new point's segNode, since a shared
// boundary point belongs to the later node.
void qelLineSeg_C::ReplaceLastPoint(qelWayPoint_C* point) {
  if (!lastPoint) return;
  kyGeoPoint_S old = i_Coord(lastPoint);
  bool onEdge = AddPosition(lastPoint->fPosX, lastPoint->fPosY, old.lon, old.lat, false);
  if (point) {
    // The new last point may lie outside the box: grow it rather than test
    // it, so that the box keeps holding every point of the run.
    kyGeoPoint_S c = i_Coord(point);
    bool grown = AddPosition(point->fPosX, point->fPosY, c.lon, c.lat, true);
    lastPoint = point;
    // The box was grown for the new point, but the old one may have held an edge that can now move
    // inwards, so this node's own box is stale too.
    if (onEdge)
      MarkStale();
    else if (grown)
      MarkAncestorsStale();
  } else {
    qelWayPoint_C* before = FindPrevPoint(lastPoint);
    lastPoint = before;
    if (!before) firstPoint = nullptr;
    --pointCount;
    if (onEdge) MarkStale();
  }
  lengthFresh = 0;
}

void qelLineSeg_C::SplitInto(qelLineSeg_C* other) {
  if (!other || !firstPoint) return;
  int32_t n = pointCount;
  int32_t i = 0;
  qelWayPoint_C* p = firstPoint;
  // With 512 points the loop makes 257 steps and stops at index 257. The split point is index 258:
  // this node keeps indexes 0 to 258, which is 259 points, and the other gets 258 to 511, which is
  // 254.
  while (i <= n / 2 && p && p != lastPoint) {
    p = p->GetNext(-1);
    ++i;
  }
  qelWayPoint_C* s = p && p != lastPoint ? p->GetNext(-1) : nullptr;
  // Runs of four points or fewer end here unchanged, with the other node still empty.
  if (!s) return;
  qelWayPoint_C* oldLast = lastPoint;
  // A last point shared with the next node belongs to that node and stays so.
  qelLineSeg_C* lastOwner = oldLast->segNode;
  lastPoint = s;
  pointCount = i + 2;
  lengthFresh = 0;
  MarkStale();
  qelWayPoint_C* before = nullptr;
  for (qelWayPoint_C* q = s; q;) {
    // Adding the points also moves their segNode to the other node, including the split point,
    // which is thereby owned by the later node as shared points must be.
    other->AddPoint(q, before);
    if (q == oldLast) break;
    before = q;
    q = q->GetNext(-1);
  }
  if (lastOwner != this) oldLast->segNode = lastOwner;
}

// Both end points are included, so a boundary point is offered by each of the two nodes that share
// it. Only points the list accepted are counted.
int qelLineSeg_C::QueryPoints(kyPtrList_C* list, int zoom) const {
  if (!list) return 0;
  int n = 0;
  int32_t steps = pointCount;
  for (qelWayPoint_C* p = firstPoint; p && steps-- > 0; p = p->GetNext(-1)) {
    if (i_Visible(p, zoom) && list->AddTail(p)) ++n;
    if (p == lastPoint) break;
  }
  return n;
}

// Walks from the first point, so the cost grows with the position in the run.
qelWayPoint_C* qelLineSeg_C::FindPrevPoint(const qelWayPoint_C* point) const {
  if (!point || point == firstPoint) return nullptr;
  int32_t steps = pointCount;
  for (qelWayPoint_C* p = firstPoint; p && p != lastPoint && steps-- > 0;) {
    qelWayPoint_C* n = p->GetNext(-1);
    if (n == point) return p;
    p = n;
  }
  return nullptr;
}

// Changes neither box, length nor segNode; these are left to the caller. When the count comes to
// 1, the point is also the first one.
void qelLineSeg_C::SetLastPoint(qelWayPoint_C* point, bool count) {
  lastPoint = point;
  if (count) ++pointCount;
  if (pointCount == 1) firstPoint = point;
}

qelLineSeg_C* qelLineSeg_C::MergeWithNext(qelLineSeg_C* node, qelLineSeg_C** removed) {
  if (removed) *removed = nullptr;
  if (!isContainer || !node || node->parent != this) return node;
  qelLineSeg_C* s = node->next;
  if (!s) return node;
  // The shared point counts once: 300 and 213 points join to 512, the limit, while 300 and 214
  // would give 513 and are left apart with *removed null.
  if (s->pointCount > 1) {
    // A joined node must stay within the size of a node.
    if (node->pointCount + s->pointCount - 1 > qelSegFullCount + 1) return node;
    // Every point of s but a boundary shared with the node after s now
    // belongs to the joined node.
    int32_t steps = s->pointCount;
    for (qelWayPoint_C* p = s->firstPoint; p && steps-- > 0; p = p->GetNext(-1)) {
      if (p == s->lastPoint) {
        // Only at the end of the line does the last point change owner; otherwise it stays with
        // the node after s.
        if (!s->next) p->segNode = node;
        break;
      }
      p->segNode = node;
    }
    // The runs meet in the shared point, so 2 km and 3 km simply add up to 5 km. If either length
    // is stale, the sum is left to GetLength.
    if (node->lengthFresh && s->lengthFresh)
      node->length += s->length;
    else
      node->lengthFresh = 0;
    node->pointCount += s->pointCount - 1;
    node->SetLastPoint(s->lastPoint, false);
    node->TouchesEdges(s, true);
    // A stale box of s may not be exact, so the joined box inherits the doubt.
    if (!s->boxFresh) node->boxFresh = 0;
  } else if (s->pointCount == 1 && !s->next) {
    // A lone boundary point at the end falls back to the node before it.
    s->firstPoint->segNode = node;
  }
  // Unlinked as a plain child so that the counts and links stay whole; the
  // joined node covers everything s covered.
  if (s->prev) s->prev->next = s->next;
  if (s->next) s->next->prev = s->prev;
  if (s == lastChild) lastChild = node;
  --childCount;
  s->parent = s->prev = s->next = nullptr;
  if (removed) *removed = s;
  return node;
}

// On a join the node passed in is the one unlinked and handed back in *removed; the caller must go
// on with the result instead.
qelLineSeg_C* qelLineSeg_C::MergeWithPrev(qelLineSeg_C* node, qelLineSeg_C** removed) {
  if (removed) *removed = nullptr;
  if (!isContainer || !node || node->parent != this || !node->prev) return node;
  return MergeWithNext(node->prev, removed);
}
