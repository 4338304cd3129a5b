// Log import into a real project: tracks split at time gaps, skipped points,
// POIs for button presses, the stored values, cancel and failure clean-up
// (checked in the project's SQLite file and with the store's invariants), the
// scratch folder, and the whole road from the simulated logger.
#include <gtest/gtest.h>

#include <cstdarg>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../model/storeInvariants.h"
#include "../project/prjTestUtil.h"
#include "DeviceLogDownload.h"
#include "LogImport.h"
#include "LogTrackPoints.h"
#include "deviceOpsTestUtil.h"
#include "deviceProjectFixture.h"
#include "logMemoryBuilder.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;
using prjtest::QueryInt;
using prjtest::QueryText;

namespace {

constexpr int64_t kT0 = 1709335800;  // 2024-03-01 23:30:00 UTC
constexpr int64_t kNow = 1800000000;

struct Pt {
  double offset = 0;  // seconds after kT0, fractions as milliseconds
  float speed = 0;
  int button = 0;
  bool poiOnly = false;
  int valid = 2;
};

LogPoint_S Make(const Pt& s)
{
  LogPoint_S p;
  const int64_t whole = static_cast<int64_t>(s.offset);
  p.time = kT0 + whole;
  p.milliseconds = static_cast<uint16_t>((s.offset - whole) * 1000 + 0.5);
  p.valid = s.valid;
  p.latitude = 48.1 + s.offset * 1e-5;
  p.longitude = 11.5;
  p.height = 500;
  p.speed = s.speed;
  p.button = s.button;
  return p;
}

void Fill(LogPointBuffer& buf, const std::vector<Pt>& pts)
{
  for (const Pt& s : pts) buf.Append(Make(s), s.poiOnly, false);
  ASSERT_EQ(buf.GetCount(), static_cast<int>(pts.size()));
}

// A project "Log" opened by the process's project manager (the POI type comes
// from it) in a fresh workspace.
class LogImportTest : public DeviceProjectTest {
protected:
  LogImportTest() : DeviceProjectTest(u"Log") {}

  DeviceResult Import(const std::vector<Pt>& pts, int gap, const char* prefix = "",
                      DeviceProgress_S* progress = nullptr)
  {
    LogPointBuffer buf(kNow);
    Fill(buf, pts);
    DeviceProgress_S local;
    local.SetRange(90, 100);
    return BuildTracks(proj, route, buf, kyAStr_C(prefix), &created, gap, progress ? *progress : local);
  }

  // Rows of a table in the saved database file.
  long long Rows(const std::string& table)
  {
    EXPECT_EQ(mgr().i_SaveDB(), 0);
    return QueryInt(ws + "/" + prjName + "/obuser.poi", "SELECT COUNT(*) FROM " + table + " WHERE fZero=0;");
  }
  std::string Text(const std::string& sql)
  {
    EXPECT_EQ(mgr().i_SaveDB(), 0);
    return QueryText(ws + "/" + prjName + "/obuser.poi", sql); }

