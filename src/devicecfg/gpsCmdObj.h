// gpsCmdObj_C: the command object of the data logger (command slot "device").
// Its five named commands read the logger's track memory into the open
// project, erase it, store and write the logging configuration, reset the
// logger and note a reconnection. Menus, the configuration dialogs and
// replayed scripts all run the logger through it.
//
// Every command records its call, shows a progress dialog (devCfgHooks),
// opens a CDeviceSession on the configured connection, runs one operation and
// reports a failing result with ShowDeviceError. Results are returned by value.
#pragma once

#include "cmdObj.h"
#include "devCfgLogic.h"
#include "evSubscription.h"

class CDeviceSession;
class DevProgress_V;

class gpsCmdObj_C : public cmdObj_V {
public:
  gpsCmdObj_C();
  ~gpsCmdObj_C() override;

  void RegisterCommands() override;

  // A device read (no folder); with a source folder nothing is downloaded and
  // the command fails (no reader of those log files exists).
  CmdResult_S ReadLog(const kyWChar* sourceFolder = nullptr, const kyWChar* fileList = nullptr);
  CmdResult_S ClearLog();
  // The snapshot as read from the logger, or a fresh one: a fresh one is read
  // from the logger before the request is applied to it. user empty: no login.
  CmdResult_S ConfigGPS(LoggerConfig_S& request, LoggerSnapshot_S& snapshot, const kyWChar* user,
                        const kyWChar* password);
  CmdResult_S ResetDevice(bool autoScan, int comPort, bool& ok);
  CmdResult_S Reconnect();

  int GetEventId() const { return m_events.Id(); }

private:
  // Login when the logger asks for one, with the progress hidden while the
  // login dialog is up; false when the login or the check itself was
  // cancelled.
  bool i_CheckPassword(CDeviceSession& session, DevProgress_V& progress);
  void i_StoreConnection(CDeviceSession& session);

  evSubscription_C m_events;
  static bool s_registered;
};

gpsCmdObj_C* g_GpsCmdObj();

// Texts of the recorded arguments.
const kyWChar* gpsLogModeName(int logMode);
// "General", "Car", "Cycling", "Hiking" (any case) or a number; false for
// other text.
bool gpsParseLogMode(const kyJson_C* value, int& logMode);
