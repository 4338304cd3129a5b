// A seeded random sequence of track edits (insert, prepend, delete, move,
// reorder, split, merge, delete lines) with the invariant checker after every
// step, and a comparison of every track before and after closing and opening
// the project again.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kyPtrList.h"
#include "lineTestUtil.h"

namespace {

using lt::ProjectTest;

// What a track is, as the file keeps it: ids, links, positions, readings,
// samples, via points and start time.
std::string Describe(qelLine_C* line) {
  std::ostringstream out;
  // 17 significant digits tell any two different doubles apart, so equal text means equal values.
  out.precision(17);
  out << "line " << line->fID << " '" << mt::A(line->GetName()) << "' first " << line->f1stWPID << " last "
      << line->fLstWPID << " vp " << line->fStartID << ".." << line->fEndID << "\n";
  uint32_t h = 0, l = 0;
  // Times are written only when the getter reports one, so h and l left over from an earlier point
  // never get into the text.
  if (line->GetTime(&h, &l)) out << " start " << h << ":" << l << "\n";
  for (qelWayPoint_C* p : ProjectTest::Points(line)) {
    out << " p" << p->fID << " " << p->fLongitude << "," << p->fLatitude << "," << p->fAltitude << " @" << p->fPosX
        << "," << p->fPosY << " #" << p->fOrder << " map " << p->fMapID;
    if (p->GetLogTime(&h, &l, nullptr)) out << " t " << h << ":" << l;
    out << "\n";
  }
  for (qelVP_C* vp = line->GetFirstVP(); vp; vp = vp->GetNextVP()) out << " v" << vp->fID << "->p" << vp->fWPID;
  out << "\n points " << line->GetPointCount() << "\n";
  return out.str();
}

// The generator starts from a fixed seed, so a failing step comes back in the next run. The
// standard leaves the distributions' algorithms open, so another standard library may produce
// another sequence.
struct RandomEdits : ProjectTest {
  std::mt19937 rng{20240501u};
  int order = 0;

  // Gives 0 to n - 1 and needs n of at least 1, which is why callers rule out empty lists first.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  double Jitter() { return std::uniform_real_distribution<double>(-0.002, 0.002)(rng); }

  // Collected anew for each step, since split, merge and delete change which tracks exist.
  std::vector<qelLine_C*> Lines() {
    std::vector<qelLine_C*> v;
    for (qelObj_C* r = store()->GetFirst(qelUT_Line); r; r = store()->GetNext(r))
      v.push_back(static_cast<qelLine_C*>(r));
    return v;
  }
  // A random position near the point, or near the middle of the area.
  std::pair<double, double> Near(const qelWayPoint_C* p) {
    double lon = p ? p->fLongitude : 8.5, lat = p ? p->fLatitude : 47.5;
    return {lon + Jitter(), lat + Jitter()};
  }
  // A null after appends, and the position is then drawn near the last point.
  qelWayPoint_C* Insert(qelLine_C* line, qelWayPoint_C* after, bool logged) {
    auto [lon, lat] = Near(after ? after : line->GetLastPoint());
    ++order;
    if (!logged) return Add(line, lon, lat, after, order);
    // Unsigned arithmetic, so the low word wraps from order 430 on while the high word stays 30.
    auto low = static_cast<uint32_t>(order * 10000000u);
    return qelLine_C::AddLoggedPoint(proj.get(), line, Pos(lon, lat), kyGeoPoint_S(lon, lat, 300.0), nullptr, 30, low,
                                     4.0, after, 0, 0, 0, 0, order, 0, 0, 0);
  }
  void Build(int points, bool timed) {
    qelLine_C* line = NewLine(timed ? u"Timed" : u"Drawn");
    // A failed ASSERT returns from the function, which works only in one returning void. Step
    // returns a string and therefore uses EXPECT.
    for (int i = 0; i < points; ++i) ASSERT_NE(Insert(line, nullptr, timed), nullptr);
    if (timed && line->GetFirstPoint()) {
      uint32_t h, l;
      line->GetFirstPoint()->GetLogTime(&h, &l, nullptr);
      line->SetTime(h, l);
    }
    // A few via points in track order.
    std::vector<qelWayPoint_C*> pts = Points(line);
    for (int k = 0; k < 3 && !pts.empty(); ++k)
      proj->CreateVPAtPoint(u"v", nullptr, line, nullptr, pts[Pick(pts.size())]);
  }

