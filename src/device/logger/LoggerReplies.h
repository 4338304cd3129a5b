// The reply handlers of the logger command catalogue: which reply completes
// the command waiting in each wait state, by the reply tables of the family
// the engine was attached for (LoggerFamily_S). The engine calls them by
// sentence address as the transport delivers replies.
#pragma once

#include "CLoggerProtocol.h"

// The handler tables of the two families (one and the same: the family's
// descriptor holds what differs).
const LoggerReplyHandlers_S* LoggerMainReplies();
const LoggerReplyHandlers_S* LoggerWrappedReplies();

// Makes them the handlers every new engine starts with.
void InstallLoggerReplyHandlers();

// Address kinds of a reply, as the reader dispatches them.
enum LoggerReplyKind { REPLY_MTK = 0, REPLY_ZEV = 1, REPLY_WEXLAN = 2 };

// The pure matching rule: for a reply to the family of the kind, with its field count and
// its first four fields (field 1 the address with its number), the wait state
// the reply moves `waitState` to (waitState + 1), or 0 when it completes
// nothing. commit tells whether the reply's fields become the reply list (an
// acknowledgement only moves the state).
int LoggerMatchReply(const LoggerFamily_S& family, LoggerReplyKind kind, int waitState, int fieldCount,
                     const char* f1, const char* f2, const char* f3, const char* f4, bool* commit);
