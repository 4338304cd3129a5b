// The user-visible words of every logger operation: the message of a
// DeviceResult, the text of a progress code, and the progress handler that
// puts those texts on a progress dialog. Also the log-mode index to the
// logger's log-mode value.
#pragma once

#include <cstdarg>

#include "DeviceResult.h"
#include "kyWStr.h"

// The string id of a result's message, 0 when the result shows none.
unsigned DeviceErrorStringId(DeviceResult result);
// Shows the result's message (error icon, warning for 13); nothing for 0, 12,
// 18 and codes without a message.
void ShowDeviceError(DeviceResult result);
// The login and password dialogs' failure: a refusal, or a logger that is
// not found, reads as wrong values; one that gave no answer (3: quiet, or
// pulled out while the command was out) refused nothing, and says the read
// failed.
void ShowLoginError(DeviceResult result);

// The progress text of a code with its extra arguments; false for a code
// without a text. agps: code 113 reads "AGPS ..." (the AGPS dialog's wording).
bool DeviceProgressText(int code, va_list args, bool agps, kyWStr_C& text);

// DeviceProgressFn with a DevProgress_V as user data: false at once when the
// dialog was cancelled, false for an unknown code; else line 2 takes the
// text, the bar the position, and the answer is true.
bool OnDeviceProgress(int pos, void* userData, int code, ...);
// The same with the AGPS dialog's wording of code 113.
bool OnAgpsProgress(int pos, void* userData, int code, ...);

// GPSLogModeIndex (0 General, 1 Car, 2 Cycling, 3 Hiking) to the logger's
// log-mode value; 0 for any other index.
int LogModeToDevice(int index);
