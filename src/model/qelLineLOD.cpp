// The line index of one track (segment nodes under the line's root node) and
// its level of detail (each point's minimum zoom level).
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "kyMem.h"
#include "kyPtrList.h"
#include "qelLineSeg.h"
#include "qelObjStore.h"
#include "qelRecords.h"

namespace {

// A point kept by the simplification lies farther than this from its chord
// (degrees); the finest zoom threshold.
constexpr double kKeepDistance = 0.00004;

}  // namespace

const double* qelLineZoomThresholds() {
  // Constant from first use on, so concurrent first calls write equal values.
  static const struct Table {
    double v[18];
    Table() {
      double t = 0.00004;
      for (int i = 17; i >= 0; --i, t *= 2.0) v[i] = t;
    }
  } table;
  return table.v;
}

namespace {

qelObjProj_I* i_ProjOf(const qelObj_C* rec) {
  qelObjStore_I* store = rec->GetObjStore();
  return store ? store->GetObjProj() : nullptr;
}

// Bound of the steps along a chain of track points: a damaged chain must not
// loop for ever.
uint32_t i_PointLimit(const qelObj_C* rec) {
  qelObjStore_I* store = rec->GetObjStore();
  return store ? store->WalkLimitOf(qelUT_WP) : 0;
}

void i_FreeNode(const qelLine_C* line, qelLineSeg_C* node) {
  if (qelObjProj_I* proj = i_ProjOf(line)) proj->FreeSegNode(node);
}

bool i_BoxSet(const qelLineSeg_C* n) {
  return n->geoBox[0] != kyGeoUnset && n->geoBox[1] != kyGeoUnset && n->geoBox[2] != kyGeoUnset &&
         n->geoBox[3] != kyGeoUnset;
}

}  // namespace

qelWayPoint_C* qelLine_C::GetFirstPoint() const {
  return static_cast<qelWayPoint_C*>(i_LookupLive(qelUT_WP, f1stWPID));
}

qelWayPoint_C* qelLine_C::GetLastPoint() const { return static_cast<qelWayPoint_C*>(i_LookupLive(qelUT_WP, fLstWPID)); }

void qelLine_C::ClearSegments() {
  if (!segRoot) return;
  for (qelLineSeg_C* n = segRoot->firstChild; n;) {
    qelLineSeg_C* next = n->next;
    // Points must not keep a node that goes back to the pool.
    int32_t steps = n->pointCount;
    for (qelWayPoint_C* p = n->firstPoint; p && steps-- > 0; p = p->GetNext(-1)) {
      if (p->segNode == n) p->segNode = nullptr;
      if (p == n->lastPoint) break;
    }
    i_FreeNode(this, n);
    n = next;
  }
  segRoot->ClearChildren();
}

qelLineSeg_C* qelLine_C::NewSegment(qelWayPoint_C* first, qelLineSeg_C* after) {
  qelObjProj_I* proj = i_ProjOf(this);
  if (!segRoot || !proj) return nullptr;
  qelLineSeg_C* node = proj->AllocSegNode();
  if (!node) return nullptr;
  node->Init(false, true);
  node->AddPoint(first, nullptr);
  segRoot->AddChild(node, after);
  return node;
}

qelLineSeg_C* qelLine_C::SplitSegment(qelLineSeg_C* full) {
  qelObjProj_I* proj = i_ProjOf(this);
  if (!segRoot || !proj || !full) return nullptr;
  qelLineSeg_C* node = proj->AllocSegNode();
  if (!node) return nullptr;
  node->Init(false, true);
  full->SplitInto(node);
  segRoot->AddChild(node, full);
  return node;
}

void qelLine_C::RebuildSegments() {
  if (!segRoot) return;
  qelLineSeg_C* cur = nullptr;
  qelWayPoint_C* prev = nullptr;
  uint32_t limit = i_PointLimit(this);
  for (qelWayPoint_C* p = GetFirstPoint(); p && limit--; p = p->GetNext(-1)) {
    if (cur && !cur->IsFull()) {
      cur->AddPoint(p, prev);
    } else if (prev) {
      // A full node: the next one starts at the shared boundary point.
      qelLineSeg_C* node = NewSegment(prev, cur);
      if (!node) return;
      cur = node;
      cur->AddPoint(p, prev);
    } else {
      cur = NewSegment(p, cur);
      if (!cur) return;
    }
    prev = p;
  }
}

