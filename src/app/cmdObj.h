// Command objects and their results.
//
// The user's commands are grouped into six command objects (project, device,
// photo, track, options, help), each a process-wide singleton with one method
// per command. Menu handlers, dialogs and replayed scripts all reach a command
// through these methods, so every command is recorded the same way whichever
// way it was given.
//
// The pattern of a command method:
//   static CmdResult_S r;
//   cmdBeginResult(r);                          // status 0, result emptied
//   kyJson_C args; ...                          // one member per argument
//   g_CmdRegistry()->LogCall(u"name", &args);   // record before acting
//   bool ok = ...;                              // the work, with its messages
//   return cmdEndResult(r, ok);                 // status, "return", SetResult
#pragma once

#include <cstdint>
#include <vector>

#include "kyCmdRegistry.h"
#include "kyJson.h"
#include "kyWStr.h"

// The result of a command: status 0 not run, 1 done, 2 failed, and a JSON
// value whose member "return" is the string "true" or "false".
struct CmdResult_S {
  int32_t status = 0;
  kyJson_C result;
};

enum { CmdNotRun = 0, CmdDone = 1, CmdFailed = 2 };

// Called as a command starts: status 0 and the result emptied (its type kept).
void cmdBeginResult(CmdResult_S& r);
// Called as a command ends: status 1 or 2, the result a new object with "return" "true"
// or "false", handed to the registry unless report is false.
CmdResult_S* cmdEndResult(CmdResult_S& r, bool ok, bool report = true);

// Reading the argument value in an entry function. A value that is not an
// object reads as an object without members.
// The member's text with strings unquoted; "" when absent or of type none.
kyWStr_C cmdArgText(const kyJson_C* args, const kyWChar* name);
// The elements of an array member each as an integer; empty when the member
// is absent or not an array.
std::vector<int64_t> cmdArgIdList(const kyJson_C* args, const kyWChar* name);
// A JSON number as its integer value (a double truncated toward zero, the
// literal true 1); a string of decimal digits with an optional sign as that
// number; anything else 0.
int cmdArgInt(const kyJson_C* args, const kyWChar* name);

// Abstract base of the command objects.
class cmdObj_V {
public:
  virtual ~cmdObj_V() = default;
  // Registers the object's table with the registry, once per process.
  virtual void RegisterCommands() = 0;

protected:
  // Registers the table unless the flag says it is registered, then sets it.
  static void RegisterOnce(bool& registered, int count, const kyCmdTableRow_S* rows);
};

// The six command objects in registration order.
enum cmdObjSlot {
  cmdSlotProject = 0,
  cmdSlotDevice,
  cmdSlotPhoto,
  cmdSlotTrack,
  cmdSlotOptions,
  cmdSlotHelp,
  cmdSlotCount
};

typedef cmdObj_V* (*cmdObjGetter_T)();

// Each subsystem that owns a command object makes it known here; the objects
// of the upper subsystems cannot be named by this library.
void SetCmdObjGetter(cmdObjSlot slot, cmdObjGetter_T getter);
// RegisterCommands of the known objects in slot order; start-up calls it once
// after the command line is read. Calling it again changes nothing.
void RegisterCmdTable();
