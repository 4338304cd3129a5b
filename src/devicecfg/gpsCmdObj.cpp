/*
 * Runs the logger commands. The e_ functions turn JSON arguments into checked values and call the
 * one gpsCmdObj_C object; its methods enter a command scope, log the call and, where a logger is
 * needed, open a progress dialog and then a session. The dialog is declared before the session,
 * because the session points to it and must be destroyed first. A refused scope returns an empty
 * CmdResult_S; a device failure shows its message, if it has one, and returns cmdResult(false).
 * ConfigGPS and ResetDevice store the chosen connection before contacting the logger, ReadLog and
 * ClearLog the one used after success.
 */
#include "gpsCmdObj.h"

#include <climits>

#include "AgpsOps.h"
#include "CDeviceSession.h"
#include "CEventTrigger.h"
#include "CProjectMgr.h"
#include "DeviceLogDownload.h"
#include "DeviceSessionOps.h"
#include "LogImport.h"
#include "appServices.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "devMessages.h"
#include "kyPtrList.h"
#include "optStore.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"

namespace {

// The module name under which the logger's boxes keep their answers.
constexpr kyWChar kModule[] = u"gpsCmdObj";
constexpr int kConnectPromptKey = 1145;
constexpr int kMemoryFullKey = 1437;
constexpr int kMemoryFullPercent = 80;


// Gives null for an absent member and for arguments that are not an object, so callers test one
// value for "not given".
const kyJson_C* Member(const kyJson_C* args, const kyWChar* name)
{
  if (!args || args->GetType() != kyJT_Object)
    return nullptr;
  // Not GetMember: that adds the member when it is absent.
  const kyJsonMap_T* map = args->GetObjectMap();
  const auto it = map->find(std::u16string_view(name));
  return it == map->end() ? nullptr : it->second;
}

// A member as a whole number: a JSON number, or text of an optional sign
// and digits; held to the int range. false for anything else.
bool ArgNumber(const kyJson_C* m, int& out)
{
  if (!m)
    return false;
  if (m->GetType() == kyJT_Int64 || m->GetType() == kyJT_Double) {
    const int64_t v = m->ToInt64(0);
    out = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    return true;
  }
  if (m->GetType() != kyJT_String)
    return false;
  const std::u16string& s = *const_cast<kyJson_C*>(m)->GetStdString();
  // Skips one sign. The test that follows then refuses both empty text and a lone sign.
  size_t i = (!s.empty() && (s[0] == u'+' || s[0] == u'-')) ? 1 : 0;
  if (i == s.size())
    return false;
  // devParseCriterion would stop at the first other character and take "12x" as 12, so the whole
  // text is checked first.
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < u'0' || s[k] > u'9')
      return false;
  out = devParseCriterion(s.c_str());
  return true;
}

bool ArgIsTrue(const kyJson_C* args, const kyWChar* name)
{
  const kyJson_C* m = Member(args, name);
  if (!m)
    return false;
  if (m->GetType() == kyJT_Literal)
    return m->ToInt64(0) == 1;
  return cmdArgText(args, name) == u"true";
}

bool SameText(const std::u16string& a, const kyWChar* b)
{
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (devLoginUpper(a[i]) != devLoginUpper(b[i]))
      return false;
  return i == a.size() && !b[i];
}

void AddText(kyJson_C& obj, const kyWChar* name, const kyWChar* text)
{
  obj.SetMember(name, new kyJson_C(text));
}

void AddNumber(kyJson_C& obj, const kyWChar* name, int value)
{
  kyWStr_C t;
  t.Format(u"%d", value);
  AddText(obj, name, t.GetBuffer());
}

CmdResult_S InvalidArgument()
{
  // Unlike a plain cmdResult(false), this result carries an "error" member, so the caller can tell
  // bad arguments from a device failure.
  CmdResult_S r = cmdResult(false);
  r.result.SetMember(u"error", new kyJson_C(u"invalid argument"));
  return r;
}

// Owns the dialog and closes it on each way out of a command. It does not start it; the command
// calls Start. ReadLog and ClearLog also close it early, so Close must accept a second call.
struct ProgressScope_S {
  std::unique_ptr<DevProgress_V> p;
  ProgressScope_S(unsigned titleId, unsigned cancelId, bool range) : p(devMakeProgress())
  {
    devPrepareProgress(*p, titleId, cancelId, range);
  }
  ~ProgressScope_S() { p->Close(); }
  DevProgress_V* operator->() { return p.get(); }
};

