// The root types every project gets on first use: the line type of routes
// and tracks, and the "Place Mark" POI type. Looked up in the given project
// (created there when missing), so callers that hold a project need not ask
// the project manager which project is open.
#pragma once

class qelProj_C;
class qelType_C;

// The first root line type, else a new "Route" type; null without a project.
qelType_C* prjRouteType(qelProj_C* proj);
// The root POI type "Place Mark", made when missing; null without a project.
qelType_C* prjPlaceMarkType(qelProj_C* proj);
