#include "qelDB.h"

#include <new>

#include "qelDBConn.h"
#include "qelDBUpgrade.h"
#include "qelObjTable.h"
#include "qelStore.h"

qelDB_C::~qelDB_C() { Close(); }

void qelDB_C::i_Message(const kyWChar* format, const kyWChar* arg) {
  if (m_store) m_store->GetMessage()->Format(format, arg ? arg : u"");
}

bool qelDB_C::Open(qelStore_C* store, const qelTableDesc_S* list, const kyWChar* path) {
  m_identity = true;
  m_txOpen = false;
  m_txFailed = false;
  m_lostChanges = false;
  i_ClearCountMarks();
  m_count = 0;
  m_entries = nullptr;
  m_conn = nullptr;
  m_store = store;
  if (!store || !list) return false;

  bool isNew = false;
  if (path) {
    void* mem = store->AllocMem(sizeof(qelDBConn_C));
    if (!mem) return false;
    m_conn = new (mem) qelDBConn_C();
    if (!m_conn->Open(path, &isNew)) return false;
    m_conn->SetBeforeStatement([](void* db) { static_cast<qelDB_C*>(db)->i_WriteMarkedCounts(); }, this);
  }
  // Nothing of a file's own may run: its schema is checked first.
  if (m_conn && !isNew && !CheckObjects(m_conn, list)) return false;
  // A file another tool left in WAL mode would take our commits into its
  // "-wal", which no archive carries: it becomes a single file again first,
  // its committed rows kept.
  if (m_conn && !isNew && !m_conn->LeaveWal()) return false;
  BeginTx();
  bool ok = CheckTableList(list) && InitTables(list) && (isNew ? CreateSummary() : Verify() && CheckColumns()) &&
            LoadAll(isNew);
  if (!ok && m_conn) {
    // Whatever the open changed (an upgrade half done, a summary table half
    // made) is taken back, so the file stays as it was.
    m_conn->Rollback();
    m_txOpen = false;
  }
  return ok;
}

void qelDB_C::Close() {
  // The marked counts are read from the tables, so they go out first; a
  // commit without them would leave rows the next open refuses.
  bool countsWritten = !m_conn || m_lostChanges || i_WriteMarkedCounts();
  i_ClearCountMarks();
  for (int i = 1; i <= m_count && m_entries; ++i) {
    if (m_entries[i].table) {
      m_entries[i].table->~qelObjTable_C();
      m_entries[i].table = nullptr;
    }
  }
  if (m_conn) {
    // After a lost commit the file keeps its last saved state: committing
    // later rows and counts on top of it would leave it unreadable.
    if (m_lostChanges || !countsWritten)
      m_conn->Rollback();
    else
      CommitTx();
    m_conn->Close();
    m_conn->~qelDBConn_C();
    m_conn = nullptr;
  }
  m_txOpen = false;
  m_identity = false;
  m_count = 0;
  m_entries = nullptr;
}

bool qelDB_C::BeginTx() {
  if (!m_conn || m_txOpen) return true;
  if (m_conn->Transaction(true)) {
    m_txOpen = true;
    return true;
  }
  m_txFailed = true;
  return false;
}

bool qelDB_C::CommitTx() {
  if (!m_conn || !m_txOpen) return true;
  // A commit without its counts would leave rows the next open does not load.
  if (!i_WriteMarkedCounts()) {
    m_txFailed = true;
    return false;
  }
  if (m_conn->Transaction(false)) {
    m_txOpen = false;
    return true;
  }
  // A busy file keeps the transaction open for the next try. After an I/O
  // error or a full disk SQLite may have rolled it back: the file then
  // lacks changes that memory still holds and no later commit brings them
  // back, so every later save fails and nothing more is committed.
  m_txOpen = m_conn->InTransaction();
  if (!m_txOpen) m_lostChanges = true;
  m_txFailed = true;
  return false;
}

bool qelDB_C::LackedRoom() const { return m_conn && m_conn->LackedRoom(); }