// ---- entries ----------------------------------------------------------------

CmdResult_S e_ReadLog(kyJson_C*) { return g_GpsCmdObj()->ReadLog(); }
CmdResult_S e_ClearLog(kyJson_C*) { return g_GpsCmdObj()->ClearLog(); }
CmdResult_S e_Reconnect(kyJson_C*) { return g_GpsCmdObj()->Reconnect(); }

// Reads autoScan and comPort; false for a port outside 1..255 without auto-scan.
bool ReadConnection(const kyJson_C* args, bool& autoScan, int& comPort)
{
  // With auto-scan the port is left at 0 and a comPort argument is not even looked at. Without it
  // a missing port fails too.
  autoScan = ArgIsTrue(args, u"autoScan");
  comPort = 0;
  if (autoScan)
    return true;
  return ArgNumber(Member(args, u"comPort"), comPort) && comPort >= 1 && comPort <= 255;
}

CmdResult_S e_ConfigGPS(kyJson_C* args)
{
  LoggerConfig_S req;
  if (!ReadConnection(args, req.autoScan, req.comPort))
    return InvalidArgument();
  // An absent mode keeps the request's default, 0. The checks come before the options are touched,
  // so a refused command leaves them as they were.
  if (const kyJson_C* m = Member(args, u"logMode")) {
    if (!gpsParseLogMode(m, req.logMode))
      return InvalidArgument();
  }
  // Besides the two words a number is accepted: 0 overwrites, and any other, such as 7, counts as
  // stop.
  if (const kyJson_C* m = Member(args, u"logFullMode")) {
    int n = 0;
    if (m->GetType() == kyJT_String && SameText(*const_cast<kyJson_C*>(m)->GetStdString(), u"overwrite"))
      req.logFullMode = 0;
    else if (m->GetType() == kyJT_String && SameText(*const_cast<kyJson_C*>(m)->GetStdString(), u"stop"))
      req.logFullMode = 1;
    else if (ArgNumber(m, n))
      req.logFullMode = n == 0 ? 0 : 1;
    else
      return InvalidArgument();
  }
  // This is a reference to the stored options, so the edits below change them in place. Short
  // lists are padded so that logMode is a valid index.
  std::vector<DataLogOption_S>& options = optGetGPSLogOptions();
  if (options.size() < static_cast<size_t>(kGPSLogModeCount))
    options.resize(kGPSLogModeCount);
  DataLogOption_S& opt = options[static_cast<size_t>(req.logMode)];
  int n = 0;
  // The presence of a member ticks its criterion. With minTime "5" the period is ticked and 5,
  // with "abc" ticked and 0, and without minTime unticked with the old period kept.
  opt.periodChecked = Member(args, u"minTime") != nullptr;
  if (opt.periodChecked)
    opt.period = ArgNumber(Member(args, u"minTime"), n) ? n : 0;
  opt.distanceChecked = Member(args, u"minDist") != nullptr;
  if (opt.distanceChecked)
    opt.distance = ArgNumber(Member(args, u"minDist"), n) ? n : 0;
  opt.speedChecked = Member(args, u"minSpeed") != nullptr;
  if (opt.speedChecked)
    opt.speed = ArgNumber(Member(args, u"minSpeed"), n) ? n : 0;
  req.logOptions = &options;
  req.writeToDevice = true;
  req.autoHotStart = ArgIsTrue(args, u"autoHotStart");
  LoggerSnapshot_S snapshot;
  // The empty user name skips the login in ConfigGPS. supportDeviceName stays false in this
  // request, so the name read from the logger is kept.
  return g_GpsCmdObj()->ConfigGPS(req, snapshot, u"", u"");
}

CmdResult_S e_ResetDevice(kyJson_C* args)
{
  bool autoScan = false;
  int comPort = 0;
  if (!ReadConnection(args, autoScan, comPort))
    return InvalidArgument();
  bool ok = false;
  return g_GpsCmdObj()->ResetDevice(autoScan, comPort, ok);
}

const kyCmdTableRow_S kGpsTable[] = {
    {u"gpsReadLog", e_ReadLog},         {u"gpsClearLog", e_ClearLog},
    {u"gpsConfigGPS", e_ConfigGPS},     {u"gpsReconnect", e_Reconnect},
    {u"gpsResetDevice", e_ResetDevice},
};

}  // namespace

