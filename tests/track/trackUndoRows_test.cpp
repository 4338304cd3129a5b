// Every undoable track command, alone and in pairs, on a trip whose placemarks
// are bound to its points: Undo gives back exactly what the action took and
// Redo exactly what it did, as the saved and reopened project file shows row
// by row, also around the edits of the Properties dialog, which keep the
// history. Once with the photo files present, once with them missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "LogImport.h"
#include "LogTrackBuilder.h"
#include "NmeaLogImporter.h"
#include "kyPtrList.h"
#include "nmeaTalker.h"
#include "objectProps.h"
#include "photoFixtures.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "rowLinks.h"
#include "scriptedUiScope.h"
#include "sqliteRows.h"
#include "testEnv.h"
#include "trackCmdObj.h"
#include "trackTestUtil.h"
#include "undoStack.h"

using namespace tracktest;

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 40;
constexpr uint64_t kMinuteTicks = 60 * kSecond;

// Columns that may rightly differ from the state they are compared with.
struct Loose {
  const char* table;
  const char* column;
  const char* why;
};
const Loose kLoose[] = {
    // How many slots a table has and how many are free: storage, as the
    // freed rows are; a split undone by a merge leaves the new track's slot.
    {"OB_QELLib", "fObjNo", "the table's slot count"},
    {"OB_QELLib", "fObjFreeNo", "the table's count of freed slots"},
};

bool IsLoose(const std::string& table, const std::string& column)
{
  for (const Loose& l : kLoose)
    if (table == l.table && column == l.column)
      return true;
  return false;
}

// The live rows of every table, without the loose columns.
std::vector<std::string> LiveRows(const std::string& path)
{
  return testenv::SqliteRows(path, {true, IsLoose});
}

// The rows only one side has, for a readable failure.
std::string Differences(const std::vector<std::string>& want, const std::vector<std::string>& got)
{
  std::vector<std::string> w = want, g = got, lost, extra;
  std::sort(w.begin(), w.end());
  std::sort(g.begin(), g.end());
  std::set_difference(w.begin(), w.end(), g.begin(), g.end(), std::back_inserter(lost));
  std::set_difference(g.begin(), g.end(), w.begin(), w.end(), std::back_inserter(extra));
  std::string out;
  for (size_t i = 0; i < lost.size() && i < 6; ++i)
    out += "\n  lost  " + lost[i];
  for (size_t i = 0; i < extra.size() && i < 6; ++i)
    out += "\n  extra " + extra[i];
  out += "\n  (" + std::to_string(lost.size()) + " lost, " + std::to_string(extra.size()) + " extra)";
  return out;
}

struct TrackUndoRows : TrackFixture {
  testui::ScriptedUiScope ui;
  trackCmdObj_C* cmd = g_TrackCmdObj();
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  uint64_t start = 0;  // the first point's time
  int runs = 0;
  std::string photoDir;  // the trip's photos (gone when they are missing)

  void SetUp() override
  {
    TrackFixture::SetUp();
    cmd->RegisterCommands();
    lib.SetPhotoTimeZoneBias(0);
  }
  void TearDown() override
  {
    lib.Clear();
    TrackFixture::TearDown();
  }

