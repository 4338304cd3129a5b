// A test-only program started like mirelta (offscreen, answers file, -log:,
// -play:) that also knows the command "hostOpenWindow", which opens one of
// the device windows no command of the program opens: 348 (the log source
// chooser), 356 (the NMEA text log import with its file dialog) or 357 (the
// GSM tracker's settings). A play
// script then saves the project and exits as in the program.
#include <QApplication>
#include <QTimer>

#include "CConfigDeviceKQTrackerDlg.h"
#include "CDialogReadFrom.h"
#include "CDlgReadLogFromFile.h"
#include "CQuorvelApp.h"
#include "cmdObj.h"
#include "devCfgUi.h"
#include "kyCmdRegistry.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "resource.h"
#include "shellInstall.h"

namespace {

CmdResult_S OpenWindow(kyJson_C* args)
{
  const int id = cmdArgInt(args, u"id");
  if (id == IDD_READ_FROM) {
    CDialogReadFrom dlg(nullptr);
    return cmdResult(dlg.DoModal() == QDialog::Accepted);
  }
  if (id == IDD_KQ_TRACKER) {
    CConfigDeviceKQTrackerDlg dlg(nullptr);
    return cmdResult(dlg.DoModal() == QDialog::Accepted);
  }
  if (id == IDD_READ_LOG_FILES) {
    kyPtrList_C tracks;
    return cmdResult(ImportNmeaLogFiles(tracks, optGetSeparateTrackMinute()) == 0);
  }
  return cmdResult(false);
}

}  // namespace

int main(int argc, char** argv)
{
  // The program's whole wiring, as mirelta has it.
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  g_CmdRegistry()->Register(u"hostOpenWindow", OpenWindow);
  CQuorvelApp& app = theApp();
  app.SetArgs(argc, argv);
  QTimer::singleShot(0, [&app] {
    if (!app.InitInstance())
      QCoreApplication::exit(1);
  });
  QApplication::exec();
  return app.ExitInstance();
}
