// The project database schema: the table list, the summary table, and one
// column description per storage kind.
//
// The column description drives the CREATE, the INSERT, the UPDATE and the row
// read of a table, so that they cannot drift apart: each column names its SQL
// type and the record field (width and offset) that it mirrors.
#pragma once

#include <cstdint>
#include <string>

#include "kyMem.h"
#include "qelObj.h"

class qelDBConn_C;
class qelStore_C;

// The current schema version; versions 9 to 13 are upgraded when opened.
constexpr int qelSchemaVersion = 14;
constexpr int qelOldestVersion = 9;

// One row of the table list: user type, storage kind, size of the user type's
// in-memory record and table name. The list ends with a row of user type 0.
struct qelTableDesc_S {
  uint8_t userType;
  uint8_t dbType;
  uint32_t recordSize;
  const kyWChar* name;
};

// The 19 tables in user-type order and the terminating row.
extern const qelTableDesc_S qelTableList[qelUserTypeCount + 1];

// Names of the summary table and its columns.
extern const kyWChar* const qelSumTable;      // "OB_QELLib"
extern const kyWChar* const qelSumUserType;   // "fUserType"
extern const kyWChar* const qelSumDBType;     // "fDBType"
extern const kyWChar* const qelSumObjNo;      // "fObjNo"
extern const kyWChar* const qelSumObjFreeNo;  // "fObjFreeNo"
extern const kyWChar* const qelSumTypeName;   // "fTypeName"

enum qelSqlType : uint8_t {
  qelSql_IntKey,  // fID: INT PRIMARY KEY (an ordinary unique column, not the row key)
  qelSql_Int,
  qelSql_Double,
  qelSql_Varchar256,
  qelSql_Varchar128,
  qelSql_Text,
};

// How a column's value sits in the record.
enum qelFieldType : uint8_t {
  qelFld_Id,        // fID, set by the table
  qelFld_Zero,      // fZero, the free flag
  qelFld_U8,        // byte, bound zero-extended
  qelFld_U16,       // 16-bit, bound zero-extended
  qelFld_I32,
  qelFld_Bits32,    // a 32-bit bit pattern: bound signed, read back unsigned
  qelFld_F64,
  qelFld_Text,      // interned text; NULL for a null pointer
  qelFld_IntAsF64,  // an integer stored in a DOUBLE column, truncated when read
};

struct qelColumn_S {
  const kyWChar* name;
  uint8_t sqlType;    // qelSqlType
  uint8_t fieldType;  // qelFieldType
  uint16_t offset;    // of the field in the record
  bool keptOnDelete;  // the reset of a deletion leaves the field as it is
};

struct qelKindDesc_S {
  uint8_t kind;
  uint8_t colCount;  // fID and fZero included
  const qelColumn_S* cols;
};

// The columns of a storage kind; null for kinds without a table (10 to 15,
// or outside 1 to 22).
const qelKindDesc_S* qelKindDescOf(uint8_t kind);
// The record size of a storage kind; 0 for the kinds without a table.
uint32_t qelRecordSizeOf(uint8_t kind);

// SQL texts built from the column descriptions. colCount < 0 takes every
// column; a smaller count gives an older layout of the table.
std::u16string qelSqlCreate(const qelKindDesc_S& desc, const kyWChar* table, int colCount = -1);
std::u16string qelSqlInsert(const qelKindDesc_S& desc, const kyWChar* table);
std::u16string qelSqlUpdate(const qelKindDesc_S& desc, const kyWChar* table);
const kyWChar* qelSqlTypeText(uint8_t sqlType);

// Field access by column. Bind writes the field as parameter `param`; Read
// stores column `colNo` (from 1) of the current row into the field, texts
// interned in the store; Clear applies the reset of a deletion.
bool qelColumnBind(qelDBConn_C& conn, int param, const qelColumn_S& col, const qelObj_C* rec);
void qelColumnRead(qelDBConn_C& conn, int colNo, const qelColumn_S& col, qelObj_C* rec,
                   qelStore_C* store);
void qelColumnClear(const qelColumn_S& col, qelObj_C* rec);

// Decimal and fixed six-decimal numbers, locale-free.
std::u16string qelSqlInt(int64_t v);
std::u16string qelSqlDouble(double v);
