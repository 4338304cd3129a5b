// The mirelta program run whole with a play file that opens an archive,
// removes points (once leaving a track under two points), splits, undoes,
// redoes, merges, removes, undoes, redoes, saves and exits. The saved
// project's rows are read back with sqlite3; the command record holds each
// step as it was recorded, and replaying that record on the same archive
// gives the same tracks, points and times. A track whose photo placemarks
// have lost their photo files is removed and brought back by undo, also
// after another placemark was renamed or described meanwhile. The
// Speed/Altitude chart, read from the running program by a probe, shows the
// track's figures the first time it draws.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "kyFileTime.h"
#include "kyUnicode.h"
#include "missingTool.h"
#include "photoFixtures.h"
#include "photoTimeText.h"
#include "prjZip.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "rowLinks.h"
#include "testEnv.h"
#include "toolRunner.h"

namespace fs = std::filesystem;

namespace {

using e2e::Narrow;
using e2e::Utf16;

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

struct Built {
  std::vector<std::vector<int>> points;  // point ids per track
  std::vector<int> lines;
};

// Three tracks of 10, 3 and 4 logged points on circles 40 degrees wide, 36
// degrees of arc apart, so that every point stays visible at every zoom level
// (no removal takes hidden neighbours with it); starting 0, 1000 and 2000 s
// after the base.
Built MakeArchive(const std::string& ws, const std::string& archive)
{
  Built b;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(W(ws).c_str());
  kyWStr_C name(u"Trips");
  int code = 0;
  if (!mgr.CreateNewProject(name, code, true))
    return b;
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* type = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
  const struct {
    const char16_t* name;
    int n;
    int start;
    double centreLon;
  } tracks[] = {{u"One", 10, 0, 0.0}, {u"Two", 3, 1000, 100.0}, {u"Three", 4, 2000, -100.0}};
  int t = 0;
  for (const auto& tr : tracks) {
    qelLine_C* line = proj->CreateLine(tr.name, type, nullptr, nullptr);
    b.lines.push_back(line->GetID());
    b.points.emplace_back();
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < tr.n; ++i) {
      kyFileTime_S time;
      time.Set(1236236709 + tr.start + i, 0);
      const double a = i * 36.0 * 3.141592653589793 / 180.0;
      const double lon = tr.centreLon + 40.0 * std::cos(a), lat = 40.0 * std::sin(a);
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, t), kyGeoPoint_S(lon, lat, 400 + i), nullptr,
                                        time.high, time.low, 5.0 + i, after, 0, 0, 0, 0, 0, 0, 0, 0);
      b.points.back().push_back(after->GetID());
      if (i == 0)
        line->SetTime(time.high, time.low);
    }
    ++t;
  }
  mgr.SaveProject();
  mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(W(archive).c_str()).GetBuffer());
  mgr.CloseActiveProject();
  return b;
}

std::string Obj(const char* type, int id)
{
  return " { \"objectId\" : " + std::to_string(id) + " , \"objectType\" : \"" + type + "\" } ";
}

// In the record's own layout, so the record can be compared byte for byte.
std::string Remove(std::vector<int> ids)
{
  std::string s = "removeObject( { \"objectAry\" :  [ ";
  for (size_t i = 0; i < ids.size(); ++i)
    s += (i ? " , " : "") + Obj("waypoint", ids[i]);
  return s + " ]  } );\r\r\n";
}

// The output of sqlite3 on the file; "!" when it failed.
std::string Sql(const std::string& db, const std::string& query)
{
  static int n = 0;
  const std::string out = db + ".q" + std::to_string(++n);
  const int rc = testenv::RunTool({testenv::FindProgram("sqlite3"), "-readonly", db, query}, out, out + ".err");
  std::string text;
  for (unsigned char c : testenv::ReadBytes(out))
    text.push_back(static_cast<char>(c));
  fs::remove(out);
  fs::remove(out + ".err");
  return rc == 0 ? text : "!";
}

std::string FindDb(const std::string& root);