bool gpsCmdObj_C::s_registered = false;

gpsCmdObj_C* g_GpsCmdObj()
{
  static gpsCmdObj_C obj;
  return &obj;
}

gpsCmdObj_C::gpsCmdObj_C()
{
  m_events.Subscribe(nullptr);
}

gpsCmdObj_C::~gpsCmdObj_C()
{
}

void gpsCmdObj_C::RegisterCommands()
{
  // The count must match the rows of kGpsTable.
  RegisterOnce(s_registered, 5, kGpsTable);
}

// gpsParseLogMode compares against these names as well, so changing one also changes the arguments
// the commands accept. Any index other than 1 to 3 gives "General".
const kyWChar* gpsLogModeName(int logMode)
{
  switch (logMode) {
    case 1: return u"Car";
    case 2: return u"Cycling";
    case 3: return u"Hiking";
    default: return u"General";
  }
}

bool gpsParseLogMode(const kyJson_C* value, int& logMode)
{
  if (!value)
    return false;
  if (value->GetType() == kyJT_String) {
    const std::u16string& s = *const_cast<kyJson_C*>(value)->GetStdString();
    for (int i = 0; i < kGPSLogModeCount; ++i)
      if (SameText(s, gpsLogModeName(i))) {
        logMode = i;
        return true;
      }
  }
  // Text that is not a mode name may still be a number, so "2" and 2 both select Cycling. On
  // failure logMode keeps its value.
  int n = 0;
  if (!ArgNumber(value, n) || n < 0 || n >= kGPSLogModeCount)
    return false;
  logMode = n;
  return true;
}

bool gpsCmdObj_C::i_CheckPassword(CDeviceSession& session, DevProgress_V& progress)
{
  bool protectedOn = false;
  const DeviceResult res = QueryPasswordProtection(session, protectedOn);
  // Cancelled: the command ends there, without a word.
  if (res == DEVRES_CANCELLED)
    return false;
  // A failed query does not end the command: the operation that follows runs and reports its own
  // error.
  if (res != DEVRES_OK || !protectedOn)
    return true;
  // The login dialog is shown alone; the progress comes back for the work.
  progress.Hide();
  kyWStr_C user, password;
  const bool in = devCfgHooks().login(session, user, password);
  if (in)
    progress.Start();
  return in;
}

// Called once the logger has done its work, so a failed command leaves the stored port and baud
// rate alone.
void gpsCmdObj_C::i_StoreConnection(CDeviceSession& session)
{
  int port = 0, baud = 0;
  session.GetConnection(port, baud, false);
  optSetGPSComPort(port);
  optSetGPSBaudRate(baud);
}

