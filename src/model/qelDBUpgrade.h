// Upgrades of project databases of schema versions 9 to 13 to the current
// version 14, one version at a time. Every step runs its statements inside the
// store transaction that the open began and stops at the first that fails; a
// failed chain fails the open, which then rolls the whole upgrade back.
//
// After the last step an upgraded file has exactly the tables, columns and
// column order of a newly created file: every added column lands at the end of
// its table, in the order in which the current schema lists it.
#pragma once

#include <cstdint>

#include "kyMem.h"

class qelDBConn_C;

class qelDBUpgrade_C {
public:
  explicit qelDBUpgrade_C(qelDBConn_C* conn) : m_conn(conn) {}
  // version: the stored version, 0 already read as 9. True when the file is
  // at version 14 afterwards.
  bool Run(uint32_t version);

private:
  qelDBConn_C* m_conn;
};

bool qelDBUpgradeTo10(qelDBConn_C* conn);
bool qelDBUpgradeTo11(qelDBConn_C* conn);
// Also resets the summary counts of the two tables it re-creates empty.
bool qelDBUpgradeTo12(qelDBConn_C* conn);
bool qelDBUpgradeTo13(qelDBConn_C* conn);
bool qelDBUpgradeTo14(qelDBConn_C* conn);

// The declared type with which a step adds the column to the table, as
// SQLite then keeps it in the table's definition; null for a column that no
// step adds.
const kyWChar* qelUpgradeColumnType(const kyWChar* table, const kyWChar* column);
