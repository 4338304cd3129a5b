// File and device steps the destination lists share.
#pragma once

#include <vector>

class CDestItem;

// The device connection's progress window, prepared and closed again: the
// lists stop there, the transfer itself is the device window's work.
void destShowConnectingProgress();

// Asks for destination files and imports each; false when cancelled.
bool destImportChosenFiles();
// Asks for a destination file and writes the destinations to it, saying so
// when it cannot be written.
void destExportToChosenFile(const std::vector<CDestItem*>& dests);