CmdResult_S gpsCmdObj_C::ReadLog(const kyWChar* sourceFolder, const kyWChar* fileList)
{
  (void)fileList;
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C none;
  g_CmdRegistry()->LogCall(u"gpsReadLog", &none);
  const bool fromFiles = sourceFolder && *sourceFolder;
  if (!fromFiles) {
    XMsgParams_S p;
    p.timeoutSeconds = 10;
    p.module = kModule;
    p.number = kConnectPromptKey;
    p.customButtons = true;
    p.checkCaption = LoadResText(IDS_DONT_SHOW_AGAIN);
    GetAppUi()->XMessageBox(LoadResText(IDS_DEV_CONNECT_PROMPT).GetBuffer(), LoadResText(IDS_CONNECTING_GPS).GetBuffer(),
                            MB_DONOTSHOWAGAIN | MB_ICONINFORMATION | MB_OK, p);
  }
  CWaitCursor wait;
  ProgressScope_S progress(IDS_CONNECTING_GPS, IDS_BUTTON_CANCEL, true);
  // Shown from the start: the search and the password check may wait long
  // on a logger that does not answer, and Cancel must be there for them.
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, progress.p.get());
  if (!i_CheckPassword(session, *progress.p))
    return cmdResult(false);
  if (fromFiles) {
    // Nothing reads these log files: say so rather than fail silently.
    progress->Hide();
    AppMessageBox(LoadResText(IDS_DEV_READ_FOLDER_UNSUPPORTED).GetBuffer(), MB_OK | MB_ICONWARNING);
    return cmdResult(false);
  }
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  const int gapValue = optGetSeparateTrackMinute();
  // With unit 0 the value is multiplied by 60, so 5 becomes 300; with any other unit it is passed
  // on as it is.
  const int gap = optGetSeparateTrackTimeUnit() == 0 ? gapValue * 60 : gapValue;
  kyPtrList_C tracks;
  DeviceSettings_S settings;
  const kyWStr_C prefix = mgr.GetActivePrjFolder();
  const DeviceResult res = DownloadLog(session, prefix.GetBuffer(), &settings,
                                       MakeLogImport(mgr.GetActiveProj(), mgr.GetRouteType(), &tracks, gap));
  if (res != DEVRES_OK) {
    progress->Hide();
    ShowDeviceError(res);
    return cmdResult(false);
  }
  progress->Close();
  i_StoreConnection(session);
  if (!tracks.IsEmpty()) {
    std::vector<qelLine_C*> list;
    for (kyPtrNode_S* pos = tracks.GetHeadPosition(); pos;)
      list.push_back(static_cast<qelLine_C*>(tracks.GetNext(pos)));
    // All tracks start ticked; the hook changes the entries. A false answer discards every
    // imported track.
    std::vector<int> checks(list.size(), 1);
    if (!devCfgHooks().selectTracks(list, IDS_SELECT_TRACKS_TO_ADD, checks)) {
      DeleteLogTracks(tracks);
      return cmdResult(false);
    }
    kyPtrList_C drop;
    // A track is kept only if its entry is still 1: {1, 0, 1} drops the second. A vector the hook
    // made shorter drops the tracks past its end.
    for (size_t i = 0; i < list.size(); ++i)
      if (i >= checks.size() || checks[i] != 1)
        drop.AddTail(list[i]);
    // tracks still lists the dropped pointers, so it must not be walked after this.
    DeleteLogTracks(drop);
  }
  appServices().autoBind();
  // Strictly above the limit: 80 percent does not ask, 81 does.
  if (settings.memoryUsedPercent > kMemoryFullPercent) {
    kyWStr_C text;
    text.Format(LoadResText(IDS_DEV_MEMORY_FULL_ASK).GetBuffer(), settings.memoryUsedPercent, u"%");
    XMsgParams_S p;
    p.module = kModule;
    p.number = kMemoryFullKey;
    p.customButtons = true;
    p.okCaption = LoadResText(IDS_XMSG_OK);
    p.cancelCaption = LoadResText(IDS_XMSG_CANCEL);
    p.checkCaption = LoadResText(IDS_DONT_SHOW_AGAIN);
    const int answer = GetAppUi()->XMessageBox(text.GetBuffer(), LoadResText(IDS_DEV_MEMORY_FULL_TITLE).GetBuffer(),
                                               MB_DONOTSHOWAGAIN | MB_ICONINFORMATION | MB_OKCANCEL, p);
    // The result of the clearing is not used, so the read succeeds even if the clearing fails.
    if (answer == IDOK)
      ClearLog();
  }
  devCfgHooks().showTrackList();
  int32_t change = 0;
  CEventTrigger::g_EventTrigger().Trigger(m_events.Id(), LogChange, &change);
  return cmdResult(true);
}

CmdResult_S gpsCmdObj_C::ClearLog()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C none;
  g_CmdRegistry()->LogCall(u"gpsClearLog", &none);
  CWaitCursor wait;
  ProgressScope_S progress(IDS_DEV_CLEARING_LOG, IDS_BUTTON_CANCEL, true);
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, progress.p.get());
  if (!i_CheckPassword(session, *progress.p))
    return cmdResult(false);
  // The :: picks the free function; the plain name would find the member, which takes no session.
  const DeviceResult res = ::ClearLog(session);
  progress->Close();
  if (res != DEVRES_OK) {
    ShowDeviceError(res);
    return cmdResult(false);
  }
  AppMessageBox(LoadResText(IDS_DEV_LOG_EMPTY).GetBuffer(), MB_OK | MB_ICONINFORMATION);
  i_StoreConnection(session);
  return cmdResult(true);
}