  void ExpectSoundStore() { EXPECT_EQ(storeinv::CheckStore(proj->GetStore(), proj->GetRootSeg()), ""); }
};

TEST_F(LogImportTest, TracksSplitAtGapsAndPointsSkipped)
{
  struct Case {
    const char* what;
    std::vector<Pt> pts;
    int gap;
    std::vector<int> tracks;
  };
  const std::vector<Case> cases = {
      {"61 minutes apart with a gap of an hour", {{0}, {3660}}, 3600, {1, 1}},
      {"60 minutes apart: the gap must be exceeded", {{0}, {3600}}, 3600, {2}},
      {"no gap splitting at 0", {{0}, {3660}}, 0, {2}},
      {"half a second back is skipped", {{0}, {10}, {9.5}}, 0, {2}},
      {"two seconds back starts a track", {{0}, {10}, {8}}, 0, {2, 1}},
      {"negative speed skipped, marked or not", {{0}, {5, -1, 1}, {10}}, 0, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteLogTracks(created);
    ASSERT_EQ(Import(c.pts, c.gap), DEVRES_OK);
    EXPECT_EQ(PointsPerTrack(), c.tracks);
    int total = 0;
    for (int n : c.tracks) total += n;
    EXPECT_EQ(Rows("Line"), static_cast<long long>(c.tracks.size()));
    EXPECT_EQ(Rows("WP"), total);
    EXPECT_EQ(Rows("GPSLog"), total);
    EXPECT_EQ(Rows("POI"), 0);
    ExpectSoundStore();
  }
}

TEST_F(LogImportTest, NothingImportableGives13)
{
  EXPECT_EQ(Import({}, 0), DEVRES_NO_DATA);
  EXPECT_EQ(Import({{0, -1}, {5, -2, 1}}, 0), DEVRES_NO_DATA);
  EXPECT_EQ(created.GetCount(), 0);
  EXPECT_EQ(Rows("Line"), 0);
  EXPECT_EQ(Rows("POI"), 0);
}

TEST_F(LogImportTest, ButtonPressesBecomePois)
{
  // A POI-only record first (no track of its own), a run of presses 2 s
  // apart (one POI), two presses 10 s apart (two POIs).
  ASSERT_EQ(Import({{-100, 0, 1, true}, {0, 0, 1}, {2, 0, 1}, {4, 0, 1}, {6}, {20, 0, 1}, {30, 0, 1}}, 0),
            DEVRES_OK);
  EXPECT_EQ(PointsPerTrack(), std::vector<int>{6});
  EXPECT_EQ(Rows("POI"), 4);
  EXPECT_EQ(Rows("VP"), 3);  // the POI-only record has no track point to tie to
  EXPECT_EQ(Text("SELECT fName FROM POI WHERE fZero=0 ORDER BY fID LIMIT 1;"),
            "Lat:48.099000, Lon:11.500000, Ele:500.000000");
  // The POI of the run sits at its first press.
  EXPECT_EQ(QueryInt(ws + "/" + prjName + "/obuser.poi",
                     "SELECT COUNT(*) FROM POI WHERE fZero=0 AND fName LIKE 'Lat:48.100000,%';"),
            1);
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  ASSERT_EQ(pois.GetCount(), 4);
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    qelPOI_C* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
    qelVStyle_C* style = proj->FindObjStyle(poi);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(prjtest::A(kyWStr_C(style->GetIconName())), "push_to_log.png");
    EXPECT_EQ(poi->GetType(), mgr().GetPlaceMarkType());
  }
  ExpectSoundStore();
}

TEST_F(LogImportTest, NamesInLocalTimeAndStoredValues)
{
  testenv::ScopedTz tz("Europe/Berlin");
  // One line already there: the palette continues after it.
  ASSERT_NE(proj->CreateLine(u"Earlier", route, nullptr, nullptr), nullptr);
  LogPointBuffer buf(kNow);
  LogPoint_S a = Make({0.25, 36.5, 0, false, 4});
  a.gsensorX = 128;
  a.gsensorY = -64;
  a.gsensorZ = 32;
  buf.Append(a, false, false);
  buf.Append(Make({7200, 0, 0, false, 1}), false, false);
  DeviceProgress_S progress;
  progress.SetRange(90, 100);
  ASSERT_EQ(BuildTracks(proj, route, buf, kyAStr_C("Hiker"), &created, 3600, progress), DEVRES_OK);
  EXPECT_EQ(progress.pos, 100);
  ASSERT_EQ(created.GetCount(), 2);
  qelLine_C* first = static_cast<qelLine_C*>(created.GetHead());
  EXPECT_EQ(prjtest::A(kyWStr_C(first->GetName())), "Hiker2024/03/02_00:30");
  EXPECT_EQ(Text("SELECT fName FROM Line WHERE fZero=0 ORDER BY fID DESC LIMIT 1;"), "Hiker2024/03/02_02:30");

  const std::string db = ws + "/" + prjName + "/obuser.poi";
  EXPECT_EQ(Rows("WP"), 2);
  EXPECT_EQ(QueryInt(db, "SELECT fOrder FROM WP WHERE fZero=0 ORDER BY fID LIMIT 1;"), -4);
  EXPECT_EQ(QueryInt(db, "SELECT fOrder FROM WP WHERE fZero=0 ORDER BY fID DESC LIMIT 1;"), 0);
  EXPECT_EQ(QueryText(db, "SELECT fGPSSpeed || ' ' || fGSensorX || ' ' || fGSensorY || ' ' || fGSensorZ "
                          "FROM GPSLog WHERE fZero=0 ORDER BY fID LIMIT 1;"),
            "36.5 2.0 -1.0 0.5");
  kyFileTime_S t;
  t.Set(kT0, 250);
  EXPECT_EQ(QueryInt(db, "SELECT fGPSTime1 FROM GPSLog WHERE fZero=0 ORDER BY fID LIMIT 1;"), t.high);
  EXPECT_EQ(QueryInt(db, "SELECT fGPSTime2 FROM GPSLog WHERE fZero=0 ORDER BY fID LIMIT 1;") & 0xFFFFFFFFll,
            t.low);
  uint32_t high = 0, low = 0;
  ASSERT_TRUE(first->GetTime(&high, &low));
  EXPECT_EQ(high, t.high);
  EXPECT_EQ(low, t.low);

  // Own styles: width 5 and the palette colours after the one line before.
  int index = 1;
  for (kyPtrNode_S* pos = created.GetHeadPosition(); pos; ++index) {
    qelVStyle_C* style = proj->FindObjStyle(static_cast<qelLine_C*>(created.GetNext(pos)));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetWidth(), 5);
    uint8_t r, g, b, al, er, eg, eb, ea;
    style->GetFColorRGBA(&r, &g, &b, &al);
    qelGetDefaultLineColor(index, &er, &eg, &eb, &ea);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{er, eg, eb})) << "track " << index;
  }

  // Without a prefix, and a first point on the previous local day.
  DeleteLogTracks(created);
  ASSERT_EQ(Import({{-3600}}, 0), DEVRES_OK);
  EXPECT_EQ(prjtest::A(kyWStr_C(static_cast<qelLine_C*>(created.GetHead())->GetName())),
            "Track2024/03/01_23:30");
}

