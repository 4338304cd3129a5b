// Whole-track operations: start and end times, the records a track refers
// to, splitting after a point, merging tracks, and deleting a track with
// everything that hangs on it.
#include "qelLineEdit.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "kyFileTime.h"
#include "kyPtrList.h"
#include "kyWStr.h"
#include "qelLineSeg.h"
#include "qelRecords.h"
#include "qelRecordUtil.h"

namespace {

// The new line's own style takes the old one's look; the outline colour and
// the define and style types are its own.
void i_CopyStyle(qelObjProj_I* proj, const qelLine_C* from, qelLine_C* to) {
  // With no style on the old line, the new one gets none here either.
  qelVStyle_C* src = from->GetStyle();
  if (!src) return;
  qelVStyle_C* dst = proj->CreateObjStyle(to);
  if (!dst) return;
  if (src->fVSIconName) dst->SetIconName(src->fVSIconName, false);
  // The OR sets the top eight bits and keeps the lower 24: 0x00112233 becomes 0xFF112233. The same
  // goes for the second colour.
  dst->SetFColor(src->fVSFColor | 0xFF000000u, false);
  dst->SetBColor(src->fVSBColor | 0xFF000000u, false);
  dst->SetWidth(src->fVSWidth, false);
  dst->SetHeight(src->fVSHeight, false);
  dst->SetPattern(src->fVSPattern, false);
  if (src->fVSPatternName) dst->SetPatternName(src->fVSPatternName, false);
  dst->SetFontSize(src->fVSFontSize, false);
  if (src->fVSFontName) dst->SetFontName(src->fVSFontName, false);
  dst->Save();
}

// Both delete paths call this first, while the line's record still exists for the project to find
// the style by.
void i_DropStyle(qelLine_C* line) {
  if (qelVStyle_C* style = line->GetStyle()) style->Detach(line);
}

}  // namespace

// ---- Style ----------------------------------------------------------------

qelVStyle_C* qelLine_C::GetStyle() const {
  qelObjStore_I* store = GetObjStore();
  qelObjProj_I* proj = store ? store->GetObjProj() : nullptr;
  return proj ? proj->FindObjStyle(this) : nullptr;
}

// False when the line has no style of its own; none is created here, unlike in i_CopyStyle.
bool qelLine_C::SetLineWidth(int32_t width) {
  qelVStyle_C* style = GetStyle();
  return style && style->SetWidth(width, true);
}

bool qelLine_C::SetLineStyle(int32_t pattern) {
  qelVStyle_C* style = GetStyle();
  return style && style->SetPattern(pattern, true);
}

// ---- Times ----------------------------------------------------------------

bool qelLine_C::SetTime(uint32_t high, uint32_t low) {
  qelObjStore_I* store = GetObjStore();
  return store && qelrec::SetTimeProps(store, this, high, low, &qelObjStore_I::FindProp);
}

// Not const, as reading can write: stored halves that differ from the first point's time are
// corrected on the way.
bool qelLine_C::GetTime(uint32_t* high, uint32_t* low) {
  qelObjStore_I* store = GetObjStore();
  if (!store) return false;
  qelProp_C* t1 = store->FindProp(qelUT_PropInt, this, qelrec::kTimeHigh);
  qelProp_C* t2 = store->FindProp(qelUT_PropInt, this, qelrec::kTimeLow);
  // Both halves must be stored. Without them the answer is false, even if the first point has a
  // time.
  if (!t1 || !t2) return false;
  auto h = static_cast<uint32_t>(t1->GetInt());
  auto l = static_cast<uint32_t>(t2->GetInt());
  // The stored start time follows the first point's own time.
  uint32_t ph, pl;
  if (qelWayPoint_C* first = GetFirstPoint(); first && first->GetLogTime(&ph, &pl, nullptr)) {
    // Each half is written just when it differs, so reading a line that is in step changes
    // nothing. The assignment inside the call also updates the value handed out: stored 5 with a
    // point at 7 stores 7 and returns 7.
    if (ph != h) t1->SetInt(static_cast<int32_t>(h = ph), true);
    if (pl != l) t2->SetInt(static_cast<int32_t>(l = pl), true);
  }
  if (high) *high = h;
  if (low) *low = l;
  return true;
}

