/*
 * Runs the project manager on real folders and databases and checks both the returned code and
 * what is left on disk. Most tests start from a Workspace, which brings a manager, its document
 * and its folders; creating, opening or saving a project under a new name makes it the active one,
 * and closing it deletes its folder. Failures come from FailingFileOps installed for a block, from
 * folder locks, from a second process or from a limit on file sizes. Codes start at -1 so that a
 * call which sets none is noticed.
 */
#include "CProjectMgr.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "IconMgr.h"
#include "kyPtrList.h"
#include "platFileOps.h"
#include "prjTestUtil.h"
#include "qelPOIProj.h"
#include "qelProj.h"
#include "qelRecords.h"

namespace fs = std::filesystem;
using namespace prjtest;
using plat::FailingFileOps;

namespace {

// Global because the trace callback gets only the text and no user pointer; a test that compares
// it has to clear it first.
std::vector<std::string> g_trace;
void Trace(const kyWChar* text) { g_trace.push_back(kyWcsToUtf8(text)); }

// Needs an open project, as GetActiveProj() is null without one and is not checked here. The new
// point reaches the database file only with a later save.
qelPOI_C* AddPOI(CProjectMgr& mgr, const char16_t* name)
{
  return mgr.GetActiveProj()->CreatePOI(name, mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                        kyGeoPoint_S(11.5, 48.1, 500), nullptr, 0);
}

// The lock file belongs to the layout of an open project only: a template made from the same
// project has the other five entries and no lock.
const std::set<std::string> kProjectLayout = {"obuser.obx", "obuser.poi", "imagegrid", "icon", "attachfile",
                                              ".mirelta.lock"};

// Limits the size of files this process writes, so writes beyond it fail
// as on a full disk. Only the soft limit moves, so the room can come back.
void LimitFileSize(rlim_t bytes)
{
  // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with an error
  // that the code under test can report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit r{};
  getrlimit(RLIMIT_FSIZE, &r);
  // An ordinary process may raise its soft limit no further than the hard one, so "no limit" means
  // going back to the hard limit. The limit holds for the whole process, which is why the callers
  // run in a child of EXPECT_EXIT.
  r.rlim_cur = bytes == RLIM_INFINITY ? r.rlim_max : bytes;
  setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace

TEST(CProjectMgr, NewProjectLayoutAndRows)
{
  Workspace w;
  g_trace.clear();
  w.mgr.SetTraceCallback(Trace);
  kyWStr_C name(u"New Project");
  int code = -1;
  qelPOIProj_C* proj = w.mgr.CreateNewProject(name, code, true);
  ASSERT_NE(proj, nullptr);
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(A(name), "New Project");
  EXPECT_EQ(w.mgr.GetActiveProj(), proj->GetProject());
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "New Project");
  EXPECT_EQ(A(w.mgr.GetActivePrjFolder()), w.Project("New Project") + "/");
  EXPECT_EQ(Names(w.Project("New Project")), kProjectLayout);
  // The whole list is compared, so the order is fixed too: the old project is closed before the
  // new one is made, and the new one is saved, closed and opened again before its two types are
  // added.
  EXPECT_EQ(g_trace, (std::vector<std::string>{"IsProjectExist", "CloseActiveProject", "NewProj", "SaveProj",
                                                "CloseProj", "OpenProject", "qelType_C::Create POI Type",
                                                "qelType_C::Create Line Type", "return"}));

  // The two root types are on disk at once.
  const std::string db = w.Db("New Project");
  // Nothing was saved by the test, so these rows can only be there if creating the project wrote
  // them itself.
  EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM TypeD WHERE fZero=0;"), 2);
  EXPECT_EQ(QueryText(db, "SELECT fIcon FROM TypeD WHERE fName='Place Mark' AND fParentID=0;"), "Place Mark");
  EXPECT_EQ(QueryInt(db, "SELECT fUserFlag FROM TypeD WHERE fName='Place Mark';"), 9 | 128);
  EXPECT_EQ(QueryText(db, "SELECT fIcon FROM TypeD WHERE fName='Route' AND fParentID=0;"), "DefaultRouteIcon");
  EXPECT_EQ(QueryInt(db, "SELECT fUserFlag FROM TypeD WHERE fName='Route';"), 11 | 128);

  EXPECT_TRUE(w.mgr.IsProjectExist(u"new project"));
  // The manager's own folder counts as an existing name, although no project can be created,
  // opened or deleted under it.
  EXPECT_TRUE(w.mgr.IsProjectExist(u"ActiveProject"));
  EXPECT_FALSE(w.mgr.IsProjectExist(u"Other"));
  NameList_C list;
  EXPECT_EQ(w.mgr.GetProjectList(list), 2);
}

TEST(CProjectMgr, ProjectCloseIsFiredOncePerClose)
{
  Workspace w;
  CloseCounter closes;
  // Closing with nothing open succeeds and fires no event, here and again after B is closed.
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  EXPECT_EQ(closes.count, 0);

  ASSERT_EQ(w.Create("A"), PRJ_OK);
  EXPECT_EQ(closes.count, 0);
  ASSERT_EQ(w.Create("B"), PRJ_OK);  // closes A
  EXPECT_EQ(closes.count, 1);
  // Closing removes the project's folder with its database. A test that needs the content
  // afterwards has to copy or export it first.
  EXPECT_FALSE(fs::exists(w.Project("A")));
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  EXPECT_EQ(closes.count, 2);
  EXPECT_FALSE(fs::exists(w.Project("B")));
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  EXPECT_EQ(closes.count, 2);

  // A folder that cannot be deleted: code 5, the project is closed anyway
  // and the event goes out once.
  ASSERT_EQ(w.Create("C"), PRJ_OK);
  // The rule picks an operation and the paths it fails for, and it works only while a ScopedFiles
  // puts this object in place. The checks after the block use the real file system again.
  FailingFileOps failing;
  failing.FailOn(FailingFileOps::kRemoveTree, "/C");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_ERR_DELETE_FILE);
  }
  EXPECT_EQ(closes.count, 3);
  EXPECT_EQ(w.mgr.GetActiveProj(), nullptr);
  EXPECT_EQ(w.mgr.GetActivePOIProj(), nullptr);
  EXPECT_TRUE(w.mgr.GetActivePrjName().IsEmpty());
  EXPECT_TRUE(w.mgr.GetActivePrjFolder().IsEmpty());
  EXPECT_TRUE(fs::exists(w.Project("C")));
}

