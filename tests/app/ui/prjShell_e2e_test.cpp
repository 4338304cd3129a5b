// The mirelta program with its project commands, run whole on the offscreen
// platform: the first project of a run, a project written to an archive by a
// replayed command, that archive opened from the command line, and a replayed
// new project over an opened archive with unsaved changes, and a sound added
// to an opened archive kept at exit.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "appTestUtil.h"
#include "e2eProcess.h"
#include "kyPtrList.h"
#include "prjZip.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "smallDisk.h"
#include "testArchive.h"
#include "testEnv.h"

namespace {

using apptest::U16;
using apptest::U8;
using e2e::Narrow;
using e2e::Utf16;

std::vector<std::string> Entries(const std::string& folder)
{
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProjectShell : public e2e::ProgramTest {
protected:
  void SetUp() override
  {
    e2e::ProgramTest::SetUp();
    workspace_ = documents_ + "/Mirelta_Workspace";
  }

  std::string Record() const { return Narrow(testenv::ReadBytes(State("cmdLog.cmd"))); }
  // Half a second of silence, 8 kHz 16-bit mono: its path.
  std::string WriteSilence()
  {
    const std::string sound = dir_.file("tone.wav");
    std::vector<unsigned char> wav = {'R', 'I', 'F', 'F', 0x64, 0x1F, 0, 0, 'W', 'A', 'V', 'E',
                                      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0,
                                      0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0x40, 0x1F, 0, 0};
    wav.resize(wav.size() + 8000, 0);
    testenv::WriteBytes(sound, wav);
    return sound;
  }
  std::string Trace() const { return Narrow(testenv::ReadBytes(State("debug.log"))); }

  std::string workspace_;
};

TEST_F(ProjectShell, StartUpCreatesNewProjectAndAReplayedExportWritesIt)
{
  const std::string archive = dir_.file("Out.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string exportRecord =
      "exportProject( { \"exportFileName\" : \"" + archive + "\" , \"projectName\" : \"New Project\" } );\r\r\n";
  testenv::WriteBytes(play, Utf16(exportRecord + "exitProg();\r\r\n"));
  ASSERT_EQ(Run({"-play:" + play}), 0);

  EXPECT_EQ(Shown(), "");
  const std::string trace = Trace();
  const size_t made = trace.find(">>create a new project\r\n>>start pDoc->NewProject\r\n>>CmyPOIDoc::NewProject\r\n");
  EXPECT_NE(made, std::string::npos) << trace;
  EXPECT_NE(trace.find(">>end pDoc->NewProject\r\n>>end create a new project\r\n", made), std::string::npos);
  // The first project is not recorded; the replayed export and the shut-down are, once each.
  EXPECT_EQ(Record(), exportRecord + "exitProg();\r\r\n");
  // The archive holds the project; the working folders went at exit.
  EXPECT_TRUE(testenv::FileExists(archive));
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  EXPECT_FALSE(testenv::FileExists(State("preRunningFile.tmp")));

  // The archive named on the command line opens, and that is recorded.
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Record(), "openProject( { \"projectFileName\" : \"" + archive + "\" } );\r\r\nexitProg();\r\r\n");
  EXPECT_EQ(Trace().find(">>create a new project"), std::string::npos);
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
}

// What an archive holds, read back by the project manager of this process:
// the POIs' names and the tracks' ids.
struct Held {
  std::vector<std::string> pois;
  std::vector<int32_t> tracks;
};

Held ReadArchive(const std::string& archive, const std::string& workspace)
{
  Held held;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  std::filesystem::remove_all(workspace);
  mgr.SetWorkspaceFolder(kyWStr_C(U16(workspace).c_str()).GetBuffer());
  int code = 0;
  const kyWStr_C name = mgr.ImportProjectArchive(kyWStr_C(U16(archive).c_str()).GetBuffer(), code, false, nullptr,
                                                 nullptr, nullptr);
  EXPECT_EQ(code, 0) << archive;
  mgr.OpenProject(name.GetBuffer(), code);
  qelProj_C* proj = mgr.GetActiveProj();
  EXPECT_NE(proj, nullptr) << archive;
  if (!proj)
    return held;
  kyPtrList_C pois;
  proj->QueryPOIs(&pois, nullptr, kyGeoQuad_C());
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;)
    held.pois.push_back(U8(static_cast<qelPOI_C*>(pois.GetNext(pos))->GetName()));
  kyPtrList_C lines;
  proj->QueryLines(&lines, nullptr, true);
  for (kyPtrNode_S* pos = lines.GetHeadPosition(); pos;)
    held.tracks.push_back(static_cast<qelLine_C*>(lines.GetNext(pos))->GetID());
  mgr.CloseActiveProject();
  return held;
}

// A replayed new project comes after the open project's changes are saved
// to its own archive, when the user says so; a name that is refused leaves
// the open project open, its changes still to be saved at exit.
TEST_F(ProjectShell, NewProjectSavesTheOpenProjectToItsOwnArchiveFirst)
{
  const std::string archive = dir_.file("Trip.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string question = "message\t23\tSave changes to Trip?\n";
  const std::string refused = "message\t10\tName exists or is invalid. Please give another new name.\n";
  const struct {
    std::vector<std::u16string> names;
    const char* answers;
    std::string shown;
  } cases[] = {
      {{u"N1"}, "yes\n", question},
      {{u"", u"a/b"}, "ok\nok\nyes\n", refused + refused + question},
      // Longer than a folder's name may be.
      {{std::u16string(300, u'n')}, "ok\nyes\n", refused + question},
  };
  for (const auto& c : cases) {
    const std::string what = c.answers;
    std::filesystem::remove_all(workspace_);
    std::remove((answers_ + ".shown").c_str());
    CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
    ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Trip", 2));
    const Held before = ReadArchive(archive, dir_.file("ws"));
    ASSERT_EQ(before.tracks.size(), 2u);

    std::u16string script = u"removeObject( { \"objectAry\" :  [  { \"objectId\" : " +
                            U16(std::to_string(before.tracks[0])) +
                            u" , \"objectType\" : \"track\" }  ]  } );\r\r\n";
    for (const std::u16string& name : c.names)
      script += u"newProject( { \"projectName\" : \"" + name + u"\" } );\r\r\n";
    testenv::WriteBytes(play, Utf16(script + u"exitProg();\r\r\n"));
    testenv::WriteText(answers_, c.answers);
    ASSERT_EQ(Run({archive, "-play:" + play}), 0) << what;

    EXPECT_EQ(Shown(), c.shown) << what;
    // Trip's own project with the track removed: not the new, empty one.
    const Held after = ReadArchive(archive, dir_.file("ws"));
    EXPECT_EQ(after.pois, std::vector<std::string>{"Pin"}) << what;
    EXPECT_EQ(after.tracks, std::vector<int32_t>{before.tracks[1]}) << what;
  }
}

// A sound or a video added to an open project is an edit like a photo: exit
// asks to save it, and the archive then holds it.
TEST_F(ProjectShell, MediaAddedToAnOpenProjectIsSavedAtExit)
{
  const std::string archive = dir_.file("Trip.obm");
  const std::string play = dir_.file("play.cmd");
  const std::string sound = WriteSilence();
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Trip", 1));

  testenv::WriteBytes(play, Utf16("addPhotoFromFiles( { \"fileNameList\" :  [ \"" + sound +
                                  "\" ]  } );\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "yes\n");
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "message\t23\tSave changes to Trip?\n");

  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  std::filesystem::remove_all(dir_.file("ws"));
  mgr.SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  int code = 0;
  const kyWStr_C name =
      mgr.ImportProjectArchive(kyWStr_C(U16(archive).c_str()).GetBuffer(), code, false, nullptr, nullptr, nullptr);
  ASSERT_EQ(code, 0);
  mgr.OpenProject(name.GetBuffer(), code);
  qelProj_C* proj = mgr.GetActiveProj();
  ASSERT_NE(proj, nullptr);
  kyPtrList_C media;
  proj->QueryMedia(&media, 7);
  std::vector<std::string> names;
  for (kyPtrNode_S* pos = media.GetHeadPosition(); pos;)
    names.push_back(U8(static_cast<qelMedia_C*>(media.GetNext(pos))->GetName()));
  mgr.CloseActiveProject();
  EXPECT_EQ(names, std::vector<std::string>{"tone.wav"});
}

// The question at exit about a project that has no archive yet names the
// project, not the window's title with its modified mark.
TEST_F(ProjectShell, TheQuestionAtExitNamesANewProjectWithoutTheTitlesMark)
{
  const std::string sound = WriteSilence();
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("newProject( { \"projectName\" : \"Short\" } );\r\r\n"
                                  "addPhotoFromFiles( { \"fileNameList\" :  [ \"" + sound +
                                  "\" ]  } );\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "no\n");
  ASSERT_EQ(Run({"-play:" + play}), 0);
  EXPECT_EQ(Shown(), "message\t23\tSave changes to Short?\n");
}

// A replayed open of another archive asks about the open project's changes
// first; Cancel keeps the project open with them, as from the menu: the
// export that follows writes them.
TEST_F(ProjectShell, CancelAtAReplayedOpenKeepsTheProjectAndItsChanges)
{
  const std::string trip = dir_.file("Trip.obm");
  const std::string other = dir_.file("Other.obm");
  const std::string exported = dir_.file("Kept.obm");
  const std::string play = dir_.file("play.cmd");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(trip, "Trip", 2));
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(other, "Other", 1));
  const Held before = ReadArchive(trip, dir_.file("ws"));
  ASSERT_EQ(before.tracks.size(), 2u);

  const std::string script =
      "removeObject( { \"objectAry\" :  [  { \"objectId\" : " + std::to_string(before.tracks[0]) +
      " , \"objectType\" : \"track\" }  ]  } );\r\r\n"
      "openProject( { \"projectFileName\" : \"" + other + "\" } );\r\r\n"
      "exportProject( { \"exportFileName\" : \"" + exported + "\" , \"projectName\" : \"Trip\" } );\r\r\n"
      "exitProg();\r\r\n";
  testenv::WriteBytes(play, Utf16(script));
  testenv::WriteText(answers_, "cancel\n");
  ASSERT_EQ(Run({trip, "-play:" + play}), 0);

  // Asked once: the export saved the project under its new name.
  EXPECT_EQ(Shown(), "message\t23\tSave changes to Trip?\n");
  const Held after = ReadArchive(exported, dir_.file("ws"));
  EXPECT_EQ(after.pois, std::vector<std::string>{"Pin"});
  EXPECT_EQ(after.tracks, std::vector<int32_t>{before.tracks[1]});
  // Trip's own archive is as it was.
  EXPECT_EQ(ReadArchive(trip, dir_.file("ws")).tracks, before.tracks);
}

// What a table tool's "modify table" of every table runs: each table
// written out from the tool's own model of it under a scratch name (each
// column quoted on a line of its own, a tab before its type, the key as a
// table constraint), the rows copied, the table dropped and the copy renamed
// into place.
std::string ToolModifyEveryTable(sqlite3* db)
{
  auto rows = [db](const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      return out;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row.push_back(text ? reinterpret_cast<const char*>(text) : "");
      }
      out.push_back(row);
    }
    sqlite3_finalize(stmt);
    return out;
  };
  std::string sql = "PRAGMA foreign_keys = 0; BEGIN; ";
  int n = 0;
  for (const auto& table : rows("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    const std::string& t = table[0];
    const std::string temp = "sqlb_temp_table_" + std::to_string(++n);
    std::string def, key;
    for (const auto& c : rows("SELECT name, type, dflt_value, pk FROM pragma_table_info('" + t + "')")) {
      def += (def.empty() ? "\t\"" : ",\n\t\"") + c[0] + "\"\t" + c[1] + (c[2].empty() ? "" : " DEFAULT " + c[2]);
      if (c[3] != "0")
        key = c[0];
    }
    if (!key.empty())
      def += ",\n\tPRIMARY KEY(\"" + key + "\")";
    sql += "CREATE TABLE \"" + temp + "\" (\n" + def + "\n); INSERT INTO \"" + temp + "\" SELECT * FROM \"" + t +
           "\"; DROP TABLE \"" + t + "\"; ALTER TABLE \"" + temp + "\" RENAME TO \"" + t + "\"; ";
  }
  return sql + "COMMIT; PRAGMA foreign_keys = 1;";
}

// The archive at `from` with its database changed by the SQL, as a user's
// SQLite tool would change it, written to `to`. An empty SQL: the tool's
// "modify table" of every table.
void RewriteDatabase(const std::string& from, const std::string& to, const std::string& sql,
                     const std::string& scratch)
{
  namespace fs = std::filesystem;
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  prjZipReader_C reader;
  ASSERT_TRUE(reader.Open(kyWStr_C(U16(from).c_str()).GetBuffer()));
  for (int i = 0; i < reader.GetCount(); ++i) {
    ASSERT_TRUE(reader.GoTo(i));
    ASSERT_TRUE(reader.ExtractCurrent(kyWStr_C(U16(scratch).c_str()).GetBuffer()));
  }
  reader.Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((scratch + "/obuser.poi").c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const std::string run = sql.empty() ? ToolModifyEveryTable(db) : sql;
  const int rc = sqlite3_exec(db, run.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  prjZipWriter_C writer;
  ASSERT_TRUE(writer.Create(kyWStr_C(U16(to).c_str()).GetBuffer()));
  for (const auto& e : fs::recursive_directory_iterator(scratch)) {
    const std::u16string name = U16(fs::relative(e.path(), scratch).string());
    if (e.is_directory())
      ASSERT_TRUE(writer.AddFolder(kyWStr_C(name.c_str()).GetBuffer()));
    else
      ASSERT_TRUE(writer.AddFile(kyWStr_C(name.c_str()).GetBuffer(), kyWStr_C(U16(e.path().string()).c_str()).GetBuffer()));
  }
  ASSERT_TRUE(writer.Close());
}

// An archive whose tables a user's SQLite tool renamed and renamed back, or
// rebuilt unchanged (in its own text, every table), opens in the program;
// one whose database holds what the program never makes, or lacks a row, is
// refused with one message that says which table, object or row and why, and
// the trace says it too. No failed open leaves anything in the workspace.
TEST_F(ProjectShell, ArchivesAUsersSQLiteToolTouchedOpenAndARefusalSaysWhyOnce)
{
  const std::string base = dir_.file("Base.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(base, "Base", 1));
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  const std::string rename = "ALTER TABLE WP RENAME TO WP_tmp; ALTER TABLE WP_tmp RENAME TO WP;";
  const struct {
    const char* name;
    std::string sql;
    std::string shown;  // after "Failed to open project - {name}."; nothing when it opens
  } cases[] = {
      {"Renamed", rename, ""},
      {"LegacyRenamed", "PRAGMA legacy_alter_table = ON; " + rename, ""},
      {"Rebuilt",
       "CREATE TABLE \"sqlb_temp_table_1\" (fID INT PRIMARY KEY, fZero INT, fParentID INT, fNextID INT, "
       "fGPSLogID INT, fMapID INT, fPosX INT, fPosY INT, fLongitude DOUBLE, fLatitude DOUBLE, fAltitude DOUBLE, "
       "fOrder INT, fTemperature DOUBLE, fMBar DOUBLE, fBPM DOUBLE, fRPM DOUBLE); INSERT INTO sqlb_temp_table_1 "
       "SELECT * FROM WP; DROP TABLE WP; ALTER TABLE sqlb_temp_table_1 RENAME TO WP;",
       ""},
      {"Check",
       "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'fAltitude DOUBLE', "
       "'fAltitude DOUBLE CHECK (fAltitude < 1)') WHERE name = 'WP'; PRAGMA writable_schema = OFF; " + rename,
       "\\nIts database defines the table WP differently from this program (its own constraint, default or "
       "type)."},
      {"Trigger", "CREATE TRIGGER t1 AFTER UPDATE ON WP BEGIN DELETE FROM POI; END;",
       "\\nIts database holds an object this program does not make: trigger t1."},
      {"ModifiedEveryTable", "", ""},
      // A track point's row deleted: the track's ids name it.
      {"RowDeleted", "DELETE FROM WP WHERE fID = 2;",
       "\\nIts database lacks row 2 of the table WP, which other records of the project may refer to (a row "
       "deleted by another program)."},
      {"NewerVersion", "UPDATE OB_QELLib SET fDBType = 15 WHERE fUserType = 0;",
       "\\nIts database is damaged, made by a newer version or changed by another program in a way this program "
       "cannot read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = dir_.file(std::string(c.name) + ".obm");
    ASSERT_NO_FATAL_FAILURE(RewriteDatabase(base, archive, c.sql, dir_.file("scratch")));
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, "ok\n");
    const bool opens = c.shown.empty();
    EXPECT_EQ(Run({archive, "-play:" + play}), opens ? 0 : 1);
    EXPECT_EQ(Shown(), opens ? "" : "message\t10\tFailed to open project - " + std::string(c.name) + "." + c.shown + "\n");
    EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
    // The trace says why as well.
    if (!opens) {
      std::string line = "Failed to open project - " + std::string(c.name) + "." + c.shown;
      line.replace(line.find("\\n"), 2, " ");
      EXPECT_NE(Trace().find(">>" + line + "\r\n"), std::string::npos) << Trace();
    }
    if (opens) {
      const Held held = ReadArchive(archive, dir_.file("ws"));
      EXPECT_EQ(held.pois, std::vector<std::string>{"Pin"});
      EXPECT_EQ(held.tracks.size(), 1u);
    }
  }
}

// The workspace on a disk of its own, with room for what the archive unpacks
// to but far less than a quarter of a gigabyte: the archive opens. With the
// disk nearly full, the one message says so, and the workspace keeps nothing
// of the failed open.
TEST_F(ProjectShell, AnArchiveOpensOnASmallDiskAndADiskTooFullIsSaidOnce)
{
  const std::string archive = dir_.file("Small.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Small", 1));
  std::filesystem::create_directories(documents_);
  MIRELTA_NEED_SMALL_DISK(small, documents_, 32u << 20);
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));

  testenv::WriteText(answers_, "ok\n");
  EXPECT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "");
  const Held held = ReadArchive(archive, dir_.file("ws"));
  EXPECT_EQ(held.pois, std::vector<std::string>{"Pin"});