// The project database inside an archive, unpacked by the project manager
// into the workspace.
std::string Unpack(const std::string& ws, const std::string& archive)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(W(ws).c_str());
  int code = 0;
  const kyWStr_C name = mgr.ImportProjectArchive(W(archive).c_str(), code, false, nullptr, nullptr, nullptr);
  mgr.CloseActiveProject();
  return FindDb(ws);
}

std::string FindDb(const std::string& root)
{
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(root, ec))
    if (e.path().filename() == "obuser.poi")
      return e.path().string();
  return std::string();
}

// A walk of 16 logged points a minute apart, six photos each taken 10 s
// after an even point and matched to it by the photo library (automatic
// placemarks bound to their points by via points), and two placemarks of
// the user's. Unless kept, the photos' files are gone afterwards, as on
// another machine.
void MakePhotoWalk(const std::string& ws, const std::string& archive, const std::string& photos, bool keep = false)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(W(ws).c_str());
  kyWStr_C name(u"Walk");
  int code = 0;
  ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
  qelProj_C* proj = mgr.GetActiveProj();
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  fs::create_directories(photos);
  std::vector<uint64_t> shots;
  for (int i = 0; i < 6; ++i) {
    char shot[32];
    std::snprintf(shot, sizeof shot, "2009:09:30 10:%02d:10", 2 * i);
    const std::string path = photos + "/p" + std::to_string(i) + ".jpg";
    testenv::WriteBytes(path, phototest::Jpeg(32, 24, phototest::CameraBlock(shot)));
    CPhoto* photo = lib.AddPhoto(W(path).c_str());
    ASSERT_NE(photo, nullptr) << path;
    shots.push_back(photoAddMinutes(photo->GetShotTime(), lib.m_nPhotoBias));
  }
  std::sort(shots.begin(), shots.end());
  qelType_C* type = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
  qelLine_C* line = proj->CreateLine(u"Walk", type, nullptr, nullptr);
  ASSERT_NE(line, nullptr);
  qelWayPoint_C* after = nullptr;
  const uint64_t start = shots[0] - 10 * 10000000ULL;
  for (int i = 0; i < 16; ++i) {
    const uint64_t t = start + i * 60 * 10000000ULL;
    after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0), kyGeoPoint_S(8.5 + i * 0.003, 47.3, 400),
                                      nullptr, uint32_t(t >> 32), uint32_t(t), 1.5, after, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  line->SetTime(uint32_t(start >> 32), uint32_t(start));
  lib.AutoBind();
  for (int i = 0; i < 2; ++i)
    ASSERT_NE(proj->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                              kyGeoPoint_S(9.0 + i * 0.1, 47.0, 0), nullptr, 0),
              nullptr);
  mgr.SetModified(true);
  ASSERT_EQ(mgr.SaveProject(), PRJ_OK);
  ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(W(archive).c_str()).GetBuffer()), PRJ_OK);
  mgr.CloseActiveProject();
  lib.Clear();
  if (!keep)
    fs::remove_all(photos);
}

class TrackE2e : public e2e::ProgramTest {
protected:
  std::string Record() const { return Narrow(testenv::ReadBytes(State("cmdLog.cmd"))); }
  // Tracks with their points' positions and times, for comparing two runs.
  // The live placemarks, and the track point each one is bound to by a live
  // via point (by the point's logged time).
  static std::string Placemarks(const std::string& db)
  {
    return Sql(db, "SELECT fID, fName FROM POI WHERE fZero = 0 ORDER BY fID;");
  }
  static std::string Bindings(const std::string& db)
  {
    return Sql(db, "SELECT p.fID, g.fGPSTime1, g.fGPSTime2 FROM VP v JOIN POI p ON p.fID = v.fPOIID AND p.fZero = 0 "
                   "JOIN WP w ON w.fID = v.fWPID AND w.fZero = 0 JOIN Line l ON l.fID = w.fParentID AND l.fZero = 0 "
                   "AND l.fID = v.fParentID JOIN GPSLog g ON g.fID = w.fGPSLogID WHERE v.fZero = 0 ORDER BY p.fID;");
  }
  std::string Content(const std::string& db)
  {
    return Sql(db,
               "SELECT l.fName, w.fLongitude, w.fLatitude, g.fGPSTime1, g.fGPSTime2 FROM Line l JOIN WP w ON "
               "w.fParentID = l.fID AND w.fZero = 0 LEFT JOIN GPSLog g ON g.fID = w.fGPSLogID WHERE l.fZero = 0 "
               "ORDER BY l.fName, g.fGPSTime1, g.fGPSTime2, w.fLongitude;");
  }
};

}  // namespace

