/*
 * Leaves the check to the manager, so both share one rule.
 */
#include "destUiModel.h"

#include "CDestMgr.h"

bool destIsDeviceText(const kyWChar* text)
{
  return CDestMgr::IsValidText(text);
}
