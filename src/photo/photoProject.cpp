/*
 * Gives out the project manager in use: a settable pointer, with the process's own manager as the
 * fallback.
 */
#include "photoProject.h"

#include "CProjectMgr.h"

namespace {

CProjectMgr* g_mgr = nullptr;

}  // namespace

CProjectMgr* photoPrjMgr()
{
  return g_mgr ? g_mgr : &CProjectMgr::g_PrjMgr();
}

void photoSetPrjMgr(CProjectMgr* mgr)
{
  g_mgr = mgr;
}

qelProj_C* photoActiveProj()
{
  return photoPrjMgr()->GetActiveProj();
}
