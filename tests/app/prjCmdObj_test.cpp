// The project commands and the document against the real project manager in
// a temporary workspace: record and replay, the save flow's answers, the
// modified flag, the conversion of description values, undo clearing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "CmyPOIDoc.h"
#include "NameList.h"
#include "appServices.h"
#include "appTestUtil.h"
#include "appUi.h"
#include "hookStandIns.h"
#include "mapViewStandIn.h"
#include "kyPtrList.h"
#include "prjCmdObj.h"
#include "prjZip.h"
#include "qelProj.h"
#include "qelDB.h"
#include "qelObjTable.h"
#include "qelRecords.h"
#include "qelStore.h"
#include "resStrings.h"
#include "smallDisk.h"
#include "testArchive.h"
#include "testEnv.h"
#include "trackExportFormats.h"
#include "undoStack.h"

using apptest::U16;

namespace {

kyWStr_C W(const std::string& utf8)
{
  return kyWStr_C(U16(utf8).c_str());
}

std::string N(const kyWChar* s)
{
  return apptest::U8(s);
}

template <typename T>
std::vector<T*> Items(const kyPtrList_C& list)
{
  std::vector<T*> out;
  kyPtrNode_S* pos = list.GetHeadPosition();
  while (pos)
    out.push_back(static_cast<T*>(list.GetNext(pos)));
  return out;
}

void AllTypes(qelProj_C* proj, const qelType_C* parent, std::vector<qelType_C*>& out)
{
  kyPtrList_C list;
  proj->QueryChildTypes(&list, parent);
  for (qelType_C* t : Items<qelType_C>(list)) {
    out.push_back(t);
    AllTypes(proj, t, out);
  }
}

// "type/poi" per POI, sorted: what a project holds that a test put there.
std::vector<std::string> PoiNames(qelProj_C* proj)
{
  std::vector<std::string> names;
  std::vector<qelType_C*> types;
  AllTypes(proj, nullptr, types);
  for (qelType_C* t : types) {
    kyPtrList_C pois;
    t->QueryPOIs(&pois);
    for (qelPOI_C* p : Items<qelPOI_C>(pois))
      names.push_back(N(t->GetName()) + "/" + N(p->GetName()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

class CountingUndo_C : public UndoObj_V {
public:
  void Undo() override {}
  void Redo() override {}
};

class PrjCmdTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    InitPrjMgr(W(dir.file("ws")).GetBuffer(), W(dir.file("app")).GetBuffer());
    InstallPrjServices();
    AttachPrjServices();
    CProjectMgr::g_PrjMgr().SetDocument(&doc);
    g_PrjCmdObj()->RegisterCommands();
    // The windows and the program above the document are not here.
    hooktest::FillStandIns(doc.Views());
    hooktest::FillStandIns(doc.Hooks());
    hooktest::FillMapViews(doc);
    hooktest::FillStandIns(appServices());
  }
  void TearDown() override
  {
    CProjectMgr::g_PrjMgr().CloseActiveProject();
    CProjectMgr::g_PrjMgr().SetDocument(nullptr);
    g_CmdRegistry()->CloseRecordFiles();
    prjCmdHooks() = PrjCmdHooks_S();
    SetAppUi(nullptr);
  }

  testenv::TempDir dir;
  ScriptedUi_C ui;
  CmyPOIDoc doc;
};

TEST_F(PrjCmdTest, RecordedProjectCommandsReplayToTheSameProject)
{
  const std::string archive = dir.file("Alpha.obm");
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Alpha", 0));
  // Closing deletes the working folder: only the archive is left.
  EXPECT_FALSE(CProjectMgr::g_PrjMgr().IsProjectExist(u"Alpha"));
  const std::string record = dir.file("run.cmd");
  const std::string copy = dir.file("Copy.obm");

  g_CmdRegistry()->OpenRecordFiles(W(record).GetBuffer(), nullptr);
  ASSERT_EQ(g_PrjCmdObj()->OpenProject(W(archive).GetBuffer()).status, CmdDone);
  ASSERT_EQ(g_PrjCmdObj()->SaveProjectAs(u"Beta").status, CmdDone);
  ASSERT_EQ(g_PrjCmdObj()->ExportProject(u"Beta", W(copy).GetBuffer()).status, CmdDone);
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  auto projects = [&mgr] {
    NameList_C list;
    mgr.GetProjectList(list);
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
      names.push_back(N(list.GetName(i).GetBuffer()));
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> recorded = projects();
  ASSERT_NE(mgr.GetActiveProj(), nullptr);
  const std::vector<std::string> pois = PoiNames(mgr.GetActiveProj());
  EXPECT_EQ(pois, std::vector<std::string>{"Sights/Pin"});
  // Not recorded: the replay must not depend on it.
  g_PrjCmdObj()->NewProject(u"Scratch");
  g_CmdRegistry()->CloseRecordFiles();

  // The record holds the three commands in order, and nothing else.
  const std::u16string expected = U16("openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\n" +
                                      "saveProjectAs( { \"projectName\" : \"Beta\" } );\r\r\n" +
                                      "exportProject( { \"exportFileName\" : \"" + copy +
                                      "\" , \"projectName\" : \"Beta\" } );\r\r\n");
  EXPECT_EQ(apptest::FromUtf16Le(testenv::ReadBytes(record)), expected);

  // Start again in an empty workspace and replay.
  mgr.CloseActiveProject();
  InitPrjMgr(W(dir.file("ws2")).GetBuffer(), W(dir.file("app")).GetBuffer());
  std::filesystem::remove(copy);

  g_CmdRegistry()->PlayScript(W(record).GetBuffer());
  EXPECT_EQ(N(mgr.GetActivePrjName().GetBuffer()), "Copy");
  ASSERT_NE(mgr.GetActiveProj(), nullptr);
  EXPECT_EQ(PoiNames(mgr.GetActiveProj()), pois);
  EXPECT_EQ(projects(), recorded);
  EXPECT_TRUE(std::filesystem::exists(copy));
  EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Copy");
  EXPECT_FALSE(doc.IsModified());
  for (const ScriptedUi_C::Shown_S& m : ui.GetShown())
    ADD_FAILURE() << N(m.text.GetBuffer());
}

// A failed open shows its message once, leaves no project open and nothing
// of the archive in the workspace, and the window's title names no project.
TEST_F(PrjCmdTest, OpenFailuresShowTheirMessageAndLeaveNoProject)
{
  testenv::WriteText(dir.file("Damaged.obm"), "not an archive");
  for (const char* archive : {"none/missing.obm", "Damaged.obm"}) {
    SCOPED_TRACE(archive);
    g_PrjCmdObj()->NewProject(u"Old");
    ASSERT_NE(CProjectMgr::g_PrjMgr().GetActiveProj(), nullptr);
    ASSERT_EQ(N(doc.GetTitle().GetBuffer()), "Old");
    ui.ClearShown();
    const CmdResult_S r = g_PrjCmdObj()->OpenProject(W(dir.file(archive)).GetBuffer());
    EXPECT_EQ(r.status, CmdFailed);
    EXPECT_EQ(CProjectMgr::g_PrjMgr().GetActiveProj(), nullptr);
    ASSERT_EQ(ui.GetShown().size(), 1u);
    EXPECT_EQ(ui.GetShown().back().type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Untitled");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("ws")))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"ActiveProject"});
  }
}

TEST_F(PrjCmdTest, ExitRunsTheShutDownOnceAndAnswersAnInteger)
{
  int shutdowns = 0;
  int requests = 0;
  prjCmdHooks().shutdown = [&] { ++shutdowns; return 3; };
  prjCmdHooks().requestExit = [&] { ++requests; };
  const std::string script = dir.file("exit.cmd");
  testenv::WriteBytes(script, apptest::Utf16Le(u"exitProg();\r\r\n"));
  g_CmdRegistry()->PlayScript(W(script).GetBuffer());
  // The replayed record only asks the program to end.
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(shutdowns, 0);

  EXPECT_EQ(g_PrjCmdObj()->ExitProg(), 3);
  EXPECT_EQ(g_PrjCmdObj()->ExitProg(), 3);
  EXPECT_EQ(shutdowns, 1);
  kyJson_C result = g_PrjCmdObj()->GetExitResult().result;
  const kyJson_C* ret = result.GetMember(u"return");
  ASSERT_NE(ret, nullptr);
  EXPECT_EQ(ret->GetType(), kyJT_Int64);
}

TEST_F(PrjCmdTest, SaveAnswersFalseWhenNothingWasSaved)
{
  g_PrjCmdObj()->NewProject(u"Edits");
  doc.SetModifiedFlag(true);
  EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Edits*");

  // No archive yet: the save dialog is cancelled.
  ui.QueueCancel();
  EXPECT_FALSE(doc.DoFileSave());
  // "Save changes?" Yes, then the dialog cancelled: the caller must stop.
  ui.QueueButton(IDYES);
  ui.QueueCancel();
  EXPECT_FALSE(doc.SaveModified());
  EXPECT_TRUE(doc.IsModified());

  // Cancelling the open dialog keeps the edits' question for later.
  ui.QueueButton(IDNO);
  ui.QueueCancel();
  doc.OnFileOpen();
  EXPECT_TRUE(doc.IsModified());

  // A real save clears the flag and renames the project after the file.
  ui.QueuePaths({W(dir.file("Trip.obm"))});
  EXPECT_TRUE(doc.DoFileSave());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Trip");
  EXPECT_EQ(N(doc.GetArchivePath().GetBuffer()), dir.file("Trip.obm"));
  // Now the archive is reused without a dialog.
  const size_t shown = ui.GetShown().size();
  doc.SetModifiedFlag(true);
  EXPECT_TRUE(doc.DoFileSave());
  EXPECT_EQ(ui.GetShown().size(), shown);
  EXPECT_FALSE(doc.IsModified());

  // An archive that cannot be written.
  doc.SetModifiedFlag(true);
  ui.QueuePaths({W(dir.file("no/such/folder/x.obm"))});
  EXPECT_FALSE(doc.SaveFlow(u"Trip", false));
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(PrjCmdTest, FailedExportKeepsTheDocumentsArchiveAndName)
{
  g_PrjCmdObj()->NewProject(u"Edits");
  const std::string trip = dir.file("Trip.obm");
  ui.QueuePaths({W(trip)});
  ASSERT_TRUE(doc.DoFileSave());
  std::filesystem::create_directories(dir.file("Folder.obm"));

  // Targets that cannot be written: the message names the target (and says
  // when it was the room that lacked), and the document keeps its archive,
  // its name and its edits.
  const std::pair<std::string, std::string> targets[] = {
      {dir.file("no/such/folder/Lost.obm"), ""}, {dir.file("Folder.obm"), ""}, {"/dev/full", "\nThe disk is full."}};
  for (const auto& [target, why] : targets) {
    doc.SetModifiedFlag(true);
    ui.ClearShown();
    ui.QueuePaths({W(target)});
    EXPECT_FALSE(doc.SaveFlow(u"Trip", false)) << target;
    ASSERT_EQ(ui.GetShown().size(), 2u) << target;
    EXPECT_EQ(N(ui.GetShown()[1].text.GetBuffer()), "Failed to create file - " + target + "!" + why);
    EXPECT_EQ(N(doc.GetArchivePath().GetBuffer()), trip) << target;
    EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Trip*") << target;
    EXPECT_EQ(N(CProjectMgr::g_PrjMgr().GetActivePrjName().GetBuffer()), "Trip");
  }

  // The question at exit names the archive the project has, and Yes saves
  // there without asking for a file.
  ui.ClearShown();
  ui.QueueButton(IDYES);
  EXPECT_TRUE(doc.SaveModified());
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(N(ui.GetShown()[0].text.GetBuffer()), "Save changes to Trip?");
  EXPECT_FALSE(doc.IsModified());
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

// The workspace's disk fills while a project is open: the edits made then
// cannot be saved, and the message gives the reason, naming the workspace
// folder whose disk is full rather than the archive chosen.
TEST_F(PrjCmdTest, ASaveAfterTheWorkspacesDiskFilledNamesThatDisk)
{
  const std::string disk = dir.file("disk");
  std::filesystem::create_directories(disk);
  MIRELTA_NEED_SMALL_DISK(small, disk, 8 << 20);
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  ASSERT_EQ(mgr.SetWorkspaceFolder(W(disk + "/ws").GetBuffer()), PRJ_OK);
  g_PrjCmdObj()->NewProject(u"Trip");
  qelProj_C* proj = mgr.GetActiveProj();
  ASSERT_NE(proj, nullptr);
  ASSERT_TRUE(small.LeaveFree(0));
  for (int i = 0; i < 200; ++i)
    proj->CreatePOI(u"Hut", mgr.GetPlaceMarkType(), kyIntPoint_S(i, i), kyGeoPoint_S(11, 47, 0), nullptr, 0);
  doc.SetModifiedFlag(true);
  const std::string archive = dir.file("Trip.obm");
  ui.QueuePaths({W(archive)});
  EXPECT_FALSE(doc.SaveFlow(u"Trip", false));
  ASSERT_EQ(ui.GetShown().size(), 2u);
  EXPECT_EQ(N(ui.GetShown()[1].text.GetBuffer()),
            "The project cannot be saved.\nThe disk of the workspace folder " + disk + "/ws is full.");
  EXPECT_FALSE(std::filesystem::exists(archive));
  EXPECT_TRUE(doc.IsModified());
  mgr.CloseActiveProject();
}

namespace {

// The names of the live POIs in an archive's database, read with sqlite3
// from the database unpacked into scratch.
std::vector<std::string> ArchivePois(const std::string& archive, const std::string& scratch)
{
  std::vector<std::string> names;
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  prjZipReader_C zip;
  if (!zip.Open(W(archive).GetBuffer()))
    return names;
  for (int i = 0; i < zip.GetCount() && zip.GoTo(i); ++i)
    if (zip.GetName() == u"obuser.poi")
      zip.ExtractCurrent(W(scratch).GetBuffer());
  zip.Close();
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_open_v2((scratch + "/obuser.poi").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT fName FROM POI WHERE fZero = 0 ORDER BY fName;", -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW)
      names.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return names;
}

// The names of the live POIs the open project holds in memory, sorted
// (the lists query the database file, which a failed write leaves behind).
std::vector<std::string> HeldPois(qelProj_C* proj)
{
  std::vector<std::string> names;
  const uint32_t slots = proj->GetStore()->GetDB()->TableOf(qelUT_POI)->CountOf(false);
  for (uint32_t id = 1; id <= slots; ++id)
    if (auto* poi = static_cast<qelPOI_C*>(proj->GetObject(qelUT_POI, int32_t(id))))
      names.push_back(N(poi->GetName()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The workspace's disk fills while the project has edits: Exit, Yes says
// the disk is full and writes nothing. Once room is made, Save, Save As (a
// new name) and Exit, Yes each write every edit, those made before the
// failure and after it, with no message of a full disk; the archive's
// database holds them all. In this process, through the document and its
// commands: a played file cannot wait while the test fills the disk and
// makes room again.
TEST_F(PrjCmdTest, EditsThatFoundTheDiskFullAreSavedOnceThereIsRoom)
{
  enum Way { kSave, kSaveAs, kExit };
  const struct {
    const char* name;
    Way way;
    const char* archive;
  } ways[] = {{"Save", kSave, "Trip.obm"}, {"Save As", kSaveAs, "Other.obm"}, {"Exit, Yes", kExit, "Trip.obm"}};
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    const std::string disk = dir.file("disk" + std::to_string(int(w.way)));
    const std::string out = dir.file("out" + std::to_string(int(w.way)));
    std::filesystem::create_directories(disk);
    std::filesystem::create_directories(out);
    MIRELTA_NEED_SMALL_DISK(small, disk, 8 << 20);
    ASSERT_EQ(mgr.SetWorkspaceFolder(W(disk + "/ws").GetBuffer()), PRJ_OK);
    g_PrjCmdObj()->NewProject(u"Trip");
    qelProj_C* proj = mgr.GetActiveProj();
    ASSERT_NE(proj, nullptr);
    qelPOI_C* first = nullptr;
    for (int i = 0; i < 200; ++i) {
      qelPOI_C* poi = proj->CreatePOI(W("Hut " + std::to_string(1000 + i)).GetBuffer(), mgr.GetPlaceMarkType(),
                                      kyIntPoint_S(i, i), kyGeoPoint_S(11, 47, 0), nullptr, 0);
      ASSERT_NE(poi, nullptr);
      first = first ? first : poi;
    }
    doc.SetModifiedFlag(true);
    // Another program fills the disk; an edit made then is held in memory.
    ASSERT_TRUE(small.LeaveFree(0));
    first->SetName(u"Renamed", true);
    ui.ClearShown();
    ui.QueueButton(IDYES);
    ui.QueuePaths({W(out + "/Trip.obm")});
    EXPECT_FALSE(doc.CanCloseFrame());
    // The question, the file dialog and the message.
    ASSERT_EQ(ui.GetShown().size(), 3u);
    EXPECT_EQ(N(ui.GetShown()[2].text.GetBuffer()),
              "The project cannot be saved.\nThe disk of the workspace folder " + disk + "/ws is full.");

    // Room again, and one more edit.
    ASSERT_TRUE(std::filesystem::remove(disk + "/.filler"));
    ASSERT_NE(proj->CreatePOI(u"Later", mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(11, 47, 0), nullptr, 0),
              nullptr);
    const std::vector<std::string> held = HeldPois(proj);
    ASSERT_EQ(held.size(), 201u);
    ASSERT_EQ(std::count(held.begin(), held.end(), "Renamed"), 1);
    const std::string archive = out + "/" + w.archive;
    ui.ClearShown();
    if (w.way == kExit)
      ui.QueueButton(IDYES);
    ui.QueuePaths({W(archive)});
    switch (w.way) {
      case kSave: doc.OnFileSave(); break;
      case kSaveAs: doc.OnFileSaveAs(); break;
      case kExit: EXPECT_TRUE(doc.CanCloseFrame()); break;
    }
    std::vector<std::string> shown;
    for (const auto& m : ui.GetShown())
      if (m.kind == ScriptedUi_C::PromptMessage)
        shown.push_back(N(m.text.GetBuffer()));
    EXPECT_EQ(shown, w.way == kExit ? std::vector<std::string>{"Save changes to Trip?"} : std::vector<std::string>{});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(ArchivePois(archive, dir.file("scratch")), held);
    mgr.CloseActiveProject();
  }
}

TEST_F(PrjCmdTest, SavingTheWorkingCopyKeepsTheQuestionAtExit)
{
  g_PrjCmdObj()->NewProject(u"Edits");
  doc.SetModifiedFlag(true);
  EXPECT_EQ(g_PrjCmdObj()->SaveProject().status, CmdDone);
  // The archive was not written: exit still asks, and the answer counts.
  EXPECT_TRUE(doc.IsModified());
  ui.ClearShown();
  ui.QueueButton(IDCANCEL);
  EXPECT_FALSE(doc.CanCloseFrame());
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(ui.GetShown()[0].type & MB_TYPEMASK, MB_YESNOCANCEL);
  ui.QueueButton(IDYES);
  ui.QueuePaths({W(dir.file("Edits.obm"))});
  EXPECT_TRUE(doc.CanCloseFrame());
  EXPECT_TRUE(std::filesystem::exists(dir.file("Edits.obm")));
}

TEST_F(PrjCmdTest, ExportTrackComparesTheKindExactly)
{
  g_PrjCmdObj()->NewProject(u"Tracks");
  kyPtrList_C none;
  EXPECT_EQ(g_PrjCmdObj()->ExportTrack(u"GPX", W(dir.file("t.gpx")).GetBuffer(), &none).status, CmdFailed);
  ASSERT_FALSE(ui.GetShown().empty());
  EXPECT_EQ(N(ui.GetShown().back().text.GetBuffer()), "Failed to export track(s)!");
}

// The save dialog's filter and the command's choice come from one table; the
// names speak the interface language.
TEST(TrackExportFormats, FilterAndLookupFollowTheTable)
{
  struct Case {
    kyLangId lang;
    const char* filter;
  } cases[] = {
      {kLangEnglishUS,
       "GPX File (*.gpx)|*.gpx|NMEA0183 File (*.nmea)|*.nmea|KML File (*.kml)|*.kml|Excel File (*.csv)|*.csv||"},
      {0x0407,
       "GPX-Datei (*.gpx)|*.gpx|NMEA0183-Datei (*.nmea)|*.nmea|KML-Datei (*.kml)|*.kml|Excel-Datei (*.csv)|*.csv||"},
      {0x0411, "GPX ファイル (*.gpx)|*.gpx|NMEA0183 ファイル (*.nmea)|*.nmea|KML ファイル (*.kml)|*.kml|Excel ファイル "
               "(*.csv)|*.csv||"},
  };
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    EXPECT_EQ(N(TrackExportFilter().GetBuffer()), c.filter) << c.lang;
  }
  SetResLanguage(kLangEnglishUS);
  EXPECT_EQ(N(TrackExportDefaultExt().GetBuffer()), "gpx nmea kml csv");
  for (const TrackExportFormat_S& f : TrackExportFormats())
    EXPECT_EQ(FindTrackExportFormat(f.ext), &f);
  EXPECT_EQ(FindTrackExportFormat(u"KML"), nullptr);
  EXPECT_EQ(FindTrackExportFormat(u"plt"), nullptr);
  EXPECT_EQ(FindTrackExportFormat(u""), nullptr);
}

TEST_F(PrjCmdTest, ProjectChangeAndCloseClearUndoAndRedo)
{
  g_PrjCmdObj()->NewProject(u"One");
  PushUndo(new CountingUndo_C);
  PushUndo(new CountingUndo_C);
  Undo();
  ASSERT_EQ(GetUndoCount(), 1);
  ASSERT_EQ(GetRedoCount(), 1);
  g_PrjCmdObj()->NewProject(u"Two");
  EXPECT_EQ(GetUndoCount(), 0);
  EXPECT_EQ(GetRedoCount(), 0);

  PushUndo(new CountingUndo_C);
  CProjectMgr::g_PrjMgr().CloseActiveProject();
  EXPECT_EQ(GetUndoCount(), 0);
  EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Two");
  doc.SetModifiedFlag(false);
  EXPECT_EQ(N(doc.GetTitle().GetBuffer()), "Untitled");
}

TEST_F(PrjCmdTest, DescriptionValuesMoveOnceForEveryPoiOfTheType)
{
  g_PrjCmdObj()->NewProject(u"Desc");
  qelProj_C* proj = CProjectMgr::g_PrjMgr().GetActiveProj();
  ASSERT_NE(proj, nullptr);
  qelType_C* type = proj->CreateType(u"Sights", u"", nullptr, nullptr, qelUT_POI, false);
  qelValDef_C* old = proj->CreateValDef(u"Description", type, 0, nullptr, false);
  qelPOI_C* a = proj->CreatePOI(u"A", type, kyIntPoint_S(0, 0), kyGeoPoint_S(1, 1, 0), nullptr, 0);
  qelPOI_C* b = proj->CreatePOI(u"B", type, kyIntPoint_S(0, 0), kyGeoPoint_S(2, 2, 0), nullptr, 0);
  qelPOI_C* c = proj->CreatePOI(u"C", type, kyIntPoint_S(0, 0), kyGeoPoint_S(3, 3, 0), nullptr, 0);
  ASSERT_TRUE(old && a && b && c);
  proj->CreateValue(u"first", a, old);
  proj->CreateValue(u"second", b, old);

  EXPECT_EQ(CmyPOIDoc::ConvertDescriptions(proj, u"Description"), 2);
  auto check = [&] {
    kyPtrList_C defs;
    type->QueryValDefs(&defs, false);
    const std::vector<qelValDef_C*> list = Items<qelValDef_C>(defs);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->GetKind(), 12);
    qelValue_C* va = list[0]->FindPOIValue(a);
    qelValue_C* vb = list[0]->FindPOIValue(b);
    ASSERT_TRUE(va && vb);
    EXPECT_EQ(N(va->GetText()), "first");
    EXPECT_EQ(N(vb->GetText()), "second");
    EXPECT_EQ(list[0]->FindPOIValue(c), nullptr);
  };
  check();
  // A converted type is left alone on the next open.
  EXPECT_EQ(CmyPOIDoc::ConvertDescriptions(proj, u"Description"), 0);
  check();
}

}  // namespace