TEST(CProjectMgr, ReplacingAProject)
{
  Workspace w;
  // A stale project of the name is replaced.
  fs::create_directories(w.Project("Trip") + "/old");
  // The name goes in and comes out: CreateNewProject writes back the name it really used, so the
  // checks below read it after each call.
  kyWStr_C name(u"Trip");
  int code = -1;
  EXPECT_EQ(w.mgr.CreateNewProject(name, code, false), nullptr);
  EXPECT_EQ(code, PRJ_ERR_PROJECT_EXISTS);
  ASSERT_NE(w.mgr.CreateNewProject(name, code, true), nullptr);
  EXPECT_EQ(A(name), "Trip");
  EXPECT_FALSE(fs::exists(w.Project("Trip") + "/old"));

  // Folders that are in use elsewhere stay: the new project takes the next
  // free "_n" name. The open project of the name is replaced.
  prjFolderLock_C other1, other2;
  w.mgr.CloseActiveProject();
  fs::create_directories(w.Project("Trip"));
  fs::create_directories(w.Project("Trip_1"));
  // These locks play another running instance. With Trip and Trip_1 both held, the first free name
  // is Trip_2.
  ASSERT_TRUE(other1.Acquire(W(w.Project("Trip")).c_str()));
  ASSERT_TRUE(other2.Acquire(W(w.Project("Trip_1")).c_str()));
  ASSERT_NE(w.mgr.CreateNewProject(name, code, true), nullptr);
  EXPECT_EQ(A(name), "Trip_2");
  EXPECT_TRUE(fs::exists(w.Project("Trip")));
  // Trip_2 is locked as well, but by this manager's own open project. That one is closed and
  // replaced, so the name stays Trip_2 and gets no further number.
  kyWStr_C again(u"Trip_2");
  ASSERT_NE(w.mgr.CreateNewProject(again, code, true), nullptr);
  EXPECT_EQ(A(again), "Trip_2");
}

TEST(CProjectMgr, WorkspaceSetUp)
{
  testenv::TempDir dir;
  CProjectMgr mgr;
  testenv::WriteText(dir.file("file"), "x");
  EXPECT_EQ(mgr.SetWorkspaceFolder(W(dir.file("file")).c_str()), PRJ_ERR_NOT_DIRECTORY);
  EXPECT_TRUE(mgr.GetWorkspaceFolder().IsEmpty());
  EXPECT_EQ(mgr.SetWorkspaceFolder(W(dir.file("a/b")).c_str()), PRJ_ERR_CREATE_DIR);  // one level only
  EXPECT_EQ(mgr.SetWorkspaceFolder(W(dir.file("ws/")).c_str()), PRJ_OK);
  EXPECT_EQ(A(mgr.GetWorkspaceFolder()), dir.file("ws/"));

  // Leftovers of earlier runs in ActiveProject go, except a folder another
  // instance holds and one whose database cannot be deleted.
  const std::string scratch = dir.file("ws/ActiveProject");
  // Four leftovers, four cases: A has a database that can be deleted, B has none, C is locked, and
  // D's database refuses to go. D has to stay whole, as its database may be in use.
  for (const char* sub : {"A", "B", "C", "D"}) fs::create_directories(scratch + "/" + sub + "/icon");
  testenv::WriteText(scratch + "/A/obuser.poi", "db");
  testenv::WriteText(scratch + "/D/obuser.poi", "db");
  prjFolderLock_C held;
  ASSERT_TRUE(held.Acquire(W(scratch + "/C").c_str()));
  FailingFileOps failing;
  failing.FailOn(FailingFileOps::kRemoveFile, "D/obuser.poi");
  {
    plat::ScopedFiles scope(failing);
    // The clean-up happens inside SetAppFolder, so the workspace folder has to be set before it.
    // The same call also points the process-wide icon pool at the app folder, as checked below.
    mgr.SetAppFolder(W(dir.file("app")).c_str());
  }
  EXPECT_EQ(Names(scratch), (std::set<std::string>{"C", "D"}));
  EXPECT_EQ(A(mgr.GetTemplateFolder()), dir.file("app/Template"));
  EXPECT_EQ(A(kyWStr_C(SystemPoolIconMgr::g_IconMgr().GetFolder())), dir.file("app/icon/"));
}

