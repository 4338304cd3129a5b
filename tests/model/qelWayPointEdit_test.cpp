// Editing single track points: insertion, prepending, logged points,
// deletion and moves, with the rows they write and the index they keep.
#include <gtest/gtest.h>

#include <vector>

#include "lineTestUtil.h"
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelLineSeg.h"

namespace {

using lt::ProjectTest;

// Adds raw SQL access and a count of row updates to the project fixture. Temporary tables and
// triggers exist only for the connection that made them, so all SQL here runs on the store's own
// connection, the one the edits use.
struct PointEdit : ProjectTest {
  // UPDATEs of the WP and Line tables from now on.
  int64_t Writes(const char* table) { return Int(std::string("SELECT n FROM temp.w_") + table + ";"); }
  // Can be called again to restart the count: tables and triggers are made only once, while the
  // counter row is replaced by a zero. The triggers fire once per updated row, so the numbers are
  // rows, not statements, and inserts are not counted.
  void CountWrites() {
    for (const char* t : {"WP", "Line"}) {
      Sql(std::string("CREATE TEMP TABLE IF NOT EXISTS w_") + t + " (n INT);");
      Sql(std::string("DELETE FROM w_") + t + ";");
      Sql(std::string("INSERT INTO w_") + t + " VALUES (0);");
      Sql(std::string("CREATE TEMP TRIGGER IF NOT EXISTS c_") + t + " AFTER UPDATE ON " + t + " BEGIN UPDATE w_" + t +
          " SET n = n + 1; END;");
    }
  }
  // A failed ASSERT in here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void Sql(const std::string& sql) {
    std::u16string text = mt::U(sql);
    ASSERT_TRUE(store()->GetDB()->GetConn()->RunOnce(text.c_str())) << sql;
  }
  int64_t Int(const std::string& sql) { return mt::QueryInt(store()->GetDB()->GetConn(), sql); }
  // Without a predecessor the point goes to the end of the line. The fixed values (time high part
  // 30, speed 12.5, sensor 0.1, 0.2, 0.3) are the ones LoggedPointsCarryTheirSample reads back.
  qelWayPoint_C* Logged(qelLine_C* line, double lon, uint32_t low, qelWayPoint_C* after = nullptr) {
    return qelLine_C::AddLoggedPoint(proj.get(), line, Pos(lon, 10.0), kyGeoPoint_S(lon, 10.0, 5.0), nullptr, 30, low,
                                     12.5, after, 0, 0, 0, 0, 0, 0.1, 0.2, 0.3);
  }
};

