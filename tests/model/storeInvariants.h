// One checker of what the project store promises about tracks, for every test
// that edits them: run it after each editing step.
//
// For a line it checks the chain of track points (f1stWPID, fNextID up to
// fLstWPID, every point live and naming the line), the segment nodes against
// that chain (in order, consecutive nodes sharing one point, each point owned
// by its node and a shared point by the later node, at most 512 points, links
// and counts of the line root, the step back to the previous point at each
// boundary), the point count, the cached lengths against
// the distances between the points, and that every box marked current holds
// every point below it (a stale box need not: it is recomputed before use).
// For the via point chain it checks the links, the line's first and last ids
// and, on request, track order.
//
// Each check returns the problems found, one per line; empty when sound.
#pragma once

#include <string>

class qelLine_C;
class qelLineSeg_C;
class qelStore_C;

namespace storeinv {

std::string CheckLine(qelLine_C* line);
// trackOrder: the via points that name a track point name them in the order
// of the point chain.
std::string CheckVPChain(qelLine_C* line, bool trackOrder);
// Every live line of the store (CheckLine and CheckVPChain without track
// order); with the project's root node, also that each line root hangs under
// it and that a current project box holds every track point of the lines
// whose points span a valid quad (the others add nothing to the bounds).
std::string CheckStore(qelStore_C* store, const qelLineSeg_C* projectRoot = nullptr);

}  // namespace storeinv
