// Every subsystem's windows and hooks put into the program, in a fixed order.
// main() calls it first thing; a test that needs the program's whole wiring
// calls it too. Each installer runs once; later calls change nothing.
#pragma once

void InstallShell();

// Stops and joins every thread the program's commands left at work (the
// Google Earth copies, the map's page host, sound plays, the waits for the
// desktop's opener, the late closing of replaced files): main() calls it as the event loop ends, before the windows
// and the process's statics they read go.
void StopShellThreads();
