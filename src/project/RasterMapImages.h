// The project manager's operations on raster map pictures: adding a map from
// a picture file, giving a map a new picture, finding a map's whole picture,
// and the conversions between the older "image" folder and grid folders.
// CProjectMgr owns one RasterMapImages_C beside its ImageGridStore_C and
// forwards its operations of the same names here.
//
// What the operations need of the open project is reached through
// RasterMapHost_I: the project manager implements it with the project facade
// and the record operations.
#pragma once

#include "ImageGridStore.h"
#include "kyPath.h"

class prjMessageUI_I;
class qelMap_C;

class RasterMapHost_I {
public:
  virtual ~RasterMapHost_I() = default;
  // A new raster map record of the open project with the name and the grid
  // name as its file, no parent map, placed first (the facade's CreateMap);
  // null when no project is open or the record cannot be made.
  virtual qelMap_C* CreateMap(const kyWChar* name, const kyWChar* file) = 0;
  // Deletes the map with its calibration points and child maps; its POIs and
  // lines go too, or move to the world map (the record's Delete).
  virtual void DeleteMap(qelMap_C* map, bool deleteObjects) = 0;
};

class RasterMapImages_C {
public:
  // Error code of a map that cannot be made or changed ("Failed to create map").
  static constexpr int kErrCreateMap = 4;

  // None of them is owned; ui and host may be null (no boxes; no project).
  RasterMapImages_C(ImageGridStore_C* store, prjMessageUI_I* ui, RasterMapHost_I* host)
      : m_store(store), m_ui(ui), m_host(host) {}
  void SetUI(prjMessageUI_I* ui) { m_ui = ui; }
  void SetHost(RasterMapHost_I* host) { m_host = host; }

  // A new grid for the picture and a map record naming it; *error is 0 when
  // the record was made, else 4, and the result null. A grid made for a map
  // that could not be made is released again.
  qelMap_C* InsertRasterMap(const kyWChar* imagePath, int* error);
  // Gives the map a grid of the new picture (its file is set and saved);
  // the old grid is released only once the new one is made, so a picture
  // that cannot be read leaves the map as it was. 0, or 4 on failure.
  int ReplaceMapImage(qelMap_C* map, const kyWChar* imagePath);
  // The map's whole picture: "full" in its grid folder, written again from
  // the tiles when it is missing. Empty when the map has no grid.
  kyPath_C GetMapImagePath(const qelMap_C* map);
  // Renames the record (saved at once); 0.
  int RenameMap(qelMap_C* map, const kyWChar* name);
  // Releases the map's grid and deletes the record; 0.
  int DeleteRasterMap(qelMap_C* map, bool deleteObjects);

  // The grid folder operations (see prjImageGrid.h).
  bool i_SplitImageToGrid(const kyWChar* imagePath, const kyWChar* gridFolder);
  void i_RebuildFullImage(const kyWChar* gridFolder);
  void i_ConvertImageFolder(const kyWChar* projectFolder);
  void i_ExportGridImages(const kyWChar* projectFolder);

private:
  ImageGridStore_C* m_store;
  prjMessageUI_I* m_ui;
  RasterMapHost_I* m_host;
};