TEST_F(LogImportTest, RecordListImport)
{
  testenv::ScopedTz tz("Europe/Berlin");
  LogTrackPointList list(true, true, kNow);
  auto rec = [](int64_t offset, float speed = 10) {
    LogTrackPoint_S r;
    r.SetTrackPoint(false, kT0 + offset, 48.1, 11.5, 500, speed, nullptr, nullptr);
    r.valid = 1;
    return r;
  };
  // The check refuses records without a fix, off the globe, before 2000,
  // with the erased-memory time or more than ten days ahead.
  LogTrackPoint_S bad = rec(0);
  bad.valid = 0;
  EXPECT_FALSE(list.Add(bad, false, false));
  bad = rec(0);
  bad.latitude = 91;
  EXPECT_FALSE(list.Add(bad, false, false));
  for (int64_t t : {int64_t(946684800 - 3600), int64_t(4294967295ll), kNow + 864000}) {
    bad = rec(0);
    bad.time = t;
    EXPECT_FALSE(list.Add(bad, false, false)) << t;
  }
  EXPECT_EQ(list.GetCount(), 0);

  ASSERT_TRUE(list.Add(rec(0), false, false));     // starts the first track, POI at it
  LogTrackPoint_S plain = rec(1);
  ASSERT_TRUE(list.Add(plain, false, false));
  list.Add(rec(2, 1200), false, false);             // implausible speed: skipped
  ASSERT_TRUE(list.Add(rec(3), true, false));       // POI only
  LogTrackPoint_S named = rec(4);
  named.SetTrackStart(0, u"Evening");
  EXPECT_EQ(named.newTrack, 1u);
  ASSERT_TRUE(list.Add(named, false, true));
  ASSERT_EQ(ImportLogTrackPoints(proj, route, list, &created), DEVRES_OK);
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{2, 1}));
  // Names from the UTC time, or the record's own.
  EXPECT_EQ(prjtest::A(kyWStr_C(static_cast<qelLine_C*>(created.GetHead())->GetName())), "Track2024/03/01_23:30");
  EXPECT_EQ(Text("SELECT fName FROM Line WHERE fZero=0 ORDER BY fID DESC LIMIT 1;"), "Evening");
  // Add sets kind 1 for every track record, so each gets its POI.
  EXPECT_EQ(Rows("POI"), 4);
  EXPECT_EQ(Rows("VP"), 3);
  ExpectSoundStore();

  DeleteLogTracks(created);
  EXPECT_EQ(ImportLogTrackPoints(proj, nullptr, list, &created), DEVRES_PROJECT_WRITE);
  EXPECT_EQ(Rows("Line"), 0);
  LogTrackPointList empty(false, false, kNow);
  EXPECT_EQ(ImportLogTrackPoints(proj, route, empty, &created), DEVRES_NO_DATA);
}

