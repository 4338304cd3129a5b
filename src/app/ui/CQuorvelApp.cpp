#include "CQuorvelApp.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "CCmdLineParser.h"
#include "CMainFrame.h"
#include "COptionsDlg.h"
#include "CRegistry.h"
#include "appServices.h"
#include "appUi.h"
#include "cmdObj.h"
#include "debugLog.h"
#include "helpCmdObj.h"
#include "kyCmdRegistry.h"
#include "kySys.h"
#include "optStore.h"
#include "platDirs.h"
#include "platRegistry.h"
#include "timeZoneList.h"
#include "toolCmdObj.h"
#include "uiAppUi.h"
#include "uiKeyboardBack.h"
#include "uiResource.h"
#include "uiShellHooks.h"
#include "uiStrings.h"
#include "uiUtil.h"
#include "uiWebEngine.h"

const kyWChar kFrameworkRegistryKey[] = u"Software\\Vantoria - MireltaApp: 1.2.8";

namespace {

const char kMarkerName[] = "preRunningFile.tmp";
const char kSkinFile[] = "skin/ZEV_BlackDiamond.qss";
const kyWChar kNewProjectName[] = u"New Project";

const kyWChar* const kViewValues[3] = {u"AppViewOptions_ShowCalibPoint",
                                       u"AppViewOptions_ShowExternalPOI",
                                       u"AppViewOptions_ShowPOIInfoTip"};

std::string StateFolder()
{
  std::string dir = plat::StateDir();
  if (!dir.empty() && dir.back() != '/')
    dir += '/';
  return dir;
}

std::string Utf8(const kyWStr_C& s)
{
  return uiQStr(s).toStdString();
}

// Stands in for the project command "exitProg" while the project commands
// are not part of the program: a replayed record ends the run through its
// normal path, where the shut-down runs once.
CmdResult_S ExitProgFromScript(kyJson_C*)
{
  theApp().RequestExit();
  return CmdResult_S();
}

QtMessageHandler g_qtMessages = nullptr;

// Qt's X11 platform ends the process with exit(1) right after this warning
// when the display is gone (logout, a lost remote session). exit() would
// destroy the main window with no display under it, which crashes in Qt's
// font code, and the project manager would close the project: the run ends
// here instead, as a kill would end it. The workspace, the marker and every
// line written so far stay for the next start.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
  if (g_qtMessages)
    g_qtMessages(type, context, text);
  if (type != QtWarningMsg || !text.startsWith(QLatin1String("The X11 connection broke")))
    return;
  // The trace belongs to the main thread; Xlib may report from another.
  const QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread())
    WriteDebugLog(u">>The display connection is lost: the run ends\n");
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

CQuorvelApp& theApp()
{
  static CQuorvelApp app;
  return app;
}

CQuorvelApp::CQuorvelApp() = default;

CQuorvelApp::~CQuorvelApp()
{
  if (m_ui && GetAppUi() == m_ui.get())
    SetAppUi(m_shellUi);
}