TEST_F(TrackE2e, EditsUndoRedoSaveAndReplay)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const std::string archive = dir_.file("Trips.obm");
  Built b;
  {
    testenv::TempDir ws;
    b = MakeArchive(ws.path(), archive);
  }
  ASSERT_TRUE(testenv::FileExists(archive));
  const std::vector<int>& one = b.points[0];
  const std::vector<int>& two = b.points[1];
  const std::vector<int>& three = b.points[2];

  std::string play;
  play += Remove({one[5], one[6]});
  play += Remove({two[0], two[1]});  // leaves "Two" a single point: it goes
  play += "splitTrack( { \"wayPointId\" : " + std::to_string(one[2]) + " } );\r\r\n";
  play += "undo();\r\r\nredo();\r\r\n";
  play += "mergeTrack( { \"trackIdList\" :  [ " + std::to_string(b.lines[2]) + " , " + std::to_string(b.lines[0]) +
          " ]  } );\r\r\n";
  play += Remove({three[1]});
  play += "undo();\r\r\nredo();\r\r\n";
  const std::string out = dir_.file("Out.obm");
  play += "saveProject();\r\r\n";
  play += "exportProject( { \"exportFileName\" : \"" + out + "\" , \"projectName\" : \"Trips\" } );\r\r\n";
  play += "exitProg();\r\r\n";
  const std::string playFile = dir_.file("play.cmd");
  testenv::WriteBytes(playFile, Utf16(play));
  ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
  EXPECT_EQ(Shown(), "");

  // The record: the opening, then every step as the script gives it (a
  // replayed removal takes its objects in the recorded order).
  const std::string open = "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\n";
  EXPECT_EQ(Record(), open + play);

  testenv::TempDir unpacked;
  const std::string db = Unpack(unpacked.path() + "/a", out);
  ASSERT_FALSE(db.empty());
  auto live = [&](const char* table) { return Sql(db, std::string("SELECT COUNT(*) FROM ") + table + " WHERE fZero=0;"); };
  // "One" (its first three points and the merged "Three" less one point) and
  // "One-2" (the rest of "One" after the split).
  EXPECT_EQ(Sql(db, "SELECT fName FROM Line WHERE fZero=0 ORDER BY fName;"), "One\nOne-2\n");
  EXPECT_EQ(live("Line"), "2\n");
  EXPECT_EQ(live("WP"), "11\n");
  EXPECT_EQ(live("GPSLog"), "11\n");
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM WP w JOIN Line l ON l.fID = w.fParentID AND l.fName = 'One' "
                    "WHERE w.fZero = 0;"),
            "6\n");
  // Nothing left behind by the deleted and merged tracks.
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM PropInt p WHERE p.fZero=0 AND p.fObjType=11 AND NOT EXISTS "
                    "(SELECT 1 FROM Line l WHERE l.fID = p.fObjID AND l.fZero = 0);"),
            "0\n");
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM VStyle v WHERE v.fZero=0 AND v.fVSDefineType=11 AND v.fName NOT IN "
                    "(SELECT 'Line_' || fID FROM Line WHERE fZero=0);"),
            "0\n");
  EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM WP w WHERE w.fZero=0 AND NOT EXISTS "
                    "(SELECT 1 FROM Line l WHERE l.fID = w.fParentID AND l.fZero = 0);"),
            "0\n");
  const std::string first = Content(db);
  ASSERT_FALSE(first.empty());

  // The record replayed on the same archive gives the same project.
  fs::remove(out);
  const std::string replay = dir_.file("replay.cmd");
  testenv::WriteBytes(replay, testenv::ReadBytes(State("cmdLog.cmd")));
  ASSERT_EQ(Run({"-play:" + replay}), 0);
  const std::string db2 = Unpack(unpacked.path() + "/b", out);
  ASSERT_FALSE(db2.empty());
  EXPECT_EQ(Content(db2), first);
}

