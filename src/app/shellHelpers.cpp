#include "shellHelpers.h"

#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

#include "appServices.h"
#include "appUi.h"
#include "kySys.h"
#include "kyUnicode.h"

extern char** environ;

namespace {

ShellOpenFn_T g_open = nullptr;

bool XdgOpen(const kyWChar* target)
{
  std::string arg = kyWcsToUtf8(target);
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, environ) != 0)
    return false;
  // The handler may take its time; reap it without making the caller wait.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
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
