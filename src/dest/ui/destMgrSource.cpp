/*
 * Forwards the dialogs' tag and category calls to the manager, keeping no copy, so each answer
 * reflects its present state.
 */
#include "destMgrSource.h"

#include "CDestMgr.h"

destMgrSource_C& destMgrSource_C::Instance()
{
  // Made on the first call and kept until the process ends.
  static destMgrSource_C source(CDestMgr::g_DestMgr());
  return source;
}

void destMgrSource_C::GetTagNames(std::vector<kyWStr_C>& names)
{
  m_mgr.GetTagNames(names);
}

void destMgrSource_C::SplitTags(const kyWChar* text, std::vector<kyWStr_C>& tokens)
{
  CDestItem::SplitTags(text, tokens);
}

int destMgrSource_C::GetCategoryCount()
{
  return m_mgr.GetCategoryCount();
}

kyWStr_C destMgrSource_C::GetCategoryName(int id)
{
  return m_mgr.GetCategoryName(id);
}

void destMgrSource_C::SetCategoryName(const kyWChar* name, int id)
{
  m_mgr.SetCategoryName(name, id);
}