// The end time is not stored on the line but read from the last point, so it needs no upkeep when
// the track grows or shrinks.
bool qelLine_C::GetEndTime(uint32_t* high, uint32_t* low) const {
  qelWayPoint_C* last = GetLastPoint();
  return last && last->GetLogTime(high, low, nullptr);
}

// True from the sixth point with a non-zero millisecond part on; five are not enough. They need
// not be consecutive, and points without a log time are passed over.
bool qelLine_C::HasSubSecondTimes(qelWayPoint_C* first) {
  if (!first) return false;
  int count = 0;
  uint32_t limit = qelrec::WalkLimit(first, qelUT_WP);
  for (qelWayPoint_C* p = first; p && limit--; p = p->GetNext(-1)) {
    uint32_t h, l;
    if (!p->GetLogTime(&h, &l, nullptr)) continue;
    int y, mo, d, hh, mi, s, ms = 0;
    if (kyFileTime_S(h, l).ToUtc(&y, &mo, &d, &hh, &mi, &s, 0, &ms) && ms != 0 && ++count > 5) return true;
  }
  return false;
}

int qelCompareLineTime(qelLine_C* a, qelLine_C* b) {
  return qelrec::CompareTimes(a, b);
}

// ---- Records the track refers to ------------------------------------------

qelType_C* qelLine_C::GetType() const { return static_cast<qelType_C*>(i_LookupLive(qelUT_TypeD, fTypeID)); }
// These references are ids resolved on each call. The casts hold because each lookup asks for the
// record kind it casts to.
qelMap_C* qelLine_C::GetMap() const { return static_cast<qelMap_C*>(i_LookupLive(qelUT_Map, fMapID)); }
qelVP_C* qelLine_C::GetFirstVP() const { return static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, fStartID)); }
qelVP_C* qelLine_C::GetLastVP() const { return static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, fEndID)); }
qelLine_C* qelLine_C::GetParentLine() const { return static_cast<qelLine_C*>(i_LookupLive(qelUT_Line, fParentID)); }
qelVP_C* qelLine_C::GetParentVP() const { return static_cast<qelVP_C*>(i_LookupLive(qelUT_VP, fVPID)); }

// Asks the store by this line's id instead of following the chain from fStartID. The delete
// functions rely on this to reach via points that the chain does not.
int qelLine_C::QueryVPs(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  return store ? store->QueryVPRows(list, qelUT_VP, fID, 0, 0, nullptr) : 0;
}

int qelLine_C::QueryChildLines(kyPtrList_C* list) const {
  qelObjStore_I* store = GetObjStore();
  if (!store || !IsGroup()) return 0;
  return store->QueryLineRows(list, qelUT_Line, fID, 0, false, 0, nullptr);
}

// Finds the last via point naming a track point strictly before the given one. SplitAtPoint takes
// it as the end of the via point chain that stays.
qelVP_C* qelLine_C::FindVPBefore(const qelWayPoint_C* point) const {
  if (fStartID == 0 || !point) return nullptr;
  // For each point the chain names: the last via point of the first run of
  // consecutive via points naming it (what qelWayPoint_C::QueryVPs lists).
  std::unordered_map<int32_t, qelVP_C*> named;
  // The point of the run in progress, 0 outside a run. For via points naming 7, 7, 9, 7 the second
  // one is kept for 7: the 9 ends the run, and the last 7 finds its entry taken.
  int32_t runPoint = 0;
  uint32_t limit = qelrec::WalkLimit(this, qelUT_VP);
  for (qelVP_C* vp = GetFirstVP(); vp && limit--; vp = vp->GetNextVP()) {
    int32_t w = vp->fWPID;
    if (w != 0 && w == runPoint) {
      named[w] = vp;
    } else if (w != 0 && named.emplace(w, vp).second) {
      runPoint = w;
    } else {
      runPoint = 0;
    }
  }
  if (named.empty()) return nullptr;

  // Walk back node by node from the point; each node's points are listed
  // forwards and searched backwards.
  qelLineSeg_C* node;
  qelLineSeg_C* before;
  // A result of 2 means that the point is the first of its node and also the last of the one
  // before, so nothing in its own node precedes it and the search starts at the earlier node.
  int where = LocatePoint(point, &node, &before);
  if (!where) {
    // Not indexed: one walk from the start.
    qelVP_C* found = nullptr;
    uint32_t steps = qelrec::WalkLimit(this, qelUT_WP);
    // A later match replaces an earlier one, so what remains is the match nearest before the
    // point.
    for (qelWayPoint_C* p = GetFirstPoint(); p && p != point && steps--; p = p->GetNext(-1)) {
      auto it = named.find(p->fID);
      if (it != named.end()) found = it->second;
    }
    return found;
  }
  std::vector<qelWayPoint_C*> run;
  const qelWayPoint_C* bound = point;
  for (qelLineSeg_C* n = where == 2 ? before : node; n; n = n->prev) {
    run.clear();
    int32_t steps = n->pointCount;
    for (qelWayPoint_C* p = n->firstPoint; p && p != bound && steps-- > 0; p = p->GetNext(-1)) run.push_back(p);
    for (auto it = run.rbegin(); it != run.rend(); ++it) {
      auto hit = named.find((*it)->fID);
      if (hit != named.end()) return hit->second;
    }
    // Neighbouring nodes share their boundary point. With nodes A B C D and D E F and a search
    // from F, the first run is D E; the next stops at D and lists A B C.
    bound = n->firstPoint;
  }
  return nullptr;
}

