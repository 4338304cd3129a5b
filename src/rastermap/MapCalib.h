// MapCalib_C: the fit that turns a raster map's reference points (image
// pixels tied to longitude and latitude) into a pixel -> position transform.
// Two points give a similarity (scale and rotation); three or more give the
// mean of the exact affine transforms through every triple. The fit runs
// lazily on the first conversion after the points changed.
//
// A triple whose pixels or positions lie on one line has no exact affine
// solution; such triples are left out of the mean, and when every triple is
// degenerate the fit fails instead of producing infinite matrices.
#pragma once

#include <vector>

struct MapCalibPoint_S {
  int x = 0;
  int y = 0;
  double lon = 0;
  double lat = 0;
};

class MapCalib_C {
public:
  MapCalib_C() = default;
  // Starts dirty, so the first conversion fits even without new points.
  explicit MapCalib_C(bool dirty) : m_dirty(dirty) {}

  // Overwrites the first point with the same position or the same pixel,
  // else appends.
  void AddPoint(int x, int y, double lon, double lat);
  // Removes the first point with that pixel; false when none.
  bool RemovePoint(int x, int y);
  bool GetPoint(int index, int& x, int& y, double& lon, double& lat) const;
  int GetCount() const { return int(m_points.size()); }
  bool IsUsable() const { return m_points.size() > 1; }

  // The fit; false with fewer than 2 points or nothing to fit.
  bool Recalc();
  // A north-up fit from the pairs whose four differences are all non-zero.
  bool FitAxisAligned();
  // Refits when dirty; the position of the pixel.
  void PixelToGeo(int x, int y, double& lon, double& lat);
  void GeoToPixel(double lon, double lat, int& x, int& y);

  double GetRotation() const { return m_rotation; }
  double GetScaleSq() const { return m_scaleSq; }
  bool IsDirty() const { return m_dirty; }

  // The matrices, readable for tests and drawing.
  double pxPerLon = 0, pyPerLon = 0, pxPerLat = 0, pyPerLat = 0;
  double lonPerPx = 0, latPerPx = 0, lonPerPy = 0, latPerPy = 0;
  double cosMeanLat = 1;

private:
  bool FitSimilarity();
  bool FitTriples();
  // The reference point of a pixel and the second one when it takes part (-1).
  void PixelRefs(int x, int y, int& ref, int& second) const;

  std::vector<MapCalibPoint_S> m_points;
  double m_rotation = 0;
  double m_scaleSq = 0;
  bool m_dirty = false;
  bool m_lastFit = false;
};

// Great-circle distance in km, as the program has always computed it
// (nautical miles through statute miles).
double MapGreatCircleKm(double lon1, double lat1, double lon2, double lat2);