TEST(CProjectMgr, OpenAndItsFailures)
{
  Workspace w;
  int code = -1;
  // A folder without an index file is no project: 15, nothing open.
  fs::create_directories(w.Project("Empty"));
  EXPECT_EQ(w.mgr.OpenProject(u"Empty", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
  EXPECT_EQ(w.mgr.GetActiveProj(), nullptr);
  // A name that leads out of the workspace gets the same code as a folder that holds no project.
  EXPECT_EQ(w.mgr.OpenProject(u"../x", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);

  // Copy a created project aside, then open it under another letter case:
  // the folder's own spelling is used.
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  AddPOI(w.mgr, u"Summit");
  // The copy below takes the files as they are on disk, so the point has to be written first;
  // otherwise the count in Keep would be 0.
  ASSERT_EQ(w.mgr.i_SaveDB(), PRJ_OK);
  const std::string backup = w.dir.file("backup");
  fs::copy(w.Project("Trip"), backup, fs::copy_options::recursive);
  // The copied lock file came from the project that is still open; the backup is kept without it,
  // so that its copies start out unlocked.
  fs::remove(backup + "/.mirelta.lock");
  fs::copy(backup, w.Project("Keep"), fs::copy_options::recursive);
  w.mgr.CloseActiveProject();
  ASSERT_NE(w.mgr.OpenProject(u"keep", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Keep");
  EXPECT_EQ(QueryInt(w.Db("Keep"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);

  // The scratch names Trip, Trip2 ... Trip1001 all taken: 15.
  w.mgr.CloseActiveProject();
  // The close above deleted Keep, so it is put back from the backup before it can be opened again.
  fs::copy(backup, w.Project("Keep"), fs::copy_options::recursive);
  const std::string scratch = w.ws + "/ActiveProject/";
  fs::create_directories(scratch + "Keep");
  ASSERT_NE(w.mgr.OpenProject(u"Keep", code), nullptr);
  // "Keep" itself was taken above, and n from 2 to 1001 takes the 1000 numbered names, 1001 in
  // all. create_directories accepts those that already exist.
  for (int n = 2; n <= 1001; ++n) fs::create_directories(scratch + "Keep" + std::to_string(n));
  EXPECT_EQ(w.mgr.OpenProject(u"Keep", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
}

TEST(CProjectMgr, DeleteAndRename)
{
  Workspace w;
  EXPECT_EQ(w.mgr.DeleteProject(u"Nothing"), PRJ_ERR_PROJECT_MISSING);
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  // The open project is closed first (which deletes it).
  EXPECT_EQ(w.mgr.DeleteProject(u"Trip"), PRJ_OK);
  EXPECT_EQ(w.mgr.GetActiveProj(), nullptr);
  EXPECT_FALSE(fs::exists(w.Project("Trip")));

  fs::create_directories(w.Project("Old/icon"));
  fs::create_directories(w.Project("Other"));
  FailingFileOps failing;
  // Both operations are made to fail for the same folder, so one block covers the codes of delete
  // and rename. Old has to survive both, with its subfolder.
  failing.FailOn(FailingFileOps::kRemoveTree, "/Old");
  failing.FailOn(FailingFileOps::kRename, "/Old");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.DeleteProject(u"Old"), PRJ_ERR_DELETE_PROJECT);
    EXPECT_EQ(w.mgr.RenameProject(u"Old", u"New"), PRJ_ERR_RENAME_PROJECT);
  }
  // Renaming to the same name succeeds without doing anything, while "other" collides with the
  // folder Other, since project names are compared without regard to case.
  EXPECT_EQ(w.mgr.RenameProject(u"Old", u"Old"), PRJ_OK);
  EXPECT_EQ(w.mgr.RenameProject(u"Old", u"other"), PRJ_ERR_PROJECT_EXISTS);
  EXPECT_TRUE(fs::exists(w.Project("Old/icon")));
  EXPECT_EQ(w.mgr.RenameProject(u"old", u"New"), PRJ_OK);
  EXPECT_TRUE(fs::exists(w.Project("New/icon")));
  EXPECT_FALSE(fs::exists(w.Project("Old")));

  // The open project's database is in use under its path: it does not move.
  ASSERT_EQ(w.Create("Open"), PRJ_OK);
  // The new name is free, so the refusal comes from the project being open. Deleting under the
  // exact name would close it first, as with Trip above, but renaming does not.
  EXPECT_EQ(w.mgr.RenameProject(u"Open", u"Moved"), PRJ_ERR_RENAME_PROJECT);
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Open");
  // Another spelling of the open project names the same folder, in use.
  EXPECT_EQ(w.mgr.DeleteProject(u"OPEN"), PRJ_ERR_DELETE_PROJECT);
  EXPECT_TRUE(fs::exists(w.Db("Open")));
}

// A name that can be no folder of the workspace is refused before anything
// happens: the open project stays open, with its unsaved changes. A folder's
// name takes at most 255 bytes in UTF-8, whatever the count of characters.
TEST(CProjectMgr, NewProjectNamesThatAreNoFolderNameLeaveTheOpenProjectOpen)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  for (const std::u16string& name : {std::u16string(u""), std::u16string(u"a/b"), std::u16string(u"a\\b"),
                                     std::u16string(u".."), std::u16string(u"."), std::u16string(300, u'x'),
                                     std::u16string(256, u'x'), std::u16string(128, u'\u00e9')}) {
    // Label for failure messages: the start of the name plus its length, which tells the names of
    // 256 and 300 letters x apart.
    const std::string what = A(kyWStr_C(name.c_str())).substr(0, 20) + " (" + std::to_string(name.size()) + ")";
    EXPECT_EQ(w.mgr.CheckNewProjectName(name.c_str(), true), PRJ_ERR_NAME_INVALID) << what;
    kyWStr_C n(name.c_str());
    int code = -1;
    EXPECT_EQ(w.mgr.CreateNewProject(n, code, true), nullptr) << what;
    EXPECT_EQ(code, PRJ_ERR_NAME_INVALID) << what;
    EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Trip") << what;
  }
  // The check only answers and changes nothing. Its second argument says whether an existing
  // project may be replaced: for Trip that turns PRJ_ERR_PROJECT_EXISTS into PRJ_OK, but it does
  // not open up the manager's own folder name.
  EXPECT_EQ(w.mgr.CheckNewProjectName(u"trip", false), PRJ_ERR_PROJECT_EXISTS);
  EXPECT_EQ(w.mgr.CheckNewProjectName(u"trip", true), PRJ_OK);
  EXPECT_EQ(w.mgr.CheckNewProjectName(u"activeproject", true), PRJ_ERR_NAME_INVALID);
  // The longest name a folder takes makes its project.
  for (const std::u16string& name : {std::u16string(255, u'x'), std::u16string(85, u'\u20ac')}) {
    // 255 letters x at one byte and 85 euro signs at three bytes both come to exactly 255 bytes,
    // the most that is accepted.
    kyWStr_C n(name.c_str());
    int code = -1;
    EXPECT_NE(w.mgr.CreateNewProject(n, code, true), nullptr);
    EXPECT_EQ(code, PRJ_OK);
    // Comparing the name in full shows that it was neither cut nor given a "_n" ending.
    EXPECT_EQ(std::u16string(w.mgr.GetActivePrjName().GetBuffer()), name);
  }
}

TEST(CProjectMgr, TheManagersOwnFolderNameIsRefused)
{
  Workspace w;
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  // This file is the witness: if any call below replaced or cleared the manager's folder, it would
  // be gone.
  const std::string keep = w.ws + "/ActiveProject/keep.txt";
  ASSERT_TRUE(testenv::WriteText(keep, "scratch"));
  // The template exists so that the refusal can only be about the project name and not about a
  // missing template.
  fs::create_directories(w.app + "/Template/Hiking");
  // An archive (of the older format, with no entries) named like the folder.
  std::vector<unsigned char> emptyTar(520, 0);
  emptyTar[516] = 0x12, emptyTar[517] = 0x8C, emptyTar[518] = 0xAD, emptyTar[519] = 0x01;
  ASSERT_TRUE(testenv::WriteBytes(w.dir.file("ActiveProject.obm"), emptyTar));

  using Op = std::function<int()>;
  // Each entry is one way to give a project a name, in varying letter case, reduced to its code.
  // They share one workspace with Trip open, so a call that closed it would show up in the checks
  // after that call.
  const std::pair<const char*, Op> ops[] = {
    {"new, replacing", [&] {
       kyWStr_C n(u"ActiveProject");
       int code = -1;
       w.mgr.CreateNewProject(n, code, true);
       return code;
     }},
    {"new", [&] {
       // The folder exists, so without the name check this call would report
       // PRJ_ERR_PROJECT_EXISTS. The rename of the open Trip is alike: the bad name is reported
       // before the fact that an open project cannot be renamed.
       kyWStr_C n(u"activeproject");
       int code = -1;
       w.mgr.CreateNewProject(n, code, false);
       return code;
     }},
    {"from a template", [&] {
       int code = -1;
       w.mgr.CreateNewProjectFromTemplate(u"ActiveProject", u"Hiking", code);
       return code;
     }},
    {"renamed", [&] { return w.mgr.RenameProject(u"Trip", u"ACTIVEPROJECT"); }},
    {"saved as", [&] {
       int code = -1;
       w.mgr.SaveProjectAs(u"ActiveProject", code);
       return code;
     }},
    {"imported", [&] {
       // With no name given, the project is named after the archive file, which is how the
       // forbidden name gets in here. The entry after this one passes it as the last argument.
       int code = -1;
       EXPECT_EQ(A(w.mgr.ImportProjectArchive(W(w.dir.file("ActiveProject.obm")).c_str(), code, false, nullptr,
                                              nullptr, nullptr)),
                 "");
       return code;
     }},
    {"imported under the name", [&] {
       int code = -1;
       w.mgr.ImportProjectArchive(W(w.dir.file("ActiveProject.obm")).c_str(), code, false, nullptr, nullptr,
                                  u"activeProject");
       return code;
     }},
  };
  for (const auto& [what, op] : ops) {
    EXPECT_EQ(op(), PRJ_ERR_NAME_INVALID) << what;
    EXPECT_TRUE(testenv::FileExists(keep)) << what;
    EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Trip") << what;
  }
  // Deleting and opening answer with their own general codes instead of PRJ_ERR_NAME_INVALID,
  // since they make no new name.
  EXPECT_EQ(w.mgr.DeleteProject(u"ActiveProject"), PRJ_ERR_DELETE_PROJECT);
  int code = -1;
  EXPECT_EQ(w.mgr.OpenProject(u"ActiveProject", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
  // Closing deletes Trip's folder only; the file in the manager's folder next to it has to remain.
  EXPECT_EQ(w.mgr.CloseActiveProject(), PRJ_OK);
  EXPECT_TRUE(testenv::FileExists(keep));
  EXPECT_TRUE(fs::is_directory(w.app + "/Template/Hiking"));
}

TEST(CProjectMgr, SaveAndSaveAs)
{
  Workspace w;
  int code = -1;
  EXPECT_EQ(w.mgr.SaveProjectAs(u"X", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_NO_ACTIVE_PROJECT);
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  fs::create_directories(w.Project("Taken"));
  EXPECT_EQ(w.mgr.SaveProjectAs(u"taken", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_PROJECT_EXISTS);
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Trip");

  // Not modified: nothing is written.
  AddPOI(w.mgr, u"Summit");
  // SaveProject goes by the document's flag, not by the project's content: with the flag cleared
  // the point stays in memory and the file still counts 0.
  w.doc.modified = false;
  EXPECT_EQ(w.mgr.SaveProject(), PRJ_OK);
  EXPECT_EQ(QueryInt(w.Db("Trip"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 0);
  w.mgr.SetModified(true);
  EXPECT_TRUE(w.mgr.IsModified());
  EXPECT_EQ(w.mgr.SaveProject(), PRJ_OK);
  EXPECT_FALSE(w.doc.modified);
  EXPECT_EQ(QueryInt(w.Db("Trip"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);

  // A copy that cannot be made whole leaves the open project as it was.
  AddPOI(w.mgr, u"Hut");
  FailingFileOps failing;
  // The copy breaks at the database, after the target folder was begun. The half-made folder has
  // to be removed again and Trip has to stay active.
  failing.FailOn(FailingFileOps::kCopyFile, "obuser.poi");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.SaveProjectAs(u"Copy", code), nullptr);
  }
  EXPECT_EQ(code, PRJ_ERR_COPY_FILE);
  EXPECT_FALSE(fs::exists(w.Project("Copy")));
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Trip");

  ASSERT_NE(w.mgr.SaveProjectAs(u"Copy", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
  EXPECT_EQ(A(w.mgr.GetActivePrjName()), "Copy");
  EXPECT_FALSE(fs::exists(w.Project("Trip")));
  // Summit was saved before, Hut never was. Both are in the copy, so saving under a new name
  // writes pending changes too.
  EXPECT_EQ(QueryInt(w.Db("Copy"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 2);

  // Without a document there is nobody to ask, and the answer is "modified", so that changes are
  // not taken for saved.
  CProjectMgr bare;
  EXPECT_TRUE(bare.IsModified());  // no document
}

TEST(CProjectMgr, Templates)
{
  Workspace w;
  const std::string tpl = w.app + "/Template";
  EXPECT_EQ(w.mgr.SaveAsTemplate(u"Hiking"), PRJ_ERR_NO_ACTIVE_PROJECT);
  EXPECT_FALSE(fs::exists(tpl));

  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  AddPOI(w.mgr, u"Summit");
  fs::create_directories(tpl + "/Hiking");
  // The stale file shows that an existing template is replaced as a whole and not merged with the
  // new one.
  testenv::WriteText(tpl + "/Hiking/stale", "x");
  EXPECT_EQ(w.mgr.SaveAsTemplate(u"Hiking"), PRJ_OK);
  EXPECT_EQ(Names(tpl + "/Hiking"), (std::set<std::string>{"obuser.obx", "obuser.poi", "imagegrid", "icon",
                                                            "attachfile"}));
  EXPECT_TRUE(w.mgr.IsTemplateExist(u"Hiking"));
  // Template names are compared exactly, unlike project names; creating from "hiking" below
  // therefore finds no template.
  EXPECT_FALSE(w.mgr.IsTemplateExist(u"hiking"));
  EXPECT_EQ(w.mgr.SaveAsTemplate(u"../Escape"), PRJ_ERR_NAME_INVALID);

  int code = -1;
  EXPECT_EQ(w.mgr.CreateNewProjectFromTemplate(u"trip", u"Hiking", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_PROJECT_EXISTS);
  // Both names are wrong here, and the taken project name is the one reported: it is checked
  // before the template is looked up.
  EXPECT_EQ(w.mgr.CreateNewProjectFromTemplate(u"trip", u"None", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_PROJECT_EXISTS);
  EXPECT_EQ(w.mgr.CreateNewProjectFromTemplate(u"Walk", u"hiking", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_TEMPLATE_MISSING);
  FailingFileOps failing;
  failing.FailOn(FailingFileOps::kCopyTree);
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.CreateNewProjectFromTemplate(u"Walk", u"Hiking", code), nullptr);
    EXPECT_EQ(code, PRJ_ERR_CREATE_DIR);
  }
  // The same call works right after the failed copy, so that attempt left no folder which would
  // make the name Walk count as taken.
  ASSERT_NE(w.mgr.CreateNewProjectFromTemplate(u"Walk", u"Hiking", code), nullptr);
  EXPECT_EQ(code, PRJ_OK);
  // The project was not saved before it became a template, so the point shows that SaveAsTemplate
  // writes pending changes first.
  EXPECT_EQ(QueryInt(w.Db("Walk"), "SELECT COUNT(*) FROM POI WHERE fZero=0;"), 1);

  fs::create_directories(tpl + "/Biking");
  EXPECT_EQ(w.mgr.RenameTemplate(u"None", u"X"), PRJ_ERR_TEMPLATE_MISSING);
  EXPECT_EQ(w.mgr.RenameTemplate(u"Hiking", u"Biking"), PRJ_ERR_TEMPLATE_EXISTS);
  // Rules add up until they are cleared; the failing tree copy from above would otherwise still be
  // active.
  failing.Clear();
  failing.FailOn(FailingFileOps::kRename);
  // Saving over a template has to remove the old one first, so this one rule makes both
  // DeleteTemplate and SaveAsTemplate fail, each with its own code.
  failing.FailOn(FailingFileOps::kRemoveTree, "Biking");
  {
    plat::ScopedFiles scope(failing);
    EXPECT_EQ(w.mgr.RenameTemplate(u"Hiking", u"Walking"), PRJ_ERR_RENAME_DIR);
    EXPECT_EQ(w.mgr.DeleteTemplate(u"Biking"), PRJ_ERR_DELETE_PROJECT);
    EXPECT_EQ(w.mgr.SaveAsTemplate(u"Biking"), PRJ_ERR_DELETE_TEMPLATE);
  }
  // Renaming a template must not touch the projects, so the workspace's entries are compared
  // before and after.
  auto before = Names(w.ws);
  EXPECT_EQ(w.mgr.RenameTemplate(u"Hiking", u"Walking"), PRJ_OK);
  EXPECT_EQ(Names(tpl), (std::set<std::string>{"Biking", "Walking"}));
  EXPECT_EQ(Names(w.ws), before);
  EXPECT_EQ(w.mgr.DeleteTemplate(u"Biking"), PRJ_OK);
  NameList_C list;
  EXPECT_EQ(w.mgr.GetTemplateList(list), 1);
}

TEST(CProjectMgr, ASecondInstanceLeavesTheFirstOnesFolder)
{
  Workspace w;
  int ready[2], go[2];
  // Two pipes keep the processes in step: the child reports over the first when its project is
  // open, then waits on the second until the parent has done all its attempts.
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The first instance: works in "New Project" until told to stop.
    CProjectMgr* first = new CProjectMgr;
    first->SetWorkspaceFolder(W(w.ws).c_str());
    first->SetAppFolder(W(w.app).c_str());
    kyWStr_C name(u"New Project");
    int code = -1;
    bool ok = first->CreateNewProject(name, code, true) && A(name) == "New Project";
    char c = ok ? 'r' : 'x';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    // Checked only after the second instance has tried to replace, delete and open the project:
    // the database has to be there and still take a save.
    ok = ok && fs::exists(w.Db("New Project")) && first->SaveProject() == PRJ_OK;
    // _exit skips destructors, so the child does not tear down its copy of the Workspace, whose
    // folders the parent still uses. The exit code carries the child's result to waitpid.
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'r');

  // The second instance starts as the program does.
  CProjectMgr second;
  second.SetWorkspaceFolder(W(w.ws).c_str());
  // Starting up clears leftovers from the manager's folder, so this also runs the clean-up while
  // the first instance is alive.
  second.SetAppFolder(W(w.app).c_str());
  kyWStr_C name(u"New Project");
  int code = -1;
  EXPECT_NE(second.CreateNewProject(name, code, true), nullptr);
  EXPECT_EQ(A(name), "New Project_1");
  EXPECT_EQ(second.DeleteProject(u"New Project"), PRJ_ERR_DELETE_PROJECT);
  EXPECT_EQ(second.OpenProject(u"New Project", code), nullptr);
  EXPECT_EQ(code, PRJ_ERR_OPEN_PROJECT);
  EXPECT_TRUE(fs::exists(w.Db("New Project")));

  c = 'g';
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Each case runs in the child process of EXPECT_EXIT, so the size limit and the ignored signal end
// with it. The exit code is the only result that comes back, and 100 to 105 tell which step went
// wrong.
TEST(CProjectMgr, DiskFullFailures)
{
  // A project database that cannot be written: 3 at creation.
  EXPECT_EXIT(
      {
        Workspace w;
        LimitFileSize(0);
        kyWStr_C name(u"Trip");
        int code = -1;
        bool none = w.mgr.CreateNewProject(name, code, true) == nullptr;
        _exit(none ? code : 100);
      },
      testing::ExitedWithCode(PRJ_ERR_CREATE_FILE), "");
  // Changes that cannot be committed: 20 from save and from export, where no
  // archive is written, and again while there is no room. Once there is
  // room, the save and the export that follow write every change.
  for (bool exportFirst : {false, true}) {
    // The limit is the database's present size, and 2000 unsaved points need more room than that.
    // Saving fails twice to show that the first failure dropped nothing; with the limit lifted,
    // the 2000 points and "Later" make 2001.
    EXPECT_EXIT(
        {
          Workspace w;
          if (w.Create("Trip") != PRJ_OK) _exit(100);
          for (int i = 0; i < 2000; ++i) AddPOI(w.mgr, u"A rather long name for a point of interest");
          LimitFileSize(fs::file_size(w.Db("Trip")));
          w.mgr.SetModified(true);
          const std::u16string archive = W(w.dir.file("Trip.obm"));
          auto save = [&] {
            return exportFirst ? w.mgr.ExportActiveProjectArchive(archive.c_str()) : w.mgr.SaveProject();
          };
          if (save() != PRJ_ERR_SAVE_DB || save() != PRJ_ERR_SAVE_DB) _exit(101);
          if (fs::exists(w.dir.file("Trip.obm"))) _exit(102);
          LimitFileSize(RLIM_INFINITY);
          AddPOI(w.mgr, u"Later");
          if (save() != PRJ_OK) _exit(103);
          if (QueryInt(w.Db("Trip"), "SELECT COUNT(*) FROM POI WHERE fZero=0;") != 2001) _exit(104);
          _exit(exportFirst && !fs::exists(w.dir.file("Trip.obm")) ? 105 : 0);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST(CProjectMgr, TypesAndValueDefinitions)
{
  Workspace w;
  EXPECT_EQ(w.mgr.GetPlaceMarkType(), nullptr);
  EXPECT_EQ(w.mgr.GetRouteType(), nullptr);
  EXPECT_EQ(w.mgr.GetUserType(9, u"Dest"), nullptr);
  EXPECT_EQ(w.mgr.GetValDef(nullptr, u"x", 1, 0), nullptr);

  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  qelProj_C* proj = w.mgr.GetActiveProj();
  qelType_C* pm = w.mgr.GetPlaceMarkType();
  ASSERT_NE(pm, nullptr);
  // The second call has to return the same object: the lookup creates a type only when there is
  // none.
  EXPECT_EQ(w.mgr.GetPlaceMarkType(), pm);
  EXPECT_TRUE(kyWcsEqual(pm->GetName(), u"Place Mark"));

  // The first line type, whatever its name.
  qelType_C* route = w.mgr.GetRouteType();
  ASSERT_NE(route, nullptr);
  // The new name makes a lookup by name fail, so getting the same object back proves that the
  // route type is found by its kind.
  route->SetName(u"Tracks", true);
  EXPECT_EQ(w.mgr.GetRouteType(), route);

  qelType_C* dest = w.mgr.GetUserType(9, u"Dest");
  ASSERT_NE(dest, nullptr);
  EXPECT_TRUE(kyWcsEqual(dest->GetIcon(), u"Dest"));
  // The flag is the number passed in with 128 added, 9 | 128 = 137, the same as for Place Mark.
  EXPECT_EQ(dest->GetUserFlag(), 9 | 128);
  EXPECT_EQ(w.mgr.GetUserType(9, u"Dest"), dest);
  kyPtrList_C roots;
  // Place Mark, the route type now called Tracks, and Dest: the repeated calls above added no
  // fourth.
  EXPECT_EQ(proj->QueryChildTypes(&roots, nullptr), 3);

  qelValDef_C* text = w.mgr.GetValDef(dest, u"Note", 1, 0);
  ASSERT_NE(text, nullptr);
  // The last argument does not tell definitions apart, so 0 and 1 give the same object. The third
  // one does: 17 instead of 1 makes a second definition of the same name.
  EXPECT_EQ(w.mgr.GetValDef(dest, u"Note", 1, 1), text);
  qelValDef_C* rating = w.mgr.GetValDef(dest, u"Note", 17, 1);
  ASSERT_NE(rating, nullptr);
  EXPECT_NE(rating, text);
  EXPECT_EQ(rating->GetUserFlag(), 128);
  kyPtrList_C defs;
  EXPECT_EQ(dest->QueryValDefs(&defs, false), 2);
}

TEST(CProjectMgr, ScratchFoldersAndRandomNumbers)
{
  testenv::TempDir tmp;
  // Set before the first MakeTempFolder so that the numbered folders start at 1 in an empty place
  // and go away with tmp.
  testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
  CProjectMgr mgr;
  EXPECT_EQ(A(mgr.MakeTempFolder()), tmp.file("1"));
  EXPECT_EQ(A(mgr.MakeTempFolder()), tmp.file("2"));
  EXPECT_TRUE(fs::is_directory(tmp.file("2")));

  // The argument is the number of decimal digits: 0 gives 0, 8 stays below 100000000, and 20 is
  // held to nine digits, which still fit into int32_t.
  EXPECT_EQ(CProjectMgr::MakeRandomNumber(0), 0);
  std::set<int32_t> seen;
  for (int i = 0; i < 5; ++i) {
    int32_t n = CProjectMgr::MakeRandomNumber(8);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, 100000000);
    seen.insert(n);
  }
  // Drawn within a second, yet not all the same.
  EXPECT_GT(seen.size(), 1u);
  EXPECT_LE(CProjectMgr::MakeRandomNumber(20), 999999999);
}

TEST(CProjectMgr, BinFileOfTheActiveFolder)
{
  Workspace w;
  EXPECT_TRUE(w.mgr.GetActiveBinFilePath().IsEmpty());
  ASSERT_EQ(w.Create("Trip"), PRJ_OK);
  EXPECT_TRUE(w.mgr.GetActiveBinFilePath().IsEmpty());
  testenv::WriteText(w.Project("Trip") + "/a.bin", "a");
  testenv::WriteText(w.Project("Trip") + "/b.BIN", "b");
  // A folder whose name ends in .bin and sorts last must not be picked. The result b.BIN also
  // shows that the ending is matched in either letter case.
  fs::create_directories(w.Project("Trip") + "/z.bin");
  EXPECT_EQ(A(w.mgr.GetActiveBinFilePath()), w.Project("Trip") + "/b.BIN");
}

TEST(CProjectMgr, OwnFoldersAndStoresArePrivateExportsKeepTheUmask)
{
  // Whatever the umask: the workspace, its projects (made, imported and
  // opened, with everything unpacked into them), the scratch folders, the
  // project stores and the icons copied into the pool and the project are the
  // user's alone; an exported archive is the user's
  // file with the umask's mode. Under 022 alone "keeps the umask" and a
  // fixed 0644 look alike.
  auto mode = [](const std::string& p) {
    // lstat looks at the entry itself and does not follow a link. A missing path gives -1, which
    // equals no expected mode.
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(000)}) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << mask);
    testenv::TempDir tmp;
    testenv::ScopedEnv env("TMPDIR", tmp.path().c_str());
    // The umask belongs to the whole process, so the old one is kept and put back after the inner
    // block, by which time the Workspace is gone.
    const mode_t oldMask = ::umask(mask);
    std::string ws, temp;
    {
      Workspace w;
      ws = w.ws;
      ASSERT_EQ(w.Create("Trip"), PRJ_OK);
      // An icon from a picture anyone may read, into the pool and from there
      // into the project: both copies are the program's own.
      const std::string picture = w.dir.file("flag.png");
      testenv::WriteText(picture, "flag");
      // All rights without the three execute bits are 0666. A copy that took over the picture's
      // mode would fail the 0600 checks below.
      fs::permissions(picture, fs::perms::all & ~fs::perms::others_exec & ~fs::perms::group_exec &
                                   ~fs::perms::owner_exec);
      // The pool returns the icon's name without its ending, and that name is what the project's
      // import takes, so the order of the two calls matters.
      EXPECT_EQ(A(SystemPoolIconMgr::g_IconMgr().AddIcon(W(picture).c_str())), "flag");
      EXPECT_EQ(A(ProjectIconMgr::g_IconMgr().ImportIcon(u"flag")), "flag");
      EXPECT_EQ(mode(w.app + "/icon/flag.png"), 0600);
      EXPECT_EQ(mode(w.Project("Trip") + "/icon/flag.png"), 0600);
      ASSERT_EQ(w.mgr.SaveProject(), 0);
      ASSERT_EQ(w.mgr.ExportProjectArchive(u"Trip", W(w.dir.file("out.obm")).c_str()), 0);
      int code = -1;
      EXPECT_EQ(A(w.mgr.ImportProjectArchive(W(w.dir.file("out.obm")).c_str(), code, false, nullptr, nullptr,
                                             u"Back")),
                "Back");
      temp = A(w.mgr.MakeTempFolder());
      for (const std::string& folder : {ws, ws + "/ActiveProject", w.Project("Trip"), w.Project("Back"), temp})
        EXPECT_EQ(mode(folder), 0700) << folder;
      EXPECT_EQ(mode(w.Db("Trip")), 0600);
      // Opening Back closes Trip and deletes its folder, so everything about Trip has to be
      // checked before this line.
      ASSERT_NE(w.mgr.OpenProject(u"Back", code), nullptr) << code;
      // The opened project's store and everything else that came out of the
      // archive, while it is open.
      int files = 0;
      for (const auto& e : fs::recursive_directory_iterator(w.Project("Back"))) {
        files += e.is_regular_file();
        EXPECT_EQ(mode(e.path().string()), e.is_directory() ? 0700 : 0600) << e.path();
      }
      // Guards the walk above: over an empty folder it would check nothing and pass.
      EXPECT_GE(files, 2);
      EXPECT_EQ(mode(w.Db("Back")), 0600);
      // The expected mode per umask is 0644 for 022, 0600 for 077, 0664 for 002 and 0666 for 000.
      EXPECT_EQ(mode(w.dir.file("out.obm")), int(0666 & ~mask));
      w.mgr.CloseActiveProject();
    }
    ::umask(oldMask);
  }
}
