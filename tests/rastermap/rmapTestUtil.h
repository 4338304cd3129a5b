// Helpers of the raster map tests: small generated pictures and calibration
// files in a fresh folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MapCalib.h"
#include "MapCoordSys.h"
#include "mapView.h"

namespace rmaptest {

// A PNG of one colour; false when it could not be written.
bool WritePng(const std::string& path, int width, int height, uint8_t r = 200, uint8_t g = 30, uint8_t b = 30);

// A .gmi text: header, picture name, size, the point lines and any extra
// lines as given.
std::string GmiText(const std::string& image, int width, int height, const std::vector<MapCalibPoint_S>& points,
                    const std::string& extra = "");

// An OziExplorer 2.2 .map text (WGS 84, Latitude/Longitude) naming the
// picture as written, with the points and blank point lines up to 30.
std::string OziText(const std::string& image, const std::vector<MapCalibPoint_S>& points);
// One point line in OziExplorer's layout.
std::string OziPointLine(int index, const MapCalibPoint_S& p);

// A map view on a private coordinate system: centre (11, 48), level 14,
// 400 x 300 pixels; a settable pointer, hover and selection, and a record
// of the objects drawn through it.
class PlainView : public MapView_I {
public:
  MapCoordSys_C cs;
  qelMap_C* map = nullptr;
  bool hasPointer = false;
  QPoint pointer;
  qelObj_C* hover = nullptr;
  qelObj_C* first = nullptr;
  int distanceUnit = 0;
  bool insertPoints = false;
  std::vector<qelObj_C*> drawn;

  PlainView() { cs.SetView(11.0, 48.0, 14, 400, 300); }
  qelMap_C* GetMap() const override { return map; }
  int GetZoom() const override { return cs.zoom; }
  QPoint GeoToPixel(const kyGeoPoint_S& g) const override;
  kyGeoPoint_S PixelToGeo(const QPoint& p) const override;
  kyGeoQuad_C PixelRectToGeo(const QRect& r) const override;
  QRect ClientRect() const override { return QRect(0, 0, 400, 300); }
  bool PointerPos(QPoint& p) const override
  {
    p = pointer;
    return hasPointer;
  }
  qelObj_C* GetHoverObject() const override { return hover; }
  qelObj_C* GetFirstSelected() const override { return first; }
  void DrawObject(QPainter&, qelObj_C* obj, bool, bool, QPoint) override { drawn.push_back(obj); }
  bool CanInsertPoints() const override { return insertPoints; }
  int DistanceUnit() const override { return distanceUnit; }
};

}  // namespace rmaptest
