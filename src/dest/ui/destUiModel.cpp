#include "destUiModel.h"

bool destIsDeviceText(const kyWChar* text)
{
  for (const kyWChar* p = text; p && *p; ++p) {
    if (*p >= 256)
      return false;
  }
  return true;
}
