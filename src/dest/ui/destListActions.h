// Actions the two destination list windows share.
#pragma once

#include <cstdint>

class CDestGridListWnd;

// Asks string 308 and deletes the grid's selected destinations, announcing
// each deletion as from the listener. False when nothing was selected or the
// user said no.
bool destDeleteSelected(CDestGridListWnd& grid, int32_t listenerId);

// The device connection's progress window, prepared and closed again: the
// lists stop there, the transfer itself is the device window's work.
void destShowConnectingProgress();