void CQuorvelApp::PrepareProcess()
{
  const QtMessageHandler before = qInstallMessageHandler(OnQtMessage);
  if (before != OnQtMessage)
    g_qtMessages = before;
  uiPrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void CQuorvelApp::SetArgs(int argc, char** argv)
{
  m_args.assign(argv, argv + argc);
}

void CQuorvelApp::RequestExit()
{
  if (m_pMainWnd)
    m_pMainWnd->close();
  else
    QCoreApplication::exit(0);
}

bool CQuorvelApp::OpenDocumentFile(const kyWChar* path)
{
  const ShellHooks_S& h = uiShellHooks();
  if (!h.canCloseFrame())
    return false;
  return h.openProject(path);
}

// ---- Start-up -----------------------------------------------------------------

bool CQuorvelApp::i_HoldRecordFile(const kyWStr_C& path, CHeldFile& held)
{
  return held.Acquire(Utf8(path), true) == CHeldFile::Held;
}

std::vector<const char*> CQuorvelApp::i_Argv() const
{
  std::vector<const char*> argv;
  for (const std::string& a : m_args)
    argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return argv;
}

void CQuorvelApp::ProcessRegressCmdArgs()
{
  const std::vector<const char*> argv = i_Argv();
  const kyWStr_C line = CCmdLineParser::BuildCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
  CCmdLineParser parser(line.GetBuffer(), false);

  // The files the program keeps beside itself live in the state folder; a
  // name given on the command line is taken as the user typed it.
  const kyWStr_C state = uiKyStr(QString::fromStdString(StateFolder()));
  kyWStr_C record = state;
  record.Append(u"cmdLog.cmd");
  kyWStr_C dump = state;
  dump.Append(u"dump.log");
  if (const kyWChar* v = parser.GetVal(u"log"))
    record = v;
  if (const kyWChar* v = parser.GetVal(u"dump"))
    dump = v;
  if (const kyWChar* v = parser.GetVal(u"play"))
    m_strPlayScript = v;

  // Which instance this is decides what it may touch: the marker is held
  // for the whole run by the first one.
  const std::string marker = StateFolder() + kMarkerName;
  switch (m_preRunningFile.Acquire(marker, false)) {
    case CHeldFile::Held: m_markerState = MarkerLeftOver; break;
    case CHeldFile::Busy: m_markerState = MarkerBusy; break;
    default:
      m_markerState = MarkerAbsent;
      if (m_preRunningFile.Acquire(marker, true) == CHeldFile::Busy)
        m_markerState = MarkerBusy;
      break;
  }
  // Another instance runs: its trace must not be emptied by this one's
  // first line.
  if (m_markerState == MarkerBusy)
    CloseDebugLog();

  // A record or dump file that another instance writes is left alone; this
  // run then records nothing there.
  const bool recordFree = !record.IsEmpty() && i_HoldRecordFile(record, m_recordLock);
  const bool dumpFree = !dump.IsEmpty() && i_HoldRecordFile(dump, m_dumpLock);
  g_CmdRegistry()->OpenRecordFiles(recordFree ? record.GetBuffer() : nullptr,
                                   dumpFree ? dump.GetBuffer() : nullptr);
}

void CQuorvelApp::CheckPreRunningFile()
{
  plat::RegistryStore* hkcu = plat::Registry(plat::RegRoot::CurrentUser);
  if (hkcu) {
    kyWStr_C recent(kFrameworkRegistryKey);
    recent.Append(u"\\");
    recent.AppendStr(uiLoadKyString(IDS_APP_TITLE));
    recent.Append(u"\\Recent File List");
    hkcu->DeleteKey(recent.GetBuffer());
  }
  // The marker was taken while the switches were read. Left over from a run
  // that did not end: the framework's profile goes, the options stay.
  if (m_markerState == MarkerLeftOver && hkcu)
    hkcu->DeleteKey(kFrameworkRegistryKey);
}

void CQuorvelApp::RemovePreRunningFile()
{
  // Only the marker this process holds: another instance's stays.
  m_preRunningFile.RemoveAndRelease();
}

void CQuorvelApp::InitPrjMgr()
{
  std::string docs = plat::DocumentsDir();
  if (docs.empty())
    docs = "/";
  if (docs.back() != '/')
    docs += '/';
  const kyWStr_C workspace = uiKyStr(QString::fromStdString(docs + "Mirelta_Workspace"));
  optSetWorkspaceLocation(workspace.GetBuffer());
  kySys_C* sys = g_CmdRegistry()->GetSys();
  const kyWChar* programFolder = sys && sys->GetStateDir() ? sys->GetStateDir() : kyGetStateDir();
  uiShellHooks().initProjectManager(workspace.GetBuffer(), programFolder);
}

void CQuorvelApp::LoadSkin()
{
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QFile skin(QString::fromStdString(plat::DataDir()) + QLatin1Char('/') + QLatin1String(kSkinFile));
  if (skin.open(QIODevice::ReadOnly)) {
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
    return;
  }
  // The plain look of the style stays.
  GetAppUi()->MessageBox(u"Failed to load skin.", uiLoadKyString(IDS_APP_TITLE).GetBuffer(), MB_OK);
}

void CQuorvelApp::LoadViewOptionFromReg()
{
  WriteDebugLog(u">>LoadViewOptionFromReg\n");
  bool* members[3] = {&m_bShowCalibPoint, &m_bShowExternalPOI, &m_bShowPOIInfoTip};
  CRegistry reg(CREG_OPENONLY);
  if (reg.Open(optGetKeyPath().GetBuffer(), HKEY_CURRENT_USER, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
    for (int i = 0; i < 3; ++i) {
      CRegEntry& e = reg[kViewValues[i]];
      if (e.exists)
        *members[i] = static_cast<bool>(e);
    }
    reg.Close();
  }
  m_bViewOptionsLoaded = true;
}

void CQuorvelApp::SaveViewOptionToReg()
{
  WriteDebugLog(u">>SaveViewOptionToReg\n");
  // Options that this run never loaded keep what the user stored.
  if (!m_bViewOptionsLoaded)
    return;
  const bool values[3] = {m_bShowCalibPoint, m_bShowExternalPOI, m_bShowPOIInfoTip};
  CRegistry reg(CREG_CREATE);
  if (!reg.Open(optGetKeyPath().GetBuffer(), HKEY_CURRENT_USER))
    return;
  for (int i = 0; i < 3; ++i)
    reg[kViewValues[i]] = values[i] ? u"1" : u"0";
  reg.Close();
}

void CQuorvelApp::LoadUnitOptionFromReg()
{
  WriteDebugLog(u">>LoadUnitOptionFromReg\n");
  m_nDistanceUnit = optGetDistanceUnit();
  m_nLatLongUnit = optGetLatLongUnit();
  m_bUnitOptionsLoaded = true;
}

void CQuorvelApp::SaveUnitOptionToReg()
{
  WriteDebugLog(u">>SaveUnitOptionToReg\n");
  if (!m_bUnitOptionsLoaded)
    return;
  optSetDistanceUnit(m_nDistanceUnit);
  optSetLatLongUnit(m_nLatLongUnit);
}

void CQuorvelApp::LoadTimeZoneOption()
{
  TimeZoneList_T zones;
  LoadTimeZoneList(zones);
  const kyWStr_C photo = optGetPresetPhotoTimeZone();
  const int photoBias = TimeZoneBiasByStdName(zones, photo.GetBuffer(), optGetPhotoDaylightSaving());
  const kyWStr_C disp = optGetPresetDispTimeZone();
  const int dispBias = TimeZoneBiasByStdName(zones, disp.GetBuffer(), optGetDaylightSaving() == 1);
  AppServices_S& services = appServices();
  services.setPhotoTimeZoneBias(photoBias);
  uiShellHooks().setDisplayTimeZoneBias(dispBias);
  services.setMaxTimeDiff(optGetMaxDiffPhotoTime());
  services.setGroupPhotoDistance(optGetGroupPhotoDistance());
}

void CQuorvelApp::RegisterCmdTable()
{
  ::RegisterCmdTable();
  if (!g_CmdRegistry()->IsRegistered(u"exitProg"))
    g_CmdRegistry()->Register(u"exitProg", ExitProgFromScript);
}

void CQuorvelApp::i_InstallUi()
{
  // A run driven by a script answers its prompts from a file, in place of
  // the windows' interface that the shell installed.
  const char* answers = std::getenv("MIRELTA_ANSWERS");
  if (!answers || !*answers)
    return;
  auto scripted = std::make_unique<FileScriptedUi_C>();
  // Without its answers the run still takes the scripted defaults: a real
  // box would wait for a user who is not there.
  if (!scripted->Load(QString::fromLocal8Bit(answers), QString::fromLocal8Bit(answers) + QLatin1String(".shown")))
    std::fprintf(stderr, "Cannot read the answers file %s\n", answers);
  m_ui = std::move(scripted);
  m_shellUi = GetAppUi();
  SetAppUi(m_ui.get());
}

void CQuorvelApp::i_RegisterAppCommands()
{
  CCmdTarget& t = m_appTarget;
  t.OnCommand(ID_APP_ABOUT, [] { g_HelpCmdObj()->AboutProg(); });
  t.OnCommand(ID_USERS_MANUAL, [] { g_HelpCmdObj()->ShowUserManual(); });
  t.OnCommand(ID_ONLINE_SUPPORT, [] { g_HelpCmdObj()->ShowOnlineSupport(); });
  t.OnCommand(ID_SOFTWARE_UPDATE, [] { g_HelpCmdObj()->ShowSoftwareUpdate(); });
  t.OnCommand(ID_APP_EXIT, [this] { RequestExit(); });
  t.OnCommand(ID_TOOLS_OPTIONS, [] {
    COptionsDlg dlg(nullptr);
    dlg.exec();
  });
  t.OnCommand(ID_INVOKE_PROJECT_MANAGER, [] {});
  t.OnCommand(ID_ACCEL_CTRL_ALT_R, [] {});
  t.On(ID_NO_ACTION, [] {}, [](CCmdUI&) {});
}

bool CQuorvelApp::InitInstance()
{
  const bool ok = i_InitInstance();
  if (!ok)
    m_bInitFailed = true;
  return ok;
}

bool CQuorvelApp::i_InitInstance()
{
  i_InstallUi();
  uiInstallKeyboardBack();
  uiInstallQtTranslation();

  ProcessRegressCmdArgs();
  WriteDebugLog(u">>After ProcessRegressCmdArgs\n");
  CheckPreRunningFile();

  // The browser engine was set up before the application object existed.
  WriteDebugLog(u">>CefInitialize\n");
  WriteDebugLog(u">>Initialize GDI+.\n");
  WriteDebugLog(u">>InitCommonControls\n");
  WriteDebugLog(u">>Initialize OLE libraries\n");
  WriteDebugLog(u">>CWinApp::InitInstance\n");

  WriteDebugLog(u">>InitPrjMgr\n");
  InitPrjMgr();

  WriteDebugLog(u">>SetupUiAdvancedOptions\n");
  LoadSkin();
  LoadViewOptionFromReg();
  LoadUnitOptionFromReg();
  LoadTimeZoneOption();

  WriteDebugLog(u">>Register the application's document templates\n");
  // The program's file types (".obx", "Mirelta.Document") are installed with
  // it as a desktop entry and a MIME type.
  WriteDebugLog(u">>EnableShellOpen\n");
  WriteDebugLog(u">>RegisterShellFileTypes\n");

  WriteDebugLog(u">>ParseCommandLine\n");
  const std::vector<const char*> argv = i_Argv();
  m_strFileArg = CCmdLineParser::FindFileArg(static_cast<int>(argv.size()) - 1, argv.data());

  WriteDebugLog(u">>RegisterCmdTable\n");
  RegisterCmdTable();

  WriteDebugLog(u">>ProcessShellCommand\n");
  m_pMainWnd = std::make_unique<CMainFrame>();
  m_pMainWnd->GetActions()->SetTarget(CActionRegistry::RouteApp, &m_appTarget);
  i_RegisterAppCommands();
  if (!m_pMainWnd->OnCreate()) {
    m_pMainWnd.reset();
    return false;
  }
  m_pMainWnd->SetOnClosed([] { QCoreApplication::exit(0); });

  WriteDebugLog(u">>CMainFrame::ActivateFrame\n");
  m_pMainWnd->show();
  WriteDebugLog(u">>CMainFrame::Reset\n");
  m_pMainWnd->Reset();
  WriteDebugLog(u">>m_iconPoolListHdl.UpdateListFromIconMgr\n");
  WriteDebugLog(u">>CMainFrame::DragAcceptFiles\n");
  m_pMainWnd->setAcceptDrops(true);

  if (m_strFileArg.IsEmpty()) {
    WriteDebugLog(u">>create a new project\n");
    uiShellHooks().newProject(kNewProjectName);
    WriteDebugLog(u">>end create a new project\n");
  } else {
    WriteDebugLog(u">>import obm file\n");
    // The open has told the user why it failed, once.
    if (!uiShellHooks().openProject(m_strFileArg.GetBuffer()))
      return false;
  }

  if (!m_strPlayScript.IsEmpty()) {
    SetPlayMode(true);
    g_CmdRegistry()->PlayScript(m_strPlayScript.GetBuffer());
  }
  WriteDebugLog(u">>return CQuorvelApp::InitInstance\n");
  return true;
}

// ---- Shut-down ----------------------------------------------------------------

int CQuorvelApp::ExitInstance()
{
  // The main window goes before the program's objects do.
  m_pMainWnd.reset();
  return uiShellHooks().exitProg();
}

int CQuorvelApp::ShutdownApp()
{
  SaveViewOptionToReg();
  SaveUnitOptionToReg();
  RemovePreRunningFile();
  return m_bInitFailed ? 1 : 0;
}
