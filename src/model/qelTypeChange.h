// The carry-over of an object's values when its type changes, shared by the
// POI, the line and the via point.
//
// A new type that descends from the current one (or is it) keeps every value;
// an ancestor of the current one deletes the values of the types from the
// current one up to, not including, the new one; a type in another branch
// below a common ancestor rebinds each value of the old branch to the first
// not yet taken definition of the new branch that is the same (same record,
// or same kind and name) and deletes the others; a type without a common
// ancestor, or none, deletes every value. An object without a type keeps its
// values. The caller then stores the new type id.
#pragma once

class kyPtrList_C;
class qelObj_C;
class qelType_C;

struct qelValueOps_S {
  // The object's value relations of the type's own definitions (all of them
  // for null), appended; returns the count.
  int (*queryValues)(qelObj_C* obj, kyPtrList_C* list, const qelType_C* type);
  // Deletes those value relations.
  void (*deleteValues)(qelObj_C* obj, const qelType_C* type);
};

void qelCarryValuesToType(qelObj_C* obj, qelType_C* current, qelType_C* newType, const qelValueOps_S& ops);
