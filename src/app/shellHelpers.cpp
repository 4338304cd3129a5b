#include "shellHelpers.h"

#include "appUi.h"
#include "kySys.h"

namespace {

RedrawMapViewFn_T g_redraw = nullptr;

}  // namespace

int BrowseForFolder(kyWStr_C& out, const kyWChar* title, void*, const kyWChar* root,
                    const kyWChar* initial)
{
  kyWStr_C chosen;
  if (!GetAppUi()->ChooseFolder(title, root, initial, chosen)) {
    out.Empty();
    return 0;
  }
  bool isDir = false;
  if (!kyFileStatus(chosen.GetBuffer(), &isDir, nullptr) || !isDir)
    return 0;
  out = chosen;
  return 1;
}

void RedrawMapView()
{
  if (g_redraw)
    g_redraw();
}

void SetRedrawMapViewFn(RedrawMapViewFn_T fn)
{
  g_redraw = fn;
}
