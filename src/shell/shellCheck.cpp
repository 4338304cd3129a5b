#include "shellCheck.h"

#include <cstdio>

#include "CGoogleMapView.h"
#include "CMainAreaMapWnd.h"
#include "CPlacemarkPropDlg.h"
#include "CmyPOIDoc.h"
#include "appServices.h"
#include "debugLog.h"
#include "devCfgHooks.h"
#include "kyHook.h"
#include "kyMem.h"
#include "kyUnicode.h"
#include "photoRuns.h"
#include "prjCmdObj.h"
#include "prjServices.h"
#include "prjShellWiring.h"
#include "uiShellHooks.h"

std::vector<std::string> ShellMissingHooks()
{
  // Each struct walks its own entries, so a new entry is checked without a
  // word here; a new struct is added here.
  std::vector<std::string> missing;
  kyHookMissing(appServices(), missing);
  kyHookMissing(prjServices(), missing);
  kyHookMissing(prjCmdHooks(), missing);
  kyHookMissing(uiShellHooks(), missing);
  kyHookMissing(photoRunHooks(), missing);
  kyHookMissing(gmapViewServices(), missing);
  kyHookMissing(rmapHooks(), missing);
  kyHookMissing(rmapPhotoCmds(), missing);
  kyHookMissing(devCfgHooks(), missing);
  // The document exists once start-up has made the first project.
  CmyPOIDoc* doc = GetShellDocument();
  if (!doc) {
    missing.emplace_back("the program's document");
    return missing;
  }
  kyHookMissing(doc->Views(), missing);
  kyHookMissing(doc->Hooks(), missing);
  kyHookMissing(doc->MapViews(), missing);
  return missing;
}

void ShellCheckHooks()
{
  const std::vector<std::string> missing = ShellMissingHooks();
  if (missing.empty())
    return;
  // An empty entry would stop the program the first time it is called;
  // better now, with every name at once.
  for (const std::string& name : missing) {
    const std::string line = ">>Start-up check: " + name + " is not set\n";
    WriteDebugLog(kyUtf8ToWcs(line.c_str()).c_str());
    std::fprintf(stderr, "Start-up check: %s is not set\n", name.c_str());
  }
  std::fflush(stderr);
  kyAssertFail("shell\\shellCheck", __LINE__);
}
