// The logger operations that manage a logger without moving its log: password
// protection, login, reading and writing the settings, erasing the log and
// resetting the logger to its defaults.
//
// Each one is a whole operation on a CDeviceSession (CDeviceSession::RunOperation):
// it finds and identifies the logger, attaches the engine of the model's
// family, runs, closes the port and owes no report afterwards. Results are
// DeviceResult codes: the search's result when no logger was found, 18 when
// the model lacks what the operation needs, else the operation's own.
// Text arguments are converted to narrow text before they reach the logger;
// passwords never reach a trace.
#pragma once

#include "CDeviceSession.h"
#include "DeviceResult.h"
#include "DeviceSettings.h"
#include "kyMem.h"

// Whether the logger asks for a login ("PZEV182,10,6"); protectedOn is left
// as it was unless the answer came whole. Its waits, the search's included,
// ask the progress record's cancel query on every poll: 12 once it says so.
DeviceResult QueryPasswordProtection(CDeviceSession& session, bool& protectedOn);
DeviceResult SetPasswordProtection(CDeviceSession& session, const kyWChar* user, const kyWChar* password,
                                   int protection);
DeviceResult Login(CDeviceSession& session, const kyWChar* user, const kyWChar* password);
DeviceResult ChangeLogin(CDeviceSession& session, const kyWChar* oldUser, const kyWChar* oldPassword,
                         const kyWChar* newUser, const kyWChar* newPassword);

// Fills the record; its modelId and modelName come from the model row (the
// name also when the read failed).
DeviceResult ReadSettings(CDeviceSession& session, DeviceSettings_S& settings);
// Sends what differs from the logger's current settings; the record may be
// changed as WriteSettingsSeq says.
DeviceResult WriteSettings(CDeviceSession& session, DeviceSettings_S& settings);
DeviceResult ClearLog(CDeviceSession& session);

// Erases the log, restores the logger's defaults, then brings the settings the
// logger reads back to the reset defaults (log format with its basic fields,
// no device name, and the model's switches) and writes them when anything
// changed. A failed erase or final write is the result, though the later
// steps still run.
DeviceResult ResetDevice(CDeviceSession& session);

// The reset defaults applied to settings read from a logger of the row;
// true when anything changed (or must be written anyway).
bool ApplyResetDefaults(const DeviceModel_S& row, DeviceSettings_S& settings);
