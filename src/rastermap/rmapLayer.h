// The raster map layers drawn under a map window's objects. CRMapView holds
// every calibrated map of the raster map folder, sorted from coarse to fine,
// and draws those that fall into the window at a sensible magnification;
// MapLayerMgr_C is the registry the window calls on each paint.
//
// Drawing is QPainter on the window's off-screen picture. Only the part of a
// map inside the paint rectangle is stretched, and below half size it is
// taken from a box-filtered reduced copy, so a large map costs what its
// visible part costs. Pictures are decoded at their first draw and kept for
// the run, except large JPEGs: of those only the parts around the view are
// decoded, into a tile cache within a memory bound (rmapTileCache.h).
// User-interface thread only.
#pragma once

#include <QRect>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "MapCoordSys.h"
#include "kyGeo.h"
#include "rmapReader.h"
#include "rmapTileCache.h"

class QPainter;

// The window a layer draws for: its client size.
class MapDrawWindow_I {
public:
  virtual ~MapDrawWindow_I() = default;
  virtual QSize ClientSize() const = 0;
};

class CMapDraw {
public:
  virtual ~CMapDraw() = default;
  virtual void SetView(const MapDrawWindow_I* window, const kyGeoPoint_S& centre, int zoom) = 0;
  // clip: the part of the client area being painted (client coordinates;
  // the painter draws in client coordinates).
  virtual void Draw(QPainter& painter, const QRect& clip) = 0;
};

class CRMapView : public CMapDraw {
public:
  CRMapView() = default;
  // Loads every *.gmi and then every *.map file of the folder (no sub-folders).
  explicit CRMapView(const std::string& folder);

  void SetView(const MapDrawWindow_I* window, const kyGeoPoint_S& centre, int zoom) override;
  void Draw(QPainter& painter, const QRect& clip) override;

  bool LoadGmiFile(const std::string& folder, const std::string& path);
  bool LoadOziFile(const std::string& folder, const std::string& path);
  void LoadGmiFiles(const std::string& folder);
  void LoadOziFiles(const std::string& folder);
  // Fills the drawing order from the list: coarse (more degrees per pixel) first.
  void SortImages();

  int GetImageCount() const { return int(m_images.size()); }
  // Newest first, as loaded.
  const RasterMapImage_S* GetImage(int i) const { return m_images[size_t(i)].get(); }
  // In drawing order.
  const std::vector<RasterMapImage_S*>& Sorted() const { return m_sorted; }
  const MapCoordSys_C& CoordSys() const { return m_coord; }

  // Draws one picture when it passes the view, size and magnification tests;
  // false when it was skipped.
  bool DrawMapImage(QPainter& painter, const QRect& clip, RasterMapImage_S& image);

  // The decoded parts of large JPEGs (a test sets a small bound).
  rmapTileCache_C& Tiles() { return m_tiles; }

private:
  void Add(std::unique_ptr<RasterMapImage_S> image);

  std::vector<std::unique_ptr<RasterMapImage_S>> m_images;  // newest first
  std::vector<RasterMapImage_S*> m_sorted;
  MapCoordSys_C m_coord;
  const MapDrawWindow_I* m_window = nullptr;
  int m_width = 0;
  int m_height = 0;
  double m_lonLeft = 0, m_lonRight = 0, m_latTop = 0, m_latBottom = 0;
  kyGeoPoint_S m_centre;
  rmapTileCache_C m_tiles;
};

// Degrees of longitude per picture pixel, larger first; a picture without
// size compares equal to everything.
bool rmapCompareScale(const RasterMapImage_S* a, const RasterMapImage_S* b);

class MapLayerMgr_C {
public:
  MapLayerMgr_C();
  explicit MapLayerMgr_C(std::unique_ptr<CMapDraw> layer);
  void SetViewAll(const MapDrawWindow_I* window, const kyGeoPoint_S& centre, int zoom);
  void DrawAll(QPainter& painter, const QRect& clip);
  int GetLayerCount() const { return int(m_layers.size()); }
  CMapDraw* GetLayer(int i) const { return m_layers[size_t(i)].get(); }

private:
  std::vector<std::unique_ptr<CMapDraw>> m_layers;
};

// The raster map folder: "etc/RasterMap" in the program's state folder.
std::string rmapFolder();
// The single registry, made on first use (which loads the folder).
MapLayerMgr_C& g_MapLayerMgr();
