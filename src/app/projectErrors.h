// The message box for the project manager's error codes (0 none, 1-24).
#pragma once

#include "kyWStr.h"

// The message of the code in the interface language, with the name (a
// project, template, file or folder name) in place of "%s"; false and an
// empty text for code 0 and for codes without a message.
bool GetProjectErrorText(int code, const kyWChar* name, kyWStr_C& out);
// Shows that message with the error icon and returns when it is closed; code
// 0 shows nothing.
void ShowProjectError(int code, const kyWChar* name);
// Puts the reason of a failed write after its message, on a line of its own:
// the disk without room (lackedRoom), else the folder of path that may not be
// written (denied); nothing when neither.
void AppendWriteReason(kyWStr_C& text, const kyWChar* path, bool lackedRoom, bool denied);
