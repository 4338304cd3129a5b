// Filtered lists of records: SQL selects the ids of the matching live rows,
// and each id is turned into its in-memory record. Names reach SQL only as
// bound parameters; the numbers written into the clauses are our own.
#include "kyGeo.h"
#include "kyPtrList.h"
#include "qelDB.h"
#include "qelDBConn.h"
#include "qelObjTable.h"

namespace {

// Null and an empty string both mean that no name was given, and the name filter is then left out.
bool i_Given(const kyWChar* name) { return name && *name; }

// A LIKE pattern that finds the text anywhere: '%', '_' and the escape
// character itself are escaped so that they match only themselves.
std::u16string i_LikePattern(const kyWChar* text) {
  // For example, the text 50%_a becomes %50\%\_a%: the outer two percent signs are wildcards, the
  // inner characters stand for themselves. The loop stops at the terminator, so the text must not
  // be null.
  std::u16string p = u"%";
  for (const kyWChar* s = text; *s; ++s) {
    if (*s == u'%' || *s == u'_' || *s == u'\\') p += u'\\';
    p += *s;
  }
  p += u'%';
  return p;
}

// Builds a WHERE clause of conditions joined by AND, starting with fZero=0.
class Clause_C {
public:
  // The fixed first condition lets each later one start with AND, whether or not others came
  // before it. It also keeps free slots out of the result, as a nonzero fZero marks them.
  Clause_C() : m_text(u"WHERE fZero=0") {}

  // The number is written into the text and takes no parameter, so the name stays the only one, at
  // position 1, in whatever order the conditions are added.
  void Equals(const kyWChar* col, int64_t v) {
    m_text += u" AND ";
    m_text += col;
    m_text += u"=";
    m_text += qelSqlInt(v);
  }
  // Both ends belong to the range, and a lo above hi matches no row.
  void Between(const kyWChar* col, const std::u16string& lo, const std::u16string& hi) {
    m_text += u" AND ";
    m_text += col;
    m_text += u" BETWEEN ";
    m_text += lo;
    m_text += u" AND ";
    m_text += hi;
  }
  // Call it at most once for a clause, since there is a single pattern and a single parameter
  // slot. SQLite's LIKE by default ignores the case of ASCII letters only.
  void Name(const kyWChar* name) {
    if (!i_Given(name)) return;
    m_pattern = i_LikePattern(name);
    // The doubled backslash is one character in the SQL, the escape character that i_LikePattern
    // puts in.
    m_text += u" AND fName LIKE ? ESCAPE '\\'";
    m_param = {m_pattern.c_str(), 0, true};
    m_paramCount = 1;
  }
  // A null or invalid box adds no condition, so it means "anywhere" and not "nothing found".
  void Box(const kyIntRect_S* box, const kyWChar* xCol, const kyWChar* yCol) {
    if (!box || !box->IsValid()) return;
    Between(xCol, qelSqlInt(box->min.x), qelSqlInt(box->max.x));
    Between(yCol, qelSqlInt(box->min.y), qelSqlInt(box->max.y));
  }
  // Skipped like the box when null or invalid. The two filters use separate columns, and a row
  // must meet both when both are given.
  void Quad(const kyGeoQuad_C* quad, const kyWChar* lonCol, const kyWChar* latCol) {
    if (!quad || !quad->IsValid()) return;
    Between(lonCol, qelSqlDouble(quad->min.lon), qelSqlDouble(quad->max.lon));
    Between(latCol, qelSqlDouble(quad->min.lat), qelSqlDouble(quad->max.lat));
  }
  // Orders by fOrder; ties keep the id order.
  void ByOrder() { m_text += u" ORDER BY fOrder, rowid"; }
  void ById() { m_text += u" ORDER BY rowid"; }

