/*
 * Connects the device commands to the program and runs the configuration command.
 * InstallDeviceCfgUi fills the hook tables and leaves an installer for the frame commands, which
 * then work through the logger command object, the AGPS dialog or devRunConfigCommand. Those
 * commands share one enabling test, so they are greyed while the command registry is busy. The
 * hooks let the device code open login, progress and track selection windows without knowing their
 * classes.
 */
#include "devCfgUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CAGPSDlg.h"
#include "CCheckPasswordDlg.h"
#include "CDeviceSession.h"
#include "CGPSConfigDlg.h"
#include "CPerModelConfigDlg.h"
#include "CMainFrame.h"
#include "trackGauges.h"
#include "CSelectTrackDlg.h"
#include "CPDlg.h"
#include "DeviceModel.h"
#include "DeviceSessionOps.h"
#include "appUi.h"
#include "devMessages.h"
#include "gpsCmdObj.h"
#include "kyCmdRegistry.h"
#include "optStore.h"
#include "qelRecords.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

using RunnerProgress_C = DevRunnerProgress_T<CPDlgRunner>;

// Plain gauges: a label each.
DevGauges_S PlainGauges(QWidget* parent)
{
  // The labels belong to parent and the setters hold plain pointers to them, so the setters must
  // not be called once parent is gone. Values are shown without decimals: 12.6 gives "13 km/h".
  DevGauges_S g;
  auto* speed = new QLabel(parent);
  auto* compass = new QLabel(parent);
  speed->setAlignment(Qt::AlignCenter);
  compass->setAlignment(Qt::AlignCenter);
  g.speed = speed;
  g.compass = compass;
  g.setSpeed = [speed](double kmh) { speed->setText(QStringLiteral("%1 km/h").arg(kmh, 0, 'f', 0)); };
  g.setHeading = [compass](double deg) { compass->setText(QStringLiteral("%1\u00b0").arg(deg, 0, 'f', 0)); };
  return g;
}

bool LoginDialog(CDeviceSession& session, kyWStr_C& user, kyWStr_C& password)
{
  CCheckPasswordDlg dlg(session, CheckPwdLogin, false, nullptr);
  // On any other result user and password are left as the caller passed them.
  if (dlg.DoModal() != QDialog::Accepted)
    return false;
  dlg.GetCredentials(user, password);
  return true;
}

bool NoDeviceCommandRuns()
{
  return !g_CmdRegistry()->IsBusy();
}

void InstallFrameCommands(CMainFrame& frame, CCmdTarget& t)
{
  (void)frame;
  const auto enabled = [](CCmdUI& ui) { ui.Enable(NoDeviceCommandRuns()); };
  // One action for both the menu id and the toolbar id, so the two cannot drift apart.
  const auto readLog = [] { g_GpsCmdObj()->ReadLog(); };
  t.On(ID_READ_DEVICE_LOG, readLog, enabled);
  t.On(ID_TB_READ_DEVICE_LOG, readLog, enabled);
  t.On(ID_CLEAR_DEVICE_LOG,
       [] {
         if (AppMessageBox(uiLoadKyString(IDS_ASK_CLEAR_LOG).GetBuffer(), MB_YESNO) == IDYES)
           g_GpsCmdObj()->ClearLog();
       },
       enabled);
  t.On(ID_CONFIG_GPS, devRunConfigCommand, enabled);
  t.On(ID_RESET_DEVICE,
       [] {
         if (AppMessageBox(uiLoadKyString(IDS_ASK_RESET_DEVICE).GetBuffer(), MB_YESNO) != IDYES)
           return;
         // Starts false, so the closing message appears only when ResetDevice has set it. The scan
         // flag and port are read from the options at the moment of the command.
         bool ok = false;
         g_GpsCmdObj()->ResetDevice(optGetGPSAutoScan(), optGetGPSComPort(), ok);
         if (ok)
           AppMessageBox(uiLoadKyString(IDS_RESET_DEVICE_DONE).GetBuffer(), MB_OK);
       },
       enabled);
  t.On(ID_DOWNLOAD_AGPS,
       [] {
         CAGPSDlg dlg(nullptr);
         dlg.DoModal();
       },
       enabled);
}

// The track selection dialog of the track list, with every row ticked at
// first.
bool SelectTracksInDialog(const std::vector<qelLine_C*>& tracks, unsigned promptId, std::vector<int>& checks)
{
  // Declared before the dialog, which gets its address, so that it is destroyed after it. The list
  // is filled in the order of tracks, which lets a grid row stand for the track of the same index.
  kyPtrList_C list;
  for (qelLine_C* line : tracks)
    list.AddTail(line);
  CSelectTrackDlg dlg(&list, GetMainFrame());
  dlg.m_nPromptId = static_cast<int>(promptId);
  // 1 is the accepted result; otherwise checks stays untouched.
  if (dlg.DoModal() != 1)
    return false;
  // One entry per track, unticked at first. The loop ends at the shorter of grid and vector, so
  // five tracks with three grid rows leave the last two at 0.
  checks.assign(tracks.size(), 0);
  CSelTrackGridListWnd& grid = dlg.GetGrid();
  for (int row = 0; row < grid.GetRowCount() && row < static_cast<int>(checks.size()); ++row)
    checks[row] = grid.GetRowCheck(row);
  return true;
}

