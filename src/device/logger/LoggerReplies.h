// The reply handlers of the logger command catalogue: which reply completes
// the command waiting in each wait state, for the main family and for the
// wrapped family (vendor type 3, model 20). The engine's reader thread calls
// them by sentence address.
#pragma once

#include "CLoggerProtocol.h"

// The handler tables of the two families.
const LoggerReplyHandlers_S* LoggerMainReplies();
const LoggerReplyHandlers_S* LoggerWrappedReplies();

// Makes them the handlers every new engine starts with.
void InstallLoggerReplyHandlers();

// Address kinds of a reply, as the reader dispatches them.
enum LoggerReplyKind { REPLY_MTK = 0, REPLY_ZEV = 1, REPLY_WEXLAN = 2 };

// The pure matching rule: for a reply of the kind with its field count and
// its first four fields (field 1 the address with its number), the wait state
// the reply moves `waitState` to (waitState + 1), or 0 when it completes
// nothing. commit tells whether the reply's fields become the reply list (an
// acknowledgement only moves the state).
int LoggerMatchReply(bool wrapped, LoggerReplyKind kind, int waitState, int fieldCount, const char* f1,
                     const char* f2, const char* f3, const char* f4, bool* commit);
