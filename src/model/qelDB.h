// The SQL side of an object store: the connection, the runtime table list
// with one in-memory table per user type, and the one long transaction in
// which every change between two saves is written.
//
// Opening creates a new file (summary table and 19 tables) or checks an
// existing one against the table list, upgrading files of versions 9 to 13
// first, then loads every table whole. An existing file whose schema holds
// anything the schema does not make (a trigger, a view, another table or
// index, or a table that SQLite reads as other than the program's own) is
// refused before anything is written to it; a file in WAL mode is then taken
// out of it, its committed rows kept, so that a commit always lands in the
// file itself.
// From then on every statement runs inside the store transaction, committed
// by Save and Close. An open that fails rolls back, so a refused or
// half-upgraded file stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "kyMem.h"
#include "qelSchema.h"

class kyPtrList_C;
class kyGeoQuad_C;
struct kyIntRect_S;
class qelDBConn_C;
class qelObjTable_C;
class qelObj_C;
class qelStore_C;

// One runtime entry per table, plus entry 0 for the version row.
struct qelTableEntry_S {
  uint8_t userType;
  uint8_t dbType;
  uint32_t recordSize;
  uint32_t objNo;      // fObjNo as read when the file was opened (0 for a new file)
  uint32_t objFreeNo;  // fObjFreeNo as read; kept, not used
  const kyWChar* name;  // interned
  qelObjTable_C* table;
};

// A parameter carried by a WHERE clause: a text (bound as a copy) or an integer.
struct qelSqlParam_S {
  const kyWChar* text;
  int32_t value;
  bool isText;
};

// What a project database that CheckObjects refuses holds of its own: the
// first object met that the program does not make, as SQLite names it
// ("table", "index", "trigger", "view"). definition: the object is one of
// the program's tables under a definition of the file's own (a constraint, a
// default, a type). An empty name: refused for no object (unreadable, WAL).
// missingRow: the file's objects are all the program's own, but the table
// of that name lacks the row of this id, which its summary count and the
// ids of its other rows say it holds (a row deleted by another program).
struct qelDBRefusal_S {
  bool definition = false;
  std::u16string type;
  std::u16string name;
  int32_t missingRow = 0;
};

class qelDB_C {
public:
  qelDB_C() = default;
  ~qelDB_C();
  qelDB_C(const qelDB_C&) = delete;
  qelDB_C& operator=(const qelDB_C&) = delete;

  bool Open(qelStore_C* store, const qelTableDesc_S* list, const kyWChar* path);
  void Close();
  // Commits, then writes every table's counts with full synchronous writes.
  // False when the commit, an earlier BEGIN or a count row failed.
  bool Save();
  bool BeginTx();
  // Writes the counts marked since the last commit, then commits.
  bool CommitTx();
  // Marks the user type's counts for writing before the next statement that
  // is not a row write (a query, a commit): a count row rewritten for every
  // record added would double the statements of a long import. False
  // without a database.
  bool SaveCounts(uint8_t userType);
  bool SaveAllCounts();

  // Whether the file's schema holds only the tables of the list and the
  // summary table (an older version's subset will do), their primary keys'
  // indices and SQLite's own figures: no trigger, view, virtual table or
  // other object. Run before any statement writes.
  // A refusal names the first object it met in why, when given.
  static bool CheckObjects(qelDBConn_C* conn, const qelTableDesc_S* list, qelDBRefusal_S* why = nullptr);
  // Whether every table has exactly the current columns in order, fID its
  // primary key; after the upgrade of an older file.
  bool CheckColumns();
  // CheckObjects of the project database file at the path, opened
  // read-only; false when it cannot be read or is in WAL mode (it is then
  // not opened, so no side file is made).
  static bool HoldsOnlyOwnObjects(const kyWChar* path, qelDBRefusal_S* why = nullptr);
  // After the store refused to open the file at the path: what in it the
  // refusal can name (an object of its own, or a missing row), read-only.
  // False when the file tells nothing more.
  static bool FindRefusal(const kyWChar* path, qelDBRefusal_S* why);

  bool CheckTableList(const qelTableDesc_S* list);
  bool InitTables(const qelTableDesc_S* list);
  bool CreateSummary();
  bool CreateTables();
  bool Verify();