  ASSERT_TRUE(small.LeaveFree(64u << 10));
  std::remove((answers_ + ".shown").c_str());
  testenv::WriteText(answers_, "ok\n");
  EXPECT_EQ(Run({archive, "-play:" + play}), 1);
  // An archive that could not be unpacked is named by its path.
  EXPECT_EQ(Shown(), "message\t10\tFailed to open project - " + archive +
                         ".\\nThere is not enough disk space to unpack it.\n");
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
}

}  // namespace

namespace {

// The archive at `from` with files added below attachfile (name, content),
// written to `to`.
void AddAttachments(const std::string& from, const std::string& to,
                    const std::vector<std::pair<std::string, std::string>>& files, const std::string& scratch)
{
  namespace fs = std::filesystem;
  ASSERT_NO_FATAL_FAILURE(RewriteDatabase(from, scratch + ".obm", "SELECT 1;", scratch));
  for (const auto& [name, content] : files)
    ASSERT_TRUE(testenv::WriteText(scratch + "/attachfile/" + name, content));
  prjZipWriter_C writer;
  ASSERT_TRUE(writer.Create(kyWStr_C(U16(to).c_str()).GetBuffer()));
  for (const auto& e : fs::recursive_directory_iterator(scratch)) {
    const std::u16string name = U16(fs::relative(e.path(), scratch).string());
    if (e.is_directory())
      ASSERT_TRUE(writer.AddFolder(kyWStr_C(name.c_str()).GetBuffer()));
    else
      ASSERT_TRUE(writer.AddFile(kyWStr_C(name.c_str()).GetBuffer(), kyWStr_C(U16(e.path().string()).c_str()).GetBuffer()));
  }
  ASSERT_TRUE(writer.Close());
  fs::remove_all(scratch);
}

// Bytes that deflate packs about a hundred to one, as a film might be
// packed: no archive bomb, yet a small archive.
std::string RepetitiveBytes(size_t bytes, unsigned seed)
{
  std::mt19937 rng(seed);
  std::string block(16 << 10, '\0');
  for (char& c : block)
    c = char(rng());
  std::string out;
  out.reserve(bytes);
  while (out.size() < bytes)
    out.append(block, 0, std::min(block.size(), bytes - out.size()));
  return out;
}

}  // namespace