void qelDB_C::RowWriteFailed(bool reported) {
  const bool rolledBack = m_txOpen && m_conn && !m_conn->InTransaction();
  if (rolledBack) m_txOpen = false;
  if (rolledBack || !reported) m_lostChanges = true;
}

bool qelDB_C::Save() {
  if (!m_conn) return false;
  // Why this save fails is what this save met, not what an earlier one did.
  m_conn->ClearLackedRoom();
  // The file lacks edits that memory holds: memory is what the user sees,
  // so every row is written again from it.
  const bool rewriting = m_lostChanges;
  if (rewriting && !i_RewriteFromMemory()) {
    m_txOpen = m_conn->InTransaction();
    m_txFailed = false;
    return false;
  }
  bool committed = CommitTx();
  bool txOk = !m_txFailed;
  m_txFailed = false;
  if (!committed) return false;
  if (rewriting) m_lostChanges = false;
  m_conn->SetSyncFull(true);
  bool counts = SaveAllCounts();
  m_conn->SetSyncFull(false);
  return counts && txOk;
}

bool qelDB_C::i_RewriteFromMemory() {
  if (!m_conn || !m_entries) return false;
  // What an open transaction still holds is in memory too: the file goes
  // back to its last commit and takes every row again in one transaction.
  if (!m_conn->Rollback()) return false;
  m_txOpen = false;
  if (!BeginTx()) return false;
  for (int i = 1; i <= m_count; ++i) {
    qelTableEntry_S& e = m_entries[i];
    if (!e.table) continue;
    const uint32_t slots = e.table->CountOf(false);
    // Rows are never deleted, so the file's rows are the ids 1 to its count.
    std::u16string sql = u"SELECT COUNT(*) FROM ";
    sql += e.name;
    sql += u";";
    bool row = false;
    if (!m_conn->Prepare(sql.c_str()) || !m_conn->Step(&row) || !row) return false;
    const int64_t held = m_conn->ColumnInt(1);
    m_conn->Finalize();
    if (held < 0) return false;
    // No row beyond memory's slots may stay: a later insert of its id would fail.
    if (static_cast<uint64_t>(held) > slots) {
      sql = u"DELETE FROM ";
      sql += e.name;
      sql += u" WHERE fID > ?;";
      if (!m_conn->Prepare(sql.c_str()) || !m_conn->BindInt(1, static_cast<int32_t>(slots))) return false;
      const bool deleted = m_conn->Step(nullptr);
      m_conn->Finalize();
      if (!deleted) return false;
    }
    for (uint32_t id = 1; id <= slots; ++id) {
      qelObj_C* rec = e.table->Get(static_cast<int32_t>(id));
      if (!rec) return false;
      // A free slot's id field links the free chain; its row carries its own id.
      const int32_t link = rec->fID;
      rec->fID = static_cast<int32_t>(id);
      const bool ok = id <= static_cast<uint64_t>(held) ? UpdateRow(rec) : i_InsertRow(rec);
      rec->fID = link;
      if (!ok) return false;
    }
    if (!SaveCounts(e.userType)) return false;
  }
  return true;
}

bool qelDB_C::i_WriteCounts(const qelTableEntry_S& e) {
  std::u16string sql;
  if (!m_conn->IsCached(kCountsKey)) {
    sql = u"UPDATE ";
    sql += qelSumTable;
    sql += u" SET ";
    sql += qelSumObjNo;
    sql += u"=?, ";
    sql += qelSumObjFreeNo;
    sql += u"=? WHERE ";
    sql += qelSumUserType;
    sql += u"=? ;";
  }
  if (!m_conn->PrepareCached(kCountsKey, sql.empty() ? nullptr : sql.c_str())) return false;
  uint32_t slots = e.table ? e.table->CountOf(false) : 0;
  uint32_t live = e.table ? e.table->CountOf(true) : 0;
  m_conn->BindInt(1, static_cast<int32_t>(slots));
  m_conn->BindInt(2, static_cast<int32_t>(slots - live));
  m_conn->BindInt(3, e.userType);
  bool ok = m_conn->Step(nullptr) && m_conn->Changes() == 1;
  m_conn->Finalize();
  return ok;
}