// ---- Split ----------------------------------------------------------------

bool qelLine_C::SplitAtPoint(qelWayPoint_C* point, qelLine_C** newLine) {
  // Cleared at once, so that a caller sees null after every failed return. The line split is the
  // one the point belongs to, not necessarily this one.
  if (newLine) *newLine = nullptr;
  qelLine_C* line = point ? point->GetLine() : nullptr;
  // Nothing follows the last point, so a split there would leave the new line empty.
  if (!line || line->fLstWPID == point->fID) return false;
  qelWayPoint_C* start = point->GetNext(-1);
  if (!start) return false;
  qelObjStore_I* store = line->GetObjStore();
  qelObjProj_I* proj = store ? store->GetObjProj() : nullptr;
  if (!proj) return false;
  // Searched from the point after the split, so that via points naming the split point itself
  // stay. It must come before ClearSegments, as the search uses the segment index.
  qelVP_C* keepVP = line->FindVPBefore(start);

  kyWStr_C name;
  // "Tour" gives "Tour-2"; a line without a name gives "-2".
  name.Format(u"%s-2", line->fName ? line->fName : u"");
  qelLine_C* cut = proj->CreateLine(name.GetBuffer(), line->GetType(), line->GetMap(), nullptr);
  if (!cut) return false;
  // Cleared while the chain is still whole: clearing follows the point links to take each point
  // off its node, and past a cut link it would leave points naming freed nodes.
  line->ClearSegments();
  i_CopyStyle(proj, line, cut);

  // The points from the one after the split point on.
  qelWayPoint_C* lastMoved = nullptr;
  uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
  for (qelWayPoint_C* p = start; p && limit--; p = p->GetNext(-1)) {
    // Just the owner changes; the links among the moved points already form the new line's chain.
    p->SetParentID(cut->fID, true);
    // First round only: this point becomes the head of the new line and, if it has a log time,
    // gives it its start time.
    if (!lastMoved) {
      cut->Set1stWPID(p->fID, false);
      uint32_t h, l;
      if (p->GetLogTime(&h, &l, nullptr)) cut->SetTime(h, l);
    }
    lastMoved = p;
  }

  // The via point chain is in track order: everything after the last via
  // point that stays goes with the cut-off points, also further via points of
  // one track point and via points that name no track point.
  qelVP_C* firstVP = keepVP ? keepVP->GetNextVP() : line->GetFirstVP();
  // Stays null when no via point moves; the new line's start and end ids are then left alone.
  qelVP_C* lastVP = nullptr;
  limit = qelrec::WalkLimit(line, qelUT_VP);
  for (qelVP_C* vp = firstVP; vp && limit--; vp = vp->GetNextVP()) {
    vp->SetParentID(cut->fID, true);
    lastVP = vp;
  }
  if (keepVP) {
    // Cut after the walk above, which took its first via point from this link.
    keepVP->SetVPID(0, true);
    line->SetEndID(keepVP->fID, false);
  } else {
    // No via point stays, so the old line must not go on naming a chain that now belongs to the
    // new one.
    line->SetStartID(0, false);
    line->SetEndID(0, false);
  }
  // RebuildSegments follows the links until they end, so without this cut the old line would index
  // the new line's points too.
  point->SetNextID(0, true);
  line->SetLstWPID(point->fID, false);
  line->Save();
  if (lastVP) {
    cut->SetStartID(firstVP->fID, false);
    cut->SetEndID(lastVP->fID, false);
  }
  cut->SetLstWPID(lastMoved->fID, false);
  cut->Save();

  // Links and end ids must be final by now. Segments come before zoom levels, since
  // BuildZoomLevels goes through the segments to turn distances into levels.
  line->RebuildSegments();
  line->BuildZoomLevels();
  cut->RebuildSegments();
  cut->BuildZoomLevels();
  if (newLine) *newLine = cut;
  return true;
}

