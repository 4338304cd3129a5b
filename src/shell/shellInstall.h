// Every subsystem's windows and hooks put into the program, in a fixed order.
// main() calls it first thing; a test that needs the program's whole wiring
// calls it too. Each installer runs once; later calls change nothing.
#pragma once

void InstallShell();