bool qelDB_C::SaveCounts(uint8_t userType) {
  if (m_count == 0 || !m_store || !m_conn) return false;
  BeginTx();
  const int i = IndexOf(userType);
  if (i > qelUserTypeCount) {
    // Beyond the marks (a longer table list): written at once.
    if (i_WriteCounts(m_entries[i])) return true;
    i_Message(u"update row data(%s) to summary table failed.", m_entries[i].name);
    return false;
  }
  m_countsMarked[i] = true;
  m_anyCountMarked = true;
  return true;
}

void qelDB_C::i_ClearCountMarks() {
  for (bool& marked : m_countsMarked) marked = false;
  m_anyCountMarked = false;
}

bool qelDB_C::i_WriteMarkedCounts() {
  if (!m_anyCountMarked) return true;
  for (int i = 0; i <= m_count && i <= qelUserTypeCount; ++i) {
    if (!m_countsMarked[i]) continue;
    if (!i_WriteCounts(m_entries[i])) {
      i_Message(u"update row data(%s) to summary table failed.", m_entries[i].name);
      return false;
    }
    m_countsMarked[i] = false;
  }
  m_anyCountMarked = false;
  return true;
}

bool qelDB_C::SaveAllCounts() {
  if (m_count == 0 || !m_store || !m_conn) return false;
  for (int i = 0; i <= m_count; ++i) {
    if (!i_WriteCounts(m_entries[i])) {
      i_Message(u"update data to summary table failed.", nullptr);
      return false;
    }
  }
  return true;
}

bool qelDB_C::CheckTableList(const qelTableDesc_S* list) {
  m_count = 0;
  m_identity = true;
  if (!list) return false;
  for (int i = 0; list[i].userType != 0; ++i) {
    if (list[i].userType != i + 1) m_identity = false;
    ++m_count;
  }
  return m_count > 0;
}

bool qelDB_C::InitTables(const qelTableDesc_S* list) {
  if (!m_store || !list || m_count == 0) return false;
  void* mem = m_store->AllocMem(static_cast<uint32_t>(sizeof(qelTableEntry_S) * (m_count + 1)));
  if (!mem) return false;
  m_entries = static_cast<qelTableEntry_S*>(mem);
  m_entries[0].dbType = qelDBT_Version;
  for (int i = 1; i <= m_count; ++i) {
    const qelTableDesc_S& row = list[i - 1];
    qelTableEntry_S& e = m_entries[i];
    e.userType = row.userType;
    e.dbType = row.dbType;
    e.recordSize = row.recordSize;
    e.name = m_store->Intern(row.name);
    void* tmem = m_store->AllocMem(sizeof(qelObjTable_C));
    if (!tmem) return false;
    e.table = new (tmem) qelObjTable_C();
    e.table->Setup(m_store->GetIndex(), row.userType, row.recordSize);
  }
  return true;
}

bool qelDB_C::CreateSummary() {
  if (m_count == 0 || !m_store || !m_conn) return false;
  BeginTx();
  std::u16string sql = u"CREATE TABLE ";
  sql += qelSumTable;
  sql += u" (";
  sql += qelSumUserType;
  sql += u" INT, ";
  sql += qelSumDBType;
  sql += u" INT, ";
  sql += qelSumObjNo;
  sql += u" INT, ";
  sql += qelSumObjFreeNo;
  sql += u" INT, ";
  sql += qelSumTypeName;
  sql += u" VARCHAR(128));";
  if (!m_conn->RunOnce(sql.c_str())) {
    i_Message(u"create table %s failed.", m_conn->GetPath());
    return false;
  }
  std::u16string ins = u"INSERT INTO ";
  ins += qelSumTable;
  ins += u" VALUES(?, ?, ?, ?, ?);";
  for (int i = 0; i <= m_count; ++i) {
    const qelTableEntry_S& e = m_entries[i];
    bool ok = m_conn->Prepare(ins.c_str());
    if (ok) {
      m_conn->BindInt(1, e.userType);
      m_conn->BindInt(2, i == 0 ? qelSchemaVersion : e.dbType);
      m_conn->BindInt(3, 0);
      m_conn->BindInt(4, 0);
      m_conn->BindText(5, e.name);  // none for the version row: NULL
      ok = m_conn->Step(nullptr);
      m_conn->Finalize();
    }
    if (!ok) {
      i_Message(u"insert data to summary table failed.", nullptr);
      return false;
    }
  }
  return CreateTables();
}