CmdResult_S gpsCmdObj_C::ConfigGPS(LoggerConfig_S& req, LoggerSnapshot_S& snapshot, const kyWChar* user,
                                   const kyWChar* password)
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  if (req.logMode < 0 || req.logMode >= kGPSLogModeCount)
    return InvalidArgument();
  std::vector<DataLogOption_S> fallback(kGPSLogModeCount);
  if (!req.logOptions || req.logOptions->size() < static_cast<size_t>(kGPSLogModeCount))
    req.logOptions = &fallback;
  const DataLogOption_S& opt = (*req.logOptions)[static_cast<size_t>(req.logMode)];
  kyJson_C args;
  args.SetObject();
  AddText(args, u"autoScan", req.autoScan ? u"true" : u"false");
  if (!req.autoScan)
    AddNumber(args, u"comPort", req.comPort);
  AddText(args, u"logMode", gpsLogModeName(req.logMode));
  AddText(args, u"logFullMode", req.logFullMode == 0 ? u"overwrite" : u"stop");
  // Only ticked criteria are logged, which matches e_ConfigGPS, where the presence of a member
  // ticks it.
  if (opt.periodChecked)
    AddNumber(args, u"minTime", opt.period);
  if (opt.distanceChecked)
    AddNumber(args, u"minDist", opt.distance);
  if (opt.speedChecked)
    AddNumber(args, u"minSpeed", opt.speed);
  AddText(args, u"autoHotStart", req.autoHotStart ? u"true" : u"false");
  AddText(args, u"supportDeviceName", req.supportDeviceName ? u"true" : u"false");
  if (req.supportDeviceName)
    AddText(args, u"deviceName", req.deviceName.GetBuffer());
  g_CmdRegistry()->LogCall(u"gpsConfigGPS", &args);

  // The options are saved before the logger is contacted, so they remain even when the write
  // fails, and devInitSession below, which sets the session up from the options, finds the new
  // values. The stored port is not touched under auto-scan.
  optSetGPSAutoScan(req.autoScan);
  if (!req.autoScan)
    optSetGPSComPort(req.comPort);
  optSetGPSLogMode(req.logMode);
  optSetGPSLogOptions(*req.logOptions);
  if (!req.writeToDevice)
    return cmdResult(true);

  ProgressScope_S progress(IDS_CONNECTING_GPS, IDS_BUTTON_CANCEL, true);
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, progress.p.get());
  const auto fail = [&](DeviceResult res) {
    progress->Hide();
    ShowDeviceError(res);
    return cmdResult(false);
  };
  if (user && *user) {
    const DeviceResult res = Login(session, user, password ? password : u"");
    if (res != DEVRES_OK)
      return fail(res);
  }
  // A snapshot that was never read would blank what the request does not
  // set (the logger's name, its switches): read the logger's state first.
  if (!snapshot.IsRead()) {
    const DeviceResult res = ReadSettings(session, snapshot.settings);
    if (res != DEVRES_OK)
      return fail(res);
  }
  // Needs the model id and mode records read above. It changes the caller's snapshot, which
  // therefore holds the new settings even if the write fails.
  ApplyRequestToSnapshot(req, snapshot);
  const DeviceResult res = WriteSettings(session, snapshot.settings);
  if (res != DEVRES_OK)
    return fail(res);
  return cmdResult(true);
}

CmdResult_S gpsCmdObj_C::ResetDevice(bool autoScan, int comPort, bool& ok)
{
  // Cleared first so that each early return leaves a defined answer.
  ok = false;
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  AddText(args, u"autoScan", autoScan ? u"true" : u"false");
  if (!autoScan)
    AddNumber(args, u"comPort", comPort);
  g_CmdRegistry()->LogCall(u"gpsResetDevice", &args);
  optSetGPSAutoScan(autoScan);
  if (!autoScan)
    optSetGPSComPort(comPort);
  // No 0 to 100 range is set here, and the button takes the IDS_DEV_ABORTED text once pressed.
  ProgressScope_S progress(IDS_DEV_RESETTING, IDS_DEV_ABORTED, false);
  progress->Start();
  CDeviceSession session;
  devInitSession(session, OnDeviceProgress, progress.p.get());
  const DeviceResult res = ::ResetDevice(session);
  if (res != DEVRES_OK) {
    progress->Hide();
    ShowDeviceError(res);
    return cmdResult(false);
  }
  ok = true;
  return cmdResult(true);
}

// Opens no session: the call is only logged, with no arguments, and answered with success.
CmdResult_S gpsCmdObj_C::Reconnect()
{
  kyCmdScope_C run;
  if (!run.Entered())
    return CmdResult_S();
  kyJson_C args;
  args.SetObject();
  g_CmdRegistry()->LogCall(u"gpsReconnect", &args);
  return cmdResult(true);
}
