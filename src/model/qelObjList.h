// The object list of the raster map view and the track commands: a list of
// record pointers (not owned) with the shape of the store's result list, so
// one type serves both. The first element is the primary one. AddHead creates
// the node pool on first use and links the new node before the old head.
// The list never checks for duplicates.
#pragma once

#include <cstdint>

#include "kyPtrList.h"
#include "qelObj.h"

class qelObjList_C : public kyPtrList_C {
public:
  qelObj_C* GetFirst() const { return static_cast<qelObj_C*>(GetHead()); }
  void Add(qelObj_C* obj, bool atHead)
  {
    if (atHead)
      AddHead(obj);
    else
      AddTail(obj);
  }
  // The first node holding the record; false when none does.
  bool Remove(const qelObj_C* obj)
  {
    kyPtrNode_S* node = Find(obj);
    if (!node)
      return false;
    RemoveAt(node);
    return true;
  }
  // The first node holding the record of that id and user type. Ids alone
  // are not enough: every table counts its own, so POI 5 and line 5 differ.
  bool RemoveById(int32_t id, uint8_t userType)
  {
    for (kyPtrNode_S* pos = GetHeadPosition(); pos; pos = pos->next) {
      auto* obj = static_cast<const qelObj_C*>(pos->item);
      if (obj && obj->GetID() == id && obj->GetUserType() == userType) {
        RemoveAt(pos);
        return true;
      }
    }
    return false;
  }
  bool Contains(const qelObj_C* obj) const { return Find(obj) != nullptr; }
  bool ContainsLine() const
  {
    for (kyPtrNode_S* pos = GetHeadPosition(); pos; pos = pos->next) {
      auto* obj = static_cast<const qelObj_C*>(pos->item);
      if (obj && obj->GetUserType() == qelUT_Line)
        return true;
    }
    return false;
  }
};