TEST_F(PointEdit, InsertionWritesOnlyTheRowsItChanges) {
  qelLine_C* line = NewLine();
  CountWrites();
  qelWayPoint_C* a = Add(line, 8.0, 10.0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(line->f1stWPID, a->fID);
  EXPECT_EQ(line->fLstWPID, a->fID);
  EXPECT_EQ(a->GetMapID(), proj->GetWorldMap()->fID);
  // Both ends of the line change, but in a single row update. No other point has to be relinked,
  // and the new point's own insert is not counted.
  EXPECT_EQ(Writes("Line"), 1);
  EXPECT_EQ(Writes("WP"), 0);

  CountWrites();
  qelWayPoint_C* b = Add(line, 8.1, 10.0);  // after the last point
  EXPECT_EQ(a->fNextID, b->fID);
  EXPECT_EQ(line->fLstWPID, b->fID);
  // Appending changes fLstWPID in the line's row and fNextID in the row of the former last point,
  // one update each.
  EXPECT_EQ(Writes("Line"), 1);
  EXPECT_EQ(Writes("WP"), 1);

  CountWrites();
  qelWayPoint_C* m = Add(line, 8.05, 10.0, a);  // in the middle
  EXPECT_EQ(a->fNextID, m->fID);
  EXPECT_EQ(m->fNextID, b->fID);
  EXPECT_EQ(line->f1stWPID, a->fID);
  EXPECT_EQ(line->fLstWPID, b->fID);
  // In the middle the ends stay as they are, so the line's row must not be written. Only a gets a
  // new link; m already carries its link to b when its row is inserted.
  EXPECT_EQ(Writes("Line"), 0);
  EXPECT_EQ(Writes("WP"), 1);
  EXPECT_SOUND(proj);
}

TEST_F(PointEdit, InsertionRefusals) {
  qelLine_C* line = NewLine();
  // Longitude 190 lies beyond the valid 180.
  const kyGeoPoint_S bad(190.0, 10.0, 0);
  // Without a map the invalid coordinate is refused; the next call passes a map explicitly and the
  // same coordinate is accepted.
  EXPECT_EQ(qelLine_C::InsertPointAfter(proj.get(), line, Pos(0, 0), bad, nullptr, nullptr, 0, 0, 0, 0, 0), nullptr);
  EXPECT_NE(qelLine_C::InsertPointAfter(proj.get(), line, Pos(0, 0), bad, proj->GetWorldMap(), nullptr, 0, 0, 0, 0, 0),
            nullptr);
  EXPECT_EQ(qelLine_C::InsertPointAfter(proj.get(), nullptr, Pos(0, 0), kyGeoPoint_S(1, 1, 0), nullptr, nullptr, 0, 0,
                                        0, 0, 0),
            nullptr);
  EXPECT_EQ(
      qelLine_C::InsertPointAfter(nullptr, line, Pos(0, 0), kyGeoPoint_S(1, 1, 0), nullptr, nullptr, 0, 0, 0, 0, 0),
      nullptr);
  EXPECT_EQ(qelLine_C::PrependPoint(nullptr, line, Pos(0, 0), kyGeoPoint_S(1, 1, 0), nullptr, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(PointEdit, PrependJoinsTheFirstNode) {
  // Into an empty line, with its readings and order.
  qelLine_C* empty = NewLine();
  qelWayPoint_C* only =
      qelLine_C::PrependPoint(proj.get(), empty, Pos(8, 10), kyGeoPoint_S(8, 10, 3), nullptr, 21.5, 1013, 80, 60, 7);
  ASSERT_NE(only, nullptr);
  EXPECT_EQ(empty->f1stWPID, only->fID);
  EXPECT_EQ(empty->fLstWPID, only->fID);
  EXPECT_EQ(only->GetTemperature(), 21.5);
  EXPECT_EQ(only->GetMBar(), 1013);
  EXPECT_EQ(only->GetBPM(), 80);
  EXPECT_EQ(only->GetRPM(), 60);
  EXPECT_EQ(only->GetOrder(), 7);

  // Before a full first node and before a small one: the point shares the
  // first node, the counts and lengths hold at once.
  for (int n : {512, 20}) {
    // The invariant checks allow 512 points per node, so a prepend to the line of 512 cannot just
    // raise the first node's count to 513. The line of 20 has room to spare.
    qelLine_C* line = Straight(n);
    for (int k = 0; k < 3; ++k) {
      double lon = 7.999 - 0.001 * k;
      qelWayPoint_C* p =
          qelLine_C::PrependPoint(proj.get(), line, Pos(lon, 10), kyGeoPoint_S(lon, 10, 0), nullptr, 0, 0, 0, 0, 0);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(line->f1stWPID, p->fID);
      // k points were prepended before this one, so the line of 512 counts 513, 514 and 515.
      EXPECT_EQ(line->GetPointCount(), n + k + 1);
      // Compared after each prepend, without any recompute call in between, so the length has to
      // be kept up by the prepend itself.
      EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
      ASSERT_SOUND(proj);
    }
  }
}

TEST_F(PointEdit, LoggedPointsCarryTheirSample) {
  qelLine_C* line = NewLine();
  qelWayPoint_C* a = Logged(line, 8.0, 1000);
  ASSERT_NE(a, nullptr);
  uint32_t high = 0, low = 0;
  double speed = 0;
  ASSERT_TRUE(a->GetLogTime(&high, &low, &speed));
  EXPECT_EQ(high, 30u);
  EXPECT_EQ(low, 1000u);
  EXPECT_EQ(speed, 12.5);
  double x, y, z;
  EXPECT_TRUE(a->GetGSensor(&x, &y, &z));
  EXPECT_EQ(z, 0.3);
  qelWayPoint_C* first = qelLine_C::PrependLoggedPoint(proj.get(), line, Pos(7.9, 10), kyGeoPoint_S(7.9, 10, 0),
                                                       nullptr, 30, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(line->GetFirstPoint(), first);
  // The speed pointer may be null when only the time is wanted.
  EXPECT_TRUE(first->GetLogTime(&high, &low, nullptr));
  EXPECT_EQ(low, 500u);
  EXPECT_SOUND(proj);
}

TEST_F(PointEdit, DeletingClosesTheGap) {
  // The only point: the line is empty.
  qelLine_C* one = NewLine();
  qelWayPoint_C* p = Logged(one, 8.0, 1);
  // The id is read before the deletion because the sample's record is looked up by it afterwards.
  int32_t logId = p->GetGPSLogID();
  p->Delete();
  EXPECT_EQ(one->f1stWPID, 0);
  EXPECT_EQ(one->fLstWPID, 0);
  EXPECT_EQ(one->GetFirstSegment(), nullptr);
  // GetObject still returns the record of a freed slot, so a deleted object is recognised by
  // IsFree, not by a null pointer.
  EXPECT_TRUE(store()->GetObject(qelUT_GPSLog, logId)->IsFree());

  // The first point of a timed line: the start time moves on.
  qelLine_C* line = NewLine();
  std::vector<qelWayPoint_C*> pts;
  for (int i = 0; i < 4; ++i) pts.push_back(Logged(line, 8.0 + i * 0.01, 100 + i));
  // The line starts at the time of its first sample, 100. Once pts[0] is deleted the start must
  // move to the sample of pts[1], 101.
  ASSERT_TRUE(line->SetTime(30, 100));
  pts[0]->Delete();
  uint32_t high = 0, low = 0;
  ASSERT_TRUE(line->GetTime(&high, &low));
  EXPECT_EQ(low, 101u);
  EXPECT_EQ(line->f1stWPID, pts[1]->fID);
  // The last point and one in the middle.
  pts[3]->Delete();
  EXPECT_EQ(line->fLstWPID, pts[2]->fID);
  // The new last point must not keep a link to the deleted one.
  EXPECT_EQ(pts[2]->fNextID, 0);
  // With pts[0] and pts[3] gone this is the first of the two remaining points, so the start moves
  // on to pts[2], which is then the whole line.
  pts[1]->Delete();
  EXPECT_EQ(line->f1stWPID, pts[2]->fID);
  EXPECT_SOUND(proj);
}

TEST_F(PointEdit, MovingKeepsLengthAndBoxes) {
  // The two nodes share point 511, so they count 512 and 89 points, together one more than the
  // line has.
  qelLine_C* line = Straight(600);  // nodes 0-511 and 511-599
  std::vector<qelWayPoint_C*> pts = Points(line);
  // A non-positive altitude keeps the point's own.
  kyGeoPoint_S to(8.2, 10.3, -10.0);
  pts[200]->MoveTo(&to);
  // MoveTo writes the altitude it kept back into the caller's struct: -10 goes in and 10, the
  // point's own, comes out.
  EXPECT_EQ(to.alt, 10.0);
  EXPECT_EQ(pts[200]->GetCoord().alt, 10.0);
  EXPECT_EQ(pts[200]->fLatitude, 10.3);
  EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
  ASSERT_SOUND(proj);

  // The shared first point of the second node, moved out of every box.
  qelWayPoint_C* boundary = pts[511];
  std::vector<qelLineSeg_C*> nodes = Nodes(line);
  // A shared point names the later node as its own, so the earlier node can't be found from
  // segNode alone.
  ASSERT_EQ(boundary->segNode, nodes[1]);
  // Map position and coordinate are set by separate calls; the pixel boxes cover the first, the
  // geographic boxes the second.
  boundary->SetMapPos(Pos(8.6, 9.5));
  kyGeoPoint_S out(8.6, 9.5, 0);
  boundary->MoveTo(&out);
  EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
  line->RecomputeBoxes();
  // The moved point ends one node and starts the next, so both boxes have to take it in. Updating
  // just the node it names would leave the first box too small.
  for (qelLineSeg_C* n : nodes) {
    kyGeoQuad_C q;
    ASSERT_TRUE(n->GetGeoBox(&q));
    EXPECT_TRUE(q.Contains(8.6, 9.5));
  }
  // The project bounds follow.
  kyGeoQuad_C bounds;
  ASSERT_TRUE(proj->GetBounds(&bounds));
  EXPECT_TRUE(bounds.Contains(8.6, 9.5));
  EXPECT_SOUND(proj);

  // Back onto the line: boxes that it widened shrink on the next recompute.
  kyGeoPoint_S back(8.511, 10.0, 0);
  boundary->SetMapPos(Pos(8.511, 10.0));
  boundary->MoveTo(&back);
  EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
  EXPECT_SOUND(proj);
  line->RecomputeBoxes();
  // geoBox[1] is the lowest latitude. It had dropped to 9.5 with the excursion and has to return
  // to 10.0; a box that can only grow would stay at 9.5.
  EXPECT_EQ(line->GetSegRoot()->geoBox[1], 10.0);
}

TEST_F(PointEdit, MoveAfterRelinksTheChain) {
  qelLine_C* line = Straight(6);
  std::vector<qelWayPoint_C*> pts = Points(line);
  // Walks the line anew on each call, so it shows the current links, while pts keeps the original
  // numbering.
  auto ids = [&]() {
    std::vector<int32_t> v;
    for (qelWayPoint_C* p : Points(line)) v.push_back(p->fID);
    return v;
  };
  std::vector<int32_t> start = ids();
  // Last to the front.
  pts[5]->MoveAfter(nullptr);
  // The order is now 5, 0, 1, 2, 3, 4, so both ends of the line have changed.
  EXPECT_EQ(line->f1stWPID, pts[5]->fID);
  EXPECT_EQ(line->fLstWPID, pts[4]->fID);
  EXPECT_EQ(ids().size(), 6u);
  ASSERT_SOUND(proj);
  // After the point that already precedes it: nothing changes.
  std::vector<int32_t> now = ids();
  pts[2]->MoveAfter(pts[1]);
  EXPECT_EQ(ids(), now);
  // Back to the end, and one from the front into the middle.
  pts[5]->MoveAfter(pts[4]);
  EXPECT_EQ(ids(), start);
  // From 0, 1, 2, 3, 4, 5 to 1, 2, 3, 0, 4, 5: the start of the line has to move to the former
  // second point as well.
  pts[0]->MoveAfter(pts[3]);
  EXPECT_EQ(ids(), (std::vector<int32_t>{start[1], start[2], start[3], start[0], start[4], start[5]}));
  EXPECT_NEAR(line->GetLength(), Measure(line), 1e-9);
  ASSERT_SOUND(proj);
  // Refused: itself, a point of another line.
  qelLine_C* other = Straight(2);
  // Both calls must leave the order reached above untouched.
  pts[2]->MoveAfter(pts[2]);
  pts[2]->MoveAfter(other->GetFirstPoint());
  EXPECT_EQ(ids(), (std::vector<int32_t>{start[1], start[2], start[3], start[0], start[4], start[5]}));
}

// A run of fixes: one with an invalid position at `bad` (-1: none).
std::vector<qelLoggedFix_S> Fixes(int n, double lon0, int bad = -1) {
  std::vector<qelLoggedFix_S> fixes(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    qelLoggedFix_S& f = fixes[static_cast<size_t>(i)];
    // The latitude climbs from 10.000 to 10.012 and falls back every seven points, so the track is
    // not a straight line.
    const double lon = lon0 + i * 0.001, lat = 10.0 + (i % 7) * 0.002;
    f.pos = ProjectTest::Pos(lon, lat);
    // Longitude 400 makes this one fix invalid while its other fields stay normal. With bad at -1
    // no index matches.
    f.coord = i == bad ? kyGeoPoint_S(400.0, lat, 1.0) : kyGeoPoint_S(lon, lat, 100.0 + i);
    f.timeHigh = 30;
    f.timeLow = 1000u + static_cast<uint32_t>(i);
    // Speeds repeat every 13 fixes; in a run of up to 13 the value 11.0 belongs to index 1 alone,
    // which the failing-write test uses to pick out that sample.
    f.speed = 10.0 + i % 13;
    f.order = -(i % 3);
    f.gx = 0.5;
    f.gy = -0.25;
    f.gz = i * 0.125;
  }
  return fixes;
}

TEST_F(PointEdit, AppendedRunsWriteTheRowsOfSingleAppends) {
  // The same edits twice: point by point through the general insertion (a map
  // given), and in runs; the files must hold the same rows.
  kyWStr_C otherLog;
  qelProj_C single(&otherLog);
  ASSERT_TRUE(single.Open(mt::U(dir.file("single.poi")).c_str()));
  qelType_C* singleType = single.CreateType(u"Track", u"track.png", nullptr, nullptr, qelUT_Line, false);
  // Makes the same edits in either project; runs chooses between one AppendLoggedPoints call per
  // line and one insertion per fix.
  auto build = [&](qelProj_C* p, qelType_C* t, bool runs) {
    qelLine_C* a = p->CreateLine(u"A", t, nullptr, nullptr);
    qelLine_C* b = p->CreateLine(u"B", t, nullptr, nullptr);
    std::vector<qelWayPoint_C*> first;
    for (int i = 0; i < 3; ++i)
      first.push_back(qelLine_C::InsertPointAfter(p, a, Pos(7.0 + i, 10), kyGeoPoint_S(7.0 + i, 10, 1), nullptr,
                                                  nullptr, 0, 0, 0, 0, 0));
    first[1]->Delete();  // a free slot, taken again by the run
    // The long run has 1100 fixes with an invalid one at index 100, so 1099 points are added,
    // enough to need several nodes of 512. The short one covers a run into an empty line.
    const std::vector<qelLoggedFix_S> longRun = Fixes(1100, 8.0, 100), shortRun = Fixes(5, 9.0);
    for (auto [line, fixes] : {std::pair{a, &longRun}, std::pair{b, &shortRun}}) {
      if (runs) {
        std::vector<qelWayPoint_C*> created(fixes->size());
        const int n = static_cast<int>(fixes->size());
        // An invalid fix is skipped and does not end the run; the result counts the points
        // created, 1099 of 1100.
        EXPECT_EQ(qelLine_C::AppendLoggedPoints(p, line, fixes->data(), n, created.data()),
                  n - (fixes == &longRun ? 1 : 0));
        // The output array stays parallel to the fixes, with null in the place of the skipped one.
        for (int i = 0; i < n; ++i) EXPECT_EQ(created[static_cast<size_t>(i)] == nullptr, fixes == &longRun && i == 100) << i;
        EXPECT_EQ(line->GetLastPoint(), created.back());
        continue;
      }
      for (const qelLoggedFix_S& f : *fixes) {
        // The skipping has to be done by hand here, because a given map lets an invalid coordinate
        // through, as InsertionRefusals shows for InsertPointAfter.
        if (!f.coord.IsValid()) continue;
        ASSERT_NE(qelLine_C::AddLoggedPoint(p, line, f.pos, f.coord, p->GetWorldMap(), f.timeHigh, f.timeLow, f.speed,
                                            nullptr, f.temperature, f.mbar, f.bpm, f.rpm, f.order, f.gx, f.gy, f.gz),
                  nullptr);
      }
    }
    EXPECT_SOUND(p);
  };
  build(&single, singleType, false);
  build(proj.get(), type, true);
  ASSERT_TRUE(single.Close());
  // Checks the run's result as loaded from the file, not just as it stood in memory.
  Reopen();
  EXPECT_SOUND(proj);
  proj->Close();
  mt::RawDb ours(path), theirs(dir.file("single.poi"));
  for (const char* table : mt::kTables) {
    // Ordering by rowid makes the comparison cover the ids too: runs must hand them out in the
    // same sequence as single appends, the reused slot included.
    const std::string sql = std::string("SELECT * FROM ") + table + " ORDER BY rowid;";
    EXPECT_EQ(ours.Rows(sql), theirs.Rows(sql)) << table;
  }
  EXPECT_EQ(ours.Rows("SELECT * FROM OB_QELLib ORDER BY rowid;"), theirs.Rows("SELECT * FROM OB_QELLib ORDER BY rowid;"));
}

TEST_F(PointEdit, AFailedWriteEndsTheRunAndKeepsThePointsBefore) {
  qelLine_C* line = NewLine();
  ASSERT_NE(Logged(line, 7.0, 1), nullptr);
  // Ids are handed out in sequence here, so the run's points are expected at firstNew, firstNew +
  // 1 and so on, and the fourth at firstNew + 3.
  const int32_t firstNew = line->GetLastPoint()->fID + 1;
  // The fourth point's row is refused; the second one's sample too.
  Sql("CREATE TEMP TRIGGER refuseWP BEFORE INSERT ON WP WHEN NEW.fID = " + std::to_string(firstNew + 3) +
      " BEGIN SELECT RAISE(ABORT, 'x'); END;");
  Sql("CREATE TEMP TRIGGER refuseLog BEFORE INSERT ON GPSLog WHEN NEW.fGPSSpeed = 11.0"
      " BEGIN SELECT RAISE(ABORT, 'x'); END;");
  const std::vector<qelLoggedFix_S> fixes = Fixes(8, 8.0);
  std::vector<qelWayPoint_C*> created(fixes.size());
  // Indexes 0 to 2 are created, 3 is refused, and 4 to 7 are not created either, although nothing
  // blocks their rows.
  EXPECT_EQ(qelLine_C::AppendLoggedPoints(proj.get(), line, fixes.data(), 8, created.data()), 3);
  for (size_t i = 0; i < created.size(); ++i) EXPECT_EQ(created[i] != nullptr, i < 3) << i;
  EXPECT_EQ(line->GetLastPoint(), created[2]);
  // The third point becomes the end of the line, so neither memory nor the file may hold a link to
  // the refused fourth one.
  EXPECT_EQ(created[2]->fNextID, 0);
  EXPECT_EQ(Int("SELECT fNextID FROM WP WHERE fID = " + std::to_string(created[2]->fID) + ";"), 0);
  EXPECT_EQ(created[1]->GetGPSLogID(), 0) << "the point stays without its sample";
  EXPECT_EQ(Int("SELECT fGPSLogID FROM WP WHERE fID = " + std::to_string(created[1]->fID) + ";"), 0);
  uint32_t high = 0, low = 0;
  EXPECT_TRUE(created[2]->GetLogTime(&high, &low, nullptr));
  EXPECT_EQ(low, 1002u);
  // One point from before the run plus three from it. The samples are one fewer, since the second
  // fix lost its own.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM WP;"), 4);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM GPSLog;"), 3);
  EXPECT_SOUND(proj);
  // The slots of the rows not written were given back.
  Sql("DROP TRIGGER refuseWP;");
  Sql("DROP TRIGGER refuseLog;");
  qelWayPoint_C* next = Logged(line, 9.0, 50);
  ASSERT_NE(next, nullptr);
  // The refused point's id is used next, so the failure leaves no gap in the ids.
  EXPECT_EQ(next->fID, firstNew + 3);
  Reopen();
  EXPECT_SOUND(proj);
  // One point before the run, three from it and one after it, counted on the reloaded line.
  EXPECT_EQ(static_cast<qelLine_C*>(store()->GetFirst(qelUT_Line))->GetPointCount(), 5);
}

}  // namespace
