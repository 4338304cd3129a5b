// MapLineTool_C: the points the user clicks on the raster map while drawing
// a new line or extending one, and the points around a track point being
// dragged. It turns pixels into track points of the project's line, draws
// the rubber lines that follow the pointer, and writes the new points.
//
// Points keep record keys, not pointers: a line's points can be deleted by
// another command while the tool holds them.
#pragma once

#include <QColor>
#include <QPoint>
#include <vector>

#include "qelObj.h"

class MapView_I;
class QPainter;
class qelLine_C;
class qelWayPoint_C;
class qelType_C;

struct WayPoint_S {
  QPoint pos;               // client pixel
  qelObjKey_S trackPoint;   // the project's track point, null when not yet written
  qelObjKey_S poi;          // the POI the point is attached to, or null
};

class MapLineTool_C {
public:
  enum { kEditPoint = 0, kAddAtHead = 1, kAddAtTail = 2 };

  explicit MapLineTool_C(MapView_I* view) : m_view(view) { Reset(); }

  void Reset();
  // A clicked point, snapped to the POI hit (its map position on the view's
  // map, else its position converted). A repeat of the working end is not added.
  void AddPoint(const QPoint& pixel, qelObj_C* hit);
  // Loads the line's points shown at the view's zoom (mode 0 with an edit
  // point: the point and its visible neighbours). False when none.
  bool BeginEdit(qelLine_C* line, qelWayPoint_C* editPoint, int mode);
  // Writes the new points and the POI attachments into the line.
  bool ApplyEdit();
  // A new line on the view's map from the points; null without points.
  qelLine_C* CreateLine(const kyWChar* name, qelType_C* type, int colour, int width, int style);
  // The rubber lines from the working point(s) to the pointer.
  void DrawRubber(QPainter& p, const QPoint& pointer);
  // The points as the line draws them (its colour, width and pen; else
  // 3 pixels of pure blue), in two parts around the edited point, then the
  // POIs the points hold. With marks: a white mark at every point and, where
  // the view offers them, light blue marks midway between neighbours.
  void DrawPolyline(QPainter& p, bool marks);
  // Drops the point holding the track point.
  bool RemovePointOf(const qelWayPoint_C* point);

  int GetCount() const { return int(m_points.size()); }
  const std::vector<WayPoint_S>& Points() const { return m_points; }
  int GetCurrent() const { return m_current; }
  int GetAddMode() const { return m_addMode; }
  qelLine_C* GetLine() const;
  bool HasLine() const { return !m_line.IsNull(); }

private:
  QPoint PointPixel(const WayPoint_S& w) const;
  void Append(const qelWayPoint_C* point);

  MapView_I* m_view;
  std::vector<WayPoint_S> m_points;
  int m_current = -1;
  int m_addMode = kAddAtTail;
  qelObjKey_S m_line;
  qelObjKey_S m_editPoint;
};

// A line point's mark: a 6 x 6 square with a black frame, maroon when
// picked, light blue when selected, else white.
void mapDrawVertexMarker(QPainter& p, const QPoint& pt, bool picked, bool selected);