  int Run(qelDB_C* db, kyPtrList_C* list, uint8_t userType) {
    return db->SelectIds(list, userType, m_text, m_paramCount ? &m_param : nullptr, m_paramCount);
  }

private:
  std::u16string m_text;
  // Owns the text that m_param points to, so it must stay unchanged, and the object in place,
  // until Run has returned.
  std::u16string m_pattern;
  qelSqlParam_S m_param = {nullptr, 0, false};
  int m_paramCount = 0;
};

// The order text of QueryAll and QueryByRef: types and maps by fOrder.
const kyWChar* i_OrderText(uint8_t kind) {
  return kind == qelDBT_TypeDef || kind == qelDBT_Map ? u"ORDER BY fOrder, rowid" : u"ORDER BY rowid";
}

}  // namespace

// Finds the column through which rows of one storage kind refer to another: a VP row reaches its
// Line by fParentID and its POI by fPOIID. Both arguments are storage kinds, not user types. Null
// means that the pair has no such column.
const kyWChar* qelDB_C::RefColumn(uint8_t kind, uint8_t refKind) {
  static const struct {
    uint8_t kind;
    uint8_t refKind;
    const kyWChar* column;
  } refs[] = {
      {qelDBT_TypeDef, qelDBT_TypeDef, u"fParentID"}, {qelDBT_ValDef, qelDBT_TypeDef, u"fParentID"},
      {qelDBT_CP, qelDBT_Map, u"fParentID"},          {qelDBT_POI, qelDBT_TypeDef, u"fTypeID"},
      {qelDBT_POI, qelDBT_Map, u"fMapID"},            {qelDBT_WP, qelDBT_Map, u"fMapID"},
      {qelDBT_Line, qelDBT_TypeDef, u"fTypeID"},      {qelDBT_Line, qelDBT_Line, u"fParentID"},
      {qelDBT_Line, qelDBT_VP, u"fVPID"},             {qelDBT_Map, qelDBT_Map, u"fParentID"},
      {qelDBT_VP, qelDBT_TypeDef, u"fTypeID"},        {qelDBT_VP, qelDBT_POI, u"fPOIID"},
      {qelDBT_VP, qelDBT_Line, u"fParentID"},
  };
  for (const auto& r : refs)
    if (r.kind == kind && r.refKind == refKind) return r.column;
  return nullptr;
}

// Expects a current statement that is prepared and bound, with the id as its first column, and
// finishes it for the caller. The result counts the records appended, not the rows: an id without
// a record in the table is passed over, and a null list gives 0.
int qelDB_C::i_RunIdQuery(kyPtrList_C* list, qelObjTable_C* table) {
  int n = 0;
  bool row = false;
  while (m_conn->Step(&row) && row) {
    qelObj_C* rec = table ? table->Get(m_conn->ColumnInt(1)) : nullptr;
    if (rec && list && list->AddTail(rec)) ++n;
  }
  // This one call serves both callers: a statement from SelectIds is finalised, the kept one from
  // QueryProps is only reset.
  m_conn->Finalize();
  return n;
}

int qelDB_C::SelectIds(kyPtrList_C* list, uint8_t userType, const std::u16string& clause,
                       const qelSqlParam_S* params, int paramCount) {
  const qelTableEntry_S* e = i_EntryOf(userType);
  if (!m_conn || !e || !e->table || !e->name) return 0;
  // The connection has one current statement, so whatever BeginTx runs on it must come before the
  // prepare.
  BeginTx();
  std::u16string sql = u"SELECT fID FROM ";
  sql += e->name;
  sql += u' ';
  sql += clause;
  sql += u';';
  // A plain prepare runs the before-statement callback first, so the query also sees the writes
  // held back until then.
  if (!m_conn->Prepare(sql.c_str())) return 0;
  // SQLite numbers parameters from 1, so params[0] fills the first question mark. The array must
  // follow the order of the question marks in the clause.
  for (int i = 0; i < paramCount; ++i) {
    if (params[i].isText)
      m_conn->BindTextCopy(i + 1, params[i].text);
    else
      m_conn->BindInt(i + 1, params[i].value);
  }
  return i_RunIdQuery(list, e->table);
}