// ---- Merge ----------------------------------------------------------------

qelLine_C* qelLine_C::MergeLines(kyPtrList_C* list) {
  // The line that sorts first survives and takes over the points and via points of the others,
  // which are deleted. The list is emptied and ends up holding the survivor; a list of one line is
  // returned as it is.
  if (!list || list->IsEmpty()) return nullptr;
  if (list->GetCount() == 1) return static_cast<qelLine_C*>(list->GetHead());
  std::vector<qelLine_C*> lines;
  for (kyPtrNode_S* pos = list->GetHeadPosition(); pos;) {
    if (auto* l = static_cast<qelLine_C*>(list->GetNext(pos))) lines.push_back(l);
  }
  list->RemoveAll();
  if (lines.empty()) return nullptr;
  // Stable, so lines with equal start times, or with none, are joined in the order of the list.
  std::stable_sort(lines.begin(), lines.end(), qelLineTimeLess);

  qelLine_C* result = lines.front();
  // The running tails of both chains, moved on as each line is appended.
  qelWayPoint_C* lastPoint = result->GetLastPoint();
  qelVP_C* lastVP = result->GetLastVP();
  result->ClearSegments();
  // The setters below stand to the left of the ||, so they run even when the flag is already set.
  bool resultChanged = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    qelLine_C* l = lines[i];
    // A list naming the surviving line twice must not append it to itself, which would close its
    // chain into a loop.
    if (l == result) continue;
    l->ClearSegments();
    // The whole via point chain of l, in chain order, after the result's.
    uint32_t limit = qelrec::WalkLimit(l, qelUT_VP);
    // Inside l's chain the links already fit, so normally just the joint to the result's last via
    // point is written.
    for (qelVP_C* vp = l->GetFirstVP(); vp && limit--; vp = vp->GetNextVP()) {
      if (!lastVP)
        resultChanged = result->SetStartID(vp->fID, false) || resultChanged;
      else if (lastVP->fVPID != vp->fID)
        lastVP->SetVPID(vp->fID, true);
      vp->SetParentID(result->fID, true);
      lastVP = vp;
    }
    limit = qelrec::WalkLimit(l, qelUT_WP);
    qelWayPoint_C* first = l->GetFirstPoint();
    for (qelWayPoint_C* p = first; p && limit--; p = p->GetNext(-1)) {
      // As with the via points, the joint is all that needs linking: to the last point so far, or
      // as the head when the result had no points.
      if (p == first) {
        if (lastPoint)
          lastPoint->SetNextID(p->fID, true);
        else
          resultChanged = result->Set1stWPID(p->fID, false) || resultChanged;
      }
      p->SetParentID(result->fID, true);
      lastPoint = p;
    }
    // The moved records belong to the result now, so l gives up its ids before it is deleted.
    // DeleteEmptied is used because Delete would take the track points along.
    l->SetStartID(0, false);
    l->SetEndID(0, false);
    l->Set1stWPID(0, false);
    l->SetLstWPID(0, false);
    DeleteEmptied(l);
  }
  if (lastVP) resultChanged = result->SetEndID(lastVP->fID, false) || resultChanged;
  // A link left on the last via point would lead the chain on beyond the line's end id.
  if (lastVP && lastVP->fVPID != 0) lastVP->SetVPID(0, true);
  if (lastPoint) resultChanged = result->SetLstWPID(lastPoint->fID, false) || resultChanged;
  if (resultChanged) result->Save();
  result->RebuildSegments();
  result->BuildZoomLevels();
  list->AddTail(result);
  return result;
}

// ---- Delete ---------------------------------------------------------------