// An archive whose database another tool left in WAL mode, its last commit
// (a point renamed) still in "obuser.poi-wal": opened, a point removed and
// one renamed, then written by an export, and in a second run by "Save
// changes? Yes" at exit. Each archive holds the edits and the commit of the
// "-wal", and no side file of SQLite's.
TEST_F(TrackE2e, EditsOfAnArchiveInWalModeReachTheArchive)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const std::string made = dir_.file("made");
  fs::create_directories(made);
  {
    testenv::TempDir ws;
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(W(ws.path()).c_str());
    kyWStr_C name(u"Trip");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    for (int i = 0; i < 10; ++i)
      ASSERT_NE(mgr.GetActiveProj()->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(i, i),
                                               kyGeoPoint_S(11 + i * 0.01, 47, 0), nullptr, 0),
                nullptr);
    mgr.SetModified(true);
    ASSERT_EQ(mgr.SaveProject(), PRJ_OK);
    const std::string folder = ws.path() + "/Trip";
    fs::copy_file(folder + "/obuser.obx", made + "/obuser.obx");
    fs::copy_file(folder + "/obuser.poi", made + "/obuser.poi");
    mgr.CloseActiveProject();
  }
  {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open((made + "/obuser.poi").c_str(), &h), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(h, "PRAGMA journal_mode = WAL; UPDATE POI SET fName = 'From wal' WHERE fID = 3;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // Packed while the tool still has the file open: the commit is in "-wal" only.
    fs::copy_file(made + "/obuser.poi", made + "/w.poi");
    fs::copy_file(made + "/obuser.poi-wal", made + "/w.poi-wal");
    sqlite3_close(h);
  }
  const std::string pristine = dir_.file("pristine.obm");
  {
    prjZipWriter_C zip;
    ASSERT_TRUE(zip.Create(W(pristine).c_str()));
    ASSERT_TRUE(zip.AddFile(u"obuser.obx", W(made + "/obuser.obx").c_str()));
    ASSERT_TRUE(zip.AddFile(u"obuser.poi", W(made + "/w.poi").c_str()));
    ASSERT_TRUE(zip.AddFile(u"obuser.poi-wal", W(made + "/w.poi-wal").c_str()));
    ASSERT_TRUE(zip.Close());
  }
  auto check = [&](const std::string& archive, const std::string& where) {
    SCOPED_TRACE(where);
    prjZipReader_C zip;
    ASSERT_TRUE(zip.Open(W(archive).c_str()));
    for (int i = 0; i < zip.GetCount() && zip.GoTo(i); ++i) {
      const std::string name = kyWcsToUtf8(zip.GetName().GetBuffer());
      for (const std::string suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            << name;
    }
    zip.Close();
    testenv::TempDir unpacked;
    const std::string db = Unpack(unpacked.path() + "/a", archive);
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(Sql(db, "SELECT fID, fName FROM POI WHERE fZero = 0 AND fName <> 'Hut' ORDER BY fID;"),
              "1|Renamed\n3|From wal\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM POI WHERE fZero = 0;"), "9\n");
  };
  const std::string archive = dir_.file("Trip.obm");
  const std::string edits = "removeObject( { \"objectAry\" :  [ " + Obj("placemark", 2) +
                            " ]  } );\r\r\nobjectProperty( { \"objectType\" : \"placemark\" , \"objectId\" : 1 , "
                            "\"objectInfo\" : { \"name\" : \"Renamed\" } } );\r\r\n";
  const std::string playFile = dir_.file("play.cmd");

  // The export.
  fs::copy_file(pristine, archive);
  fs::create_directories(dir_.file("out"));
  const std::string out = dir_.file("out/Trip.obm");
  testenv::WriteBytes(playFile, Utf16(edits + "exportProject( { \"exportFileName\" : \"" + out +
                                      "\" , \"projectName\" : \"Trip\" } );\r\r\nexitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
  EXPECT_EQ(Shown(), "");
  check(out, "export");

  // "Save changes? Yes" at exit, into the archive the project came from.
  fs::remove(archive);
  fs::copy_file(pristine, archive);
  testenv::WriteText(answers_, "yes\n");
  testenv::WriteBytes(playFile, Utf16(edits + "exitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
  EXPECT_NE(Shown().find("Save changes to Trip?"), std::string::npos) << Shown();
  check(archive, "save at exit");
}

// The walk's track removed while its photo files are missing: the
// placemarks stay; the undo brings the track back with every placemark bound
// to its point again, none deleted and none made anew, and so does an undo
// after a redo.
TEST_F(TrackE2e, UndoOfATrackRemovalKeepsAndBindsThePlacemarksOfMissingPhotos)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const std::string archive = dir_.file("Walk.obm");
  {
    testenv::TempDir ws;
    ASSERT_NO_FATAL_FAILURE(MakePhotoWalk(ws.path(), archive, dir_.file("photos")));
  }
  testenv::TempDir unpacked;
  const std::string source = Unpack(unpacked.path() + "/source", archive);
  ASSERT_FALSE(source.empty());
  const std::string placemarks = Placemarks(source), bindings = Bindings(source);
  ASSERT_EQ(Sql(source, "SELECT COUNT(*) FROM POI WHERE fZero = 0;"), "8\n");
  ASSERT_EQ(std::count(bindings.begin(), bindings.end(), '\n'), 6) << bindings;
  std::string trackId = Sql(source, "SELECT fID FROM Line WHERE fZero = 0;");
  ASSERT_EQ(std::count(trackId.begin(), trackId.end(), '\n'), 1) << trackId;
  trackId.pop_back();

  const std::string remove =
      "removeObject( { \"objectAry\" :  [ " + Obj("track", std::stoi(trackId)) + " ]  } );\r\r\n";
  const struct {
    const char* name;
    const char* steps;
  } runs[] = {{"removed", ""}, {"undone", "undo();\r\r\n"}, {"again", "undo();\r\r\nredo();\r\r\nundo();\r\r\n"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string out = dir_.file(std::string(r.name) + ".obm");
    const std::string playFile = dir_.file(std::string(r.name) + ".cmd");
    testenv::WriteBytes(playFile, Utf16(remove + r.steps + "exportProject( { \"exportFileName\" : \"" + out +
                                        "\" , \"projectName\" : \"Walk\" } );\r\r\nexitProg();\r\r\n"));
    ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
    EXPECT_EQ(Shown(), "");
    const std::string db = Unpack(unpacked.path() + "/" + r.name, out);
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(Placemarks(db), placemarks);
    if (std::string(r.name) == "removed") {
      EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM Line WHERE fZero = 0;"), "0\n");
    } else {
      EXPECT_EQ(Sql(db, "SELECT fName FROM Line WHERE fZero = 0;"), "Walk\n");
      EXPECT_EQ(Bindings(db), bindings);
    }
  }
}

// One placemark of the walk described, the track removed, the other
// placemark renamed or described too (which makes it a description row),
// then Undo, in the running program: the edit kept the history, so the
// track is back with every placemark bound to its point, both edits stay,
// and no row names a row that is gone.
TEST_F(TrackE2e, UndoAfterAPlacemarksPropertiesBringsBackTheRemovedTrack)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const std::string archive = dir_.file("Walk.obm");
  {
    testenv::TempDir ws;
    ASSERT_NO_FATAL_FAILURE(MakePhotoWalk(ws.path(), archive, dir_.file("photos")));
  }
  testenv::TempDir unpacked;
  const std::string source = Unpack(unpacked.path() + "/source", archive);
  ASSERT_FALSE(source.empty());
  const std::string bindings = Bindings(source);
  std::string huts = Sql(source, "SELECT fID FROM POI WHERE fZero = 0 AND fName = 'Hut' ORDER BY fID;");
  ASSERT_EQ(std::count(huts.begin(), huts.end(), '\n'), 2) << huts;
  const size_t nl = huts.find('\n');
  const std::string first = huts.substr(0, nl), second = huts.substr(nl + 1, huts.size() - nl - 2);
  std::string trackId = Sql(source, "SELECT fID FROM Line WHERE fZero = 0;");
  ASSERT_EQ(std::count(trackId.begin(), trackId.end(), '\n'), 1) << trackId;
  trackId.pop_back();

  auto properties = [](const std::string& id, const char* name, const char* description) {
    return "objectProperty( { \"objectType\" : \"placemark\" , \"objectId\" : " + id +
           " , \"objectInfo\" : { \"name\" : \"" + name + "\" , \"description\" : \"" + description +
           "\" , \"iconName\" : \"\" } } );\r\r\n";
  };
  const struct {
    const char* name;
    const char* newName;
    const char* description;
    const char* descriptions;  // the live descriptions by placemark name
  } runs[] = {{"renamed", "Cabin", "", "Cabin|\nHut|Dinner at eight\n"},
              {"described", "Hut", "Wood stove", "Hut|Dinner at eight\nHut|Wood stove\n"}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string out = dir_.file(std::string(r.name) + ".obm");
    const std::string playFile = dir_.file(std::string(r.name) + ".cmd");
    testenv::WriteBytes(playFile,
                        Utf16(properties(first, "Hut", "Dinner at eight") + "removeObject( { \"objectAry\" :  [ " +
                              Obj("track", std::stoi(trackId)) + " ]  } );\r\r\n" +
                              properties(second, r.newName, r.description) + "undo();\r\r\nexportProject( { " +
                              "\"exportFileName\" : \"" + out + "\" , \"projectName\" : \"Walk\" } );\r\r\n" +
                              "exitProg();\r\r\n"));
    ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
    EXPECT_EQ(Shown(), "");
    const std::string db = Unpack(unpacked.path() + "/" + r.name, out);
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(Sql(db, "SELECT fName FROM Line WHERE fZero = 0;"), "Walk\n");
    EXPECT_EQ(Bindings(db), bindings);
    EXPECT_EQ(Sql(db, "SELECT p.fName, v.fValue FROM Val v JOIN POI p ON p.fID = v.fStartID AND p.fZero = 0 JOIN ValD "
                      "d ON d.fID = v.fEndID AND d.fName = 'Description' WHERE v.fZero = 0 AND v.fStartType = 9 "
                      "ORDER BY p.fName, v.fValue;"),
              r.descriptions);
    const std::vector<std::string> dead = testenv::RowsNamingDeleted(db);
    EXPECT_TRUE(dead.empty()) << dead.size() << " rows name deleted rows, the first " << (dead.empty() ? "" : dead[0]);
  }
}

// Every point of the walk removed in one step (the track goes with its last
// point), then undone, in the running program: the saved project holds the
// track, its points, every binding of a placemark to its point and every
// placemark row as before, row by row.
TEST_F(TrackE2e, UndoOfRemovingEveryPointGivesBackTheTrackAndItsBindings)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const std::string archive = dir_.file("Walk.obm");
  {
    testenv::TempDir ws;
    ASSERT_NO_FATAL_FAILURE(MakePhotoWalk(ws.path(), archive, dir_.file("photos")));
  }
  testenv::TempDir unpacked;
  const std::string source = Unpack(unpacked.path() + "/source", archive);
  ASSERT_FALSE(source.empty());
  // The tables the removal and its undo touch; the photo files' rows go when
  // the program opens the project without them.
  auto rows = [](const std::string& db) {
    std::string all;
    for (const char* table : {"Line", "WP", "GPSLog", "VP", "POI", "PropInt", "VStyle", "Val"})
      all += Sql(db, std::string("SELECT '") + table + "', * FROM " + table + " WHERE fZero = 0 ORDER BY fID;");
    return all;
  };
  const std::string want = rows(source), bindings = Bindings(source);
  ASSERT_EQ(std::count(bindings.begin(), bindings.end(), '\n'), 6) << bindings;
  std::vector<int> points;
  for (std::string ids = Sql(source, "SELECT fID FROM WP WHERE fZero = 0 ORDER BY fID;"); !ids.empty();) {
    const size_t end = ids.find('\n');
    points.push_back(std::stoi(ids.substr(0, end)));
    ids.erase(0, end == std::string::npos ? ids.size() : end + 1);
  }
  ASSERT_EQ(points.size(), 16u);

  const std::string out = dir_.file("undone.obm"), playFile = dir_.file("play.cmd");
  testenv::WriteBytes(playFile, Utf16(Remove(points) + "undo();\r\r\nexportProject( { \"exportFileName\" : \"" + out +
                                      "\" , \"projectName\" : \"Walk\" } );\r\r\nexitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
  EXPECT_EQ(Shown(), "");
  const std::string db = Unpack(unpacked.path() + "/undone", out);
  ASSERT_FALSE(db.empty());
  EXPECT_EQ(Bindings(db), bindings);
  EXPECT_EQ(rows(db), want);
}

// A ride of five logged points a minute apart at 3, 8, 14, 10 and 5 km/h,
// climbing from 400 m to 529 m and down to 515 m: its summary says "Max
// Speed: 14km/h", "Total Ascent: 129 m" and "Total Descent: 14 m" (the last
// drop of 9 m is within the hysteresis). What the chart draws is read the
// first time it draws after the project opens, and after it opens again.
TEST_F(TrackE2e, ChartSummaryShowsTheTracksFiguresTheFirstTimeItDraws)
{
  const std::string archive = dir_.file("Ride.obm");
  {
    testenv::TempDir ws;
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(W(ws.path()).c_str());
    kyWStr_C name(u"Ride");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* type = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
    qelLine_C* line = proj->CreateLine(u"Ride", type, nullptr, nullptr);
    const double speeds[] = {3, 8, 14, 10, 5}, altitudes[] = {400, 450, 529, 520, 515};
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < 5; ++i) {
      kyFileTime_S time;
      time.Set(1236236709 + 60 * i, 0);
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0),
                                        kyGeoPoint_S(8.5 + i * 0.005, 47.3, altitudes[i]), nullptr, time.high,
                                        time.low, speeds[i], after, 0, 0, 0, 0, 0, 0, 0, 0);
      if (i == 0)
        line->SetTime(time.high, time.low);
    }
    ASSERT_EQ(mgr.SaveProject(), PRJ_OK);
    ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(W(archive).c_str()).GetBuffer()), PRJ_OK);
    mgr.CloseActiveProject();
  }
  const std::string open = "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\n";
  const struct {
    const char* name;
    std::string steps;
  } runs[] = {{"opened", ""}, {"reopened", open}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string playFile = dir_.file(std::string(r.name) + ".cmd");
    testenv::WriteBytes(playFile, Utf16(r.steps + "exitProg();\r\r\n"));
    const std::string probe = dir_.file(std::string(r.name) + ".probe");
    {
      const e2e::ProbeEnv probing(probe, false, "ctl_157");
      ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
    }
    EXPECT_EQ(Shown(), "");
    std::ifstream in(probe);
    std::vector<std::string> drawn;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("0\tctl_157\t", 0) == 0)
        drawn.push_back(line.substr(10));
    for (const char* want : {"Max Speed: 14km/h", "Total Ascent: 129 m", "Total Descent: 14 m"})
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), want), drawn.end()) << want << " is not drawn";
  }
}