  // The trip: a track of kPoints logged points a minute apart; eight photos
  // matched to points 3, 8, ..., 38 (automatic placemarks bound by via
  // points); a user placemark with a style, colours and (unless not
  // described) a description bound to point 20; another one bound to
  // nothing. Packed into the archive; with missing, the photo files are
  // gone afterwards.
  void MakeTrip(const std::string& archive, const std::string& photos, bool missing, bool described = true)
  {
    p.Create("trip");
    photoDir = photos;
    trackForgetHistory();
    lib.Clear();
    fs::create_directories(photos);
    std::vector<uint64_t> shots;
    for (int i = 0; i < 8; ++i) {
      char shot[32];
      std::snprintf(shot, sizeof shot, "2012:07:14 10:%02d:10", 5 * i);
      const std::string path = photos + "/p" + std::to_string(i) + ".jpg";
      testenv::WriteBytes(path, phototest::Jpeg(32, 24, phototest::CameraBlock(shot)));
      CPhoto* photo = lib.AddPhoto(W(path).c_str());
      ASSERT_NE(photo, nullptr) << path;
      shots.push_back(photo->GetShotTime());
    }
    std::sort(shots.begin(), shots.end());
    qelProj_C* proj = mgr.GetActiveProj();
    qelLine_C* line = proj->CreateLine(u"Trip", mgr.GetRouteType(), nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    start = shots[0] - 3 * kMinuteTicks - 10 * kSecond;
    qelWayPoint_C* after = nullptr;
    for (int i = 0; i < kPoints; ++i) {
      const uint64_t t = start + i * kMinuteTicks;
      after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0), kyGeoPoint_S(11.5 + i * 0.003, 48.0, 500 + i),
                                        nullptr, uint32_t(t >> 32), uint32_t(t), 1.5, after, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    line->SetTime(uint32_t(start >> 32), uint32_t(start));
    if (qelVStyle_C* s = proj->CreateObjStyle(line)) {
      s->SetFColorRGBA(200, 30, 40, 255);
      s->SetWidth(3);
    }
    line->BuildZoomLevels();
    lib.AutoBind();
    qelPOI_C* hut = proj->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(7, 9),
                                    kyGeoPoint_S(11.5 + 20 * 0.003, 48.0, 520), proj->GetWorldMap(), 0);
    ASSERT_NE(hut, nullptr);
    qelVStyle_C* style = proj->CreateObjStyle(hut);
    ASSERT_NE(style, nullptr);
    style->SetIconName(u"pin.png");
    style->SetFColorRGBA(1, 2, 3, 255);
    style->SetBColorRGBA(4, 5, 6, 255);
    style->SetFontSize(11, true);
    if (described)
      i_SetObjDescription(hut, u"Dinner at eight");
    ASSERT_NE(proj->CreateVPAtPoint(u"Hut", nullptr, line, hut, Pt(20)), nullptr);
    qelPOI_C* spring = proj->CreatePOI(u"Spring", mgr.GetPlaceMarkType(), kyIntPoint_S(3, 4),
                                       kyGeoPoint_S(11.7, 48.2, 600), proj->GetWorldMap(), 0);
    ASSERT_NE(spring, nullptr);
    if (qelVStyle_C* s = proj->CreateObjStyle(spring))
      s->SetIconName(u"water.png");
    // Every photo has its own placemark, bound to its point.
    kyPtrList_C vps;
    ASSERT_EQ(line->QueryVPs(&vps), 9u);
    mgr.SetModified(true);
    ASSERT_EQ(mgr.SaveProject(), PRJ_OK);
    ASSERT_EQ(mgr.ExportActiveProjectArchive(W(archive).c_str()), PRJ_OK);
    mgr.CloseActiveProject();
    lib.Clear();
    if (missing)
      fs::remove_all(photos);
  }

  // Opens an archive as the program does (the library loads from it).
  void Open(const std::string& archive)
  {
    int code = -1;
    const std::string name = "run" + std::to_string(++runs);
    ASSERT_EQ(A(mgr.ImportProjectArchive(W(archive).c_str(), code, false, nullptr, nullptr, W(name).c_str())), name)
        << code;
    ASSERT_NE(mgr.OpenProject(W(name).c_str(), code), nullptr) << code;
    p.proj = mgr.GetActiveProj();
    lib.LoadFromProject();
    trackForgetHistory();
    Zoom(20);
  }
  // Saves, closes, reopens and reads the file; closes again.
  std::vector<std::string> SavedRows()
  {
    const std::string out = p.dir.file("out" + std::to_string(runs) + ".obm");
    mgr.SetModified(true);
    EXPECT_EQ(mgr.SaveProject(), PRJ_OK);
    EXPECT_EQ(mgr.ExportActiveProjectArchive(W(out).c_str()), PRJ_OK);
    trackForgetHistory();
    mgr.CloseActiveProject();
    Open(out);
    const std::string file = p.ws + "/run" + std::to_string(runs) + "/obuser.poi";
    std::vector<std::string> rows = LiveRows(file);
    ExpectNoDeadLinks(file);
    trackForgetHistory();
    mgr.CloseActiveProject();
    return rows;
  }

