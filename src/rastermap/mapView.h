// What the map's line tool and object handlers need of the map window they
// work for. The raster map window (src/rastermap/ui) implements it; tests
// implement it on a plain coordinate system.
#pragma once

#include <QPoint>
#include <QRect>

#include "kyGeo.h"

class QPainter;
class qelMap_C;
class qelObj_C;

class MapView_I {
public:
  virtual ~MapView_I() = default;
  // The map shown (null when none) and the zoom level of the view.
  virtual qelMap_C* GetMap() const = 0;
  virtual int GetZoom() const = 0;
  // Client pixels <-> positions (altitude unset), truncation toward zero.
  virtual QPoint GeoToPixel(const kyGeoPoint_S& g) const = 0;
  virtual kyGeoPoint_S PixelToGeo(const QPoint& p) const = 0;
  virtual kyGeoQuad_C PixelRectToGeo(const QRect& r) const = 0;
  virtual QRect ClientRect() const = 0;
  // The pointer in client coordinates; false when it cannot be read.
  virtual bool PointerPos(QPoint& p) const = 0;
  // The object under the pointer and the first selected object (null: none).
  virtual qelObj_C* GetHoverObject() const = 0;
  virtual qelObj_C* GetFirstSelected() const = 0;
  // Draws one object through its handler (a line's POIs are drawn this way).
  virtual void DrawObject(QPainter& p, qelObj_C* obj, bool labelled, bool emphasised) = 0;
  // Whether places for new track points between existing ones are offered.
  virtual bool CanInsertPoints() const = 0;
};
