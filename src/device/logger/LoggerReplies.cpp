#include "LoggerReplies.h"

#include <cstdlib>
#include <cstring>

namespace {

// Decimal value of the leading digits (an optional sign first), saturated;
// -1 for text that starts with no digit.
long DecimalOf(const char* text)
{
  if (!text || !*text)
    return -1;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  return end == text ? -1 : v;
}

// A field must be there and have the decimal value.
bool FieldIs(const char* field, int value)
{
  return value == kReplyAny || DecimalOf(field) == value;
}

int Match(const ReplyRule_S* rules, int n, int waitState, int number, int fieldCount, const char* f2,
          const char* f3, const char* f4, bool* commit)
{
  for (int i = 0; i < n; ++i) {
    const ReplyRule_S& r = rules[i];
    if (r.state != waitState || r.number != number)
      continue;
    if (fieldCount < r.minFields || (r.maxFields != kReplyAny && fieldCount > r.maxFields))
      continue;
    if (!FieldIs(f2, r.f2) || !FieldIs(f3, r.f3) || !FieldIs(f4, r.f4))
      continue;
    if (commit)
      *commit = r.commit;
    return waitState + 1;
  }
  return 0;
}

// The reply's number: the address after its first four characters; for the
// PZEVWexlanB replies the item in field 2.
int ReplyNumberOf(LoggerReplyKind kind, const char* f1, const char* f2)
{
  long n = -1;
  if (kind == REPLY_WEXLAN)
    n = DecimalOf(f2);
  else if (f1 && strlen(f1) > 4)
    n = DecimalOf(f1 + 4);
  return (n < 0 || n > 100000) ? -1 : static_cast<int>(n);
}

void Handle(CLoggerProtocol& engine, LoggerReplyKind kind)
{
  const int state = engine.CurrentWait();
  if ((state & 1) == 0)
    return;  // no command waits
  bool commit = false;
  const int next = LoggerMatchReply(engine.Family(), kind, state, engine.FieldCount(), engine.Field(1).GetBuffer(),
                                    engine.FieldCount() >= 2 ? engine.Field(2).GetBuffer() : nullptr,
                                    engine.FieldCount() >= 3 ? engine.Field(3).GetBuffer() : nullptr,
                                    engine.FieldCount() >= 4 ? engine.Field(4).GetBuffer() : nullptr, &commit);
  if (next == 0)
    return;
  if (commit)
    engine.CompleteWait(state);
  else
    engine.AckWait(state);
}

// The engine's family descriptor holds the tables, so both families share
// these handlers.
void OnMtk(CLoggerProtocol& e) { Handle(e, REPLY_MTK); }
void OnZev(CLoggerProtocol& e) { Handle(e, REPLY_ZEV); }
void OnWexlan(CLoggerProtocol& e) { Handle(e, REPLY_WEXLAN); }

const LoggerReplyHandlers_S kHandlers = {OnMtk, OnZev, OnWexlan};

}  // namespace

int LoggerMatchReply(const LoggerFamily_S& family, LoggerReplyKind kind, int waitState, int fieldCount,
                     const char* f1, const char* f2, const char* f3, const char* f4, bool* commit)
{
  const int number = ReplyNumberOf(kind, f1, f2);
  if (number < 0)
    return 0;
  switch (kind) {
  case REPLY_MTK:
    return Match(family.mtkReplies.rules, family.mtkReplies.count, waitState, number, fieldCount, f2, f3, f4,
                 commit);
  case REPLY_ZEV:
    return Match(family.zevReplies.rules, family.zevReplies.count, waitState, number, fieldCount, f2, f3, f4,
                 commit);
  case REPLY_WEXLAN:
    // The item is the number; field 2 is not tested again.
    return Match(family.wexlanReplies.rules, family.wexlanReplies.count, waitState, number, fieldCount, nullptr,
                 f3, f4, commit);
  }
  return 0;
}

const LoggerReplyHandlers_S* LoggerMainReplies() { return &kHandlers; }
const LoggerReplyHandlers_S* LoggerWrappedReplies() { return &kHandlers; }

void InstallLoggerReplyHandlers()
{
  CLoggerProtocol::SetDefaultReplyHandlers(&kHandlers, &kHandlers);
}