  // No row of the file names a row that is not there.
  static void ExpectNoDeadLinks(const std::string& file)
  {
    const std::vector<std::string> dead = testenv::RowsNamingDeleted(file);
    std::string text;
    for (size_t i = 0; i < dead.size() && i < 8; ++i)
      text += "\n  " + dead[i];
    EXPECT_TRUE(dead.empty()) << dead.size() << " rows name deleted rows:" << text;
  }
  // The open project as saved, without reopening it.
  void ExpectNoDeadLinksNow()
  {
    mgr.SetModified(true);
    ASSERT_EQ(mgr.SaveProject(), PRJ_OK);
    ExpectNoDeadLinks(p.ws + "/run" + std::to_string(runs) + "/obuser.poi");
  }
  // Rotation and geotagging rewrite the photo files: each run starts from
  // the files as the trip made them.
  void KeepPhotos()
  {
    fs::remove_all(photoDir + ".orig");
    if (fs::exists(photoDir))
      fs::copy(photoDir, photoDir + ".orig", fs::copy_options::recursive);
  }
  void RestorePhotos()
  {
    if (!fs::exists(photoDir + ".orig"))
      return;
    fs::remove_all(photoDir);
    fs::copy(photoDir + ".orig", photoDir, fs::copy_options::recursive);
  }
  // The open project's rows as saved, without reopening it.
  std::vector<std::string> RowsNow()
  {
    mgr.SetModified(true);
    EXPECT_EQ(mgr.SaveProject(), PRJ_OK);
    return LiveRows(p.ws + "/run" + std::to_string(runs) + "/obuser.poi");
  }
  // A photo file of the trip (shot at 10:mm:10, on the track's time).
  std::string Photo(const std::string& name, int minute)
  {
    char shot[32];
    std::snprintf(shot, sizeof shot, "2012:07:14 10:%02d:10", minute);
    const std::string path = p.dir.file(name);
    if (!fs::exists(path))
      testenv::WriteBytes(path, phototest::Jpeg(32, 24, phototest::CameraBlock(shot)));
    return path;
  }
  // What the Add Photos command does with the files.
  void AddPhotos(const std::vector<std::string>& paths)
  {
    for (const std::string& path : paths)
      lib.AddPhoto(W(path).c_str());
    lib.SortPhotos();
    lib.AutoBind();
  }
  // What follows a track that came in: the library matches the photos again.
  static void AnnounceTrack(qelLine_C* line)
  {
    evDBModified_S ev{DBModLineAdded, line ? line->GetKey() : qelObjKey_S(), 0};
    CEventTrigger::g_EventTrigger().Fire<DBModified>(0, ev);
  }

  // The point logged at start + i minutes, on whichever track it is now.
  qelWayPoint_C* Pt(int i)
  {
    const uint64_t want = start + i * kMinuteTicks;
    for (qelLine_C* l : Lines())
      for (qelWayPoint_C* q : Points(l)) {
        uint32_t hi = 0, lo = 0;
        if (q->GetLogTime(&hi, &lo, nullptr) && (uint64_t(hi) << 32 | lo) == want)
          return q;
      }
    return nullptr;
  }
  qelPOI_C* Placemark(const std::string& name)
  {
    kyPtrList_C pois;
    p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
      auto* poi = static_cast<qelPOI_C*>(pois.GetNext(pos));
      if (A(poi->GetName()) == name)
        return poi;
    }
    return nullptr;
  }
  void Remove(const std::vector<qelObj_C*>& objs)
  {
    qelObjList_C list;
    for (qelObj_C* o : objs)
      if (o)
        list.AddTail(o);
    if (!list.IsEmpty())
      cmd->RemoveObject(&list);
  }
  std::vector<qelObj_C*> Pts(int from, int to)
  {
    std::vector<qelObj_C*> v;
    for (int i = from; i <= to; ++i)
      v.push_back(Pt(i));
    return v;
  }
};

struct Command {
  const char* name;
  std::function<void(TrackUndoRows&)> run;
};

const Command kCommands[] = {
    {"move a user placemark",
     [](TrackUndoRows& t) {
       if (qelPOI_C* pm = t.Placemark("Hut"))
         t.cmd->MoveObject(pm, kyGeoPoint_S(11.6, 48.1, 0));
     }},
    {"move a photo placemark",
     [](TrackUndoRows& t) {
       if (qelPOI_C* pm = t.Placemark("p6.jpg"))
         t.cmd->MoveObject(pm, kyGeoPoint_S(11.61, 48.11, 0));
     }},
    {"move a bound point",
     [](TrackUndoRows& t) {
       if (qelWayPoint_C* q = t.Pt(13))
         t.cmd->MoveObject(q, kyGeoPoint_S(11.6, 48.1, 0));
     }},
    {"move a point at a coarse level",
     [](TrackUndoRows& t) {
       t.Zoom(9);
       if (qelWayPoint_C* q = t.Pt(25))
         t.cmd->MoveObject(q, kyGeoPoint_S(11.62, 48.12, 0));
       t.Zoom(20);
     }},
    {"remove a photo placemark", [](TrackUndoRows& t) { t.Remove({t.Placemark("p2.jpg")}); }},
    {"remove the user placemarks", [](TrackUndoRows& t) { t.Remove({t.Placemark("Hut"), t.Placemark("Spring")}); }},
    {"remove points around a photo's point", [](TrackUndoRows& t) { t.Remove(t.Pts(11, 15)); }},
    {"remove a bound point at a coarse level",
     [](TrackUndoRows& t) {
       t.Zoom(9);
       t.Remove({t.Pt(28)});
       t.Zoom(20);
     }},
    {"remove the track", [](TrackUndoRows& t) { t.Remove({t.LineNamed("Trip")}); }},
    {"remove every point", [](TrackUndoRows& t) { t.Remove(t.Pts(0, kPoints - 1)); }},
    {"split", [](TrackUndoRows& t) {
       if (qelWayPoint_C* q = t.Pt(20))
         t.cmd->SplitTrack(q);
     }}};

