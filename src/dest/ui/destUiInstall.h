// Puts the destinations into the program: the web map's destination
// commands create, find and delete destinations through the destination
// manager and open the destination property dialog.
#pragma once

class GMapDestMgr_I;

// Once per process, before start-up runs; later calls change nothing.
void InstallDestUi();
// The destination manager as the web map uses it.
GMapDestMgr_I& destWebMapManager();
