// The two command families of the sentence loggers: the main family, whose
// log commands are PMTK182 sentences, and the wrapped family of the one model
// that carries them as PZEV182. A command both families send differs only in
// its sentence, the wait state the family's reply handlers complete and
// sometimes its time-out; this descriptor holds those, so each such command
// has a single code path and the engine picks the family once, at attach.
#pragma once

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
};

const LoggerFamily_S& LoggerMainFamily();
const LoggerFamily_S& LoggerWrappedFamily();