  // One random edit; returns its name for the trace.
  std::string Step() {
    std::vector<qelLine_C*> lines = Lines();
    if (lines.empty()) {
      Build(3, false);
      return "new line";
    }
    qelLine_C* line = lines[Pick(lines.size())];
    std::vector<qelWayPoint_C*> pts = Points(line);
    // Out of 100 draws, about 30 insert, 8 prepend, 20 delete a point, 18 move, 5 reorder, 4
    // split, 8 merge, 2 build levels and 5 delete a track. An edit that does not fit the track
    // returns "nothing", and the store is checked all the same.
    int op = Pick(100);
    if (op < 30) {
      qelWayPoint_C* after = pts.empty() || Pick(4) == 0 ? nullptr : pts[Pick(pts.size())];
      Insert(line, after, Pick(2) == 0);
      return "insert";
    }
    if (op < 38) {
      auto [lon, lat] = Near(line->GetFirstPoint());
      qelLine_C::PrependPoint(proj.get(), line, Pos(lon, lat), kyGeoPoint_S(lon, lat, 0), nullptr, 0, 0, 0, 0, ++order);
      return "prepend";
    }
    if (op < 58) {
      if (pts.empty()) return "nothing";
      std::vector<qelLineSeg_C*> nodes = Nodes(line);
      if (nodes.size() > 1 && Pick(2) == 0) {
        // At a boundary, where nodes shrink, hand over points and go: of
        // any node, or of the smallest, which then goes first.
        size_t k = 1 + Pick(nodes.size() - 1);
        if (Pick(2) == 0) {
          for (size_t j = 1; j < nodes.size(); ++j) {
            if (nodes[j]->pointCount < nodes[k]->pointCount) k = j;
          }
        }
        qelWayPoint_C* b = nodes[k]->firstPoint;
        // The boundary itself or the point on either side; if that neighbour does not exist, the
        // boundary is deleted.
        qelWayPoint_C* around[3] = {b->GetPrev(-1), b, b->GetNext(-1)};
        qelWayPoint_C* p = around[Pick(3)];
        (p ? p : b)->Delete();
        return "delete at a boundary";
      }
      pts[Pick(pts.size())]->Delete();
      return "delete";
    }
    if (op < 76) {
      if (pts.empty()) return "nothing";
      qelWayPoint_C* p = pts[Pick(pts.size())];
      auto [lon, lat] = Near(p);
      // Map position and coordinate are set to the same spot, so the two keep matching.
      p->SetMapPos(Pos(lon, lat));
      kyGeoPoint_S to(lon, lat, Pick(2) ? 0.0 : 120.0);
      p->MoveTo(&to);
      return "move";
    }
    if (op < 81) {
      if (pts.size() < 2) return "nothing";
      qelWayPoint_C* p = pts[Pick(pts.size())];
      // The target may be p itself or the point already before it, so moves that change nothing
      // are tried too.
      p->MoveAfter(Pick(5) == 0 ? nullptr : pts[Pick(pts.size())]);
      return "reorder";
    }
    if (op < 85) {
      if (pts.size() < 2) return "nothing";
      qelLine_C* cut = nullptr;
      // The last point is never drawn, as no points follow it to form the second track.
      EXPECT_TRUE(qelLine_C::SplitAtPoint(pts[Pick(pts.size() - 1)], &cut));
      return "split";
    }
    if (op < 93) {
      if (lines.size() < 2) return "nothing";
      kyPtrList_C list;
      list.AddTail(line);
      for (int k = 0, n = 1 + Pick(2); k < n; ++k) {
        qelLine_C* other = lines[Pick(lines.size())];
        // A track must not be listed twice. If only repeats are drawn, the list holds one track,
        // and that merge is tried as well.
        if (!list.Find(other)) list.AddTail(other);
      }
      qelLine_C::MergeLines(&list);
      return "merge";
    }
    if (op < 95) {
      line->BuildZoomLevels();
      return "levels";
    }
    // The smallest of many lines goes, so that long tracks stay.
    if (lines.size() <= 5) return "nothing";
    qelLine_C* small = lines[0];
    for (qelLine_C* l : lines) {
      if (l->GetPointCount() < small->GetPointCount()) small = l;
    }
    qelLine_C::Delete(small, false);
    return "delete line";
  }
};

TEST_F(RandomEdits, EveryStepKeepsTheStoreSoundAndTheFileKeepsIt) {
  // Tracks of 2 and 1024 points are timed, the others drawn. 513 and 1024 are the sizes at which a
  // last node of just two points appears.
  for (int n : {1, 2, 5, 513, 1024, 1300}) Build(n, n % 2 == 0);
  ASSERT_SOUND(proj);
  for (int step = 0; step < 2000; ++step) {
    std::string op = Step();
    // The checker is called directly so that the message can name the step and its edit. The run
    // ends at the first problem, as later steps would build on a broken store.
    std::string problems = storeinv::CheckStore(store(), proj->GetRootSeg());
    ASSERT_EQ(problems, "") << "step " << step << ": " << op;
  }
  kyGeoQuad_C bounds;
  proj->GetBounds(&bounds);
  ASSERT_SOUND(proj);

  // Keyed by id, because the track objects are fetched anew after Reopen.
  std::map<int32_t, std::string> before;
  std::map<int32_t, double> length;
  for (qelLine_C* line : Lines()) {
    before[line->fID] = Describe(line);
    length[line->fID] = line->GetLength();
  }
  Reopen();
  ASSERT_SOUND(proj);
  std::map<int32_t, std::string> after;
  for (qelLine_C* line : Lines()) {
    after[line->fID] = Describe(line);
    // Lengths are sums that may round differently, so they are compared apart from the text. The
    // tolerance grows with the length but stays at 1e-9 for a track of length 0.
    EXPECT_NEAR(line->GetLength(), length[line->fID], 1e-9 * (1 + length[line->fID])) << line->fID;
  }
  // Comparing whole maps also catches a track that was lost or added.
  EXPECT_EQ(after, before);
}

}  // namespace
