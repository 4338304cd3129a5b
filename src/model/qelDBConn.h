// Thin layer between the project database code and SQLite.
//
// One connection to one project database file and one current statement at a
// time, guarded by a small state machine: a caller can never bind after
// stepping or read columns before stepping, and preparing a new statement after
// a stepped one finishes the old one first. Every SQL text is UTF-16 and goes
// through the *16 calls. Failures are reported as false; no messages.
//
// Besides the one-off statements, row writes that run hundreds of thousands of
// times (and lookups that run as often) use cached statements: PrepareCached makes a kept statement current
// (reset and rebound instead of prepared again), and Finalize on it only
// resets it. The cache is dropped when the connection closes.
#pragma once

#include <cstdint>

#include "kyMem.h"

struct sqlite3;
struct sqlite3_stmt;

class qelDBConn_C {
public:
  // Connection states.
  enum : uint8_t { stClosed = 0, stOpen = 1, stFailed = 2 };
  // Statement states.
  enum : uint8_t { stmtNone = 0, stmtPrepared = 1, stmtStepped = 2, stmtFinalized = 3 };
  // Number of keys of the statement cache.
  static constexpr int kCacheSize = 64;

  qelDBConn_C();
  ~qelDBConn_C();
  qelDBConn_C(const qelDBConn_C&) = delete;
  qelDBConn_C& operator=(const qelDBConn_C&) = delete;

  // The path is borrowed, not copied: it must live while the file is open.
  // isNew (may be null) is set when no file existed at the path before.
  // Read-only opens never make a file. Every connection refuses views and
  // untrusted schema functions and keeps SQLite's defensive mode: a file
  // comes from outside.
  bool Open(const kyWChar* path, bool* isNew, bool readOnly = false);
  // False only when SQLite refused to close (busy); the connection then stays open.
  bool Close();

  // Runs before every statement that is not a kept one (queries, pragmas,
  // BEGIN and COMMIT, anyone's own SQL): the database code writes what it
  // holds back there, so that no reader on this connection and no commit
  // misses it. Null removes it.
  using BeforeStatementFn = void (*)(void* context);
  void SetBeforeStatement(BeforeStatementFn fn, void* context);

  bool Prepare(const kyWChar* sql);
  // Makes the kept statement of the key current, reset and with no bindings.
  // When the key holds none yet, sql is prepared and kept under the key; a
  // null sql then fails (so that callers build the text only once).
  bool PrepareCached(int key, const kyWChar* sql);
  bool IsCached(int key) const;
  bool Step(bool* hasRow);
  bool Finalize();

  bool BindInt(int param, int32_t value);
  bool BindDouble(int param, double value);
  // Not copied: the text must stay unchanged until the statement has been
  // stepped. A null text fails and leaves the parameter NULL.
  bool BindText(int param, const kyWChar* text);
  // Copied by SQLite: for temporary texts (a search pattern).
  bool BindTextCopy(int param, const kyWChar* text, int length = -1);
  bool BindBlob(int param, const void* bytes, int count);

  // Columns are numbered from 1. Outside the stepped state: 0, 0.0 or null.
  int32_t ColumnInt(int col) const;
  // A 32-bit bit pattern stored as a signed integer, read back unsigned.
  uint32_t ColumnUInt(int col) const;
  double ColumnDouble(int col) const;
  // Owned by SQLite until the next step or finalise; null for SQL NULL.
  const kyWChar* ColumnText(int col) const;
  const void* ColumnBlob(int col) const;
  // Rows changed by the last INSERT, UPDATE or DELETE that completed.
  int Changes() const;

  void SetSyncFull(bool full);
  void SetCountChangesOff();
  // BEGIN (true) or COMMIT (false); true when the statement ran.
  bool Transaction(bool begin);
  // Rolls an open transaction back; true when none is open afterwards.
  bool Rollback();
  // True while a transaction is open on the connection.
  bool InTransaction() const;
  // Prepare, step once, finalise; true when prepare and step succeeded.
  bool RunOnce(const kyWChar* sql);
  // Takes a file out of WAL mode into a rollback journal, the committed
  // frames of its "-wal" checkpointed into it (SQLite then deletes "-wal"
  // and "-shm"); true when the file uses a rollback journal afterwards.
  bool LeaveWal();
  // Prepares and steps once and leaves the statement stepped (the next
  // prepare or the close finishes it). Tag 0 runs nothing.
  bool RunTagged(int32_t tag, const kyWChar* sql);

  bool IsOpen() const { return m_state == stOpen; }
  // A statement of this connection failed because the disk (or the user's
  // quota) had no room left: kept until the connection is opened again or
  // a save starts anew (ClearLackedRoom), so that the save can say why.
  bool LackedRoom() const { return m_lackedRoom; }
  void ClearLackedRoom() { m_lackedRoom = false; }
  uint8_t GetState() const { return m_state; }
  uint8_t GetStmtState() const { return m_stmtState; }
  const kyWChar* GetPath() const { return m_path; }
  int32_t GetTag() const { return m_tag; }

private:
  bool EnterStmtState(uint8_t requested);
  bool HasStmtState(uint8_t state) const { return m_stmtState == state; }
  bool CanBind() const { return HasStmtState(stmtPrepared) && m_stmt; }
  bool CanRead() const { return HasStmtState(stmtStepped) && m_stmt; }
  // Finishes the current statement: kept ones are reset, others finalised.
  void i_ReleaseCurrent();
  // Notes a bound parameter; `reference` for a text or blob.
  void i_MarkBound(int param, bool reference) {
    if (param >= 1 && param <= 64) m_bound |= uint64_t(1) << (param - 1);
    m_boundReference = m_boundReference || reference;
  }
  // A kept statement keeps the values of its last use: each parameter this
  // use left unbound is bound to NULL, as after a clearing of the bindings.
  void i_NullUnbound();
  void i_DropCache();

  uint8_t m_state = stClosed;
  bool m_lackedRoom = false;
  uint8_t m_stmtState = stmtNone;
  const kyWChar* m_path = nullptr;
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  int32_t m_tag = 0;
  // Whether m_stmt is a kept statement of the cache.
  bool m_stmtCached = false;
  // The parameters (1 to 64) bound in this use of m_stmt, and whether a text
  // or blob was among them: only those are cleared when a kept statement is
  // reset (values of plain numbers cost nothing to keep, and clearing every
  // parameter of every row written is measurable on a long import).
  uint64_t m_bound = 0;
  bool m_boundReference = false;
  BeforeStatementFn m_before = nullptr;
  void* m_beforeContext = nullptr;
  bool m_inBefore = false;
  sqlite3_stmt* m_cache[kCacheSize] = {};
};
