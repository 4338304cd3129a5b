/*
 * Exercises the life of a project folder: an index file, obuser.obx, beside a database,
 * obuser.poi. One test creates a project, closes it and opens it again through the same object;
 * the others feed Open hand-written index files or a bad database and check the error code and log
 * text. Each project lives in its own temporary folder, so no state passes between tests.
 */
#include "qelPOIProj.h"

#include "kyUnicode.h"
#include "qelProj.h"
#include "testEnv.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::u16string W(const std::string& s) { return kyUtf8ToWcs(s.c_str()); }

// An index file with the given attribute lines, as the program writes them.
void WriteObx(const std::string& folder, const std::string& attrs)
{
  std::string t = "<obPROJECT\r\n" + attrs + "    >\r\n\r\n</obPROJECT>\r\n";
  // The file is UTF-16 little endian: the mark FF FE, then each character followed by a zero byte,
  // so '<' becomes 3C 00. This widening is right for ASCII only, so attrs must stay ASCII.
  std::vector<unsigned char> b{0xFF, 0xFE};
  for (char c : t) {
    b.push_back(static_cast<unsigned char>(c));
    b.push_back(0);
  }
  ASSERT_TRUE(testenv::WriteBytes(folder + "/obuser.obx", b));
}

// Returns -1 when the file, the statement or the first row fails, which keeps a failure apart from
// an empty table's 0. The read-only open never creates a missing file.
int CountRows(const std::string& db, const char* sql)
{
  sqlite3* h = nullptr;
  int n = -1;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  // SQLite may hand out a handle even when opening fails, so the close runs on both paths, after
  // the statement is finalized.
  sqlite3_close(h);
  return n;
}

}  // namespace

TEST(qelPOIProj, CreateWritesTheIndexFileAndACommittedDatabase)
{
  testenv::TempDir dir;
  qelPOIProj_C proj;
  ASSERT_NE(proj.Create(W(dir.path()).c_str(), 5), nullptr);
  EXPECT_EQ(proj.GetState(), qelPOIProj_C::stOpen);
  EXPECT_EQ(testenv::ReadBytes(dir.file("obuser.obx")),
            testenv::ReadBytes(testenv::Fixture("project/obuser_german.obx")));
  // Without a save or a close the new file already holds its tables.
  EXPECT_GT(CountRows(dir.file("obuser.poi"), "SELECT COUNT(*) FROM OB_QELLib;"), 0);
  EXPECT_TRUE(proj.Save());
  EXPECT_TRUE(proj.Close());
  EXPECT_FALSE(proj.Save());
  EXPECT_EQ(proj.GetObxPath(), nullptr);

  // Open of the same folder, with or without a final separator, gives back
  // the language and the same paths.
  for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
    // A closed object may be opened again, unlike a failed one.
    ASSERT_NE(proj.Open(W(folder).c_str()), nullptr) << folder;
    EXPECT_EQ(proj.GetLanguage(), 5);
    EXPECT_EQ(kyWcsToUtf8(proj.GetPoiPath()), dir.file("obuser.poi"));
    EXPECT_EQ(kyWcsToUtf8(proj.GetObxPath()), dir.file("obuser.obx"));
  }
}

TEST(qelPOIProj, IndexFilesThatOpenAndThatDoNot)
{
  // A missing language reads as 0, the same as "EN", while names are case-sensitive: "en" is a
  // parse error. An empty name passes, but a missing poi or an unknown attribute does not.
  struct Case {
    const char* attrs;  // nullptr: no index file
    int32_t error;
    int32_t language;
  } cases[] = {
      {"    name=\"obuser\"\r\n    language=\"EN\"\r\n    poi=\"obuser.poi\"\r\n", 0, 0},
      {"    name=\"obuser\"\r\n    poi=\"obuser.poi\"\r\n", 0, 0},
      {"    name=\"\"\r\n    language=\"Korean\"\r\n    poi=\"other.db\"\r\n", 0, 11},
      {"    name=\"obuser\"\r\n    language=\"Spanish\"\r\n    poi=\"obuser.poi\"\r\n", 0, 10},
      {"    name=\"obuser\"\r\n    language=\"en\"\r\n    poi=\"obuser.poi\"\r\n", qelPOIProjErrParse, 0},
      {"    name=\"obuser\"\r\n    language=\"Klingon\"\r\n    poi=\"obuser.poi\"\r\n", qelPOIProjErrParse, 0},
      {"    name=\"obuser\"\r\n    poi=\"obuser.poi\"\r\n    extra=\"1\"\r\n", qelPOIProjErrParse, 0},
      {"    name=\"obuser\"\r\n", qelPOIProjErrParse, 0},
      {nullptr, qelPOIProjErrParse, 0},
  };
  for (const Case& c : cases) {
    // A fresh folder per case, or an obuser.poi left by an earlier case would satisfy the check
    // that Open makes one.
    testenv::TempDir dir;
    if (c.attrs) WriteObx(dir.path(), c.attrs);
    qelPOIProj_C proj;
    qelProj_C* p = proj.Open(W(dir.path()).c_str());
    EXPECT_EQ(proj.GetError(), c.error) << (c.attrs ? c.attrs : "(none)");
    EXPECT_EQ(p != nullptr, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(proj.GetLanguage(), c.language);
      // The database is always obuser.poi, made when missing.
      EXPECT_TRUE(fs::exists(dir.file("obuser.poi")));
      EXPECT_FALSE(fs::exists(dir.file("other.db")));
    } else {
      EXPECT_EQ(proj.GetState(), qelPOIProj_C::stFailed);
      EXPECT_NE(kyWcsToUtf8(proj.GetLog().GetBuffer()).find("Error: failed to parse. \n"), std::string::npos);
      // A failed handle cannot be used again.
      EXPECT_EQ(proj.Open(W(dir.path()).c_str()), nullptr);
      // The code changes from parse to init, showing that the second call was refused for the
      // object's state.
      EXPECT_EQ(proj.GetError(), qelPOIProjErrInit);
    }
  }
}

TEST(qelPOIProj, ADatabaseThatCannotBeOpenedFails)
{
  testenv::TempDir dir;
  // The index is valid, so Open gets past parsing and the error must come from the database.
  WriteObx(dir.path(), "    name=\"obuser\"\r\n    poi=\"obuser.poi\"\r\n");
  testenv::WriteText(dir.file("obuser.poi"), "this is not a database");
  qelPOIProj_C proj;
  EXPECT_EQ(proj.Open(W(dir.path()).c_str()), nullptr);
  EXPECT_EQ(proj.GetError(), qelPOIProjErrDB);
  EXPECT_NE(kyWcsToUtf8(proj.GetLog().GetBuffer()).find("Error: failed to generate DB. \n"), std::string::npos);

  qelPOIProj_C none;
  EXPECT_EQ(none.Create(nullptr, 0), nullptr);
  EXPECT_EQ(none.GetError(), qelPOIProjErrCreate);
}
