/*
 * Turns the results and progress codes of logger operations into resource strings and shows them,
 * and prepares sessions to report to a DevProgress_V. A session calls OnDeviceProgress or
 * OnAgpsProgress; both go through Progress, which takes the text from DeviceProgressText and
 * answers false on a Cancel or an unknown code. The session keeps only a plain pointer to the
 * dialog, so the dialog must outlive the work. One shared hook object supplies the dialog and the
 * last step of session setup.
 */
#include "devMessages.h"

#include "CDeviceSession.h"
#include "appUi.h"
#include "devCfgHooks.h"
#include "resStrings.h"
#include "resource.h"

namespace {

struct ResultRow_S {
  DeviceResult result;
  unsigned stringId;
};

// A result that is not listed, such as DEVRES_CANCELLED, has no message and is passed over in
// silence.
constexpr ResultRow_S kResults[] = {
    {DEVRES_NO_CONNECTION, IDS_DEV_ERR_CONNECT}, {DEVRES_NO_ANSWER, IDS_DEV_ERR_WRITE},
    {DEVRES_READ_FAILED, IDS_DEV_ERR_READ},      {DEVRES_PROJECT_WRITE, IDS_DEV_ERR_PROJECT},
    {DEVRES_TEMP_FILE, IDS_DEV_ERR_TEMP_FILE},   {DEVRES_NO_DATA, IDS_ERR_NO_DATA_IN_DEVICE},
    {DEVRES_UNKNOWN_DEVICE, IDS_DEV_ERR_SWITCH}, {DEVRES_AGPS_FETCH, IDS_DEV_ERR_AGPS_FETCH},
    {DEVRES_AGPS_UPLOAD, IDS_DEV_ERR_AGPS_UPLOAD}, {DEVRES_DEST_WRITE, IDS_DEV_ERR_DEST},
    {DEVRES_UNREAD_LAYOUT, IDS_DEV_ERR_LAYOUT},
};

// Progress codes 101..114 to their strings; 110 is the narrow text itself.
constexpr unsigned kProgressStrings[] = {
    IDS_DEVPROG_FIRMWARE, IDS_DEVPROG_ENTRY,     IDS_DEVPROG_SECTOR,      IDS_DEVPROG_LINE,
    IDS_DEVPROG_SCAN,     IDS_DEVPROG_READ_LOG,  IDS_DEVPROG_READ_STATUS, IDS_DEVPROG_CLEAR_LOG,
    IDS_DEVPROG_CONFIGURE, 0,                    IDS_DEVPROG_INIT,        IDS_DEVPROG_BYTES,
    IDS_DEVPROG_HOT_START, IDS_DEVPROG_UPLOAD_DEST,
};

// A null userData is allowed: the code is still checked and the text built, but nothing is shown.
bool Progress(int pos, void* userData, int code, bool agps, va_list args)
{
  auto* progress = static_cast<DevProgress_V*>(userData);
  if (progress && progress->IsCancelled())
    return false;
  kyWStr_C text;
  if (!DeviceProgressText(code, args, agps, text))
    return false;
  if (progress) {
    progress->SetText(2, text.GetBuffer());
    progress->SetPos(pos);
  }
  return true;
}

}  // namespace

unsigned DeviceErrorStringId(DeviceResult result)
{
  for (const ResultRow_S& r : kResults)
    if (r.result == result)
      return r.stringId;
  return 0;
}

void ShowDeviceError(DeviceResult result)
{
  const unsigned id = DeviceErrorStringId(result);
  if (!id)
    return;
  AppMessageBox(LoadResText(id).GetBuffer(), MB_OK | (result == DEVRES_NO_DATA ? MB_ICONWARNING : MB_ICONERROR));
}

void ShowLoginError(DeviceResult result)
{
  // Call this after a failed login only: each result other than DEVRES_READ_FAILED, even
  // DEVRES_OK, shows the incorrect-login text.
  if (result == DEVRES_READ_FAILED)
    ShowDeviceError(result);
  else
    AppMessageBox(LoadResText(IDS_DEV_LOGIN_INCORRECT).GetBuffer(), MB_OK);
}