kyFileTime_S FileTime(uint64_t t)
{
  return kyFileTime_S(uint32_t(t >> 32), uint32_t(t));
}

// The changes that keep no undo record, as their commands make them.
const Command kChanges[] = {
    {"Add Photos of a photo already there", [](TrackUndoRows& t) { t.AddPhotos({t.photoDir + "/p3.jpg"}); }},
    {"Add Photos of another photo", [](TrackUndoRows& t) { t.AddPhotos({t.Photo("extra.jpg", 12)}); }},
    {"Remove Photo",
     [](TrackUndoRows& t) {
       if (CPhoto* photo = t.lib.FindPhoto(W(t.photoDir + "/p5.jpg").c_str()))
         t.lib.RemovePhoto(photo);
     }},
    {"rename a placemark",
     [](TrackUndoRows& t) {
       if (qelPOI_C* pm = t.Placemark("p4.jpg"))
         t.cmd->ObjectProperty(pm, ObjectProperty_S{kyWStr_C(u"Lake"), kyWStr_C(u"Swim"), kyWStr_C(u"")});
     }},
    {"a track's style",
     [](TrackUndoRows& t) {
       if (qelLine_C* line = t.LineNamed("Trip"))
         if (qelVStyle_C* style = line->GetStyle()) {
           style->SetFColorRGBA(10, 200, 30, 255);
           style->SetWidth(6);
         }
     }},
    {"rotation",
     [](TrackUndoRows& t) {
       if (CPhoto* photo = t.lib.FindPhoto(W(t.photoDir + "/p1.jpg").c_str()))
         t.lib.RotatePhoto(photo, kPhotoRotateCW);
     }},
    {"geotagging", [](TrackUndoRows& t) { t.lib.WriteGpsToPhotos(nullptr, nullptr); }},
    {"an import",
     [](TrackUndoRows& t) {
       // A walk logged at the time of the trip's first photos.
       std::string text;
       for (int i = 0; i < 6; ++i) {
         char body[96];
         std::snprintf(body, sizeof body, "GPRMC,10%02d00.000,A,4806.000,N,01136.%03d,E,1.0,90.0,140712,,,A", i * 2,
                       i * 100);
         text += nmeasim::Sentence(body);
       }
       const std::string file = t.p.dir.file("walk.nma");
       testenv::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
       ResetNmeaImportState();
       kyPtrList_C made;
       NmeaLogImporter_C().ImportPaths({kyWStr_C(W(file).c_str())}, made, 60);
       for (kyPtrNode_S* pos = made.GetHeadPosition(); pos;)
         TrackUndoRows::AnnounceTrack(static_cast<qelLine_C*>(made.GetNext(pos)));
     }},
    {"Read Device Log",
     [](TrackUndoRows& t) {
       // A downloaded track over the trip's middle with a logged placemark.
       int colour = 0;
       const uint64_t from = t.start + 18 * kMinuteTicks + 30 * kSecond;
       qelLine_C* line = AddLogTrack(t.p.proj, t.mgr.GetRouteType(), u"Log", FileTime(from), colour);
       qelWayPoint_C* last = nullptr;
       for (int i = 0; i < 5; ++i) {
         LogImportPoint_S pt;
         pt.pos = kyGeoPoint_S(11.55 + i * 0.001, 48.01, 510);
         pt.time = FileTime(from + i * kMinuteTicks);
         last = AddLogTrackPoint(t.p.proj, line, pt);
       }
       AddLogPoi(t.p.proj, u"Logged", last, kyGeoPoint_S(11.554, 48.01, 510), nullptr);
       TrackUndoRows::AnnounceTrack(line);
     }},
    {"shift time",
     [](TrackUndoRows& t) {
       t.lib.ShiftAllTimes(true, 0, 0, 4, 0, nullptr, nullptr);
       t.lib.AutoBind();
     }},
    {"a time-zone change",
     [](TrackUndoRows& t) {
       t.lib.SetPhotoTimeZoneBias(-60);
       t.lib.AutoBind();
       t.lib.SetPhotoTimeZoneBias(0);
     }},
};

