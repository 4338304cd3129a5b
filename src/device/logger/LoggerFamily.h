// The two command families of the sentence loggers: the main family, whose
// log commands are PMTK182 sentences, and the wrapped family of the one model
// that carries them as PZEV182. A command both families send differs only in
// its sentence, the wait state the family's reply handlers complete and
// sometimes its time-out, and a reply completes a wait by the family's reply
// tables; this descriptor holds those, so each such command and reply has a
// single code path and the engine picks the family once, at attach.
#pragma once

// A rule's field value that is not looked at.
constexpr int kReplyAny = -1;

// One row of a reply table: the wait state it completes, the reply number
// (for the PZEVWexlanB replies the item in field 2), the values fields 2 to 4
// must have (kReplyAny: not looked at), the field count it needs (min..max,
// max kReplyAny for no upper bound) and whether the reply is committed.
struct ReplyRule_S {
  int state;
  int number;
  int f2, f3, f4;
  int minFields, maxFields;
  bool commit;
};

struct LoggerReplyTable_S {
  const ReplyRule_S* rules;
  int count;
};

struct LoggerCommand_S {
  const char* body;
  int wait;
};

struct LoggerSwitchWaits_S {
  int query;
  int set;
};

struct LoggerFamily_S {
  bool wrapped;
  // Log memory.
  LoggerCommand_S flashSize;
  int flashSizeMs;
  LoggerCommand_S memoryUsed;
  LoggerCommand_S recordCount;
  LoggerCommand_S erase;
  int eraseStepMs;  // progress steps while the erase runs
  // Receiver.
  int epoStatusWait;
  int epoClearWait;
  // Password protection.
  int protectWait;
  int loginWait;
  int changeLoginWait;
  int protectionQueryWait;
  int eraseDefaultsWait;
  int eraseDefaultsMs;
  // Proprietary items.
  int modeFlagWait;
  LoggerSwitchWaits_S deviceName;
  LoggerSwitchWaits_S buzzer;
  LoggerSwitchWaits_S vibration;
  LoggerSwitchWaits_S item005;
  LoggerSwitchWaits_S item020;
  LoggerSwitchWaits_S modeRecords;
  // The replies by address kind ("PMTK", "PZEV", "PZEVWexlanB"); the log
  // chunk read has its own handling.
  LoggerReplyTable_S mtkReplies;
  LoggerReplyTable_S zevReplies;
  LoggerReplyTable_S wexlanReplies;
};

const LoggerFamily_S& LoggerMainFamily();
const LoggerFamily_S& LoggerWrappedFamily();