// The workspace on a disk of its own: an archive opens when what its files
// take there (whole blocks, an inode each) and the database's working room
// fit, even with a film larger than half the free room; thousands of small
// files on a nearly full disk, or more files than the disk has inodes, are
// refused with the one disk message and nothing of them stays, never
// opened half unpacked.
TEST_F(ProjectShell, AnArchiveOpensByWhatItsFilesTakeOnTheDiskAndNeverHalfUnpacked)
{
  const std::string base = dir_.file("Base.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(base, "Base", 1));
  std::vector<std::pair<std::string, std::string>> notes, fewNotes;
  for (int i = 0; i < 3000; ++i)
    (i < 60 ? fewNotes : notes).push_back({"n" + std::to_string(i) + ".txt", "note"});
  notes.insert(notes.end(), fewNotes.begin(), fewNotes.end());
  ASSERT_NO_FATAL_FAILURE(AddAttachments(base, dir_.file("Film.obm"), {{"film.bin", RepetitiveBytes(60 << 20, 1)}},
                                         dir_.file("scratch")));
  ASSERT_NO_FATAL_FAILURE(AddAttachments(base, dir_.file("Notes.obm"), notes, dir_.file("scratch")));
  ASSERT_NO_FATAL_FAILURE(AddAttachments(base, dir_.file("Few.obm"), fewNotes, dir_.file("scratch")));
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  std::filesystem::create_directories(documents_);

  const struct {
    const char* name;
    uint64_t bytes, inodes;
    bool opens;
  } cases[] = {
      {"Film", 100 << 20, 0, true},
      {"Notes", 6 << 20, 0, false},
      {"Notes", 24 << 20, 0, true},
      {"Few", 16 << 20, 40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.bytes) + " bytes");
    const std::string archive = dir_.file(std::string(c.name) + ".obm");
    MIRELTA_NEED_SMALL_DISK(small, documents_, c.bytes, c.inodes);
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, "ok\n");
    EXPECT_EQ(Run({archive, "-play:" + play}), c.opens ? 0 : 1);
    EXPECT_EQ(Shown(), c.opens ? "" : "message\t10\tFailed to open project - " + archive +
                                          ".\\nThere is not enough disk space to unpack it.\n");
    EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  }
}

