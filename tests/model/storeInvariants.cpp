/*
 * Compares what lines, index nodes and via points claim with what a walk over the records shows,
 * and returns the differences as text; an empty string means none were found. CheckStore runs
 * CheckLine and CheckVPChain on each line and then holds the points against the project's box.
 * CheckLine first walks the point chain, and only a chain without complaints goes on to the index
 * check, which relies on positions in it. Walks are bounded, so links that form a loop end in a
 * report instead of hanging the test.
 */
#include "storeInvariants.h"

#include <cmath>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "kyGeo.h"
#include "qelDB.h"
#include "qelLineSeg.h"
#include "qelObjTable.h"
#include "qelRecords.h"
#include "qelStore.h"

namespace storeinv {

namespace {

// Upper limit for a node's pointCount. A boundary point counts in both of its nodes, so 600 points
// fill nodes of 512 and 89.
constexpr int32_t kNodeMax = 512;

// Collects one text line per difference, each led by the id in line. Callers set that id before
// the first Add; reports whose text is thrown away leave it at 0.
struct Report {
  std::ostringstream out;
  int line = 0;
  template <class... T>
  void Add(const T&... parts) {
    out << "line " << line << ": ";
    (out << ... << parts);
    out << '\n';
  }
  std::string Text() const { return out.str(); }
};

// Step limit for the chain walks. Without a store, database or table it is 0, and a walk then
// reports a loop at its first record.
uint32_t i_Slots(qelStore_C* store, uint8_t userType) {
  qelObjTable_C* table = store && store->GetDB() ? store->GetDB()->TableOf(userType) : nullptr;
  return table ? table->CountOf(false) + 1 : 0;
}

// A freed slot can still be returned by id, so it is treated like a missing point.
qelWayPoint_C* i_Point(qelStore_C* store, int32_t id) {
  qelObj_C* r = store->GetObject(qelUT_WP, id);
  return r && !r->IsFree() ? static_cast<qelWayPoint_C*>(r) : nullptr;
}

double i_Dist(const qelWayPoint_C* a, const qelWayPoint_C* b) {
  return kyGeoPointDistanceKm(a->GetCoord(), b->GetCoord());
}

// The tolerance grows with the values, as sums of many distances carry rounding: near 0 it is
// 1e-9, for two lengths around 100 about 2e-7.
bool i_Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * (1.0 + std::fabs(a) + std::fabs(b)); }

// The box holds lowest longitude, lowest latitude, highest longitude, highest latitude. Its edges
// count as inside, since the outermost points lie exactly on them.
bool i_GeoHolds(const qelLineSeg_C* n, const qelWayPoint_C* p) {
  return n->geoBox[0] <= p->fLongitude && p->fLongitude <= n->geoBox[2] && n->geoBox[1] <= p->fLatitude &&
         p->fLatitude <= n->geoBox[3];
}

bool i_PixHolds(const qelLineSeg_C* n, const qelWayPoint_C* p) {
  if (p->fPosX == -1 || p->fPosY == -1) return true;  // no map position to hold
  return n->pixelBox[0] <= p->fPosX && p->fPosX <= n->pixelBox[2] && n->pixelBox[1] <= p->fPosY &&
         p->fPosY <= n->pixelBox[3];
}

// The chain from f1stWPID; empty (with a report) when it is broken.
std::vector<qelWayPoint_C*> i_Chain(qelStore_C* store, qelLine_C* line, Report& r) {
  std::vector<qelWayPoint_C*> chain;
  // An empty line has 0 at both ends; one end set without the other is a difference in itself.
  if ((line->f1stWPID == 0) != (line->fLstWPID == 0)) r.Add("f1stWPID ", line->f1stWPID, " fLstWPID ", line->fLstWPID);
  uint32_t limit = i_Slots(store, qelUT_WP);
  for (int32_t id = line->f1stWPID; id != 0;) {
    qelWayPoint_C* p = i_Point(store, id);
    if (!p) {
      r.Add("chain names missing point ", id);
      return {};
    }
    // A wrong owner is reported but the walk goes on, unlike a missing point or a loop, which
    // leave nothing usable to follow.
    if (p->fParentID != line->fID) r.Add("point ", id, " names line ", p->fParentID);
    chain.push_back(p);
    if (chain.size() > limit) {
      r.Add("chain loops");
      return {};
    }
    id = p->fNextID;
  }
  if (!chain.empty() && chain.back()->fID != line->fLstWPID)
    r.Add("chain ends at ", chain.back()->fID, " but fLstWPID is ", line->fLstWPID);
  return chain;
}

void i_CheckIndex(qelLine_C* line, const std::vector<qelWayPoint_C*>& chain, Report& r) {
  qelLineSeg_C* root = line->segRoot;
  if (!root) {
    // A group line may do without an index; other lines need a root even when they have no points.
    if (!line->fIsGroup) r.Add("no root node");
    return;
  }
  if (!root->isContainer || root->isLeaf) r.Add("root node is not a container");
  // Links and counts of the root's children.
  std::vector<qelLineSeg_C*> nodes;
  qelLineSeg_C* prev = nullptr;
  for (qelLineSeg_C* n = root->firstChild; n; n = n->next) {
    if (n->prev != prev) r.Add("node ", nodes.size(), " has a wrong prev link");
    if (n->parent != root) r.Add("node ", nodes.size(), " names another parent");
    if (!n->isLeaf || n->isContainer) r.Add("node ", nodes.size(), " is not a segment node");
    nodes.push_back(n);
    prev = n;
    // Neighbouring nodes share one point, so 10 points need at most 9 nodes. A list beyond the
    // point count plus 2 can't be right, and stopping here also ends a loop in the next links.
    if (nodes.size() > chain.size() + 2) {
      r.Add("node list loops or is too long");
      return;
    }
  }
  if (root->lastChild != prev) r.Add("lastChild is not the last node");
  if (root->childCount != static_cast<int32_t>(nodes.size()))
    r.Add("childCount ", root->childCount, " for ", nodes.size(), " nodes");
  if (chain.empty()) {
    if (!nodes.empty()) r.Add(nodes.size(), " nodes for no points");
    return;
  }
  if (nodes.empty()) {
    r.Add("no nodes for ", chain.size(), " points");
    return;
  }

  // The nodes cover the chain in order, sharing their boundaries.
  std::unordered_map<const qelWayPoint_C*, size_t> at;
  // Turns a node's first and last point into positions, so runs can be compared as numbers.
  for (size_t i = 0; i < chain.size(); ++i) at[chain[i]] = i;
  // Where the next node must start: at 0 for the first, then at the last point of the node before.
  // With 600 points the first node ends at 511, so the second has to start at 511.
  size_t pos = 0;
  double total = 0.0;
  for (size_t k = 0; k < nodes.size(); ++k) {
    qelLineSeg_C* n = nodes[k];
    auto first = at.find(n->firstPoint);
    auto last = at.find(n->lastPoint);
    if (first == at.end() || last == at.end()) {
      r.Add("node ", k, " names a point outside the chain");
      return;
    }
    if (first->second != pos) r.Add("node ", k, " starts at point ", first->second, ", expected ", pos);
    // Unsigned, so it wraps when the ends are swapped; the condition below tests for that order
    // separately.
    size_t span = last->second - first->second + 1;
    if (last->second < first->second || static_cast<int32_t>(span) != n->pointCount)
      r.Add("node ", k, " pointCount ", n->pointCount, " for a run of ", span);
    if (n->pointCount > kNodeMax) r.Add("node ", k, " holds ", n->pointCount, " points");
    // A single point is allowed only as the whole line. Between other nodes such a node would
    // cover no step.
    if (nodes.size() > 1 && n->pointCount < 2) r.Add("node ", k, " holds ", n->pointCount, " point(s)");
    double len = 0.0;
    for (size_t i = first->second; i <= last->second && i < chain.size(); ++i) {
      const qelWayPoint_C* p = chain[i];
      // A boundary point belongs to the later node.
      bool ownedHere = i != last->second || k + 1 == nodes.size();
      if (ownedHere && p->segNode != n) r.Add("point ", i, " (id ", p->fID, ") has a wrong node");
      // The step into a node's first point was measured in the node before, so across the nodes
      // each step counts once in total.
      if (i > first->second) len += i_Dist(chain[i - 1], p);
      // A box not marked fresh may be out of date until the next recompute, so it isn't held
      // against the points.
      if (n->boxFresh && (!i_GeoHolds(n, p) || !i_PixHolds(n, p)))
        r.Add("current box of node ", k, " misses point ", i);
      if (root->boxFresh && (!i_GeoHolds(root, p) || !i_PixHolds(root, p)))
        r.Add("current box of the line misses point ", i);
    }
    // The step back through the index, at and just after each boundary.
    for (size_t i : {first->second, first->second + 1}) {
      if (i == 0 || i >= chain.size() || i > last->second) continue;
      if (chain[i]->GetPrev(-1) != chain[i - 1]) r.Add("GetPrev of point ", i, " misses point ", i - 1);
    }
    if (n->lengthFresh && !i_Near(n->length, len))
      r.Add("node ", k, " length ", n->length, " but its points measure ", len);
    total += len;
    pos = last->second;
  }
  if (pos != chain.size() - 1) r.Add("nodes end at point ", pos, " of ", chain.size());
  if (line->GetPointCount() != static_cast<int32_t>(chain.size()))
    r.Add("GetPointCount ", line->GetPointCount(), " for ", chain.size(), " points");
  // Adds up the line's length from the stored node lengths, measuring a node afresh where its
  // stored value is stale, and compares that with the full measurement.
  double cached = 0.0;
  for (qelLineSeg_C* n : nodes) {
    if (n->lengthFresh) {
      cached += n->length;
    } else {
      for (size_t i = at[n->firstPoint] + 1; i <= at[n->lastPoint]; ++i) cached += i_Dist(chain[i - 1], chain[i]);
    }
  }
  if (!i_Near(cached, total)) r.Add("length ", cached, " but the points measure ", total);
}

}  // namespace

