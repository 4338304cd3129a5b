// The database connection: its statement state machine against a real file.
#include "qelDBConn.h"

#include <gtest/gtest.h>

#include <cstring>

#include "modelTestUtil.h"
#include "testEnv.h"

namespace {

using mt::U;

struct ConnTest : ::testing::Test {
  testenv::TempDir dir;
  std::string path = dir.file("conn.db");
  std::u16string wpath = U(path);
  qelDBConn_C conn;

  void OpenWithTable() {
    ASSERT_TRUE(conn.Open(wpath.c_str(), nullptr));
    ASSERT_TRUE(conn.RunOnce(u"CREATE TABLE T (a INT, b DOUBLE, c TEXT);"));
    ASSERT_TRUE(conn.RunOnce(u"INSERT INTO T VALUES (1, 1.5, 'x'), (2, 2.5, NULL);"));
  }
};

TEST_F(ConnTest, OpenReportsWhetherTheFileIsNew) {
  bool isNew = false;
  ASSERT_TRUE(conn.Open(wpath.c_str(), &isNew));
  EXPECT_TRUE(isNew);
  EXPECT_TRUE(testenv::FileExists(path));
  EXPECT_EQ(conn.GetState(), qelDBConn_C::stOpen);
  ASSERT_TRUE(conn.Close());
  EXPECT_EQ(conn.GetState(), qelDBConn_C::stClosed);
  EXPECT_EQ(conn.GetPath(), nullptr);

  ASSERT_TRUE(conn.Open(wpath.c_str(), &isNew));
  EXPECT_FALSE(isNew);
  // Opening again while a path is held closes the old connection first.
  std::u16string other = U(dir.file("other.db"));
  ASSERT_TRUE(conn.Open(other.c_str(), &isNew));
  EXPECT_TRUE(isNew);
  EXPECT_EQ(conn.GetPath(), other.c_str());
}

TEST_F(ConnTest, RefusedOpenLeavesFailedStateAndCloseSucceeds) {
  // A folder cannot be opened as a database.
  std::u16string folder = U(dir.path() + "/missing/x.db");
  EXPECT_FALSE(conn.Open(folder.c_str(), nullptr));
  EXPECT_EQ(conn.GetState(), qelDBConn_C::stFailed);
  EXPECT_FALSE(conn.Prepare(u"SELECT 1;"));
  EXPECT_TRUE(conn.Close());
  EXPECT_EQ(conn.GetState(), qelDBConn_C::stClosed);

  qelDBConn_C never;
  EXPECT_TRUE(never.Close());
  EXPECT_FALSE(never.Open(nullptr, nullptr));
}

TEST_F(ConnTest, StatementStateMachine) {
  OpenWithTable();
  // Column reads before the first step give neutral values.
  ASSERT_TRUE(conn.Prepare(u"SELECT a, b, c FROM T ORDER BY a;"));
  EXPECT_EQ(conn.ColumnInt(1), 0);
  EXPECT_EQ(conn.ColumnDouble(2), 0.0);
  EXPECT_EQ(conn.ColumnText(3), nullptr);
  // A second prepare while the first was never stepped is refused.
  EXPECT_FALSE(conn.Prepare(u"SELECT 1;"));
  EXPECT_EQ(conn.GetStmtState(), qelDBConn_C::stmtPrepared);

  bool row = false;
  ASSERT_TRUE(conn.Step(&row));
  ASSERT_TRUE(row);
  EXPECT_EQ(conn.ColumnInt(1), 1);
  EXPECT_EQ(conn.ColumnDouble(2), 1.5);
  EXPECT_EQ(std::u16string(conn.ColumnText(3)), u"x");
  // Binding after a step is refused.
  EXPECT_FALSE(conn.BindInt(1, 5));
  ASSERT_TRUE(conn.Step(&row));
  ASSERT_TRUE(row);
  EXPECT_EQ(conn.ColumnText(3), nullptr);  // SQL NULL
  ASSERT_TRUE(conn.Step(&row));
  EXPECT_FALSE(row);  // no more rows: success with the flag clear

  // A prepare after a step finalises the stepped statement first.
  ASSERT_TRUE(conn.Prepare(u"SELECT COUNT(*) FROM T;"));
  ASSERT_TRUE(conn.Step(&row));
  EXPECT_EQ(conn.ColumnInt(1), 2);
  EXPECT_TRUE(conn.Finalize());
  EXPECT_FALSE(conn.Finalize());  // nothing left to finalise
}

TEST_F(ConnTest, BindTextNullLeavesParameterNull) {
  OpenWithTable();
  ASSERT_TRUE(conn.Prepare(u"INSERT INTO T VALUES (?, ?, ?);"));
  EXPECT_TRUE(conn.BindInt(1, 3));
  EXPECT_TRUE(conn.BindDouble(2, 0.25));
  EXPECT_FALSE(conn.BindText(3, nullptr));
  ASSERT_TRUE(conn.Step(nullptr));
  conn.Finalize();
  ASSERT_TRUE(conn.Close());
  mt::RawDb raw(path);
  EXPECT_TRUE(raw.IsNull("SELECT c FROM T WHERE a = 3"));
  EXPECT_EQ(raw.Double("SELECT b FROM T WHERE a = 3"), 0.25);
}

TEST_F(ConnTest, FailedStepReportsFalseAndFinaliseReleases) {
  OpenWithTable();
  ASSERT_TRUE(conn.RunOnce(u"CREATE UNIQUE INDEX ta ON T (a);"));
  ASSERT_TRUE(conn.Prepare(u"INSERT INTO T VALUES (1, 0, NULL);"));
  EXPECT_FALSE(conn.Step(nullptr));
  EXPECT_EQ(conn.GetStmtState(), qelDBConn_C::stmtNone);
  EXPECT_TRUE(conn.Finalize());
  EXPECT_TRUE(conn.RunOnce(u"SELECT 1;"));
}

TEST_F(ConnTest, CachedStatementIsResetAndRebound) {
  OpenWithTable();
  EXPECT_FALSE(conn.PrepareCached(7, nullptr));  // nothing kept yet and no text
  for (int i = 10; i < 13; ++i) {
    ASSERT_TRUE(conn.PrepareCached(7, conn.IsCached(7) ? nullptr : u"INSERT INTO T VALUES (?, ?, ?);"));
    conn.BindInt(1, i);
    // A bound text is not kept past the reset: the third row gets NULL.
    if (i != 12) conn.BindText(3, u"t");
    ASSERT_TRUE(conn.Step(nullptr));
    EXPECT_EQ(conn.Changes(), 1);
    ASSERT_TRUE(conn.Finalize());
  }
  EXPECT_TRUE(conn.IsCached(7));
  ASSERT_TRUE(conn.Close());  // kept statements do not keep the file busy
  mt::RawDb raw(path);
  EXPECT_EQ(raw.Rows("SELECT a, c FROM T WHERE a >= 10 ORDER BY a"),
            (std::vector<std::string>{"10|t", "11|t", "12|NULL"}));
}

// Values of one use never reach the next, whether numbers or texts: each
// parameter a use leaves unbound is NULL, also right after a use that bound
// every parameter.
TEST_F(ConnTest, CachedStatementKeepsNoValueOfTheUseBefore) {
  OpenWithTable();
  struct Use {
    int a;
    bool b, c;
  } uses[] = {{20, true, false}, {21, false, false}, {22, true, true}, {23, false, true}, {24, true, true},
              {25, false, false}};
  for (const Use& u : uses) {
    ASSERT_TRUE(conn.PrepareCached(3, conn.IsCached(3) ? nullptr : u"INSERT INTO T VALUES (?, ?, ?);"));
    conn.BindInt(1, u.a);
    if (u.b) conn.BindDouble(2, u.a + 0.5);
    if (u.c) conn.BindInt(3, u.a);  // a number in the text column
    ASSERT_TRUE(conn.Step(nullptr));
    ASSERT_TRUE(conn.Finalize());
  }
  ASSERT_TRUE(conn.Close());
  mt::RawDb raw(path);
  EXPECT_EQ(raw.Rows("SELECT a, b, c FROM T WHERE a >= 20 ORDER BY a"),
            (std::vector<std::string>{"20|20.5|NULL", "21|NULL|NULL", "22|22.5|22", "23|NULL|23", "24|24.5|24",
                                      "25|NULL|NULL"}));
}

TEST_F(ConnTest, TransactionsAndRollback) {
  OpenWithTable();
  EXPECT_FALSE(conn.InTransaction());
  ASSERT_TRUE(conn.Transaction(true));
  EXPECT_TRUE(conn.InTransaction());
  EXPECT_FALSE(conn.Transaction(true));  // nested BEGIN is refused and reported
  ASSERT_TRUE(conn.RunOnce(u"DELETE FROM T;"));
  ASSERT_TRUE(conn.Rollback());
  EXPECT_FALSE(conn.InTransaction());
  ASSERT_TRUE(conn.Prepare(u"SELECT COUNT(*) FROM T;"));
  bool row;
  conn.Step(&row);
  EXPECT_EQ(conn.ColumnInt(1), 2);
  conn.Finalize();
  EXPECT_FALSE(conn.Transaction(false));  // COMMIT without a transaction
}

TEST_F(ConnTest, RunTagged) {
  OpenWithTable();
  EXPECT_FALSE(conn.RunTagged(0, u"SELECT 1;"));
  EXPECT_EQ(conn.GetTag(), 0);
  ASSERT_TRUE(conn.RunTagged(5, u"SELECT a FROM T ORDER BY a;"));
  EXPECT_EQ(conn.GetTag(), 5);
  EXPECT_EQ(conn.GetStmtState(), qelDBConn_C::stmtStepped);
  EXPECT_EQ(conn.ColumnInt(1), 1);
  // The next prepare finalises the tagged statement.
  EXPECT_TRUE(conn.Prepare(u"SELECT 2;"));
  conn.Finalize();
  EXPECT_FALSE(conn.RunTagged(6, u"not sql"));
  EXPECT_EQ(conn.GetTag(), 5);
  conn.Close();
  EXPECT_EQ(conn.GetTag(), 0);
}

TEST_F(ConnTest, Blobs) {
  OpenWithTable();
  ASSERT_TRUE(conn.RunOnce(u"CREATE TABLE B (v BLOB);"));
  const unsigned char bytes[] = {0, 1, 0xFE, 0xFF};
  ASSERT_TRUE(conn.Prepare(u"INSERT INTO B VALUES (?);"));
  EXPECT_FALSE(conn.BindBlob(1, nullptr, 0));
  EXPECT_TRUE(conn.BindBlob(1, bytes, 4));
  ASSERT_TRUE(conn.Step(nullptr));
  EXPECT_FALSE(conn.BindBlob(1, bytes, 4));  // outside the prepared state
  ASSERT_TRUE(conn.Prepare(u"SELECT v FROM B;"));
  EXPECT_EQ(conn.ColumnBlob(1), nullptr);
  bool row;
  ASSERT_TRUE(conn.Step(&row));
  ASSERT_NE(conn.ColumnBlob(1), nullptr);
  EXPECT_EQ(0, memcmp(conn.ColumnBlob(1), bytes, 4));
  conn.Finalize();
}

TEST_F(ConnTest, UnsignedColumnTakesLowWordOfEitherForm) {
  OpenWithTable();
  ASSERT_TRUE(conn.RunOnce(u"CREATE TABLE W (v INT);"));
  // The same bit pattern stored signed and stored as a positive 64-bit value.
  ASSERT_TRUE(conn.RunOnce(u"INSERT INTO W VALUES (-717324288), (3577643008);"));
  ASSERT_TRUE(conn.Prepare(u"SELECT v FROM W ORDER BY rowid;"));
  bool row;
  conn.Step(&row);
  EXPECT_EQ(conn.ColumnUInt(1), 0xD53E8000u);
  conn.Step(&row);
  EXPECT_EQ(conn.ColumnUInt(1), 0xD53E8000u);
  conn.Finalize();
}

}  // namespace
