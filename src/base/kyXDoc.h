// kyXDoc_C: the entry point through which the program reads its XML files
// (the project index). Each load makes a fresh parser checked against the
// program's tag table; the tree lives until the next load or the document's end.
#pragma once

#include <cstdint>

#include "kyMem.h"

class kyStrPool_C;
class kyWStr_C;
class kyXParser_C;
struct kyXDtdEntry_S;
struct kyXElem_S;

class kyXDoc_C {
public:
  // log: the caller's, not owned (NULL: no messages). pool NULL: the document
  // makes and owns one.
  kyXDoc_C(kyWStr_C* log, kyStrPool_C* pool);
  ~kyXDoc_C();
  kyXDoc_C(const kyXDoc_C&) = delete;
  kyXDoc_C& operator=(const kyXDoc_C&) = delete;

  // Releases the tree of any earlier load and reads the file; the table's
  // messages go to the document's log, the parse's stay in the parser's.
  bool Load(const kyWChar* path);
  kyXElem_S* GetRoot() const;
  // The parser of the last load (its log tells why a load failed); NULL before.
  const kyXParser_C* GetParser() const { return m_parser; }
  bool Save(const kyWChar* path) const;
  // 0 before the first load, *total untouched.
  uint32_t GetMemoryUse(uint32_t* total) const;

  // The program's one tag table: a top element "obPROJECT" with the
  // attributes name, language and poi, no children and no text.
  static const kyXDtdEntry_S* GetDtdTable();

private:
  bool m_ownsPool = false;
  kyStrPool_C* m_pool = nullptr;
  kyWStr_C* m_log = nullptr;
  kyXParser_C* m_parser = nullptr;
};