// The arguments must match the code: a narrow string, one int, two ints or none.
bool DeviceProgressText(int code, va_list args, bool agps, kyWStr_C& text)
{
  // Keeps the table index below within its 14 entries: code 101 gives 0 and 114 gives 13.
  if (code < DEVPROG_FIRMWARE_HINT || code > DEVPROG_UPLOAD_DEST)
    return false;
  text.Empty();
  switch (code) {
    case DEVPROG_TEXT: {
      const char* narrow = va_arg(args, const char*);
      // The text is passed as an argument, not as the format, so percent signs in it stay as they
      // are.
      text.Format(u"%S", narrow ? narrow : "");
      return true;
    }
    case DEVPROG_HOT_START:
      if (agps) {
        text = u"AGPS ...";
        return true;
      }
      text = LoadResText(IDS_DEVPROG_HOT_START);
      return true;
    case DEVPROG_ENTRY:
    case DEVPROG_SECTOR:
    case DEVPROG_LINE:
    case DEVPROG_SCAN_PORT: {
      const int n = va_arg(args, int);
      text.Format(LoadResText(kProgressStrings[code - DEVPROG_FIRMWARE_HINT]).GetBuffer(), n);
      return true;
    }
    case DEVPROG_BYTES: {
      // Two statements fix the reading order; inside one call the order of the two va_arg reads
      // would be unspecified.
      const int done = va_arg(args, int);
      const int total = va_arg(args, int);
      text.Format(LoadResText(IDS_DEVPROG_BYTES).GetBuffer(), done, total);
      return true;
    }
    default:
      text = LoadResText(kProgressStrings[code - DEVPROG_FIRMWARE_HINT]);
      return true;
  }
}

bool OnDeviceProgress(int pos, void* userData, int code, ...)
{
  va_list args;
  va_start(args, code);
  const bool on = Progress(pos, userData, code, false, args);
  va_end(args);
  return on;
}

bool OnAgpsProgress(int pos, void* userData, int code, ...)
{
  va_list args;
  va_start(args, code);
  const bool on = Progress(pos, userData, code, true, args);
  va_end(args);
  return on;
}

int LogModeToDevice(int index)
{
  switch (index) {
    case 0: return 1;
    case 1: return 3;
    case 3: return 2;
    default: return 0;
  }
}

// ---- hooks ------------------------------------------------------------------

DevCfgHooks_S& devCfgHooks()
{
  static DevCfgHooks_S hooks;
  return hooks;
}

namespace {

// Our handlers take a DevProgress_V: the waits can ask it for a Cancel
// between two reports.
void TakeProgress(DeviceProgress_S& record, DeviceProgressFn fn, void* userData)
{
  // The cast holds only for the user data of these two handlers. A new handler that takes a
  // DevProgress_V must be added here, or a Cancel is seen only at its next report.
  if (userData && (fn == OnDeviceProgress || fn == OnAgpsProgress))
    record.cancelQuery = [](void* data) { return static_cast<DevProgress_V*>(data)->IsCancelled(); };
}

}  // namespace

void devInitSession(CDeviceSession& session, DeviceProgressFn fn, void* userData)
{
  session.InitFromOptions(fn, userData);
  TakeProgress(session.progress, fn, userData);
  devCfgHooks().prepareSession(session);
}

DeviceResult devRunUnderProgress(CDeviceSession& session, const std::function<DeviceResult()>& operation)
{
  std::unique_ptr<DevProgress_V> progress = devMakeProgress();
  devPrepareConnecting(*progress);
  progress->Start();
  const DeviceProgress_S kept = session.progress;
  session.progress.Init(OnDeviceProgress, progress.get(), 0, 100);
  TakeProgress(session.progress, OnDeviceProgress, progress.get());
  const DeviceResult result = operation();
  // Put back before the dialog is destroyed at return, or the session would keep a pointer to a
  // freed object.
  session.progress = kept;
  progress->Close();
  return result;
}

std::unique_ptr<DevProgress_V> devMakeProgress()
{
  if (std::unique_ptr<DevProgress_V> p = devCfgHooks().makeProgress())
    return p;
  // Callers use the result without a null check, so there must be an object here even when the
  // hook gives none.
  return std::make_unique<DevSilentProgress_C>();
}

void devPrepareProgress(DevProgress_V& progress, unsigned titleId, unsigned cancelId, bool range)
{
  const kyWStr_C title = LoadResText(titleId);
  progress.SetTitle(title.GetBuffer());
  progress.SetText(1, title.GetBuffer());
  // The button reads Cancel until it is pressed, whatever it reads then.
  progress.SetCancelText(LoadResText(IDS_BUTTON_CANCEL).GetBuffer());
  if (cancelId != IDS_BUTTON_CANCEL)
    progress.SetPressedCancelText(LoadResText(cancelId).GetBuffer());
  if (range)
    progress.SetPosRange(0, 100);
}

void devPrepareConnecting(DevProgress_V& progress)
{
  devPrepareProgress(progress, IDS_CONNECTING_GPS, IDS_BUTTON_CANCEL, true);
}
