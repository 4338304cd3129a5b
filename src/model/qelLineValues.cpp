// Values of lines and via points, and the change of their type, which carries
// the values over to the new type's definitions (qelTypeChange.h).
#include "kyPtrList.h"
#include "qelObjStore.h"
#include "qelRecords.h"
#include "qelTypeChange.h"

namespace {

// The object's value relations: all of them, or those whose end is one of
// the type's own definitions, definition by definition in chain order.
int i_QueryValues(const qelObj_C* obj, kyPtrList_C* list, const qelType_C* type) {
  qelObjStore_I* store = obj->GetObjStore();
  if (!store || !list) return 0;
  if (!type) return store->QueryRelations(list, qelUT_Val, obj->userType, obj->fID, 0, 0);
  kyPtrList_C defs;
  type->QueryValDefs(&defs, false);
  int n = 0;
  for (kyPtrNode_S* pos = defs.GetHeadPosition(); pos;) {
    auto* def = static_cast<qelValDef_C*>(defs.GetNext(pos));
    n += store->QueryRelations(list, qelUT_Val, obj->userType, obj->fID, qelUT_ValD, def->fID);
  }
  return n;
}

void i_DeleteValues(const qelObj_C* obj, const qelType_C* type) {
  kyPtrList_C values;
  i_QueryValues(obj, &values, type);
  for (kyPtrNode_S* pos = values.GetHeadPosition(); pos;) {
    auto* v = static_cast<qelValue_C*>(values.GetNext(pos));
    if (!v->IsFree()) v->Delete();
  }
}

int i_Query(qelObj_C* obj, kyPtrList_C* list, const qelType_C* type) { return i_QueryValues(obj, list, type); }
void i_Delete(qelObj_C* obj, const qelType_C* type) { i_DeleteValues(obj, type); }

const qelValueOps_S kOps = {i_Query, i_Delete};

}  // namespace

int qelLine_C::QueryValues(kyPtrList_C* list, const qelType_C* type) const { return i_QueryValues(this, list, type); }
void qelLine_C::DeleteValues(const qelType_C* type) { i_DeleteValues(this, type); }

void qelLine_C::SetType(qelType_C* type) {
  if (!GetObjStore()) return;
  qelCarryValuesToType(this, GetType(), type, kOps);
  SetTypeID(type ? type->fID : 0, true);
}

int qelVP_C::QueryValues(kyPtrList_C* list, const qelType_C* type) const { return i_QueryValues(this, list, type); }
void qelVP_C::DeleteValues(const qelType_C* type) { i_DeleteValues(this, type); }

void qelVP_C::SetType(qelType_C* type) {
  if (!GetObjStore()) return;
  qelCarryValuesToType(this, GetType(), type, kOps);
  SetTypeID(type ? type->fID : 0, true);
}
