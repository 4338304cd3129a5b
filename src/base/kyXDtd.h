// The tag table (DTD) against which the XML reader checks a document: which
// tags exist, where each may stand, which attributes it takes and whether
// non-blank text may stand inside it.
#pragma once

#include <cstdint>

#include "kyMem.h"
#include "kyWStr.h"

class kyXParser_C;

// Attribute type letters of a table's attribute specs.
enum kyXAttrType {
  kyXAttrS = 1,  // S
  kyXAttrF = 2,  // F, takes a value list
  kyXAttrO = 3,  // O, takes a value list
  kyXAttrA = 4,  // A
  kyXAttrP = 5,  // P
  kyXAttrT = 7,  // T
  kyXAttrN = 8,  // N
};

// One row of a table; a row whose tag is NULL ends it.
struct kyXDtdEntry_S {
  const kyWChar* tag;
  int32_t parentCount;       // names in parentList; 0: the tag may only stand at the top
  const kyWChar* parentList; // allowed parent tags separated by ':'
  int32_t attrCount;         // specs in attrList
  const kyWChar* attrList;   // "name:letter[:value...]" separated by ';'
  uint8_t textAllowed;       // 1: non-blank text may stand directly inside
};

struct kyXDtdTag_S;

struct kyXDtdRef_S {
  kyXDtdTag_S* tag;
  kyXDtdRef_S* next;
};

struct kyXDtdValue_S {
  const kyWChar* value;
  kyXDtdValue_S* next;
};

struct kyXDtdAttr_S {
  const kyWChar* name;
  kyXDtdAttr_S* next;
  int32_t type;  // kyXAttrType
  uint16_t valueCount;
  kyXDtdValue_S* firstValue;
  kyXDtdValue_S* lastValue;
};

struct kyXDtdTag_S {
  const kyWChar* name;
  kyXDtdTag_S* next;
  uint8_t textAllowed;
  uint8_t rootAllowed;  // 1 until the first allowed parent is added
  uint16_t parentCount;
  uint16_t attrCount;
  kyXDtdRef_S* firstParent;
  kyXDtdRef_S* lastParent;
  kyXDtdAttr_S* firstAttr;
  kyXDtdAttr_S* lastAttr;
};

// Built from a table by its owner parser, whose node blocks hold the nodes,
// whose pool holds the names and whose log receives the messages. Every name
// passed to the checks must be pooled in that pool.
class kyXDtd_C {
public:
  kyXDtd_C(kyXParser_C* owner, const kyXDtdEntry_S* table);
  kyXDtd_C(const kyXDtd_C&) = delete;
  kyXDtd_C& operator=(const kyXDtd_C&) = delete;

  // Adds the table's tags; false (and HasError) when the table is faulty.
  bool Build(const kyXDtdEntry_S* table);
  bool HasError() const { return m_failed; }

  kyXDtdTag_S* FindTag(const kyWChar* name) const;
  // parent: the enclosing element's name, NULL at the top; depth 0 is the top.
  bool CheckTag(const kyWChar* tag, const kyWChar* parent, int depth) const;
  bool CheckAttr(const kyWChar* tag, const kyWChar* name, const kyWChar* value) const;
  bool TextAllowed(const kyWChar* tag) const;

  int GetTagCount() const { return m_tagCount; }

private:
  bool i_AddAttrSpec(kyXDtdTag_S* tag, const kyWChar* token);
  void* i_Node(uint32_t bytes);
  void i_Log();

  bool m_failed = false;
  kyXParser_C* m_owner;
  kyWStr_C m_scratch;
  int32_t m_tagCount = 0;
  kyXDtdTag_S* m_first = nullptr;
  kyXDtdTag_S* m_last = nullptr;
};
