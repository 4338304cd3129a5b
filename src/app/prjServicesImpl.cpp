// The application's side of the project manager: its start-up step and the
// services it calls (questions, messages, folder picker, display bias).
#include <atomic>
#include <filesystem>
#include <system_error>

#include "CProjectMgr.h"
#include "appUi.h"
#include "debugLog.h"
#include "expDisplayBias.h"
#include "kyUnicode.h"
#include "optStore.h"
#include "prjCmdObj.h"

namespace {

std::atomic<int> g_displayBias{0};

class AskUi_C : public prjAskUI_I {
public:
  void ShowMessage(const kyWChar* text) override { AppMessageBox(text, MB_OK); }
  bool AskYesNo(const kyWChar* text) override
  {
    return AppMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  void ShowInfo(const kyWChar* text) override { AppMessageBox(text, MB_OK | MB_ICONINFORMATION); }
};

class FolderPicker_C : public prjFolderPicker_I {
public:
  bool BrowseForFolder(kyWStr_C& result, const kyWChar* title, const kyWChar* root,
                       const kyWChar* startFolder) override
  {
    kyWStr_C chosen;
    if (!GetAppUi()->ChooseFolder(title, root, startFolder, chosen)) {
      result.Empty();
      return false;
    }
    result = chosen;
    return true;
  }
};

class BiasSource_C : public expDisplayBiasSource_I {
public:
  int GetDisplayTimeZoneBias() const override { return g_displayBias.load(); }
};

AskUi_C g_ask;
FolderPicker_C g_picker;
const BiasSource_C g_bias;

}  // namespace

void SetPrjDisplayTimeZoneBias(int bias)
{
  g_displayBias.store(bias);
}

int GetPrjDisplayTimeZoneBias()
{
  return g_displayBias.load();
}

void InstallPrjServices()
{
  prjServices_S& s = prjServices();
  s.ask = &g_ask;
  s.folderPicker = &g_picker;
}

void AttachPrjServices()
{
  CProjectMgr::g_PrjMgr().SetMessageUI(&g_ask);
  expSetDisplayBiasSource(&g_bias);
}

void InitPrjMgr(const kyWChar* workspace, const kyWChar* programFolder)
{
  optSetWorkspaceLocation(workspace);
  // The documents folder need not exist on a fresh account; the project
  // manager makes the last level of the workspace, private to the user.
  std::error_code ec;
  std::filesystem::path folder(kyWcsToUtf8(workspace));
  if (!folder.has_filename()) folder = folder.parent_path();
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  mgr.SetWorkspaceFolder(workspace);
  mgr.SetAppFolder(programFolder);
  mgr.SetTraceCallback(TraceToDebugLog);
}