std::string CheckLine(qelLine_C* line) {
  Report r;
  if (!line) return "no line\n";
  r.line = line->fID;
  qelStore_C* store = line->GetStore();
  if (!store) return "line without a store\n";
  if (line->IsFree()) {
    r.Add("is deleted");
    return r.Text();
  }
  std::vector<qelWayPoint_C*> chain = i_Chain(store, line, r);
  // A wrong owner or a wrong end is enough to skip the index check, whose messages would just
  // repeat the broken chain.
  if (r.Text().empty()) i_CheckIndex(line, chain, r);
  return r.Text();
}

// Follows the via points from fStartID and checks owner, links and end. With trackOrder it also
// requires the points they name to come in the order of the track.
std::string CheckVPChain(qelLine_C* line, bool trackOrder) {
  Report r;
  if (!line) return "no line\n";
  r.line = line->fID;
  qelStore_C* store = line->GetStore();
  if (!store) return "line without a store\n";
  if ((line->fStartID == 0) != (line->fEndID == 0)) r.Add("fStartID ", line->fStartID, " fEndID ", line->fEndID);
  std::unordered_map<int32_t, size_t> order;
  if (trackOrder) {
    // Faults in the point chain are left to CheckLine. If that chain is broken, order stays empty
    // and via points that name a point are reported as outside the line.
    Report ignore;
    std::vector<qelWayPoint_C*> chain = i_Chain(store, line, ignore);
    for (size_t i = 0; i < chain.size(); ++i) order[chain[i]->fID] = i;
  }
  uint32_t limit = i_Slots(store, qelUT_VP);
  int32_t lastId = 0;
  size_t lastAt = 0;
  uint32_t steps = 0;
  for (int32_t id = line->fStartID; id != 0;) {
    qelObj_C* rec = store->GetObject(qelUT_VP, id);
    if (!rec || rec->IsFree()) {
      r.Add("via chain names missing via point ", id);
      return r.Text();
    }
    auto* vp = static_cast<qelVP_C*>(rec);
    if (vp->fParentID != line->fID) r.Add("via point ", id, " names line ", vp->fParentID);
    // A via point without a point has no place on the track; it is passed over and leaves lastAt
    // as it is. Equal positions are accepted, because several via points may share a point.
    if (trackOrder && vp->fWPID != 0) {
      auto it = order.find(vp->fWPID);
      if (it == order.end())
        r.Add("via point ", id, " names point ", vp->fWPID, " outside the line");
      else if (it->second < lastAt)
        r.Add("via point ", id, " is out of track order");
      else
        lastAt = it->second;
    }
    lastId = id;
    if (++steps > limit) {
      r.Add("via chain loops");
      return r.Text();
    }
    id = vp->fVPID;
  }
  // For an empty chain lastId is still 0, so fEndID has to be 0 as well.
  if (lastId != line->fEndID) r.Add("via chain ends at ", lastId, " but fEndID is ", line->fEndID);
  return r.Text();
}