// Answers false at the n-th report; records every position.
struct Canceller {
  int cancelAt = 0;
  int calls = 0;
  std::vector<int> positions;
  static bool Fn(int pos, void* user, int code, ...)
  {
    auto* self = static_cast<Canceller*>(user);
    EXPECT_EQ(code, DEVPROG_LINE);
    self->positions.push_back(pos);
    return ++self->calls != self->cancelAt;
  }
};

TEST_F(LogImportTest, CancelAndFailureLeaveNoTrack)
{
  std::vector<Pt> pts;
  for (int i = 0; i < 200; ++i) pts.push_back({i * 10.0 + (i >= 100 ? 7200 : 0), 0, i % 50 == 3 ? 1 : 0});
  pts.push_back({-500, 0, 1, true});  // POI-only records stay, as they are not part of a track

  // Reports at each new track and every 5 per cent of the range.
  Canceller all;
  DeviceProgress_S progress;
  progress.Init(&Canceller::Fn, &all, 0, 100);
  ASSERT_EQ(Import(pts, 3600, "", &progress), DEVRES_OK);
  EXPECT_EQ(all.calls, 20);  // the second track starts at 50 per cent
  for (int p : all.positions) EXPECT_TRUE(p >= 0 && p <= 99) << p;
  EXPECT_EQ(progress.pos, 100);
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{100, 100}));
  DeleteLogTracks(created);

  for (int at : {1, 7, 12, all.calls}) {
    SCOPED_TRACE(at);
    Canceller c;
    c.cancelAt = at;
    progress.Init(&Canceller::Fn, &c, 0, 100);
    EXPECT_EQ(Import(pts, 3600, "", &progress), DEVRES_CANCELLED);
    EXPECT_EQ(created.GetCount(), 0);
    EXPECT_EQ(Rows("Line"), 0);
    EXPECT_EQ(Rows("WP"), 0);
    EXPECT_EQ(Rows("GPSLog"), 0);
    EXPECT_EQ(Rows("VP"), 0);
    ExpectSoundStore();
  }

  // No line type: no track can be made.
  LogPointBuffer buf(kNow);
  Fill(buf, {{0}, {10}});
  DeviceProgress_S quiet;
  EXPECT_EQ(BuildTracks(proj, nullptr, buf, kyAStr_C(""), &created, 0, quiet), DEVRES_PROJECT_WRITE);
  EXPECT_EQ(created.GetCount(), 0);
  EXPECT_EQ(Rows("Line"), 0);
}

TEST_F(LogImportTest, CancelTakesBackOnlyItsOwnTracks)
{
  ASSERT_EQ(Import({{0}, {10}}, 0), DEVRES_OK);
  ASSERT_EQ(created.GetCount(), 1);
  void* earlier = created.GetHead();
  Canceller c;
  c.cancelAt = 1;
  DeviceProgress_S progress;
  progress.Init(&Canceller::Fn, &c, 0, 100);
  EXPECT_EQ(Import({{5000}, {5010}}, 0, "", &progress), DEVRES_CANCELLED);
  ASSERT_EQ(created.GetCount(), 1);
  EXPECT_EQ(created.GetHead(), earlier);
  EXPECT_EQ(Rows("Line"), 1);
  EXPECT_EQ(Rows("WP"), 2);
  ExpectSoundStore();
}

TEST_F(LogImportTest, TargetNamesItsTypes)
{
  // POIs and tracks go to the types the target names, not to those of the
  // open project's defaults.
  qelType_C* own = proj->CreateType(u"Marks", u"Marks", nullptr, nullptr, qelUT_POI, true);
  ASSERT_NE(own, nullptr);
  LogImportTarget_S target;
  target.proj = proj;
  target.lineType = route;
  target.poiType = own;
  kyFileTime_S t;
  t.Set(kT0, 0);
  qelPOI_C* poi = AddLogPoi(target, u"Here", nullptr, kyGeoPoint_S(11, 48, 0), &t);
  ASSERT_NE(poi, nullptr);
  EXPECT_EQ(poi->GetType(), own);
  // Without a named type the project's own "Place Mark" type is found.
  LogImportTarget_S plain = LogImportTarget_S::Of(proj);
  EXPECT_EQ(plain.lineType, route);
  EXPECT_EQ(plain.ResolvePoiType(), mgr().GetPlaceMarkType());
}

