// Actions the two destination list windows share.
#pragma once

#include <cstdint>
#include <functional>

#include <vector>

class CDestGridListWnd;
class CDestItem;
struct qelObjKey_S;

// Asks string 308 and deletes the grid's selected destinations, announcing
// each deletion as from the listener. False when nothing was selected or the
// user said no.
bool destDeleteSelected(CDestGridListWnd& grid, int32_t listenerId);

// The device connection's progress window, prepared and closed again: the
// lists stop there, the transfer itself is the device window's work.
void destShowConnectingProgress();

// A list's answer to selections and record changes on the bus: a destination
// selected elsewhere is selected in the list; an added or changed
// destination refreshes the list and is selected; a deletion refreshes it.
// Other events are left alone.
void destListFollowRecords(int32_t event, void* data, const std::function<void()>& refresh,
                           const std::function<void(const qelObjKey_S& poi)>& select);

// Asks for destination files and imports each; false when cancelled.
bool destImportChosenFiles();
// Asks for a destination file and writes the destinations to it, saying so
// when it cannot be written.
void destExportToChosenFile(const std::vector<CDestItem*>& dests);
