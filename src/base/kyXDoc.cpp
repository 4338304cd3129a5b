// The program's XML documents: one tag table, one fresh parser per load.
#include "kyXDoc.h"

#include <new>

#include "kyStrPool.h"
#include "kyWStr.h"
#include "kyXParser.h"

namespace {

// Holds one string pool for the document's life and at most one parser: Load replaces the parser
// and with it the earlier tree, while root, saving and memory figures come from the current
// parser.
constexpr uint32_t kDocPoolFirstBlock = 1024;

const kyXDtdEntry_S kProjectDtd[] = {
    {u"obPROJECT", 0, nullptr, 3, u"name:S;language:S;poi:S", 0},
    {nullptr, 0, nullptr, 0, nullptr, 0},
};

}  // namespace

const kyXDtdEntry_S* kyXDoc_C::GetDtdTable()
{
  return kProjectDtd;
}

kyXDoc_C::kyXDoc_C(kyWStr_C* log, kyStrPool_C* pool) : m_log(log)
{
  if (pool) {
    m_pool = pool;
  } else {
    // If this allocation fails, m_pool stays null and each parser then makes a pool of its own.
    m_pool = new (std::nothrow) kyStrPool_C(kDocPoolFirstBlock);
    m_ownsPool = m_pool != nullptr;
  }
}

kyXDoc_C::~kyXDoc_C()
{
  // The tree's strings live in the pool: the parser goes first.
  delete m_parser;
  m_parser = nullptr;
  if (m_ownsPool) delete m_pool;
  m_pool = nullptr;
}

bool kyXDoc_C::Load(const kyWChar* path)
{
  delete m_parser;
  m_parser = new (std::nothrow) kyXParser_C(m_pool, kProjectDtd);
  if (!m_parser) return false;
  // Before ParseFile runs, the new parser's log holds just what building the tag table reported.
  if (m_log) m_log->Append(m_parser->GetLog());
  return m_parser->ParseFile(path);
}

kyXElem_S* kyXDoc_C::GetRoot() const
{
  return m_parser ? m_parser->GetRoot() : nullptr;
}

bool kyXDoc_C::Save(const kyWChar* path) const
{
  return m_parser && m_parser->Save(path);
}

uint32_t kyXDoc_C::GetMemoryUse(uint32_t* total) const
{
  return m_parser ? m_parser->GetMemoryUse(total) : 0;
}
