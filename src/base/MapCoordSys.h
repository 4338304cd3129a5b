// MapCoordSys_C: the transform between geographic positions (degrees) and the
// pixels of a map window, with 21 zoom levels. The shared instance is the
// view state of every raster map view and of the web map that follows them;
// the raster layer keeps a private one. User-interface thread only.
//
// Pixels are square on the ground at the centre latitude: a level's degrees
// of latitude per pixel are its degrees of longitude times cos(centre lat).
#pragma once

class MapCoordSys_C {
public:
  static constexpr int kLevels = 21;

  MapCoordSys_C();

  // A zoom outside 0..20 becomes 20 (either side).
  void SetView(double centreLon, double centreLat, int zoom, int width, int height);
  void SetCentre(double centreLon, double centreLat);
  // Truncated toward zero; kept within +-(2^30 - 1).
  static constexpr int kPixelLimit = (1 << 30) - 1;
  void GeoToPixel(double lon, double lat, int& x, int& y) const;
  void PixelToGeo(int x, int y, double& lon, double& lat) const;
  // The finest level whose window around the box's centre holds the box
  // strictly; 0 when none does. This instance is left unchanged.
  int FitZoom(double minLon, double maxLon, double minLat, double maxLat, int width, int height) const;

  int zoom = 0;
  double centreLon = 0;
  double centreLat = 0;
  int width = 0;
  int height = 0;
  double leftLon = 0;
  double topLat = 0;
  double degX[kLevels];
  double degY[kLevels];
};

// The shared instance, made on first use.
MapCoordSys_C& g_MapCoordSys();
