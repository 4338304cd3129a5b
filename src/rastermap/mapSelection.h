// The raster map window's selection: record keys (type, id, generation), the
// first one the primary selected object. Keys, not pointers, because the
// selection outlives the calls that fill it and its records can be deleted
// by any command; a key of a deleted record simply no longer resolves.
// The track commands take the selection as a qelObjList_C of live records
// (FillList), made for the one call.
#pragma once

#include <cstdint>
#include <vector>

#include "qelObj.h"
#include "qelObjList.h"

class MapSelection_C {
public:
  void Clear() { m_keys.clear(); }
  bool IsEmpty() const { return m_keys.empty(); }
  int GetCount() const { return int(m_keys.size()); }
  const std::vector<qelObjKey_S>& Keys() const { return m_keys; }
  qelObjKey_S FirstKey() const { return m_keys.empty() ? qelObjKey_S() : m_keys.front(); }
  // The primary record while it is live; null otherwise.
  qelObj_C* GetFirst() const;
  bool Contains(const qelObj_C* obj) const;

  void Add(const qelObj_C* obj, bool atHead);
  bool Remove(const qelObj_C* obj);
  // The selection becomes this object alone.
  void SelectOnly(const qelObj_C* obj);
  // Ctrl: track points of one line, or objects that are no track points,
  // toggle in and out (in at the head); any other mix selects the object alone.
  void ToggleSelect(const qelObj_C* obj);
  // Shift: from the primary track point to the clicked one on the same line,
  // every point visible at the zoom level, the clicked one at the head;
  // anything else selects the object alone.
  void SelectRange(const qelObj_C* obj, int zoom);

  // A deleted record (DBModified kinds 2 and 4 carry its id): its entry of
  // the matching type goes, and with a deleted line every entry that no
  // longer resolves (its track points went with it). True when anything went.
  bool OnRecordDeleted(int32_t kind, int32_t id);

  // The live records in selection order.
  int FillList(qelObjList_C& list) const;

private:
  std::vector<qelObjKey_S> m_keys;
};