// An export onto a disk without room for the archive says that the disk is
// full, under the message that names the user's target.
TEST_F(ProjectShell, AnExportOntoAFullDiskSaysTheDiskIsFull)
{
  const std::string base = dir_.file("Base.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(base, "Base", 1));
  std::string noise(1 << 20, '\0');
  std::mt19937 rng(5);
  for (char& c : noise)
    c = char(rng());
  const std::string archive = dir_.file("Trip.obm");
  ASSERT_NO_FATAL_FAILURE(AddAttachments(base, archive, {{"noise.bin", noise}}, dir_.file("scratch")));
  const std::string out = dir_.file("out");
  std::filesystem::create_directories(out);
  MIRELTA_NEED_SMALL_DISK(full, out, 256 << 10);
  const std::string target = out + "/Trip.obm";
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("exportProject( { \"exportFileName\" : \"" + target +
                                  "\" , \"projectName\" : \"Trip\" } );\r\r\nexitProg();\r\r\n"));
  testenv::WriteText(answers_, "ok\n");
  Run({archive, "-play:" + play});
  EXPECT_EQ(Shown(), "message\t10\tFailed to create file - " + target + "!\\nThe disk is full.\n");
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// A new project of the longest name a folder takes is saved and exported
// like any other.
TEST_F(ProjectShell, ANewProjectOfTheLongestNameIsExported)
{
  const std::string archive = dir_.file("Long.obm");
  const std::string play = dir_.file("play.cmd");
  for (const std::string& name : {std::string(253, 'n'), std::string(255, 'm')}) {
    SCOPED_TRACE(name.size());
    std::remove(archive.c_str());
    testenv::WriteBytes(play, Utf16("newProject( { \"projectName\" : \"" + name +
                                    "\" } );\r\r\nexportProject( { \"exportFileName\" : \"" + archive +
                                    "\" , \"projectName\" : \"" + name + "\" } );\r\r\nexitProg();\r\r\n"));
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, "ok\nok\n");
    EXPECT_EQ(Run({"-play:" + play}), 0);
    EXPECT_EQ(Shown(), "");
    EXPECT_TRUE(testenv::FileExists(archive));
    EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  }
}