bool qelDB_C::CreateTables() {
  if (!m_conn) return false;
  for (int i = 1; i <= m_count; ++i) {
    const qelKindDesc_S* desc = qelKindDescOf(m_entries[i].dbType);
    if (!desc) return false;
    if (!m_conn->RunOnce(qelSqlCreate(*desc, m_entries[i].name).c_str())) return false;
  }
  return true;
}

bool qelDB_C::Verify() {
  if (m_count == 0 || !m_store || !m_conn) return false;
  BeginTx();
  std::u16string sql = u"SELECT * FROM ";
  sql += qelSumTable;
  sql += u" ORDER BY rowid";
  bool row = false;
  // Reads the first (version) row and leaves the statement open for the rest.
  auto readFirstRow = [&]() {
    if (!m_conn->Prepare(sql.c_str())) return false;
    if (m_conn->Step(&row) && row) return true;
    m_conn->Finalize();
    return false;
  };
  if (!readFirstRow()) return false;
  uint32_t version = static_cast<uint32_t>(m_conn->ColumnInt(2));
  if (version == 0) version = qelOldestVersion;
  if (version != qelSchemaVersion) {
    // The schema changes need the summary table without a pending read.
    m_conn->Finalize();
    if (version > qelSchemaVersion) return false;
    qelDBUpgrade_C upgrade(m_conn);
    if (!upgrade.Run(version) || !readFirstRow()) return false;
  }
  bool ok = true;
  for (int i = 1; i <= m_count && ok; ++i) {
    qelTableEntry_S& e = m_entries[i];
    if (!m_conn->Step(&row) || !row) {
      ok = false;
      break;
    }
    uint8_t userType = static_cast<uint8_t>(m_conn->ColumnInt(1));
    uint8_t dbType = static_cast<uint8_t>(m_conn->ColumnInt(2));
    uint32_t objNo = static_cast<uint32_t>(m_conn->ColumnInt(3));
    uint32_t freeNo = static_cast<uint32_t>(m_conn->ColumnInt(4));
    const kyWChar* name = m_conn->ColumnText(5);
    const kyWChar* interned = name ? m_store->Intern(name) : nullptr;
    if (userType != e.userType || dbType != e.dbType || interned != e.name || objNo > 0x7FFFFFFFu) {
      ok = false;
      break;
    }
    e.objNo = objNo;
    e.objFreeNo = freeNo;
  }
  m_conn->Finalize();
  return ok;
}

const qelTableEntry_S* qelDB_C::i_EntryOf(uint8_t userType) const {
  if (!m_entries) return nullptr;
  return &m_entries[IndexOf(userType)];
}

int qelDB_C::IndexOf(uint8_t userType) const {
  if (m_identity) return userType <= m_count ? userType : 0;
  for (int i = 0; i <= m_count; ++i)
    if (m_entries && m_entries[i].userType == userType) return i;
  return 0;
}

uint8_t qelDB_C::KindOf(uint8_t userType) const {
  const qelTableEntry_S* e = i_EntryOf(userType);
  return e ? e->dbType : 0;
}

const kyWChar* qelDB_C::TableNameOf(uint8_t userType) const {
  const qelTableEntry_S* e = i_EntryOf(userType);
  return e ? e->name : nullptr;
}

qelObjTable_C* qelDB_C::TableOf(uint8_t userType) const {
  const qelTableEntry_S* e = i_EntryOf(userType);
  return e ? e->table : nullptr;
}
