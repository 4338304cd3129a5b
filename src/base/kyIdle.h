// The idle pump. Logger operations and web requests run on the program's main
// (GUI) thread and wait there for the device or the server; in every wait the
// waiting code calls kyIdle(), and the pump keeps the windows alive for a
// moment (the progress dialog paints, its Cancel is heard, calls queued from
// reader threads run).
//
// The program shell fills the entry; a wait on the main thread with the entry
// empty stops the process with its name. Waits on any other thread (reader
// threads, previews) never call the pump: they just wait. The main thread is
// the process's first thread, the one QApplication lives on.
#pragma once

#include "kyHook.h"

#define IDLE_HOOKS_ENTRIES(X) X(pump, void())
struct IdleHooks_S {
  KY_HOOKS("IdleHooks_S", IDLE_HOOKS_ENTRIES)
};
IdleHooks_S& idleHooks();

// Calls the pump when called on the main thread; elsewhere nothing.
void kyIdle();
