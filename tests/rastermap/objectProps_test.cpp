// The placemark property setters on a real project: each change reaches the
// saved project database.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>

#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "objectProps.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace {

// A null pointer is read as an empty text, so the result of a getter can go straight into a
// comparison with a UTF-8 literal.
std::string A(const kyWChar* s) { return kyWcsToUtf8(s ? s : u""); }

class ObjectProps : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;

  // The project is named "props" in the workspace "ws", which is why Saved() looks under ws/props.
  // If creating it fails, the ASSERT ends SetUp and gtest skips the test body, so proj is not used
  // while null.
  void SetUp() override
  {
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"props");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
  }
  void TearDown() override { mgr.CloseActiveProject(); }

  qelPOI_C* AddPOI(const char16_t* name)
  {
    return proj->CreatePOI(name, mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0), kyGeoPoint_S(11.5, 48.1, 500), nullptr,
                           0);
  }

  // Saves the project and reads its saved database: the first column of
  // every row, joined with "|".
  std::string Saved(const std::string& sql)
  {
    // The file is read through a second connection, which sees only what was written to disk, so
    // the project is saved first. A failed open leaves the result empty, which no caller expects.
    EXPECT_EQ(mgr.i_SaveDB(), PRJ_OK);
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(dir.file("ws/props/obuser.poi").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        for (int row = 0; sqlite3_step(st) == SQLITE_ROW; ++row) {
          const unsigned char* t = sqlite3_column_text(st, 0);
          // The separator stands before the second and later rows, and NULL reads as empty. Rows
          // "" and "other" give "|other", so an emptied row can be told from a removed one.
          out += (row ? "|" : "") + std::string(t ? reinterpret_cast<const char*>(t) : "");
        }
      } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
  }

  std::string Description(qelPOI_C* poi)
  {
    kyPtrList_C defs;
    poi->GetType()->QueryValDefs(&defs, false);
    for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
      auto* d = static_cast<qelValDef_C*>(defs.GetNext(pos));
      if (A(d->GetName()) == "Description")
        if (qelValue_C* v = d->FindPOIValue(poi))
          return A(v->GetText());
    }
    return "<none>";
  }
};

TEST_F(ObjectProps, NameIsStoredOnlyWhenItChanges)
{
  qelPOI_C* poi = AddPOI(u"Old & Co");
  ASSERT_TRUE(poi);
  EXPECT_FALSE(i_SetObjName(nullptr, u"x"));
  EXPECT_FALSE(i_SetObjName(poi, u""));
  EXPECT_FALSE(i_SetObjName(poi, nullptr));
  EXPECT_FALSE(i_SetObjName(poi, u"Old & Co"));
  EXPECT_TRUE(i_SetObjName(poi, u"Neu Gr\u00fcn & Co"));
  EXPECT_EQ(Saved("SELECT fName FROM POI WHERE fZero=0;"), "Neu Gr\u00fcn & Co");
}

TEST_F(ObjectProps, DescriptionMakesItsDefinitionAndValueOnce)
{
  qelPOI_C* poi = AddPOI(u"P");
  qelPOI_C* other = AddPOI(u"Q");
  ASSERT_TRUE(poi && other);
  // Nothing to store: no definition is made for an empty text.
  EXPECT_FALSE(i_SetObjDescription(poi, u""));
  EXPECT_FALSE(i_SetObjDescription(nullptr, u"x"));
  EXPECT_TRUE(i_SetObjDescription(poi, u"first"));
  EXPECT_FALSE(i_SetObjDescription(poi, u"first"));
  EXPECT_TRUE(i_SetObjDescription(poi, u"second; with \"quotes\""));
  // A second POI of the same type reuses the definition and gets its own value.
  EXPECT_TRUE(i_SetObjDescription(other, u"other"));
  kyPtrList_C defs;
  poi->GetType()->QueryValDefs(&defs, false);
  int named = 0;
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;)
    named += A(static_cast<qelValDef_C*>(defs.GetNext(pos))->GetName()) == "Description";
  // Counted after both POIs have a description: a setter that made a definition per POI or per
  // change would give 2 or more.
  EXPECT_EQ(named, 1);

  EXPECT_EQ(Description(poi), "second; with \"quotes\"");
  // Ordered by fID, so the value stored first, that of poi, leads. Changing "first" reused its
  // row; a new row would show as a third entry.
  EXPECT_EQ(Saved("SELECT fValue FROM Val WHERE fZero=0 ORDER BY fID;"), "second; with \"quotes\"|other");
  // Clearing keeps the value with an empty text.
  EXPECT_TRUE(i_SetObjDescription(poi, u""));
  EXPECT_EQ(Description(poi), "");
  EXPECT_EQ(Saved("SELECT fValue FROM Val WHERE fZero=0 ORDER BY fID;"), "|other");
}

TEST_F(ObjectProps, IconGoesIntoTheObjectsOwnStyle)
{
  qelPOI_C* poi = AddPOI(u"P");
  ASSERT_TRUE(poi);
  EXPECT_FALSE(i_SetObjIcon(nullptr, u"a.png"));
  ASSERT_TRUE(proj->CreateObjStyle(poi));
  EXPECT_TRUE(i_SetObjIcon(poi, u"flag.png"));
  EXPECT_TRUE(i_SetObjIcon(poi, u""));  // nothing stored, still true
  ASSERT_TRUE(poi->GetStyle());
  EXPECT_EQ(A(poi->GetStyle()->GetIconName()), "flag.png");
  // COUNT(*) is read as text, hence "1". A 0 would mean the icon did not reach the file, a 2 that
  // a further style row was made.
  EXPECT_EQ(Saved("SELECT COUNT(*) FROM VStyle WHERE fZero=0 AND fVSIconName='flag.png';"), "1");
}

}  // namespace