// What the Properties dialog's OK does: the name, description and icon it
// shows go to the "objectProperty" command.
void Properties(TrackUndoRows& t, const char* placemark, const char16_t* name, const char16_t* description,
                const char16_t* icon)
{
  if (qelPOI_C* pm = t.Placemark(placemark))
    t.cmd->ObjectProperty(pm, ObjectProperty_S{kyWStr_C(name), kyWStr_C(description), kyWStr_C(icon)});
}

// Edits of what the Properties dialog shows, and of a track's name and look
// in the track list: they keep the history, also where they make a row (a
// description, or an empty one for a placemark without one once another
// placemark has one).
const Command kEdits[] = {
    {"rename a placemark without a description",
     [](TrackUndoRows& t) { Properties(t, "p4.jpg", u"Lake", u"", u""); }},
    {"describe a placemark", [](TrackUndoRows& t) { Properties(t, "Spring", u"Spring", u"Cold", u"water.png"); }},
    {"change a placemark's icon", [](TrackUndoRows& t) { Properties(t, "Spring", u"Spring", u"", u"tent.png"); }},
    {"Properties OK with nothing changed",
     [](TrackUndoRows& t) { Properties(t, "p6.jpg", u"p6.jpg", u"", u""); }},
    {"rename and describe the user placemark",
     [](TrackUndoRows& t) { Properties(t, "Hut", u"Inn", u"Dinner at nine", u"pin.png"); }},
    {"rename and recolour the track",
     [](TrackUndoRows& t) {
       if (qelLine_C* line = t.LineNamed("Trip")) {
         line->SetName(u"Tour", true);
         if (qelVStyle_C* style = line->GetStyle())
           style->SetFColorRGBA(10, 200, 30, 255);
       }
     }},
};

}  // namespace

TEST_F(TrackUndoRows, EveryCommandAndPairUndoesAndRedoesToTheSavedRows)
{
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "photo files missing" : "photos present");
    const std::string archive = p.dir.file(missing ? "lacking.obm" : "trip.obm");
    ASSERT_NO_FATAL_FAILURE(MakeTrip(archive, p.dir.file(missing ? "gone" : "photos"), missing));
    ASSERT_NO_FATAL_FAILURE(Open(archive));
    const std::vector<std::string> before = SavedRows();
    ASSERT_FALSE(before.empty());
    std::vector<std::vector<std::string>> edited;
    for (const Command& e : kEdits) {
      ASSERT_NO_FATAL_FAILURE(Open(archive));
      e.run(*this);
      edited.push_back(SavedRows());
    }

    for (const Command& a : kCommands) {
      SCOPED_TRACE(a.name);
      ASSERT_NO_FATAL_FAILURE(Open(archive));
      a.run(*this);
      ASSERT_TRUE(CanUndo());
      const std::vector<std::string> done = SavedRows();
      EXPECT_NE(done, before);

      ASSERT_NO_FATAL_FAILURE(Open(archive));
      a.run(*this);
      Undo();
      std::vector<std::string> now = SavedRows();
      EXPECT_TRUE(now == before) << "undo" << Differences(before, now);

      ASSERT_NO_FATAL_FAILURE(Open(archive));
      a.run(*this);
      Undo();
      Redo();
      now = SavedRows();
      EXPECT_TRUE(now == done) << "redo" << Differences(done, now);

      for (const Command& b : kCommands) {
        SCOPED_TRACE(std::string("then ") + b.name);
        ASSERT_NO_FATAL_FAILURE(Open(archive));
        a.run(*this);
        const int records = GetUndoCount();
        b.run(*this);
        // What the first took, the second may not find.
        const bool ran = GetUndoCount() > records;
        if (ran)
          Undo();
        Undo();
        now = SavedRows();
        EXPECT_TRUE(now == before) << "undo" << Differences(before, now);
      }
      // An edit after the action, then Undo: the rows the action took come
      // back under their own ids beside the rows the edit made, which took
      // ids of their own rather than those the action freed.
      for (size_t i = 0; i < std::size(kEdits); ++i) {
        SCOPED_TRACE(std::string("then ") + kEdits[i].name + ", undone");
        ASSERT_NO_FATAL_FAILURE(Open(archive));
        a.run(*this);
        const std::vector<std::string> acted = RowsNow();
        kEdits[i].run(*this);
        // An edit of what the action removed finds nothing to edit.
        const bool edits = RowsNow() != acted;
        ASSERT_TRUE(CanUndo());
        Undo();
        now = SavedRows();
        const std::vector<std::string>& want = edits ? edited[i] : before;
        EXPECT_TRUE(now == want) << "undo" << Differences(want, now);
      }
      // An edit between the undo and the redo: the next undo gives it back
      // with what the action took.
      for (size_t i = 0; i < std::size(kEdits); ++i) {
        SCOPED_TRACE(std::string("undone, then ") + kEdits[i].name + ", redone and undone");
        ASSERT_NO_FATAL_FAILURE(Open(archive));
        a.run(*this);
        Undo();
        kEdits[i].run(*this);
        ASSERT_TRUE(CanRedo());
        Redo();
        Undo();
        now = SavedRows();
        EXPECT_TRUE(now == edited[i]) << "undo" << Differences(edited[i], now);
      }
    }
  }
}

