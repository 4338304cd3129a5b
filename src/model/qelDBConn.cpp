#include "qelDBConn.h"

#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "kyUnicode.h"
#include "kyWStr.h"

namespace {

// Byte length of a UTF-16 text without its terminator.
int i_ByteLen(const kyWChar* s) { return kyWcsLen(s) * 2; }

}  // namespace

qelDBConn_C::qelDBConn_C() = default;

qelDBConn_C::~qelDBConn_C() { Close(); }

bool qelDBConn_C::EnterStmtState(uint8_t requested) {
  if (m_state != stOpen) return false;
  switch (requested) {
    case stmtPrepared:
      if (m_stmtState == stmtPrepared) return false;
      // A stepped statement is finished first; a statement left behind by a
      // failed step (state none) is released too rather than leaked.
      if (m_stmt) i_ReleaseCurrent();
      break;
    case stmtStepped:
    case stmtFinalized:
      break;
    default:
      return false;
  }
  m_stmtState = requested;
  return true;
}

void qelDBConn_C::i_ReleaseCurrent() {
  if (!m_stmt) return;
  if (m_stmtCached) {
    sqlite3_reset(m_stmt);
    // Texts and blobs are let go of at once (bound in place, they point
    // into memory of the caller); numbers stay until the next use binds
    // its own or NULL (i_NullUnbound).
    if (m_boundReference || sqlite3_bind_parameter_count(m_stmt) > 64) sqlite3_clear_bindings(m_stmt);
  } else {
    sqlite3_finalize(m_stmt);
  }
  m_stmt = nullptr;
  m_stmtCached = false;
  m_bound = 0;
  m_boundReference = false;
}

void qelDBConn_C::i_NullUnbound() {
  const int count = sqlite3_bind_parameter_count(m_stmt);
  if (count > 64) return;  // cleared at every reset
  const uint64_t all = count == 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  if ((m_bound & all) == all) return;
  for (int i = 1; i <= count; ++i)
    if (!(m_bound & (uint64_t(1) << (i - 1)))) sqlite3_bind_null(m_stmt, i);
}

void qelDBConn_C::i_DropCache() {
  i_ReleaseCurrent();
  for (sqlite3_stmt*& s : m_cache) {
    if (s) sqlite3_finalize(s);
    s = nullptr;
  }
}

bool qelDBConn_C::Open(const kyWChar* path, bool* isNew, bool readOnly) {
  if (m_path && !Close()) return false;
  m_path = path;
  // Decided before SQLite is called, because SQLite creates a missing file.
  bool fresh = !kyPath_C(path).IsFile();
  if (isNew) *isNew = fresh;
  if (!path) {
    m_state = stFailed;
    return false;
  }
  sqlite3* db = nullptr;
  // No locking of the connection on every call: it belongs to the thread
  // that opened it (the store checks that), and a large project's load and
  // inserts make millions of calls.
  const std::string utf8 = kyWcsToUtf8(path);
  // A new project store is the user's alone; SQLite gives its journal the
  // store's mode.
  if (fresh && !readOnly) {
    const int fd = ::open(utf8.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
  }
  const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(utf8.c_str(), &db, mode | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // SQLite hands out a handle even when it refuses; it must be closed.
    if (db) sqlite3_close(db);
    m_state = stFailed;
    return false;
  }
  // The schema of a file is outside input: no view of it is ever read in
  // place of a table, its expressions may call only harmless functions, and
  // no statement may write the schema or the file's pages directly. (The
  // file's own triggers are refused before any statement runs; triggers
  // stay enabled for the connection's own temporary ones.)
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  m_db = db;
  m_lackedRoom = false;
  m_state = stOpen;
  m_stmtState = stmtNone;
  // A new file keeps its texts in UTF-16, as the project files always have;
  // an existing file keeps its own encoding.
  if (!readOnly) RunOnce(u"PRAGMA encoding = 'UTF-16le';");
  SetSyncFull(false);
  SetCountChangesOff();
  return true;
}

bool qelDBConn_C::Close() {
  if (m_state != stOpen) {
    m_path = nullptr;
    m_state = stClosed;
    return true;
  }
  i_DropCache();
  m_stmtState = stmtNone;
  m_tag = 0;
  if (sqlite3_close(m_db) == SQLITE_BUSY) return false;
  m_db = nullptr;
  m_path = nullptr;
  m_state = stClosed;
  return true;
}

void qelDBConn_C::SetBeforeStatement(BeforeStatementFn fn, void* context) {
  m_before = fn;
  m_beforeContext = context;
}

bool qelDBConn_C::Prepare(const kyWChar* sql) {
  if (m_before && !m_inBefore && m_state == stOpen) {
    m_inBefore = true;
    m_before(m_beforeContext);
    m_inBefore = false;
  }
  if (!sql || !EnterStmtState(stmtPrepared)) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare16_v2(m_db, sql, i_ByteLen(sql), &stmt, nullptr) != SQLITE_OK || !stmt) {
    if (stmt) sqlite3_finalize(stmt);
    m_stmtState = stmtNone;
    return false;
  }
  m_stmt = stmt;
  m_stmtCached = false;
  m_bound = 0;
  m_boundReference = false;
  return true;
}

bool qelDBConn_C::IsCached(int key) const { return key >= 0 && key < kCacheSize && m_cache[key]; }