int qelLine_C::LocatePoint(const qelWayPoint_C* point, qelLineSeg_C** node, qelLineSeg_C** prevNode) const {
  if (node) *node = nullptr;
  if (prevNode) *prevNode = nullptr;
  qelLineSeg_C* n = point ? point->segNode : nullptr;
  if (!n || !segRoot || n->parent != segRoot) return 0;
  if (node) *node = n;
  if (point == n->firstPoint && n->prev) {
    if (prevNode) *prevNode = n->prev;
    return 2;
  }
  return 1;
}

namespace {

// Takes a node that holds a single point out of the line root. The point is
// the boundary it shared with its neighbours; it now belongs to the later of
// them, or to the one before when there is no later one.
void i_DropSingle(qelLine_C* line, qelLineSeg_C* node) {
  qelWayPoint_C* q = node->firstPoint;
  qelLineSeg_C* after = node->next;
  qelLineSeg_C* before = node->prev;
  line->GetSegRoot()->RemoveChild(node);
  i_FreeNode(line, node);
  if (q) q->segNode = after ? after : before;
}

}  // namespace

void qelLine_C::IndexInsertPoint(qelWayPoint_C* point, qelWayPoint_C* after) {
  if (!segRoot || !point) return;
  if (!segRoot->firstChild) {
    NewSegment(point, nullptr);
    return;
  }
  if (!after) {
    // A new first point joins the first node, so that the nodes keep sharing
    // their boundaries; a full first node is split first.
    qelLineSeg_C* first = segRoot->firstChild;
    if (first->IsFull()) SplitSegment(first);
    first->AddPoint(point, nullptr);
    return;
  }
  qelLineSeg_C* node;
  if (!LocatePoint(after, &node, nullptr)) {
    // The after point is not indexed: the index no longer matches the
    // chain, so build it again from the chain.
    ClearSegments();
    RebuildSegments();
    return;
  }
  if (node->IsFull()) {
    if (!node->next && after == node->lastPoint) {
      node = NewSegment(after, node);
      if (!node) return;
    } else {
      // Inside a full node (also the last one): split it, so that no node
      // grows beyond its size and no two nodes overlap. The split walks the
      // chain, in which the new point is already linked: it is taken out for
      // the walk (in memory only), or it would be counted twice.
      int32_t link = after->fNextID;
      after->fNextID = point->fNextID;
      SplitSegment(node);
      after->fNextID = link;
      node = after->segNode;
    }
  }
  node->AddPoint(point, after);
}

void qelLine_C::IndexRemovePoint(qelWayPoint_C* point) {
  qelLineSeg_C* node;
  qelLineSeg_C* prevNode;
  int where = LocatePoint(point, &node, &prevNode);
  if (!where) return;
  if (where == 2 && prevNode->lastPoint == point) prevNode->ReplaceLastPoint(point->GetNext(-1));
  node->RemovePoint(point);
  if (node->pointCount <= 0) {
    segRoot->RemoveChild(node);
    i_FreeNode(this, node);
  } else if (node->pointCount == 1 && segRoot->childCount >= 2) {
    i_DropSingle(this, node);
  }
  if (where == 2 && prevNode->pointCount == 1 && segRoot->childCount >= 2) i_DropSingle(this, prevNode);
  // No longer indexed: its node may go back to the pool and be reused.
  point->segNode = nullptr;
}