// A photo placemark removed, its photo added again (which matches it to its
// point under a new automatic placemark and keeps no undo record), then
// Undo: the removal can no longer be undone, and one placemark holds the
// photo, bound once to its point; the saved project has as many placemarks
// and bindings as before.
TEST_F(TrackUndoRows, UndoAfterThePhotoWasAddedAgainLeavesOnePlacemarkForIt)
{
  const std::string archive = p.dir.file("trip.obm"), photos = p.dir.file("photos");
  ASSERT_NO_FATAL_FAILURE(MakeTrip(archive, photos, false));
  ASSERT_NO_FATAL_FAILURE(Open(archive));
  auto count = [](const std::vector<std::string>& rows, const std::string& table) {
    return std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(table + "|", 0) == 0; });
  };
  const std::vector<std::string> before = SavedRows();
  const std::string path = photos + "/p1.jpg";
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    qelPOI_C* pm = Placemark("p1.jpg");
    ASSERT_NE(pm, nullptr);
    CPhoto* photo = lib.FindPhoto(W(path).c_str());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(CPhoto::FromObject(pm), photo);
    kyPtrList_C vps;
    EXPECT_EQ(Pt(8)->QueryVPs(&vps), 1);
    ASSERT_EQ(vps.GetCount(), 1u);
    EXPECT_EQ(static_cast<qelVP_C*>(vps.GetHead())->GetPOI(), pm);
    const std::vector<std::string> rows = SavedRows();
    EXPECT_EQ(count(rows, "POI"), count(before, "POI"));
    EXPECT_EQ(count(rows, "VP"), count(before, "VP"));
    EXPECT_EQ(count(rows, "FTag"), count(before, "FTag"));
  };
  ASSERT_NO_FATAL_FAILURE(Open(archive));
  Remove({Placemark("p1.jpg")});
  ASSERT_EQ(Placemark("p1.jpg"), nullptr);
  // What the Add Photos command does with the file.
  ASSERT_NE(lib.AddPhoto(W(path).c_str()), nullptr);
  lib.SortPhotos();
  lib.AutoBind();
  ASSERT_NE(Placemark("p1.jpg"), nullptr);
  EXPECT_FALSE(CanUndo());
  Undo();
  check("undone");
}

// A placemark holding two photos removed, then Undo: each photo's file
// record and its tag come back under their own ids (the rows as saved
// before), with the photo files present and missing.
TEST_F(TrackUndoRows, UndoGivesBackThePhotosOfAPlacemarkUnderTheirOwnIds)
{
  auto tags = [](const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& r : rows)
      if (r.rfind("FTag|", 0) == 0 || r.rfind("FileD|", 0) == 0)
        out.push_back(r);
    return out;
  };
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "photo files missing" : "photos present");
    const std::string archive = p.dir.file(missing ? "pair-lacking.obm" : "pair.obm");
    const std::string photos = p.dir.file(missing ? "pair-gone" : "pair-photos");
    ASSERT_NO_FATAL_FAILURE(MakeTrip(p.dir.file("trip-for-pair.obm"), photos, false));
    // p3 joins p2 on its placemark; its own placemark goes.
    ASSERT_NO_FATAL_FAILURE(Open(p.dir.file("trip-for-pair.obm")));
    qelPOI_C* pair = Placemark("p2.jpg");
    qelPOI_C* alone = Placemark("p3.jpg");
    CPhoto* p3 = lib.FindPhoto(W(photos + "/p3.jpg").c_str());
    ASSERT_TRUE(pair && alone && p3);
    p3->SetPlacemark(pair, false);
    alone->Delete();
    const std::string joined = p.dir.file("out" + std::to_string(runs) + ".obm");
    SavedRows();
    fs::rename(joined, archive);
    if (missing)
      fs::remove_all(photos);

    ASSERT_NO_FATAL_FAILURE(Open(archive));
    const std::vector<std::string> before = SavedRows();
    ASSERT_FALSE(tags(before).empty());
    ASSERT_NO_FATAL_FAILURE(Open(archive));
    Remove({Placemark("p2.jpg")});
    ASSERT_EQ(Placemark("p2.jpg"), nullptr);
    Undo();
    const std::vector<std::string> now = SavedRows();
    EXPECT_EQ(tags(now), tags(before));
    EXPECT_TRUE(now == before) << Differences(before, now);
  }
}