int qelDB_C::QueryAll(kyPtrList_C* list, uint8_t userType) {
  std::u16string clause = u"WHERE fZero=0 ";
  clause += i_OrderText(KindOf(userType));
  return SelectIds(list, userType, clause, nullptr, 0);
}

// Unlike the filters below, an id of 0 is compared as a value here and does not switch the
// condition off. For POI rows with a TypeDef and a Map reference the clause is: WHERE fZero=0 AND
// fTypeID=? AND fMapID=? ORDER BY rowid.
int qelDB_C::QueryByRef(kyPtrList_C* list, uint8_t userType, uint8_t refType, int32_t refId, uint8_t refType2,
                        int32_t refId2) {
  uint8_t kind = KindOf(userType);
  const kyWChar* c1 = RefColumn(kind, KindOf(refType));
  // Without a second type, or when the kind has no column for it, only the first reference
  // restricts the result, and refId2 is not passed on.
  const kyWChar* c2 = refType2 ? RefColumn(kind, KindOf(refType2)) : nullptr;
  if (!c1) return 0;
  std::u16string clause = u"WHERE fZero=0 AND ";
  clause += c1;
  clause += u"=?";
  qelSqlParam_S params[2] = {{nullptr, refId, false}, {nullptr, refId2, false}};
  if (c2) {
    clause += u" AND ";
    clause += c2;
    clause += u"=?";
  }
  clause += u' ';
  clause += i_OrderText(kind);
  return SelectIds(list, userType, clause, params, c2 ? 2 : 1);
}