bool qelDBConn_C::PrepareCached(int key, const kyWChar* sql) {
  if (key < 0 || key >= kCacheSize) return false;
  if (!m_cache[key] && !sql) return false;
  if (!EnterStmtState(stmtPrepared)) return false;
  if (!m_cache[key]) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v3(m_db, sql, i_ByteLen(sql), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
            SQLITE_OK ||
        !stmt) {
      if (stmt) sqlite3_finalize(stmt);
      m_stmtState = stmtNone;
      return false;
    }
    m_cache[key] = stmt;
  }
  m_stmt = m_cache[key];
  m_stmtCached = true;
  m_bound = 0;
  m_boundReference = false;
  return true;
}

bool qelDBConn_C::Step(bool* hasRow) {
  if (!EnterStmtState(stmtStepped)) return false;
  if (!m_stmt) return false;
  if (hasRow) *hasRow = false;
  if (m_stmtCached) i_NullUnbound();
  int rc = sqlite3_step(m_stmt);
  if (rc == SQLITE_ROW) {
    if (hasRow) *hasRow = true;
    return true;
  }
  if (rc == SQLITE_DONE) return true;
  m_stmtState = stmtNone;
  // SQLite says SQLITE_FULL for a write that found no room; a journal that
  // could not be made (no inode left) or a quota shows only in the error
  // number of the call that failed.
  const int primary = rc & 0xFF;
  if (primary == SQLITE_FULL) {
    m_lackedRoom = true;
  } else if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
    const int err = sqlite3_system_errno(m_db);
    if (err == ENOSPC || err == EDQUOT) m_lackedRoom = true;
  }
  return false;
}

bool qelDBConn_C::Finalize() {
  if (!EnterStmtState(stmtFinalized)) return false;
  if (!m_stmt) return false;
  i_ReleaseCurrent();
  return true;
}

bool qelDBConn_C::BindInt(int param, int32_t value) {
  if (!CanBind()) return false;
  sqlite3_bind_int(m_stmt, param, value);
  i_MarkBound(param, false);
  return true;
}

bool qelDBConn_C::BindDouble(int param, double value) {
  if (!CanBind()) return false;
  sqlite3_bind_double(m_stmt, param, value);
  i_MarkBound(param, false);
  return true;
}

bool qelDBConn_C::BindText(int param, const kyWChar* text) {
  if (!text || !CanBind()) return false;
  sqlite3_bind_text16(m_stmt, param, text, i_ByteLen(text), SQLITE_STATIC);
  i_MarkBound(param, true);
  return true;
}

bool qelDBConn_C::BindTextCopy(int param, const kyWChar* text, int length) {
  if (!text || !CanBind()) return false;
  int bytes = length < 0 ? i_ByteLen(text) : length * 2;
  sqlite3_bind_text16(m_stmt, param, text, bytes, SQLITE_TRANSIENT);
  i_MarkBound(param, true);
  return true;
}

bool qelDBConn_C::BindBlob(int param, const void* bytes, int count) {
  if (!bytes || !CanBind()) return false;
  sqlite3_bind_blob(m_stmt, param, bytes, count, SQLITE_STATIC);
  i_MarkBound(param, true);
  return true;
}

int32_t qelDBConn_C::ColumnInt(int col) const {
  return CanRead() ? sqlite3_column_int(m_stmt, col - 1) : 0;
}

uint32_t qelDBConn_C::ColumnUInt(int col) const {
  // The low 32 bits, whether the file holds the pattern signed or unsigned.
  return CanRead() ? static_cast<uint32_t>(sqlite3_column_int64(m_stmt, col - 1)) : 0u;
}

double qelDBConn_C::ColumnDouble(int col) const {
  return CanRead() ? sqlite3_column_double(m_stmt, col - 1) : 0.0;
}

const kyWChar* qelDBConn_C::ColumnText(int col) const {
  if (!CanRead()) return nullptr;
  return static_cast<const kyWChar*>(sqlite3_column_text16(m_stmt, col - 1));
}

const void* qelDBConn_C::ColumnBlob(int col) const {
  return CanRead() ? sqlite3_column_blob(m_stmt, col - 1) : nullptr;
}

int qelDBConn_C::Changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

bool qelDBConn_C::RunOnce(const kyWChar* sql) {
  if (!Prepare(sql)) return false;
  bool ok = Step(nullptr);
  Finalize();
  return ok;
}

bool qelDBConn_C::LeaveWal() {
  if (!Prepare(u"PRAGMA journal_mode = DELETE;")) return false;
  bool row = false;
  bool ok = Step(&row) && row;
  const kyWChar* mode = ok ? ColumnText(1) : nullptr;
  ok = mode && std::u16string_view(mode) == u"delete";
  Finalize();
  return ok;
}

void qelDBConn_C::SetSyncFull(bool full) {
  RunOnce(full ? u"PRAGMA synchronous = FULL;" : u"PRAGMA synchronous = OFF;");
}

void qelDBConn_C::SetCountChangesOff() { RunOnce(u"PRAGMA count_changes = 0;"); }

bool qelDBConn_C::Transaction(bool begin) {
  return RunOnce(begin ? u"BEGIN TRANSACTION;" : u"COMMIT TRANSACTION;");
}

bool qelDBConn_C::Rollback() {
  if (!InTransaction()) return true;
  RunOnce(u"ROLLBACK TRANSACTION;");
  return !InTransaction();
}

bool qelDBConn_C::InTransaction() const { return m_state == stOpen && !sqlite3_get_autocommit(m_db); }

bool qelDBConn_C::RunTagged(int32_t tag, const kyWChar* sql) {
  if (m_stmtState == stmtStepped) Finalize();
  if (tag == 0 || m_state != stOpen) return false;
  if (Prepare(sql) && Step(nullptr)) {
    m_tag = tag;
    return true;
  }
  m_stmtState = stmtNone;
  return false;
}
