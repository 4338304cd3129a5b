// The options of a map web page, and the writer of the old (version 2 map
// script) page that the project's map page export produces: an XHTML page
// with the project's POIs and tracks as script data, saved as UTF-16LE.
#pragma once

#include <cstdint>

#include "kyFileTime.h"
#include "kyGeo.h"
#include "kyTextBuf.h"
#include "kyWStr.h"

struct GMapIconOption_S {
  kyWStr_C relPath;
  kyWStr_C fileName;
  int width = 0;
  int height = 0;
  int anchorX = 0;
  int anchorY = 0;
};

struct GMapPageOption_S {
  int language = 0;             // page language index
  uint8_t mapMode = 1;          // 1 normal, 2 China map, 3 and 4 other map hosts
  uint8_t mapType = 0;
  uint8_t controlFlags = 5;     // bit 0 overview map, bit 1 large map control
  uint8_t zoomLevel = 4;
  kyWStr_C apiKey;
  uint8_t balloonOnFocus = 0;
  uint8_t callByReload = 0;
  double startLat = 0;
  double startLon = 0;
  int curPOIID = 0;
  uint8_t toolbar = 1;
  uint8_t reloadButton = 1;
  uint8_t slideShowButton = 1;
  uint8_t addPOIButton = 1;
  uint8_t editCommand = 1;
  uint8_t saveAsTargetCommand = 1;
  uint8_t statusBar = 1;
  int width = 800;
  int height = 600;
  GMapIconOption_S lineIcon;
  GMapIconOption_S positionIcon;
  GMapIconOption_S smallMapPOIIcon;
};

// One track as the old page lists it.
struct GMapLineEntry_S {
  int32_t id = 0;
  kyWStr_C name;
  kyWStr_C points;  // encoded polyline
  kyWStr_C levels;
  kyWStr_C color;
  int32_t width = 0;
  double length = 0;  // km
  kyGeoQuad_C box;
  kyGeoPoint_S start;
  kyFileTime_S startTime;  // not written
};

class GMapV2PageWriter_C {
public:
  // Keeps the options (not owned) and appends the page head.
  explicit GMapV2PageWriter_C(const GMapPageOption_S* options);
  ~GMapV2PageWriter_C();
  GMapV2PageWriter_C(const GMapV2PageWriter_C&) = delete;
  GMapV2PageWriter_C& operator=(const GMapV2PageWriter_C&) = delete;

  void BeginMarkers(int count);
  // Widens the page box by the position; a comma and line break go before
  // every marker but the first.
  void AddMarker(double lon, double lat, const kyWChar* markerText);
  void EndMarkers();
  void BeginLines(int count);
  void AddLine(const GMapLineEntry_S& entry);
  void EndLines();
  // Appends the page end and saves as UTF-16LE with byte-order mark; true
  // when the file was written.
  bool Save(const kyWChar* path);

  const kyGeoQuad_C& GetBox() const { return box; }
  const kyTextBuf_C& GetBuffer() const { return buf; }

private:
  void i_Widen(double lon, double lat);

  const GMapPageOption_S* options;
  bool ownsOptions = false;
  kyTextBuf_C buf;
  kyGeoQuad_C box;
  bool haveBox = false;
  int markers = 0;
  int lines = 0;
};