  int IndexOf(uint8_t userType) const;
  uint8_t KindOf(uint8_t userType) const;
  const kyWChar* TableNameOf(uint8_t userType) const;
  qelObjTable_C* TableOf(uint8_t userType) const;
  int GetTableCount() const { return m_count; }
  const qelTableEntry_S* GetEntry(int i) const { return i >= 0 && i <= m_count && m_entries ? &m_entries[i] : nullptr; }
  qelDBConn_C* GetConn() const { return m_conn; }
  bool InTx() const { return m_txOpen; }
  // A failed commit was rolled back (or a row write failed): the file
  // misses changes that memory holds. Nothing more is committed on top of
  // it (Close rolls back); the next save writes every row again from memory
  // and, once that is committed, the changes are no longer lost.
  bool LostChanges() const { return m_lostChanges; }
  // A write to the file failed for want of room on its disk (see
  // qelDBConn_C::LackedRoom).
  bool LackedRoom() const;
  // After a row write failed. When SQLite took the whole transaction back
  // (a full disk, an I/O error), or the failure reaches no caller
  // (reported false: a setter's save), the file misses an edit that memory
  // holds: the changes count as lost (above).
  void RowWriteFailed(bool reported);

  // Rows.
  bool LoadAll(bool isNew);
  bool ReadRow(uint8_t kind, qelObj_C* rec);
  // UPDATE of every column by fID; true when exactly one row changed.
  bool UpdateRow(const qelObj_C* rec);
  // INSERT of a new id's row; refused for an id the file held at open.
  bool InsertRow(const qelObj_C* rec);

  // Queries: the ids of matching live rows turned into their records and
  // appended to the list; the count appended.
  int QueryAll(kyPtrList_C* list, uint8_t userType);
  int QueryByRef(kyPtrList_C* list, uint8_t userType, uint8_t refType, int32_t refId, uint8_t refType2,
                 int32_t refId2);
  int QueryPOIRows(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
                   int32_t mapId, const kyWChar* name);
  int QueryCPs(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
               int32_t mapId, const kyWChar* name);
  int QueryPoints(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t mapId, const kyIntRect_S* box,
                  const kyGeoQuad_C* quad, int32_t orderFrom, int32_t orderTo);
  int QueryVPRows(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t poiId, int32_t wpId,
                  const kyWChar* name);
  int QueryLineRows(kyPtrList_C* list, uint8_t userType, int32_t parentId, int32_t vpId, bool groupsOnly,
                    int32_t mapId, const kyWChar* name);
  int QueryMaps(kyPtrList_C* list, uint8_t userType, int globalFilter, int calFilter, const kyWChar* name,
                int32_t parentId);
  int QueryProps(kyPtrList_C* list, uint8_t propType, uint8_t ownerType, int32_t ownerId);
  int QueryRelationRows(kyPtrList_C* list, uint8_t userType, uint8_t startType, int32_t startId,
                        uint8_t endType, int32_t endId);
  // "SELECT fID FROM <table> <clause>;" with the clause's parameters bound in order.
  int SelectIds(kyPtrList_C* list, uint8_t userType, const std::u16string& clause,
                const qelSqlParam_S* params, int paramCount);

  // The column through which records of one kind refer to records of another;
  // null when the pair has none.
  static const kyWChar* RefColumn(uint8_t kind, uint8_t refKind);

private:
  // Keys of the statement cache: two per user type, then the count update,
  // then the property lookups.
  static int i_UpdateKey(uint8_t userType) { return userType * 2; }
  static int i_InsertKey(uint8_t userType) { return userType * 2 + 1; }
  static constexpr int kCountsKey = 2 * (qelUserTypeCount + 1);
  // The lookup of a record's properties, one per property type.
  static int i_PropsKey(uint8_t userType) { return kCountsKey + 1 + userType; }

  bool i_WriteCounts(const qelTableEntry_S& e);
  // INSERT of the record's row, whatever the file held at open.
  bool i_InsertRow(const qelObj_C* rec);
  // The file back at its last commit, then every slot of every table
  // written from memory, in one open transaction; false when a statement
  // failed.
  bool i_RewriteFromMemory();
  // The count rows marked by SaveCounts; false when one could not be written
  // (it stays marked).
  bool i_WriteMarkedCounts();
  void i_ClearCountMarks();
  void i_Message(const kyWChar* format, const kyWChar* arg);
  int i_RunIdQuery(kyPtrList_C* list, qelObjTable_C* table);
  const qelTableEntry_S* i_EntryOf(uint8_t userType) const;

  bool m_identity = false;
  bool m_txOpen = false;
  // A BEGIN or COMMIT failed since the last save.
  bool m_txFailed = false;
  bool m_lostChanges = false;
  // Entries whose count row waits for the next commit (index as m_entries).
  bool m_countsMarked[qelUserTypeCount + 1] = {};
  bool m_anyCountMarked = false;
  int m_count = 0;
  qelStore_C* m_store = nullptr;
  qelTableEntry_S* m_entries = nullptr;
  qelDBConn_C* m_conn = nullptr;
};
