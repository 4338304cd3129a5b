// The application object: start-up and shut-down of the program, the marker
// file that tells a run that did not end cleanly, the command-line switches
// of the command recorder, the skin, and the view, unit and time-zone options.
//
// One instance (theApp) lives for the whole process. main() prepares the
// process (PrepareProcess) before the Qt application object exists, runs
// InitInstance from the event loop, and ExitInstance after it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CActionRegistry.h"
#include "CHeldFile.h"
#include "kyWStr.h"

class CMainFrame;
class AppUi_V;

class CQuorvelApp {
public:
  CQuorvelApp();
  ~CQuorvelApp();
  CQuorvelApp(const CQuorvelApp&) = delete;
  CQuorvelApp& operator=(const CQuorvelApp&) = delete;

  // Before the Qt application object: watches for the loss of the display
  // (the run then ends at once, as a kill would end it), registers the page
  // scheme "cmd" and sets what the browser engine needs (no sandbox when
  // running as root).
  static void PrepareProcess();

  void SetArgs(int argc, char** argv);
  // The start-up sequence; false ends the process (ExitInstance still runs).
  bool InitInstance();
  // The shut-down: records "exitProg" through the project commands and runs
  // ShutdownApp; returns the exit code.
  int ExitInstance();
  // Stores the view and unit options loaded in this run, removes the marker
  // and gives the exit code.
  int ShutdownApp();

  CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
  CCmdTarget* AppTarget() { return &m_appTarget; }
  const kyWStr_C& GetPlayScript() const { return m_strPlayScript; }
  // The file named on the command line ("" when none).
  const kyWStr_C& GetFileArg() const { return m_strFileArg; }
  // Whether this process holds the marker (false in a second instance).
  bool HoldsMarker() const { return m_preRunningFile.IsHeld(); }
  // Ends the run through the main window's closing, as the Exit command does.
  void RequestExit();
  // Opens a project archive as the document, as the command line's file is:
  // a modified project is offered for saving first, and Cancel keeps it.
  // True when the archive was opened.
  bool OpenDocumentFile(const kyWChar* path);

  // Raster map view options.
  bool m_bShowCalibPoint = false;
  bool m_bShowExternalPOI = true;
  bool m_bShowPOIInfoTip = false;
  // Distance unit (0 metric, 1 imperial) and latitude/longitude text unit
  // (0 degrees-minutes-seconds, 1 decimal degrees) the panes show with.
  int m_nDistanceUnit = 0;
  int m_nLatLongUnit = 0;

private:
  void ProcessRegressCmdArgs();
  void CheckPreRunningFile();
  void RemovePreRunningFile();
  void InitPrjMgr();
  void LoadSkin();
  void LoadViewOptionFromReg();
  void SaveViewOptionToReg();
  void LoadUnitOptionFromReg();
  void SaveUnitOptionToReg();
  void LoadTimeZoneOption();
  void RegisterCmdTable();
  bool i_InitInstance();
  // The arguments as a vector ending with a null.
  std::vector<const char*> i_Argv() const;
  void i_InstallUi();
  void i_RegisterAppCommands();
  // Holds the file when no other process does; false when one does.
  bool i_HoldRecordFile(const kyWStr_C& path, CHeldFile& held);

  std::vector<std::string> m_args;
  kyWStr_C m_strPlayScript;
  kyWStr_C m_strFileArg;
  CHeldFile m_preRunningFile;
  // The marker's state found at start, before it is taken.
  enum MarkerState { MarkerAbsent, MarkerLeftOver, MarkerBusy };
  MarkerState m_markerState = MarkerAbsent;
  CHeldFile m_recordLock;
  CHeldFile m_dumpLock;
  bool m_bViewOptionsLoaded = false;
  bool m_bUnitOptionsLoaded = false;
  bool m_bInitFailed = false;
  // A scripted run's interface, and the shell's that it stands in for.
  std::unique_ptr<AppUi_V> m_ui;
  AppUi_V* m_shellUi = nullptr;
  std::unique_ptr<CMainFrame> m_pMainWnd;
  CCmdTarget m_appTarget;
};

// The one application object.
CQuorvelApp& theApp();

// The framework's registry key and the application's name under it.
extern const kyWChar kFrameworkRegistryKey[];