// Gathers the texts of all lines. With a null projectRoot the checks against the project's node
// are left out.
std::string CheckStore(qelStore_C* store, const qelLineSeg_C* projectRoot) {
  std::string all;
  if (!store) return "no store\n";
  for (qelObj_C* rec = store->GetFirst(qelUT_Line); rec; rec = store->GetNext(rec)) {
    auto* line = static_cast<qelLine_C*>(rec);
    all += CheckLine(line);
    all += CheckVPChain(line, false);
    if (!projectRoot || !line->segRoot) continue;
    std::string tag = "line " + std::to_string(line->fID) + ": ";
    if (line->segRoot->parent != projectRoot) all += tag + "root node not under the project root\n";
    // Like the line boxes, the project box is compared only while it is marked fresh.
    if (!projectRoot->boxFresh) continue;
    // Only a line whose points span a real quad counts towards the bounds.
    Report ignore;
    std::vector<qelWayPoint_C*> chain = i_Chain(store, line, ignore);
    kyGeoQuad_C span;
    for (const qelWayPoint_C* p : chain) span.Expand(p->fLongitude, p->fLatitude);
    if (!span.IsValid()) continue;
    for (const qelWayPoint_C* p : chain) {
      if (!i_GeoHolds(projectRoot, p)) {
        // One missed point per line is enough; the break keeps a box that is far too small from
        // filling the report.
        all += tag + "current project box misses point " + std::to_string(p->fID) + "\n";
        break;
      }
    }
  }
  return all;
}

}  // namespace storeinv
