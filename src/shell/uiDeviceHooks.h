// The idle pump (kyIdle.h) on the Qt event loop.
//
// Logger operations and web requests run on the GUI thread and wait there; in
// every wait the device and web code call the idle pump, which this one makes
// pump the application's events for a moment, so that the progress dialog
// paints, its Cancel button is heard, and calls queued from reader threads
// run.
#pragma once

// Longest time one call of the pump spends on events, in milliseconds.
constexpr int kDeviceIdleMaxMs = 20;

// Fills IdleHooks_S::pump with the event pump (the shell's installer). Before
// the application object exists and after it is gone the pump does nothing.
void uiInstallDeviceIdleHook();
// From shut-down on, waits just wait: the windows are going, and nothing is
// pumped into them (the entry stays filled).
void uiStopDeviceIdlePump();