DevGauges_S MakeTrackGauges(QWidget* parent)
{
  auto* speed = new CMireltaSpeedWnd(parent);
  auto* compass = new CMireltaCompassWnd(parent);
  DevGauges_S g;
  g.speed = speed;
  g.compass = compass;
  // The setters capture the pointers with their own class, since the QWidget pointers in g do not
  // offer SetSpeed or SetHeading.
  g.setSpeed = [speed](double kmh) { speed->SetSpeed(kmh); };
  g.setHeading = [compass](double deg) { compass->SetHeading(deg); };
  return g;
}

}  // namespace

DevCfgUiHooks_S& devCfgUiHooks()
{
  // Made on the first call, so the table can be used whatever order the program's parts start in.
  static DevCfgUiHooks_S hooks;
  return hooks;
}

DevGauges_S devMakeGauges(QWidget* parent)
{
  // A result lacking any of its four parts is replaced as a whole, so callers can use both widgets
  // and both setters without testing them.
  DevGauges_S g = devCfgUiHooks().makeGauges(parent);
  // Gauges that cannot show a value are no gauges.
  if (!g.speed || !g.compass || !g.setSpeed || !g.setHeading)
    g = PlainGauges(parent);
  return g;
}

std::unique_ptr<DevProgress_V> devMakeRunnerProgress()
{
  return std::make_unique<RunnerProgress_C>();
}

void devRunConfigCommand()
{
  // Each turn starts with a new progress window, session and snapshot. Only a reset done in the
  // generic dialog leads to another turn; the other paths return.
  for (;;) {
    RunnerProgress_C progress;
    devPrepareConnecting(progress);
    CDeviceSession session;
    // The session gets the address of progress, which is therefore declared first and destroyed
    // last.
    devInitSession(session, OnDeviceProgress, &progress);
    bool protectedOn = false;
    kyWStr_C user, password;
    // Shown from the start: Cancel must be there while the logger is searched.
    progress.Start();
    const DeviceResult query = QueryPasswordProtection(session, protectedOn);
    if (query == DEVRES_CANCELLED)
      return;
    // A failed query other than a cancel does not end the command: login is skipped, ReadSettings
    // decides whether the logger can be used, and the dialog is told that the password state is
    // unknown.
    const bool passwordKnown = query == DEVRES_OK;
    if (passwordKnown && protectedOn) {
      // The progress window makes way for the login dialog and comes back for the reading of the
      // settings.
      progress.Hide();
      CCheckPasswordDlg login(session, CheckPwdLogin, false, nullptr);
      if (login.DoModal() != QDialog::Accepted)
        return;
      login.GetCredentials(user, password);
      progress.Start();
    }
    LoggerSnapshot_S snapshot;
    const DeviceResult res = ReadSettings(session, snapshot.settings);
    if (res != DEVRES_OK) {
      progress.Hide();
      ShowDeviceError(res);
      return;
    }
    progress.Hide();
    const int kind = devModelDialogFor(snapshot.settings.modelId);
    // A negative kind means that the model has no dialog of its own and gets the generic one.
    if (kind >= 0) {
      CPerModelConfigDlg dlg(static_cast<ModelDialogKind>(kind), &snapshot.settings, 0, passwordKnown && protectedOn,
                             user, password, nullptr);
      dlg.DoModal();
      return;
    }
    CGPSConfigDlg dlg(&snapshot, 0, passwordKnown && protectedOn, passwordKnown, user, password, nullptr);
    dlg.m_fixedConnection = true;
    dlg.DoModal();
    // After a reset the snapshot no longer describes the logger, so the next turn reads it again.
    if (!dlg.m_resetDone)
      return;
  }
}

void InstallDeviceCfgUi()
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  // The slot gets a function and not the object, so g_GpsCmdObj is not called during installation.
  SetCmdObjGetter(cmdSlotDevice, []() -> cmdObj_V* { return g_GpsCmdObj(); });
  DevCfgHooks_S& h = devCfgHooks();
  h.makeProgress = devMakeRunnerProgress;
  h.login = LoginDialog;
  h.selectTracks = SelectTracksInDialog;
  devCfgUiHooks().makeGauges = MakeTrackGauges;
  // Frame and tabs are looked up at each call, and without them the call does nothing.
  h.showTrackList = [] {
    if (CMainFrame* f = GetMainFrame())
      if (f->GetRightTabs())
        f->GetRightTabs()->setCurrentIndex(0);
  };
  // Handed over as a callback because the main frame does not exist yet at this point.
  uiAddFrameCommandInstaller(InstallFrameCommands);
}