// Each change that keeps no undo record, made between each undoable action
// and its Undo. Either the change closed the history (the Undo does nothing:
// the project is as the action and the change left it) or the action's
// records still fit what the change left (the project is as the change alone
// left it, or as before where the action left the change nothing to change);
// never a mix, and no row names a deleted one.
struct TrackUndoRowsChanges : TrackUndoRows {
  // Without described, no placemark has a description, and only the edits
  // of the Properties dialog run.
  void Run(bool missing, bool described = true)
  {
    const std::string archive = p.dir.file(missing ? "lacking.obm" : "trip.obm");
    ASSERT_NO_FATAL_FAILURE(MakeTrip(archive, p.dir.file(missing ? "gone" : "photos"), missing, described));
    KeepPhotos();
    ASSERT_NO_FATAL_FAILURE(Open(archive));
    const std::vector<std::string> before = SavedRows();
    std::vector<const Command*> changes;
    for (const Command& c : kChanges)
      if (described)
        changes.push_back(&c);
    for (const Command& c : kEdits)
      changes.push_back(&c);
    std::vector<std::vector<std::string>> alone;
    for (const Command* cp : changes) {
      const Command& c = *cp;
      SCOPED_TRACE(c.name);
      ASSERT_NO_FATAL_FAILURE(Open(archive));
      c.run(*this);
      alone.push_back(SavedRows());
      RestorePhotos();
    }
    for (const Command& a : kCommands) {
      SCOPED_TRACE(a.name);
      for (size_t i = 0; i < changes.size(); ++i) {
        const Command& c = *changes[i];
        SCOPED_TRACE(std::string("then ") + c.name);
        ASSERT_NO_FATAL_FAILURE(Open(archive));
        a.run(*this);
        const std::vector<std::string> acted = RowsNow();
        c.run(*this);
        const bool closed = !CanUndo();
        EXPECT_FALSE(closed && i + std::size(kEdits) >= changes.size())
            << "an edit of the Properties dialog closed the history";
        const bool idle = RowsNow() == acted;
        const std::vector<std::string> changed = closed ? SavedRows() : idle ? before : alone[i];
        if (closed) {
          RestorePhotos();
          ASSERT_NO_FATAL_FAILURE(Open(archive));
          a.run(*this);
          c.run(*this);
          ASSERT_FALSE(CanUndo());
        }
        Undo();
        const std::vector<std::string> now = SavedRows();
        EXPECT_TRUE(now == changed) << (closed ? "history closed" : "history kept") << Differences(changed, now);
        RestorePhotos();
      }
    }
  }
};

TEST_F(TrackUndoRowsChanges, WithThePhotosPresent)
{
  Run(false);
}

TEST_F(TrackUndoRowsChanges, WithThePhotosMissing)
{
  Run(true);
}

TEST_F(TrackUndoRowsChanges, PropertiesEditsWhereNoPlacemarkHasADescription)
{
  Run(false, false);
}