int qelDB_C::QueryPOIRows(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
                          int32_t mapId, const kyWChar* name) {
  Clause_C c;
  // A mapId of 0 means any map; the zero ids in the queries below work the same way.
  if (mapId) c.Equals(u"fMapID", mapId);
  c.Name(name);
  // A POI's integer map position is in the columns named fLongitude and fLatitude.
  c.Box(box, u"fLongitude", u"fLatitude");
  c.Quad(quad, u"fRealLong", u"fRealLati");
  c.ById();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryCPs(kyPtrList_C* list, uint8_t userType, const kyIntRect_S* box, const kyGeoQuad_C* quad,
                      int32_t mapId, const kyWChar* name) {
  Clause_C c;
  // A CP refers to its map through fParentID, as in RefColumn. Its fLongitude and fLatitude take
  // the quad, whereas for a POI those names take the box.
  if (mapId) c.Equals(u"fParentID", mapId);
  c.Name(name);
  c.Box(box, u"fPosX", u"fPosY");
  c.Quad(quad, u"fLongitude", u"fLatitude");
  c.ById();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryPoints(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t mapId,
                         const kyIntRect_S* box, const kyGeoQuad_C* quad, int32_t orderFrom, int32_t orderTo) {
  Clause_C c;
  if (lineId) c.Equals(u"fParentID", lineId);
  if (mapId) c.Equals(u"fMapID", mapId);
  c.Box(box, u"fPosX", u"fPosY");
  c.Quad(quad, u"fLongitude", u"fLatitude");
  // An orderFrom of 0 or a negative orderTo switches the range off. With 5 and 9 the rows of order
  // 5 to 9 are taken, both included.
  if (orderFrom != 0 && orderTo >= 0) c.Between(u"fOrder", qelSqlInt(orderFrom), qelSqlInt(orderTo));
  c.ByOrder();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryVPRows(kyPtrList_C* list, uint8_t userType, int32_t lineId, int32_t poiId, int32_t wpId,
                         const kyWChar* name) {
  Clause_C c;
  if (lineId) c.Equals(u"fParentID", lineId);
  if (poiId) c.Equals(u"fPOIID", poiId);
  if (wpId) c.Equals(u"fWPID", wpId);
  c.Name(name);
  c.ByOrder();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryLineRows(kyPtrList_C* list, uint8_t userType, int32_t parentId, int32_t vpId, bool groupsOnly,
                           int32_t mapId, const kyWChar* name) {
  Clause_C c;
  if (parentId) c.Equals(u"fParentID", parentId);
  if (vpId) c.Equals(u"fVPID", vpId);
  if (mapId) c.Equals(u"fMapID", mapId);
  // False sets no condition, so groups and plain lines are then listed together.
  if (groupsOnly) c.Equals(u"fIsGroup", 1);
  c.Name(name);
  c.ById();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryMaps(kyPtrList_C* list, uint8_t userType, int globalFilter, int calFilter,
                       const kyWChar* name, int32_t parentId) {
  Clause_C c;
  // The filter values are one above the stored flag: 1 asks for 0 and 2 asks for 1. Any other
  // value leaves the flag out of the clause, and calFilter works alike.
  if (globalFilter == 1) c.Equals(u"fMapGlobal", 0);
  if (globalFilter == 2) c.Equals(u"fMapGlobal", 1);
  if (calFilter == 1) c.Equals(u"fBeCal", 0);
  if (calFilter == 2) c.Equals(u"fBeCal", 1);
  if (parentId) c.Equals(u"fParentID", parentId);
  c.Name(name);
  c.ByOrder();
  return c.Run(this, list, userType);
}

int qelDB_C::QueryProps(kyPtrList_C* list, uint8_t propType, uint8_t ownerType, int32_t ownerId) {
  uint8_t kind = KindOf(propType);
  if (kind != qelDBT_PropInt && kind != qelDBT_PropDouble && kind != qelDBT_PropText) return 0;
  const qelTableEntry_S* e = i_EntryOf(propType);
  if (!m_conn || !e || !e->table || !e->name) return 0;
  // Every start time of a track is looked up here, by an undo once for each
  // track it gave points back and by the track lists once for each row:
  // compiled once per connection, and reset after each use. Kept, it runs
  // without the write of the marked counts first: it reads none of them.
  static_assert(kCountsKey + 1 + qelUserTypeCount < qelDBConn_C::kCacheSize);
  // The table name is part of the SQL, so each property type needs a key of its own.
  const int key = i_PropsKey(propType);
  std::u16string sql;
  if (!m_conn->IsCached(key)) {
    sql = u"SELECT fID FROM ";
    sql += e->name;
    sql += u" WHERE fZero=0 AND fObjType=? AND fObjID=? ORDER BY rowid;";
  }
  BeginTx();
  // An empty text means that the key already holds its statement, and null is passed because no
  // text is needed then.
  if (!m_conn->PrepareCached(key, sql.empty() ? nullptr : sql.c_str())) return 0;
  m_conn->BindInt(1, ownerType);
  m_conn->BindInt(2, ownerId);
  return i_RunIdQuery(list, e->table);
}

int qelDB_C::QueryRelationRows(kyPtrList_C* list, uint8_t userType, uint8_t startType, int32_t startId,
                               uint8_t endType, int32_t endId) {
  uint8_t kind = KindOf(userType);
  if (kind != qelDBT_Relation && kind != qelDBT_Value) return 0;
  // An end counts only when both its type and its id are nonzero.
  bool hasStart = startType != 0 && startId != 0;
  bool hasEnd = endType != 0 && endId != 0;
  // With neither end the clause would select all live rows of the table, so nothing is run.
  if (!hasStart && !hasEnd) return 0;
  std::u16string clause = u"WHERE fZero=0";
  qelSqlParam_S params[4];
  int n = 0;
  if (hasStart) {
    clause += u" AND fStartType=? AND fStartID=?";
    // n follows the question marks: with only the end given, its type and id land in slots 0 and 1
    // and n is 2.
    params[n++] = {nullptr, startType, false};
    params[n++] = {nullptr, startId, false};
  }
  if (hasEnd) {
    clause += u" AND fEndType=? AND fEndID=?";
    params[n++] = {nullptr, endType, false};
    params[n++] = {nullptr, endId, false};
  }
  clause += u" ORDER BY rowid";
  return SelectIds(list, userType, clause, params, n);
}
