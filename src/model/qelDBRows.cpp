// Loading the tables into memory and writing single rows.
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelObjTable.h"
#include "qelStore.h"

bool qelDB_C::LoadAll(bool isNew) {
  if (m_count == 0 || !m_store || !m_conn) return false;
  BeginTx();
  for (int i = 1; i <= m_count; ++i) {
    qelTableEntry_S& e = m_entries[i];
    if (!e.table->Init(isNew ? 0 : e.objNo)) return false;
    if (isNew) continue;
    if (!qelKindDescOf(e.dbType)) return false;
    // Rows are inserted in id order and never deleted, so the row order is
    // the id order; it is asked for rather than assumed.
    std::u16string sql = u"SELECT * FROM ";
    sql += e.name;
    sql += u" ORDER BY rowid;";
    if (!m_conn->Prepare(sql.c_str())) return false;
    bool ok = true;
    for (uint32_t k = 1; k <= e.objNo && ok; ++k) {
      bool row = false;
      if (!m_conn->Step(&row) || !row) {
        ok = false;  // fewer rows than the summary counts
        break;
      }
      int32_t id = m_conn->ColumnInt(1);
      bool isFree = m_conn->ColumnInt(2) != 0;
      if (id != static_cast<int32_t>(k)) {
        ok = false;
        break;
      }
      qelObj_C* rec = e.table->AddLoaded(id, isFree);
      ok = rec && ReadRow(e.dbType, rec);
    }
    m_conn->Finalize();
    if (!ok) return false;
  }
  return true;
}

bool qelDB_C::ReadRow(uint8_t kind, qelObj_C* rec) {
  const qelKindDesc_S* desc = qelKindDescOf(kind);
  if (!desc || !rec || !m_conn) return false;
  BeginTx();
  // fID and fZero were set when the slot was made.
  for (int i = 2; i < desc->colCount; ++i) qelColumnRead(*m_conn, i + 1, desc->cols[i], rec, m_store);
  return true;
}

bool qelDB_C::UpdateRow(const qelObj_C* rec) {
  if (!rec || !m_conn) return false;
  const qelTableEntry_S* e = i_EntryOf(rec->userType);
  const qelKindDesc_S* desc = e && e->table ? qelKindDescOf(e->dbType) : nullptr;
  if (!desc) return false;
  BeginTx();
  int key = i_UpdateKey(rec->userType);
  std::u16string sql;
  if (!m_conn->IsCached(key)) sql = qelSqlUpdate(*desc, e->name);
  if (!m_conn->PrepareCached(key, sql.empty() ? nullptr : sql.c_str())) return false;
  // fZero and the fields in column order, then fID for the WHERE.
  for (int i = 1; i < desc->colCount; ++i) qelColumnBind(*m_conn, i, desc->cols[i], rec);
  qelColumnBind(*m_conn, desc->colCount, desc->cols[0], rec);
  // Exactly one row: a missing row is a failure, not a silent no-op.
  bool ok = m_conn->Step(nullptr) && m_conn->Changes() == 1;
  m_conn->Finalize();
  return ok;
}

bool qelDB_C::InsertRow(const qelObj_C* rec) {
  if (!rec || !m_conn) return false;
  const qelTableEntry_S* e = i_EntryOf(rec->userType);
  const qelKindDesc_S* desc = e && e->table ? qelKindDescOf(e->dbType) : nullptr;
  if (!desc) return false;
  // The file held a row with this id already.
  if (rec->fID <= 0 || static_cast<uint32_t>(rec->fID) <= e->objNo) return false;
  return i_InsertRow(rec);
}

bool qelDB_C::i_InsertRow(const qelObj_C* rec) {
  const qelTableEntry_S* e = i_EntryOf(rec->userType);
  const qelKindDesc_S* desc = e && e->table ? qelKindDescOf(e->dbType) : nullptr;
  if (!desc || rec->fID <= 0) return false;
  BeginTx();
  int key = i_InsertKey(rec->userType);
  std::u16string sql;
  if (!m_conn->IsCached(key)) sql = qelSqlInsert(*desc, e->name);
  if (!m_conn->PrepareCached(key, sql.empty() ? nullptr : sql.c_str())) return false;
  for (int i = 0; i < desc->colCount; ++i) qelColumnBind(*m_conn, i + 1, desc->cols[i], rec);
  bool ok = m_conn->Step(nullptr);
  m_conn->Finalize();
  return ok;
}
