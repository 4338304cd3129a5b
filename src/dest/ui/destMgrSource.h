// The destination manager as the dialogs' tag and category source.
#pragma once

#include "destUiModel.h"

class CDestMgr;

class destMgrSource_C : public destTagSource_V, public destCategorySource_V {
public:
  explicit destMgrSource_C(CDestMgr& mgr) : m_mgr(mgr) {}
  // The process's manager.
  static destMgrSource_C& Instance();

  void GetTagNames(std::vector<kyWStr_C>& names) override;
  void SplitTags(const kyWChar* text, std::vector<kyWStr_C>& tokens) override;
  int GetCategoryCount() override;
  kyWStr_C GetCategoryName(int id) override;
  void SetCategoryName(const kyWChar* name, int id) override;

private:
  CDestMgr& m_mgr;
};
