// The device code's idle hook on the Qt event loop.
//
// Logger operations run on the GUI thread and wait there for the device; in
// every wait the device code calls its idle hook, which this one makes pump
// the application's events for a moment, so that the progress dialog paints,
// its Cancel button is heard, and calls queued from reader threads run.
#pragma once

// Longest time one call of the hook spends on events, in milliseconds.
constexpr int kDeviceIdleMaxMs = 20;

// Installs the hook for the calling (GUI) thread; device waits on other
// threads never call it.
void uiInstallDeviceIdleHook();
// Removes it (shut-down, before the windows go).
void uiRemoveDeviceIdleHook();