namespace {

// The bytes of an attached file in the archive, as the archive opens in the
// project manager of this process (empty when it does not open).
std::string AttachedBytes(const std::string& archive, const std::string& file, const std::string& workspace)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  std::filesystem::remove_all(workspace);
  mgr.SetWorkspaceFolder(kyWStr_C(U16(workspace).c_str()).GetBuffer());
  int code = 0;
  const kyWStr_C name =
      mgr.ImportProjectArchive(kyWStr_C(U16(archive).c_str()).GetBuffer(), code, false, nullptr, nullptr, nullptr);
  if (code != 0 || !mgr.OpenProject(name.GetBuffer(), code))
    return std::string();
  const kyPath_C path = mgr.GetAttachFilePath(kyWStr_C(U16(file).c_str()).GetBuffer());
  const std::vector<unsigned char> bytes = testenv::ReadBytes(U8(path.GetBuffer()));
  mgr.CloseActiveProject();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// A project that opens on a workspace disk too small for a second copy of
// it (a film that takes most of the room, or thousands of small files that
// take most of the inodes) is saved over its archive and saved as another,
// and each archive opens with its files whole.
TEST_F(ProjectShell, AProjectThatFillsMostOfTheWorkspacesDiskIsSavedAndSavedAs)
{
  const std::string base = dir_.file("Base.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(base, "Base", 1));
  const std::string film = RepetitiveBytes(24 << 20, 2);
  std::vector<std::pair<std::string, std::string>> notes;
  for (int i = 0; i < 3000; ++i)
    notes.push_back({"n" + std::to_string(i) + ".txt", "note " + std::to_string(i)});
  const std::string play = dir_.file("play.cmd");
  std::filesystem::create_directories(documents_);

  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    uint64_t bytes, inodes;
    bool saveAs;  // where the disk has a name for each file to spare
  } cases[] = {
      {"Film", {{"film.bin", film}}, 40 << 20, 0, true},
      {"Notes", notes, 64 << 20, 3120, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = dir_.file(std::string(c.name) + ".obm");
    const std::string other = dir_.file(std::string(c.name) + "Copy.obm");
    ASSERT_NO_FATAL_FAILURE(AddAttachments(base, archive, c.files, dir_.file("scratch")));
    std::string script = "exportProject( { \"exportFileName\" : \"" + archive + "\" , \"projectName\" : \"" +
                         c.name + "\" } );\r\r\n";
    if (c.saveAs)
      script += "exportProject( { \"exportFileName\" : \"" + other + "\" , \"projectName\" : \"" + c.name +
                "\" } );\r\r\n";
    testenv::WriteBytes(play, Utf16(script + "exitProg();\r\r\n"));
    {
      MIRELTA_NEED_SMALL_DISK(small, documents_, c.bytes, c.inodes);
      std::remove((answers_ + ".shown").c_str());
      testenv::WriteText(answers_, "ok\nok\n");
      EXPECT_EQ(Run({archive, "-play:" + play}), 0);
      EXPECT_EQ(Shown(), "");
      EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
    }
    std::vector<std::string> saved = {archive};
    if (c.saveAs)
      saved.push_back(other);
    for (const std::string& a : saved) {
      SCOPED_TRACE(a);
      for (const auto* f : {&c.files.front(), &c.files.back()}) {
        const std::string held = AttachedBytes(a, f->first, dir_.file("ws"));
        EXPECT_TRUE(held == f->second) << f->first << ": " << held.size() << " bytes of " << f->second.size();
      }
    }
  }
}

// Saving under another name gives the new project the open one's files on
// the workspace's disk; where that disk has no room for it, the archive the
// user chose is whole all the same: the message says that the open project
// could not take its name, names the workspace folder's disk, and says that
// the archive is whole (it opens with every file and the edit made before).
// The save is done: the exit after it does not ask again.
TEST_F(ProjectShell, ASaveAsThatFindsTheWorkspacesDiskFullNamesThatDisk)
{
  const std::string base = dir_.file("Base.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(base, "Base", 1));
  std::vector<std::pair<std::string, std::string>> notes;
  for (int i = 0; i < 200; ++i)
    notes.push_back({"n" + std::to_string(i) + ".txt", "note"});
  const std::string archive = dir_.file("Trip.obm");
  ASSERT_NO_FATAL_FAILURE(AddAttachments(base, archive, notes, dir_.file("scratch")));
  const std::string other = dir_.file("Other.obm");
  const std::string play = dir_.file("play.cmd");
  const Held before = ReadArchive(archive, dir_.file("ws"));
  ASSERT_EQ(before.tracks.size(), 1u);
  testenv::WriteBytes(play, Utf16("removeObject( { \"objectAry\" :  [  { \"objectId\" : " +
                                  std::to_string(before.tracks[0]) +
                                  " , \"objectType\" : \"track\" }  ]  } );\r\r\n"
                                  "exportProject( { \"exportFileName\" : \"" + other +
                                  "\" , \"projectName\" : \"Trip\" } );\r\r\nexitProg();\r\r\n"));
  std::filesystem::create_directories(documents_);
  // Room for the project and its working files, not for 200 more files.
  MIRELTA_NEED_SMALL_DISK(small, documents_, 16 << 20, 300);
  testenv::WriteText(answers_, "ok\nok\n");
  EXPECT_EQ(Run({archive, "-play:" + play}), 0);
  EXPECT_EQ(Shown(), "message\t30\tThe open project could not take the name Other.\\nThe disk of the workspace "
                     "folder " + workspace_ + " is full.\\nThe archive " + other + " is written whole.\n");
  EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  for (const auto* f : {&notes.front(), &notes.back()})
    EXPECT_EQ(AttachedBytes(other, f->first, dir_.file("ws")), f->second) << f->first;
  EXPECT_TRUE(ReadArchive(other, dir_.file("ws")).tracks.empty());
}

// An export's message says what happened to its archive: saved as the open
// project's own archive spelt in another case it is simply saved; into a
// folder that may not be written, the message says why.
TEST_F(ProjectShell, AnExportSaysWhatHappenedToItsArchive)
{
  const std::string archive = dir_.file("Trip.obm");
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyWStr_C(U16(dir_.file("ws")).c_str()).GetBuffer());
  ASSERT_NO_FATAL_FAILURE(apptest::MakeProjectArchive(archive, "Trip", 1));
  const std::string readOnly = dir_.file("ro");
  std::filesystem::create_directories(readOnly);
  MIRELTA_NEED_SMALL_DISK(small, readOnly, 1 << 20);
  ASSERT_TRUE(small.MakeReadOnly());
  const std::string play = dir_.file("play.cmd");
  const struct {
    const char* name;
    std::string target;
    std::string shown;
    bool written;
  } cases[] = {
      {"own archive, other case", dir_.file("trip.obm"), "", true},
      {"read-only folder", readOnly + "/Out.obm",
       "message\t10\tFailed to create file - " + readOnly + "/Out.obm!\\nThe folder " + readOnly + " is read-only.\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::WriteBytes(play, Utf16("exportProject( { \"exportFileName\" : \"" + c.target +
                                    "\" , \"projectName\" : \"Trip\" } );\r\r\nexitProg();\r\r\n"));
    std::remove((answers_ + ".shown").c_str());
    testenv::WriteText(answers_, "ok\nok\n");
    EXPECT_EQ(Run({archive, "-play:" + play}), 0);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(testenv::FileExists(c.target), c.written);
    if (c.written) {
      EXPECT_EQ(ReadArchive(c.target, dir_.file("ws")).pois, std::vector<std::string>{"Pin"});
    }
    EXPECT_EQ(Entries(workspace_), std::vector<std::string>{"ActiveProject"});
  }
}
