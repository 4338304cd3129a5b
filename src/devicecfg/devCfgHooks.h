// What the logger commands and the import ask of the windows: the progress
// dialog, the device login dialog, the track selection dialog and the track
// list page. The windows (src/devicecfg/ui) fill these; tests put doubles in.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "DeviceResult.h"
#include "kyHook.h"
#include "kyWStr.h"

class CDeviceSession;
class qelLine_C;

// The progress dialog of one device operation (CPDlgRunner in the program).
class DevProgress_V {
public:
  virtual ~DevProgress_V() = default;
  virtual void SetTitle(const kyWChar* text) = 0;
  virtual void SetText(int line, const kyWChar* text) = 0;
  virtual void SetCancelText(const kyWChar* text) = 0;
  // The caption the button takes once pressed, where it differs from the
  // one it shows until then.
  virtual void SetPressedCancelText(const kyWChar* text) { SetCancelText(text); }
  virtual void SetPos(int pos) = 0;
  virtual void SetPosRange(int pos, int maximum) = 0;
  virtual void Start() = 0;
  virtual void Hide() = 0;
  virtual void Close() = 0;
  virtual bool IsCancelled() = 0;
};

// A progress that shows nothing.
class DevSilentProgress_C : public DevProgress_V {
public:
  void SetTitle(const kyWChar*) override {}
  void SetText(int, const kyWChar*) override {}
  void SetCancelText(const kyWChar*) override {}
  void SetPos(int) override {}
  void SetPosRange(int, int) override {}
  void Start() override {}
  void Hide() override {}
  void Close() override {}
  bool IsCancelled() override { return false; }
};

// A progress dialog object (CPDlgRunner in the program) as a device progress.
// The dialog shows its stored caption from the start and again on a press,
// so a caption for after the press is stored once the press is seen, and
// shown by the dialog's own press handler. Asked on the operation's thread,
// the user-interface thread.
template <class Runner>
class DevRunnerProgress_T : public DevProgress_V {
public:
  void SetTitle(const kyWChar* text) override { m_runner.SetTitle(text); }
  void SetText(int line, const kyWChar* text) override { m_runner.SetText(line, text); }
  void SetCancelText(const kyWChar* text) override { m_runner.SetCancelText(text); }
  void SetPressedCancelText(const kyWChar* text) override { m_pressed = text; }
  void SetPos(int pos) override { m_runner.SetPos(pos); }
  void SetPosRange(int pos, int maximum) override { m_runner.SetPosRange(pos, maximum); }
  void Start() override { m_runner.Start(); }
  void Hide() override { m_runner.Hide(); }
  void Close() override { m_runner.Close(); }
  bool IsCancelled() override
  {
    const bool cancelled = m_runner.IsCancelled();
    if (cancelled && !m_pressed.IsEmpty()) {
      m_runner.SetCancelText(m_pressed.GetBuffer());
      m_pressed.Empty();
      if (m_runner.GetDialog())
        m_runner.GetDialog()->OnCancel();
    }
    return cancelled;
  }

private:
  Runner m_runner;
  kyWStr_C m_pressed;
};

// makeProgress: the progress dialog of one device operation.
// login: the device login dialog in login mode over the session; true when the
// logger accepted the values, which are then in user and password.
// selectTracks: the track selection dialog with the prompt string; false when
// cancelled. On true, checks holds one check state per track (0 clear,
// 1 ticked, 2 indeterminate).
// showTrackList: the main frame's right-hand tab pane shows its first page, the
// track list.
// prepareSession: called on every connection the commands make, after Init:
// may put a logger in memory in place of the port (CDeviceSession::transport).
// The program's own leaves the session on its port.
#define DEV_CFG_HOOKS_ENTRIES(X)                                                                            \
  X(makeProgress, std::unique_ptr<DevProgress_V>())                                                         \
  X(login, bool(CDeviceSession& session, kyWStr_C& user, kyWStr_C& password))                               \
  X(selectTracks, bool(const std::vector<qelLine_C*>& tracks, unsigned promptId, std::vector<int>& checks)) \
  X(showTrackList, void())                                                                                  \
  X(prepareSession, void(CDeviceSession&))
struct DevCfgHooks_S {
  KY_HOOKS("DevCfgHooks_S", DEV_CFG_HOOKS_ENTRIES)
  DevCfgHooks_S()
  {
    prepareSession = [](CDeviceSession&) {};
  }
};

// Init from the options plus the prepareSession hook. With OnDeviceProgress or
// OnAgpsProgress (user data a DevProgress_V) the progress record's cancel
// query asks the progress whether it was cancelled.
void devInitSession(CDeviceSession& session, DeviceProgressFn fn, void* userData);

DevCfgHooks_S& devCfgHooks();

// Runs one operation of a session made with devInitSession under a
// "Connecting to GPS module..." progress of its own, shown from the start
// and closed at the end; the session's own progress is back afterwards.
// For the operations of dialogs whose session reports to no window.
DeviceResult devRunUnderProgress(CDeviceSession& session, const std::function<DeviceResult()>& operation);

// A new progress from the hook, or a silent one.
std::unique_ptr<DevProgress_V> devMakeProgress();
// Titles the progress with the string (also its first line), has its button
// read Cancel until it is pressed and the other string then and, with range,
// a range of 0 to 100; not started.
void devPrepareProgress(DevProgress_V& progress, unsigned titleId, unsigned cancelId, bool range);
// The same for "Connecting to GPS module..." with Cancel and the range.
void devPrepareConnecting(DevProgress_V& progress);
