// The web map page: the state the page reports, the page language, and the
// page text itself (the web application's scripts and styles, the start
// options as gvoInitOption, one marker object per POI and one line object
// per line). The writer is a pure function of its inputs; the view collects
// them (GMapView.h).
#pragma once

#include <cstdint>
#include <vector>

#include "GMapV2PageWriter.h"
#include "kyWStr.h"

// The state a page reports with RefreshStatus: six fields, map type, zoom,
// centre latitude, centre longitude, a fifth field and balloon-on-focus.
struct GMapViewState_S {
  // Split at ":" (runs count as one); any count but six leaves all empty.
  explicit GMapViewState_S(const kyWChar* text);
  bool GetMapType(int* type) const;
  bool GetZoom(int* zoom) const;
  bool GetCentre(double* lat, double* lon) const;
  bool GetFifthField(int* value) const;
  bool GetBalloonOnFocus(bool* on) const;

  kyWStr_C fields[6];
};

// The page language index (0..10) for a stored display language id (0:
// follow the system, whose primary language id is given).
int gmapLanguageIndexFor(int displayLanguage, int systemPrimaryLanguage);
// The index of the stored option and the user's locale.
int gmapGetLanguageIndex();
// "EN.js" ... "Korean.js"; "EN.js" outside 0..11.
const kyWChar* gmapLanguageFileOf(int index);
const kyWChar* gmapGetLanguageFile();

// What the page text is made of.
struct GMapPageInput_S {
  kyWStr_C webAppBase;   // ends in "/"
  kyWStr_C productPath;  // "/" form, trailing "/"
  GMapPageOption_S options;
  std::vector<kyWStr_C> markers;
  std::vector<kyWStr_C> lines;
};

// The gvoInitOption object.
kyWStr_C gmapInitOptionJson(const GMapPageOption_S& options);
// The whole page.
kyWStr_C gmapBuildPageText(const GMapPageInput_S& in);