TEST_F(LogImportTest, AddFunctionsRefuseMissingArguments)
{
  int counter = 0;
  kyFileTime_S t;
  t.Set(kT0, 0);
  EXPECT_EQ(AddLogTrack(nullptr, route, u"x", t, counter), nullptr);
  EXPECT_EQ(AddLogTrack(proj, route, nullptr, t, counter), nullptr);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(AddLogTrackPoint(proj, nullptr, kyGeoPoint_S(11, 48, 0), t, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(AddLogPoi(proj, nullptr, nullptr, kyGeoPoint_S(11, 48, 0), &t), nullptr);
  qelPOI_C* poi = AddLogPoi(proj, u"Here", nullptr, kyGeoPoint_S(11, 48, 0), nullptr);
  ASSERT_NE(poi, nullptr);
  kyPtrList_C pois;
  pois.AddTail(poi);
  DeleteLogPois(pois);
  EXPECT_EQ(pois.GetCount(), 0);
  EXPECT_EQ(Rows("POI"), 0);
}

TEST(LogImportTempFolder, FreshPrivateFolderOrEmpty)
{
  testenv::TempDir tmp;
  fs::create_directories(tmp.file("TMP"));
  testenv::WriteBytes(tmp.file("TMP1"), {'x'});
  testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
  const std::string a = prjtest::A(MakeTempFolder());
  const std::string b = prjtest::A(MakeTempFolder());
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  for (const std::string& f : {a, b}) {
    EXPECT_EQ(fs::path(f).parent_path(), fs::path(tmp.path()));
    EXPECT_TRUE(fs::is_directory(f));
    EXPECT_TRUE(fs::is_empty(f));
    struct stat st {};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_EQ(testenv::ReadBytes(tmp.file("TMP1")), std::vector<unsigned char>{'x'});

  testenv::ScopedEnv missing("TMPDIR", tmp.file("absent").c_str());
  EXPECT_TRUE(MakeTempFolder().IsEmpty());
}

// The whole road: simulated logger, download, raw copy, decoding, import.
struct StopAtTracks {
  static bool Fn(int, void*, int code, ...) { return code != DEVPROG_LINE; }
};

TEST_F(LogImportTest, FromSimulatedLoggerIntoTheProject)
{
  using namespace loggersim;
  LoggerSimSettings set;
  set.deviceName = "Hiker";
  devops::SimOnCom on(set);
  LogMemoryBuilder b(0x400000);
  for (uint32_t i = 0; i < 50; ++i) {
    LogMemPoint p;
    p.utc = static_cast<uint32_t>(kT0) + i + (i >= 30 ? 7200 : 0);
    p.latitude = 48.1 + i * 1e-4;
    p.longitude = 11.5;
    if (i == 5) p.rcr = 0x0008;
    b.AddPoint(p);
  }
  on.sim.LoadMemory(b);
  const kyWStr_C prefix = mgr().GetActivePrjFolder();

  {
    CDeviceSession session = on.Session(VENDOR_ZEV, &StopAtTracks::Fn, nullptr);
    EXPECT_EQ(DownloadLog(session, prefix.GetBuffer(), nullptr, MakeLogImport(proj, route, &created, 3600)),
              DEVRES_CANCELLED);
    EXPECT_EQ(created.GetCount(), 0);
    EXPECT_EQ(Rows("Line"), 0);
    EXPECT_EQ(Rows("WP"), 0);
  }

  CDeviceSession session = on.Session();
  ASSERT_EQ(DownloadLog(session, prefix.GetBuffer(), nullptr, MakeLogImport(proj, route, &created, 3600)),
            DEVRES_OK);
  EXPECT_EQ(PointsPerTrack(), (std::vector<int>{30, 20}));
  EXPECT_EQ(Rows("Line"), 2);
  EXPECT_EQ(Rows("WP"), 50);
  EXPECT_EQ(Rows("POI"), 1);
  EXPECT_EQ(Rows("VP"), 1);
  EXPECT_EQ(Text("SELECT fName FROM Line WHERE fZero=0 ORDER BY fID LIMIT 1;"), "Hiker2024/03/01_23:30");
  ExpectSoundStore();
}

}  // namespace
