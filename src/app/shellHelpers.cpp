#include "shellHelpers.h"

#include <string>

#include "appServices.h"
#include "appUi.h"
#include "kySys.h"
#include "kyUnicode.h"
#include "platFileOps.h"
#include "platProcess.h"

namespace {

ShellOpenFn_T g_open = nullptr;

bool XdgOpen(const kyWChar* target)
{
  const std::string path = kyWcsToUtf8(target);
  // The opener ends quietly when no program takes a file: the caller says so.
  bool isDir = false;
  if (kyFileStatus(target, &isDir, nullptr) && !isDir && !plat::DesktopOpens(path)) {
    plat::SetLastError(plat::kErrNoAssociation);
    return false;
  }
  // Standard streams only: the handler must not hold our record files or
  // the browser engine's sockets (and with them its helpers) past our end.
  return plat::StartDetached({"xdg-open", path});
}

}  // namespace

bool ShellOpen(const kyWChar* target)
{
  if (!target || !*target || *target == u'-')
    return false;
  return g_open ? g_open(target) : XdgOpen(target);
}

void SetShellOpenFn(ShellOpenFn_T fn)
{
  g_open = fn;
}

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
  appServices().redrawMapView();
}

void SetRedrawMapViewFn(RedrawMapViewFn_T fn)
{
  appServices().redrawMapView = fn;
}