void qelLine_C::i_DropFromIndex(bool markRoot) {
  // The parent is read from the root node before that node is freed. Delete asks for the parent to
  // be marked stale, as its points vanish; DeleteEmptied does not, as it deletes none of the
  // line's own points.
  if (!segRoot) return;
  ClearSegments();
  qelObjStore_I* store = GetObjStore();
  qelObjProj_I* proj = store ? store->GetObjProj() : nullptr;
  if (qelLineSeg_C* top = segRoot->parent) {
    top->RemoveChild(segRoot);
    if (markRoot) top->MarkStale();
  }
  if (proj) proj->FreeSegNode(segRoot);
  segRoot = nullptr;
}

namespace {

// The start time belongs to the line: a later line that takes the freed id
// must not inherit it. Dropped in the reverse of the order SetTime makes
// them, so that a line made again (an undo) takes back the same rows.
void i_DropTimeProps(qelObjStore_I* store, qelLine_C* line) {
  for (const kyWChar* name : {qelrec::kTimeLow, qelrec::kTimeHigh})
    if (qelProp_C* prop = store->FindProp(qelUT_PropInt, line, name)) store->DeleteObject(prop);
}

}  // namespace

void qelLine_C::Delete(qelLine_C* line, bool deletePOIs) {
  qelObjStore_I* store = line ? line->GetObjStore() : nullptr;
  if (!store) return;
  i_DropStyle(line);
  i_DropTimeProps(store, line);
  std::vector<int32_t> pois;
  kyPtrList_C vps;
  line->QueryVPs(&vps);
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (vp->IsFree()) continue;
    // Read before the via point is deleted, and each id kept once: 4, 0, 4, 9 gives 4 and 9.
    if (vp->fPOIID != 0 && std::find(pois.begin(), pois.end(), vp->fPOIID) == pois.end()) pois.push_back(vp->fPOIID);
    vp->Delete();
  }
  if (deletePOIs) {
    for (int32_t id : pois) {
      // Looked up again by id, as the record may be gone by now.
      qelObj_C* poi = store->GetObject(qelUT_POI, id);
      if (poi && !poi->IsFree()) static_cast<qelPOI_C*>(poi)->Delete();
    }
  }
  // The index goes first: its nodes must not outlive the points they name.
  bool group = line->IsGroup();
  if (!group) line->i_DropFromIndex(true);
  uint32_t limit = qelrec::WalkLimit(line, qelUT_WP);
  for (qelWayPoint_C* p = line->GetFirstPoint(); p && limit--;) {
    // The next point is fetched first, because the link is part of the record about to be deleted.
    qelWayPoint_C* next = p->GetNext(-1);
    p->DeleteWithSample(store);
    p = next;
  }
  if (group) {
    kyPtrList_C children;
    line->QueryChildLines(&children);
    for (kyPtrNode_S* pos = children.GetHeadPosition(); pos;) {
      auto* child = static_cast<qelLine_C*>(children.GetNext(pos));
      // Children are deleted with false, so the POIs of their via points stay even when the caller
      // asked for POIs to go.
      if (!child->IsFree()) Delete(child, false);
    }
  }
  store->DeleteObject(line);
}

// For a line whose points have moved elsewhere: like Delete, but it leaves track points and POIs
// alone. Via points still naming the line are deleted; those already given to another line are
// not.
void qelLine_C::DeleteEmptied(qelLine_C* line) {
  qelObjStore_I* store = line ? line->GetObjStore() : nullptr;
  if (!store) return;
  i_DropStyle(line);
  i_DropTimeProps(store, line);
  kyPtrList_C vps;
  line->QueryVPs(&vps);
  for (kyPtrNode_S* pos = vps.GetHeadPosition(); pos;) {
    auto* vp = static_cast<qelVP_C*>(vps.GetNext(pos));
    if (!vp->IsFree()) vp->Delete();
  }
  if (line->IsGroup()) {
    kyPtrList_C children;
    line->QueryChildLines(&children);
    for (kyPtrNode_S* pos = children.GetHeadPosition(); pos;) {
      auto* child = static_cast<qelLine_C*>(children.GetNext(pos));
      if (!child->IsFree()) Delete(child, false);
    }
  } else {
    // The root node goes back to the project before the record that holds it is deleted.
    line->i_DropFromIndex(false);
  }
  store->DeleteObject(line);
}

// ---- Script array of lines --------------------------------------------------

