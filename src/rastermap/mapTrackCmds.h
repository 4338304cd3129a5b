// The track editing commands the raster map window calls (moving, removing
// and splitting, and a placemark's properties). They belong to the track
// editing with undo and redo, which installs its command object here; until
// then the window's edits do nothing.
#pragma once

#include "kyGeo.h"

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

// The installed command object, or null.
MapTrackCmds_I* rmapTrackCmds();
void rmapSetTrackCmds(MapTrackCmds_I* cmds);
