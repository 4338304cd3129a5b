// kyXParser_C: reads one UTF-16LE XML file into a tree of elements,
// attributes and texts, optionally checking it against a tag table.
#pragma once

#include <cstdint>

#include "kyXDtd.h"
#include "kyXNode.h"
#include "kyXml.h"
#include "kyWStr.h"

class kyMemBlock_C;
class kyStrPool_C;

class kyXParser_C final : public kyXml_A {
public:
  // pool NULL: the parser makes and owns one. table NULL: no checks; with a
  // table a faulty one is reported in the log and makes every parse fail.
  kyXParser_C(kyStrPool_C* pool, const kyXDtdEntry_S* table);
  ~kyXParser_C();

  // Meant to be called once per parser. True when the file was read whole,
  // was well-formed and passed the table's checks; the log tells why not.
  bool ParseFile(const kyWChar* path);
  const kyWChar* GetLog() const { return m_log.GetBuffer(); }
  kyXElem_S* GetRoot() const { return m_root; }

  void OnPostCreate() override;
  void OnStartElement(const kyWChar* name, const kyWChar** attrs) override;
  void OnEndElement(const kyWChar* name) override;
  void OnCharacterData(const kyWChar* text, int len) override;

  const kyWChar* Intern(const kyWChar* text);
  // n bytes from the node blocks; NULL for 4096 bytes or more.
  void* AllocNode(uint32_t n);
  // True when every one of the len code units is TAB, LF or space (and for 0).
  static bool IsBlank(const kyWChar* text, int len);

  // Writes the tree as UTF-16LE text with CR LF line ends; false without a
  // top element or when the file could not be written.
  bool Save(const kyWChar* path) const;
  // Bytes taken from the node blocks (and from the pool when the parser owns
  // it); the blocks' sizes are added to *total.
  uint32_t GetMemoryUse(uint32_t* total) const;

private:
  friend class kyXDtd_C;

  template <class N>
  N* i_NewNode();
  const kyWChar* i_InternN(const kyWChar* text, int len);
  int i_Line() const;
  int i_Col() const;

  bool m_ownsPool = false;
  bool m_stopped = false;
  bool m_hasDtd = false;
  bool m_dtdFailed = false;
  kyStrPool_C* m_pool = nullptr;
  kyMemBlock_C* m_blocks = nullptr;
  kyWStr_C m_log;
  kyXElem_S* m_root = nullptr;
  kyXElem_S* m_current = nullptr;
  int32_t m_depth = 0;
  kyXDtd_C* m_dtd = nullptr;
  // NUL-terminated copy of a text run for the pool.
  kyWChar* m_run = nullptr;
  uint32_t m_runCap = 0;
};