// With the photo files there: the track removed, a photo added again with
// another one (Add Photos matches every photo anew and keeps no undo
// record), then Undo, Save and "Save changes? Yes" at exit, in the running
// program. The Undo cannot reach past the Add Photos: the track stays
// removed, no via point names a row that is gone, and each photo is on one
// placemark at most. Geotagged photos keep a placemark at their own
// position; the others wait for a track to be matched to.
TEST_F(TrackE2e, UndoAfterAddPhotosLeavesNoViaPointNamingAGoneRow)
{
  if (testenv::FindProgram("sqlite3").empty())
    MIRELTA_MISSING_TOOL("sqlite3 is not installed");
  const struct {
    const char* name;
    const char* first;
    const char* placemarks;
    const char* photos;  // tags of photos on live placemarks, distinct photos
  } runs[] = {{"geotagged", "photoGeoTag();\r\r\n", "8\n", "6|6\n"}, {"plain", "", "2\n", "0|0\n"}};
  testenv::TempDir unpacked;
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const std::string name = r.name;
    const std::string archive = dir_.file(name + ".obm"), photos = dir_.file(name + "-photos");
    {
      testenv::TempDir ws;
      ASSERT_NO_FATAL_FAILURE(MakePhotoWalk(ws.path(), archive, photos, true));
    }
    const std::string source = Unpack(unpacked.path() + "/source-" + name, archive);
    ASSERT_FALSE(source.empty());
    ASSERT_EQ(Sql(source, "SELECT COUNT(*) FROM POI WHERE fZero = 0;"), "8\n");
    std::string trackId = Sql(source, "SELECT fID FROM Line WHERE fZero = 0;");
    ASSERT_EQ(std::count(trackId.begin(), trackId.end(), '\n'), 1) << trackId;
    trackId.pop_back();

    // Another photo of the walk, not geotagged.
    const std::string extra = photos + "/extra.jpg";
    testenv::WriteBytes(extra, phototest::Jpeg(32, 24, phototest::CameraBlock("2009:09:30 10:03:10")));
    const std::string play = r.first + std::string("removeObject( { \"objectAry\" :  [ ") +
                             Obj("track", std::stoi(trackId)) +
                             " ]  } );\r\r\naddPhotoFromFiles( { \"fileNameList\" :  [ \"" + photos + "/p2.jpg\" , \"" +
                             extra + "\" ]  } );\r\r\nundo();\r\r\nsaveProject();\r\r\nexitProg();\r\r\n";
    const std::string playFile = dir_.file(name + ".cmd");
    testenv::WriteBytes(playFile, Utf16(play));
    testenv::WriteText(answers_, "yes\n");
    ASSERT_EQ(Run({archive, "-play:" + playFile}), 0);
    EXPECT_EQ(Shown(), "message\t23\tSave changes to " + name + "?\n");

    const std::string db = Unpack(unpacked.path() + "/saved-" + name, archive);
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM Line WHERE fZero = 0;"), "0\n");
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM POI WHERE fZero = 0;"), r.placemarks);
    EXPECT_EQ(Sql(db, "SELECT COUNT(*), COUNT(DISTINCT t.fEndID) FROM FTag t JOIN POI p ON p.fID = t.fStartID AND "
                      "p.fZero = 0 WHERE t.fZero = 0 AND t.fStartType = 9;"),
              r.photos);
    EXPECT_EQ(Sql(db, "SELECT COUNT(*) FROM VP v WHERE v.fZero = 0 AND ("
                      "(v.fPOIID <> 0 AND NOT EXISTS (SELECT 1 FROM POI p WHERE p.fID = v.fPOIID AND p.fZero = 0)) "
                      "OR (v.fWPID <> 0 AND NOT EXISTS (SELECT 1 FROM WP w WHERE w.fID = v.fWPID AND w.fZero = 0)) "
                      "OR NOT EXISTS (SELECT 1 FROM Line l WHERE l.fID = v.fParentID AND l.fZero = 0));"),
              "0\n");
  }
}