bool qelLine_C::RecomputeBoxes() {
  if (!segRoot) return false;
  int32_t pix[4] = {-1, -1, -1, -1};
  double geo[4] = {kyGeoUnset, kyGeoUnset, kyGeoUnset, kyGeoUnset};
  bool pixSet = false, geoSet = false;
  for (qelLineSeg_C* n = segRoot->firstChild; n; n = n->next) {
    if (!n->boxFresh) {
      n->ResetBox();
      int32_t steps = n->pointCount;
      for (qelWayPoint_C* p = n->firstPoint; p && steps-- > 0; p = p->GetNext(-1)) {
        n->AddPosition(p->fPosX, p->fPosY, p->fLongitude, p->fLatitude, true);
        if (p == n->lastPoint) break;
      }
      n->boxFresh = 1;
    }
    // Every node that has a box counts, also one whose points lie on one
    // meridian or parallel: the line's box must hold all its points.
    if (i_BoxSet(n)) {
      if (!geoSet) {
        for (int i = 0; i < 4; ++i) geo[i] = n->geoBox[i];
        geoSet = true;
      } else {
        if (n->geoBox[0] < geo[0]) geo[0] = n->geoBox[0];
        if (n->geoBox[1] < geo[1]) geo[1] = n->geoBox[1];
        if (n->geoBox[2] > geo[2]) geo[2] = n->geoBox[2];
        if (n->geoBox[3] > geo[3]) geo[3] = n->geoBox[3];
      }
    }
    if (n->pixelBox[0] != -1 && n->pixelBox[1] != -1) {
      if (!pixSet) {
        for (int i = 0; i < 4; ++i) pix[i] = n->pixelBox[i];
        pixSet = true;
      } else {
        if (n->pixelBox[0] < pix[0]) pix[0] = n->pixelBox[0];
        if (n->pixelBox[1] < pix[1]) pix[1] = n->pixelBox[1];
        if (n->pixelBox[2] > pix[2]) pix[2] = n->pixelBox[2];
        if (n->pixelBox[3] > pix[3]) pix[3] = n->pixelBox[3];
      }
    }
  }
  segRoot->SetPixelBox(pix[0], pix[1], pix[2], pix[3]);
  segRoot->SetGeoBox(geo[0], geo[1], geo[2], geo[3], true);
  kyGeoQuad_C quad;
  return segRoot->GetGeoBox(&quad);
}

bool qelLine_C::GetBox(kyGeoQuad_C* quad) {
  if (!segRoot) return false;
  if (!segRoot->boxFresh) RecomputeBoxes();
  return segRoot->GetGeoBox(quad);
}

bool qelLine_C::GetPixelBox(kyIntRect_S* rect) {
  if (!segRoot) return false;
  if (!segRoot->boxFresh) RecomputeBoxes();
  return segRoot->GetPixelBox(rect);
}

namespace {

// Boxes meet when they overlap, touching included. A node whose points lie on
// one meridian or parallel has a flat box that is no valid quad, yet its
// track runs there and must be found.
bool i_Meets(double a0, double a1, double b0, double b1) { return a0 <= b1 && b0 <= a1; }

}  // namespace

int qelLine_C::QuerySegments(kyPtrList_C* list, const kyGeoQuad_C& quad) const {
  if (!segRoot || !list) return 0;
  bool all = !quad.IsValid();
  int n = 0;
  for (qelLineSeg_C* s = segRoot->firstChild; s; s = s->next) {
    const double* g = s->geoBox;
    bool meets = all || (i_BoxSet(s) && i_Meets(g[0], g[2], quad.min.lon, quad.max.lon) &&
                         i_Meets(g[1], g[3], quad.min.lat, quad.max.lat));
    if (meets && list->AddTail(s)) ++n;
  }
  return n;
}

int qelLine_C::QuerySegmentsInPixelBox(kyPtrList_C* list, const kyIntRect_S& rect) const {
  if (!segRoot || !list) return 0;
  bool all = !rect.IsValid();
  int n = 0;
  for (qelLineSeg_C* s = segRoot->firstChild; s; s = s->next) {
    const int32_t* p = s->pixelBox;
    bool set = p[0] != -1 && p[1] != -1 && p[2] != -1 && p[3] != -1;
    bool meets =
        all || (set && i_Meets(p[0], p[2], rect.min.x, rect.max.x) && i_Meets(p[1], p[3], rect.min.y, rect.max.y));
    if (meets && list->AddTail(s)) ++n;
  }
  return n;
}

qelLineSeg_C* qelLine_C::GetFirstSegment() const { return segRoot ? segRoot->firstChild : nullptr; }

double qelLine_C::GetLength() const {
  double sum = 0.0;
  for (qelLineSeg_C* s = GetFirstSegment(); s; s = s->next) sum += s->GetLength();
  return sum;
}