// Seeded runs of every command, undoable or not, on points and placemarks
// picked at random, with Undo and Redo between: after each step no row names
// a deleted row, and the project saved at the end opens with the same rows.
// Once with the photo files present, once with them missing; then with the
// edits of the Properties dialog among the steps.
TEST_F(TrackUndoRows, RandomSequencesNeverLeaveARowNamingADeletedOne)
{
  std::mt19937 rng;
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // Each step says what it did, so that a failure can be followed.
  std::vector<std::function<std::string()>> steps;
  for (const Command& c : kCommands)
    steps.push_back([this, &c] {
      c.run(*this);
      return std::string(c.name);
    });
  for (const Command& c : kChanges)
    steps.push_back([this, &c] {
      c.run(*this);
      return std::string(c.name);
    });
  steps.push_back([&] {
    const int from = pick(kPoints), to = std::min(kPoints - 1, from + pick(12));
    Remove(Pts(from, to));
    return "remove points " + std::to_string(from) + "-" + std::to_string(to);
  });
  steps.push_back([&] {
    const int i = pick(kPoints);
    if (qelWayPoint_C* q = Pt(i))
      cmd->MoveObject(q, kyGeoPoint_S(11.5 + pick(100) * 0.001, 48.05, 0));
    return "move point " + std::to_string(i);
  });
  steps.push_back([&] {
    kyPtrList_C pois;
    p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    if (pois.IsEmpty())
      return std::string("remove a placemark: none");
    auto* poi = static_cast<qelPOI_C*>(pois.GetAt(pois.FindIndex(pick(static_cast<int>(pois.GetCount())))));
    const std::string name = A(poi->GetName());
    Remove({poi});
    return "remove placemark " + name;
  });
  steps.push_back([&] {
    const int i = pick(kPoints);
    if (qelWayPoint_C* q = Pt(i))
      cmd->SplitTrack(q);
    return "split at point " + std::to_string(i);
  });
  steps.push_back([&] {
    kyPtrList_C lines;
    for (qelLine_C* l : Lines())
      lines.AddTail(l);
    cmd->MergeTrack(&lines);
    return std::string("merge the tracks");
  });
  for (int k = 0; k < 4; ++k) {
    steps.push_back([] {
      ::Undo();
      return std::string("Undo");
    });
    steps.push_back([] {
      ::Redo();
      return std::string("Redo");
    });
  }
  // The trip packed as file.obm, its photos in dir.
  auto run = [&](const std::string& trip, const std::string& file, const std::string& dir, bool missing,
                 bool described, std::initializer_list<unsigned> seeds) {
    const std::string archive = p.dir.file(file + ".obm");
    ASSERT_NO_FATAL_FAILURE(MakeTrip(archive, p.dir.file(dir), missing, described));
    KeepPhotos();
    for (const unsigned seed : seeds) {
      rng.seed(seed);
      RestorePhotos();
      ASSERT_NO_FATAL_FAILURE(Open(archive));
      std::string done;
      for (int step = 0; step < 40; ++step) {
        done += "\n  " + steps[pick(static_cast<int>(steps.size()))]();
        SCOPED_TRACE(trip + ", seed " + std::to_string(seed) + ", steps:" + done);
        ASSERT_NO_FATAL_FAILURE(ExpectNoDeadLinksNow());
        if (HasFailure())
          return;
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + ", steps:" + done);
      SavedRows();
    }
  };
  const std::initializer_list<unsigned> seeds = {1u, 7u, 42u, 130u, 1234u, 2024u};
  run("photos present", "trip", "photos", false, true, seeds);
  run("photo files missing", "lacking", "gone", true, true, seeds);
  if (HasFailure())
    return;
  // Again with the edits of the Properties dialog among the steps (the
  // seeds above keep their sequences), once where no placemark has a
  // description to begin with.
  for (const Command& c : kEdits)
    steps.push_back([this, &c] {
      c.run(*this);
      return std::string(c.name);
    });
  steps.push_back([&] {
    kyPtrList_C pois;
    p.proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
    if (pois.IsEmpty())
      return std::string("Properties: no placemark");
    auto* poi = static_cast<qelPOI_C*>(pois.GetAt(pois.FindIndex(pick(static_cast<int>(pois.GetCount())))));
    const std::string name = A(poi->GetName()), n = std::to_string(pick(100));
    const char16_t* icons[] = {u"", u"pin.png", u"tent.png"};
    ObjectProperty_S props{kyWStr_C(poi->GetName()), kyWStr_C(u""), kyWStr_C(icons[pick(3)])};
    if (pick(2))
      props.name = kyWStr_C(W("Place " + n).c_str());
    if (pick(2))
      props.description = kyWStr_C(W("Note " + n).c_str());
    cmd->ObjectProperty(poi, props);
    return "Properties of " + name + ": " + A(props.name.GetBuffer()) + ", \"" + A(props.description.GetBuffer()) +
           "\", " + A(props.iconName.GetBuffer());
  });
  run("edited", "edited", "edited", false, true, {5u, 77u, 311u});
  run("edited, none described", "bare", "bare", false, false, {5u, 77u, 311u});
}
