// The getters of the six command objects, one entry per slot of cmdObjSlot in
// slot order (SetCmdObjGetter fills them): each subsystem that owns a command
// object makes it known here, since this library cannot name the objects of
// the subsystems above it. A getter may answer null for an object it does not
// have; an empty entry stops the process.
#pragma once

#include "cmdObj.h"
#include "kyHook.h"

#define CMD_OBJ_GETTERS_ENTRIES(X) \
  X(project, cmdObj_V*())          \
  X(device, cmdObj_V*())           \
  X(photo, cmdObj_V*())            \
  X(track, cmdObj_V*())            \
  X(options, cmdObj_V*())          \
  X(help, cmdObj_V*())
struct CmdObjGetters_S {
  KY_HOOKS("CmdObjGetters_S", CMD_OBJ_GETTERS_ENTRIES)
};
CmdObjGetters_S& cmdObjGetters();
