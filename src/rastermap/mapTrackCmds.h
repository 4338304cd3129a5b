// The track editing commands the raster map window calls (moving, removing
// and splitting, and a placemark's properties). They belong to the track
// editing with undo and redo, which installs its command object here; the
// program's start-up check sees that it did.
#pragma once

#include "kyGeo.h"
#include "kyHook.h"

struct ObjectProperty_S;
class qelObj_C;
class qelObjList_C;
class qelPOI_C;
class qelWayPoint_C;

class MapTrackCmds_I {
public:
  virtual ~MapTrackCmds_I() = default;
  // Moves a POI, a track point or a line's point to the position.
  virtual bool MoveObject(qelObj_C* obj, const kyGeoPoint_S& pos) = 0;
  // Removes the objects of the list (the map's selection, primary first).
  virtual bool RemoveObject(qelObjList_C& objs) = 0;
  // Splits the point's line after the point.
  virtual bool SplitTrack(qelWayPoint_C* point) = 0;
  // Applies a placemark's name, description and icon.
  virtual bool ObjectProperty(qelPOI_C* poi, const ObjectProperty_S& props) = 0;
};

#define RASTER_MAP_TRACK_HOOKS_ENTRIES(X) X(trackCmds, MapTrackCmds_I*)
struct RasterMapTrackHooks_S {
  KY_HOOKS("RasterMapTrackHooks_S", RASTER_MAP_TRACK_HOOKS_ENTRIES)
};
RasterMapTrackHooks_S& rmapTrackHooks();

// The installed command object; the process stops when none is.
inline MapTrackCmds_I* rmapTrackCmds() { return rmapTrackHooks().trackCmds.Get(); }
inline void rmapSetTrackCmds(MapTrackCmds_I* cmds) { rmapTrackHooks().trackCmds = cmds; }
