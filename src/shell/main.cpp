// The program's entry point.
#include <QApplication>
#include <QTimer>

#include "CQuorvelApp.h"
#include "debugLog.h"
#include "shellCheck.h"
#include "shellInstall.h"

int main(int argc, char** argv)
{
  InstallShell();
  CQuorvelApp::PrepareProcess();
  QApplication qtApp(argc, argv);
  // The main window's closing ends the run, not the last dialog's.
  QApplication::setQuitOnLastWindowClosed(false);
  CQuorvelApp& app = theApp();
  app.SetArgs(argc, argv);
  // Start-up runs inside the event loop, so that a command that ends the
  // run (a replayed "exitProg") takes the same road as the Exit command.
  QTimer::singleShot(0, [&app] {
    if (!app.InitInstance()) {
      QCoreApplication::exit(1);
      return;
    }
    ShellCheckHooks();
  });
  QApplication::exec();
  // Nothing of ours runs beside the shut-down, nor outlives main.
  StopShellThreads();
  TraceOwnThreads(u"at exit");
  return app.ExitInstance();
}
