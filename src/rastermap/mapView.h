// What the map's line tool and object handlers need of the map window they
// work for. The raster map window (src/rastermap/ui) implements it; tests
// implement it on a plain coordinate system.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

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
  // Draws one object through its handler, displaced by offset pixels (a
  // line's POIs are drawn this way, beside the line as it is drawn).
  virtual void DrawObject(QPainter& p, qelObj_C* obj, bool labelled, bool emphasised, QPoint offset) = 0;
  // Whether places for new track points between existing ones are offered.
  virtual bool CanInsertPoints() const = 0;

  // What labels and popups need of the program (defaults: English texts,
  // metric units, no time-zone bias).
  // A string of the interface's tables (labels of the track point block).
  virtual QString ResText(unsigned id) const;
  // The distance unit option (0 metric, 1 imperial, 2 nautical) and the
  // latitude/longitude unit option.
  virtual int DistanceUnit() const { return 0; }
  virtual int LatLongUnit() const { return 0; }
  // The display time-zone bias in minutes (UTC = local + bias).
  virtual int DisplayBias() const { return 0; }
  // A client rectangle in screen coordinates.
  virtual QRect ClientToScreen(const QRect& r) const { return r; }
};

// The info popup of the map window (the web map's popup window): the map's
// handlers fill and show it.
class MapInfoPopup_I {
public:
  virtual ~MapInfoPopup_I() = default;
  virtual void ClearIcon() = 0;
  virtual void SetObject(qelObj_C* obj) = 0;
  // The object's info page: a POI page with the latitude/longitude unit, or a
  // route page with its default unit.
  virtual QString BuildPage(qelObj_C* obj, int latLongUnit) = 0;
  virtual void SetContentSize(int width, int height) = 0;
  // Shown next to the anchor (screen coordinates).
  virtual void Show(const QRect& anchor, bool noDelay) = 0;
  virtual void RefreshInfo(bool navigate) = 0;
  virtual bool IsShown() const = 0;
  virtual void Hide() = 0;
};