int32_t qelLine_C::GetPointCount() const {
  int32_t sum = 0;
  int32_t nodes = 0;
  for (qelLineSeg_C* s = GetFirstSegment(); s; s = s->next) {
    sum += s->pointCount;
    ++nodes;
  }
  return nodes > 1 ? sum - (nodes - 1) : sum;
}

// ---- Level of detail ------------------------------------------------------

double qelWayPoint_C::SquaredDistance(const qelWayPoint_C* other) const {
  double dx = other->fLongitude - fLongitude;
  double dy = other->fLatitude - fLatitude;
  return dx * dx + dy * dy;
}

namespace {

// Distance of p to the segment from a to b in the plane; len2 is |b - a|².
double i_SegDist(const qelWayPoint_C* p, const qelWayPoint_C* a, const qelWayPoint_C* b, double len2) {
  if (len2 == 0.0) return std::sqrt(p->SquaredDistance(a));
  double t = ((p->fLongitude - a->fLongitude) * (b->fLongitude - a->fLongitude) +
              (p->fLatitude - a->fLatitude) * (b->fLatitude - a->fLatitude)) /
             len2;
  if (t <= 0.0) return std::sqrt(p->SquaredDistance(a));
  if (t >= 1.0) return std::sqrt(p->SquaredDistance(b));
  double dx = p->fLongitude - (a->fLongitude + t * (b->fLongitude - a->fLongitude));
  double dy = p->fLatitude - (a->fLatitude + t * (b->fLatitude - a->fLatitude));
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

double qelWayPoint_C::SegmentDistance(const qelWayPoint_C* a, const qelWayPoint_C* b) const {
  return i_SegDist(this, a, b, a->SquaredDistance(b));
}

namespace {

// i_SegDist over plain coordinates, with the same arithmetic in the same
// order, so that both give the same distances to the last bit.
inline double i_SegDistXY(double px, double py, double ax, double ay, double bx, double by, double len2) {
  if (len2 == 0.0) {
    double dx = ax - px;
    double dy = ay - py;
    return std::sqrt(dx * dx + dy * dy);
  }
  double t = ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / len2;
  if (t <= 0.0) {
    double dx = ax - px;
    double dy = ay - py;
    return std::sqrt(dx * dx + dy * dy);
  }
  if (t >= 1.0) {
    double dx = bx - px;
    double dy = by - py;
    return std::sqrt(dx * dx + dy * dy);
  }
  double dx = px - (ax + t * (bx - ax));
  double dy = py - (ay + t * (by - ay));
  return std::sqrt(dx * dx + dy * dy);
}

// Douglas-Peucker over a line's coordinates. The farthest point of a run is
// found as a plain scan would find it (the first of equal distances), but
// blocks of points are passed over when no point of theirs can come near:
// the distance to a segment grows no faster than the distance moved. Without that a track of many like teeth makes every
// run a scan of the rest of the track. Blocks come in three sizes, so that a
// long run needs few bounds.
// Memory for the array of a long chain: from huge pages when large, as a
// fresh array of small pages costs more to fault in than the levels cost to
// compute.
template <class T>
struct i_PageAlloc {
  using value_type = T;
  i_PageAlloc() = default;
  template <class U>
  i_PageAlloc(const i_PageAlloc<U>&) {}
  T* allocate(size_t n) {
    // An empty request still gets a block of its own, as from operator new.
    void* p = n <= std::numeric_limits<size_t>::max() / sizeof(T) ? kyArrayAlloc(n ? n * sizeof(T) : 1) : nullptr;
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) { kyArrayFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const i_PageAlloc<U>&) const { return true; }
};
using i_PointArray = std::vector<qelWayPoint_C*, i_PageAlloc<qelWayPoint_C*>>;

class i_Simplifier {
public:
  // The coordinates are read from the records themselves: copies of them
  // would be as much fresh memory again as the chain's pointers, and on a
  // long track first touches of memory cost more than the reads.
  explicit i_Simplifier(const i_PointArray& points) : m_p(points) {
    const size_t n = points.size();
    // The margin covers rounding, which grows with the coordinates: a
    // point's computed distance may exceed its block's computed bound by a
    // few units in their last place, never by this.
    double largest = 1.0;
    for (size_t i = 0; i < n; ++i) largest = std::max({largest, std::fabs(X(i)), std::fabs(Y(i))});
    m_margin = largest * 1e-11;
    // A block's bound: the distance of its box's centre plus half the
    // box's diagonal (no point of the box lies farther from the centre).
    for (int level = 1; level <= kLevels; ++level) {
      size_t size = Size(level);
      std::vector<double>& boxes = m_boxes[level - 1];
      boxes.resize(n / size * 3);
      for (size_t b = 0; b < n / size; ++b) {
        double x0 = X(b * size), x1 = x0, y0 = Y(b * size), y1 = y0;
        for (size_t i = b * size + 1; i < (b + 1) * size; ++i) {
          const double xi = X(i), yi = Y(i);
          x0 = std::min(x0, xi);
          y0 = std::min(y0, yi);
          x1 = std::max(x1, xi);
          y1 = std::max(y1, yi);
        }
        double* box = &boxes[b * 3];
        box[0] = (x0 + x1) / 2;
        box[1] = (y0 + y1) / 2;
        box[2] = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / 2;
      }
    }
  }

  // The farthest point strictly between a and b from the segment a-b, and
  // its distance; kNone when every distance is 0.
  size_t Farthest(size_t a, size_t b, double* distance) {
    m_ax = X(a);
    m_ay = Y(a);
    m_bx = X(b);
    m_by = Y(b);
    m_len2 = Dist2(a, b);
    m_best = 0.0;
    m_keep = kNone;
    // A good first guess lets most blocks be passed over.
    Seed(a + 1, b);
    Run(a + 1, b, kLevels);
    *distance = m_best;
    return m_keep;
  }

  static constexpr size_t kNone = static_cast<size_t>(-1);

private:
  static constexpr int kLevels = 3;

  static size_t Size(int level) { return size_t(1) << (4 * level); }  // 16, 256, 4096

  double X(size_t i) const { return m_p[i]->fLongitude; }
  double Y(size_t i) const { return m_p[i]->fLatitude; }
  double Dist2(size_t a, size_t b) const {
    double dx = X(b) - X(a);
    double dy = Y(b) - Y(a);
    return dx * dx + dy * dy;
  }
  double Dist(double px, double py) const { return i_SegDistXY(px, py, m_ax, m_ay, m_bx, m_by, m_len2); }
  double Bound(int level, size_t blk) const {
    const double* box = &m_boxes[level - 1][blk * 3];
    return Dist(box[0], box[1]) + box[2];
  }
  // Scans the block of largest bound within [from, to), level by level.
  void Seed(size_t from, size_t to) {
    for (int level = kLevels; level > 0; --level) {
      size_t size = Size(level);
      size_t first = (from + size - 1) / size, end = to / size;
      if (end <= first) continue;
      size_t pick = first;
      double top = Bound(level, first);
      for (size_t blk = first + 1; blk < end; ++blk) {
        double ub = Bound(level, blk);
        if (ub > top) top = ub, pick = blk;
      }
      from = pick * size;
      to = from + size;
    }
    Scan(from, to);
  }
  // [from, to) with the whole blocks of the level that cannot hold a point
  // as far as the best so far passed over.
  void Run(size_t from, size_t to, int level) {
    if (level == 0) {
      Scan(from, to);
      return;
    }
    size_t size = Size(level);
    size_t first = (from + size - 1) / size, end = to / size;
    if (end <= first) {
      Run(from, to, level - 1);
      return;
    }
    Run(from, first * size, level - 1);
    for (size_t blk = first; blk < end; ++blk)
      if (!(Bound(level, blk) < m_best - m_margin)) Run(blk * size, (blk + 1) * size, level - 1);
    Run(end * size, to, level - 1);
  }
  // Points are not scanned in order: of equal distances the earliest wins.
  void Scan(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      double d = Dist(X(i), Y(i));
      if (d > m_best || (d == m_best && m_keep != kNone && i < m_keep)) {
        m_best = d;
        m_keep = i;
      }
    }
  }

  const i_PointArray& m_p;
  std::vector<double> m_boxes[kLevels];  // per block: centre x, centre y, half diagonal
  size_t m_keep = kNone;
  double m_ax = 0.0, m_ay = 0.0, m_bx = 0.0, m_by = 0.0;  // the segment's ends
  double m_len2 = 0.0, m_best = 0.0, m_margin = 0.0;
};

}  // namespace

void qelLine_C::DeferZoomLevels() {
  qelWayPoint_C* first = GetFirstPoint();
  qelWayPoint_C* last = GetLastPoint();
  // Two points keep the levels they have, as BuildZoomLevels leaves them.
  if (!first || !last || first == last || first->GetNext(-1) == last) return;
  uint32_t limit = i_PointLimit(this);
  for (qelWayPoint_C* p = first; p && limit--; p = p->GetNext(-1)) {
    p->lodValue = std::numeric_limits<double>::quiet_NaN();
    if (p == last) break;
  }
  lodPending = 1;
}

void qelWayPoint_C::ResolveLevel() const {
  if (lodValue == lodValue) return;
  if (qelLine_C* line = GetLine()) line->EnsureZoomLevels();
  // A point outside its line's chain is given no level by the line.
  if (lodValue != lodValue) const_cast<qelWayPoint_C*>(this)->lodValue = 0.0;
}

void qelLine_C::BuildZoomLevels() {
  lodPending = 0;
  if (!GetObjStore() || !i_ProjOf(this)) return;
  qelWayPoint_C* first = GetFirstPoint();
  qelWayPoint_C* last = GetLastPoint();
  if (!first || !last || first->GetNext(-1) == last) return;
  uint32_t limit = i_PointLimit(this);

  // The chain once into an array: the simplification reads each point many
  // times, and following the chain's ids each time would cost lookups.
  i_PointArray points;
  size_t expected = static_cast<size_t>(std::max(GetPointCount(), 0)) + 1;
  points.reserve(expected);
  for (qelWayPoint_C* p = first; p && limit--; p = p->GetNext(-1)) {
    points.push_back(p);
    p->lodValue = 0.0;  // kept points get their distance below
    if (p == last) break;
  }
  if (points.size() < 3) return;

  // With an explicit stack: a long track must not exhaust the call stack.
  i_Simplifier simplifier(points);
  std::vector<std::pair<size_t, size_t>> stack;
  stack.emplace_back(0, points.size() - 1);
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    if (b - a < 2) continue;
    double best = 0.0;
    size_t keep = simplifier.Farthest(a, b, &best);
    if (keep != i_Simplifier::kNone && best > kKeepDistance) {
      points[keep]->lodValue = best;
      stack.emplace_back(a, keep);
      stack.emplace_back(keep, b);
    }
  }
  first->lodValue = 0.0;
  last->lodValue = 0.0;
  const double* thresholds = qelLineZoomThresholds();
  for (qelLineSeg_C* s = GetFirstSegment(); s; s = s->next) {
    int32_t steps = s->pointCount;
    for (qelWayPoint_C* p = s->firstPoint; p && p != last && p != s->lastPoint && steps-- > 0; p = p->GetNext(-1)) {
      if (p == first) continue;
      if (p == s->firstPoint) {
        p->lodValue = 0.0;
      } else if (p->lodValue > 0.0) {
        int level = 0;
        while (level < 18 && thresholds[level] > p->lodValue) ++level;
        p->lodValue = level;
      } else {
        p->lodValue = -1.0;
      }
    }
  }
}

int qelLine_C::QueryPointsOfMap(kyPtrList_C* list, bool ownMapOnly, int zoom) const {
  if (!list) return 0;
  if (zoom < 0 || zoom > 17) zoom = -1;
  qelWayPoint_C* first = GetFirstPoint();
  if (!first) return 0;
  int32_t filter = ownMapOnly ? fMapID : 0;
  auto onMap = [filter](const qelWayPoint_C* p) { return filter == 0 || p->fMapID == filter; };
  int n = 0;
  if (onMap(first) && list->AddTail(first)) ++n;
  uint32_t limit = i_PointLimit(this);
  for (qelWayPoint_C* p = first->GetNext(-1); p && limit--; p = p->GetNext(-1)) {
    if (p->fID == fLstWPID) {
      if (onMap(p) && list->AddTail(p)) ++n;
      break;
    }
    int level = p->GetMinZoom();
    bool shown = zoom == -1 || (level != -1 && level <= zoom);
    if (shown && onMap(p) && list->AddTail(p)) ++n;
  }
  return n;
}
