// The map above the tracker's geo-fence controls: the engine-1 browser
// control showing the generated fence page. The program hands the fences to
// the page by calling its script functions (onAddFenceN, onZoomToFenceN);
// the page reports the user's fences with "cmd:" navigations, which the
// owner page turns into fence state.
#pragma once

#include <string>

#include "CWebBrowser2.h"

class CConfigDeviceKQ_GeoFenceDlg;

class CGeoFenceMapView : public CIeWebBrowser {
public:
  // The owner may be null: commands are then taken and do nothing.
  CGeoFenceMapView(CConfigDeviceKQ_GeoFenceDlg* owner, QWidget* parent);

  // Writes the next page file and shows it. A file that cannot be written is
  // reported and navigated to all the same.
  void LoadMapPage();
  void ShowFence1(double lat, double lon, int radius, bool enabled) { i_ShowFence(1, lat, lon, radius, enabled); }
  void ShowFence2(double lat, double lon, int radius, bool enabled) { i_ShowFence(2, lat, lon, radius, enabled); }
  void ZoomToFence1() { i_ZoomToFence(1); }
  void ZoomToFence2() { i_ZoomToFence(2); }
  // Every navigation whose first ":"-token is exactly "cmd" is cancelled;
  // the error page's cmd:ReloadGoogleMapPage loads the map page again.
  bool OnPageCommand(const kyWChar* text, bool* cancel) override;
  void NavigateBlank();
  // Writes and shows the page that says the map could not be loaded.
  void ShowLoadError();

  // The page file last written (or attempted).
  const std::string& GetPagePath() const { return m_pagePath; }

private:
  void i_ShowFence(int fence, double lat, double lon, int radius, bool enabled);
  void i_ZoomToFence(int fence);
  void i_ShowFile(const std::string& path);
  void i_WriteAndShow(std::string (*write)(std::string* attempted));

  CConfigDeviceKQ_GeoFenceDlg* m_pOwner;
  std::string m_pagePath;
};
