// A track point's neighbours along its line: the next and the previous point
// shown at a zoom level (through the line's segment index where it helps),
// and the via point that names it.
#include "qelLineSeg.h"
#include "qelRecordUtil.h"
#include "qelRecords.h"

using qelrec::WalkLimit;

qelWayPoint_C* qelWayPoint_C::GetNext(int level) const {
  auto next = [](const qelWayPoint_C* p) {
    return static_cast<qelWayPoint_C*>(p->i_LookupLive(qelUT_WP, p->fNextID));
  };
  if (level < 0 || level > 17) return next(this);
  uint32_t limit = WalkLimit(this, qelUT_WP);
  for (qelWayPoint_C* p = next(this); p && limit--; p = next(p)) {
    int zoom = p->GetMinZoom();
    if (zoom != -1 && zoom <= level) return p;
  }
  return nullptr;
}

qelWayPoint_C* qelWayPoint_C::GetPrev(int level) const {
  if (level < 0 || level > 17) level = -1;
  qelLine_C* line = GetLine();
  if (!line) return nullptr;
  auto* first = static_cast<qelWayPoint_C*>(i_LookupLive(qelUT_WP, line->f1stWPID));
  if (!first || first == this) return nullptr;
  if (level == -1) {
    // The segment index finds the point before within one node: the
    // previous node's when this is the shared first point of its node.
    qelLineSeg_C* node;
    qelLineSeg_C* before;
    int where = line->LocatePoint(this, &node, &before);
    qelWayPoint_C* found = where == 2 ? before->FindPrevPoint(this) : where == 1 ? node->FindPrevPoint(this) : nullptr;
    if (found) return found;
  }
  // Walk the line's chain from its first point up to this one.
  uint32_t limit = WalkLimit(this, qelUT_WP);
  qelWayPoint_C* prev = nullptr;
  qelWayPoint_C* shown = first;
  for (qelWayPoint_C* p = first; p && limit--;) {
    if (p == this) return level == -1 ? prev : shown;
    int zoom = p->GetMinZoom();
    if (level != -1 && zoom != -1 && zoom <= level) shown = p;
    prev = p;
    p = static_cast<qelWayPoint_C*>(p->i_LookupLive(qelUT_WP, p->fNextID));
  }
  return nullptr;  // not in its line's chain
}

qelVP_C* qelWayPoint_C::GetVP() const {
  qelLine_C* line = GetLine();
  if (!line || line->fStartID == 0) return nullptr;
  uint32_t limit = WalkLimit(this, qelUT_VP);
  for (auto* vp = static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, line->fStartID)); vp && limit--;
       vp = static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, vp->fVPID))) {
    if (vp->fWPID == fID) return vp;
  }
  return nullptr;
}
