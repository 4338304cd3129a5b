// CGoogleMapView: the web map pane of the main frame ("Google Map"). An
// obWebBrowser that always runs on engine 0; its logic (page writing and
// publishing, events, page commands) is GMapViewCore's, for which it is the
// host. The services of other parts of the program (the placemark dialog,
// the destination dialog and manager, the raster map) come in through
// gmapViewServices(), which the program shell fills.
#pragma once

#include <functional>

#include "CXInfoTip.h"
#include "GMapView.h"
#include "kyHook.h"
#include "obWebBrowser.h"

class qelPOI_C;

// placemarkDialog: dialog 264 for the POI, modal; true on OK.
// destinationDialog: dialog 311 for the POI, modal; true on OK.
// moveRasterMap: the document's raster map to the position; false without a
// document.
// destMgr: the destinations a page command makes and removes.
#define GMAP_VIEW_SERVICES_ENTRIES(X)                      \
  X(placemarkDialog, bool(qelPOI_C*))                      \
  X(destinationDialog, bool(qelPOI_C*, bool isNew))        \
  X(moveRasterMap, bool(double lon, double lat, int zoom)) \
  X(destMgr, GMapDestMgr_I*)
struct GMapViewServices_S {
  KY_HOOKS("GMapViewServices_S", GMAP_VIEW_SERVICES_ENTRIES)
};
GMapViewServices_S& gmapViewServices();

class CGoogleMapView : public obWebBrowser, public GMapViewHost_I {
public:
  CGoogleMapView();
  ~CGoogleMapView() override;

  QWidget* Create(int engine, QWidget* parent) override;
  bool OnPageCommand(const kyWChar* text, bool* cancel) override;
  bool ReloadPage() override { return m_core.ReloadPage(); }

  void WriteMapPage(const kyWChar* state, bool refreshChina) { m_core.WriteMapPage(state, refreshChina); }
  bool WriteLocalMapPage(const kyWChar* state) { return m_core.WriteLocalMapPage(state); }
  GMapViewCore& Core() { return m_core; }

  // The start page: "about:blank", or the installation's own start page
  // when its branding names a logo.
  void ShowInitPage();
  // Writes and shows the page that says the map could not be loaded, with
  // a button that reloads the map page; false when it cannot be written.
  bool ShowConnectFailPage();
  // Shows the text in the view's tool tip window at the mouse.
  void ShowToolTip(const kyWStr_C& text);
  CXInfoTip& ToolTip() { return m_tip; }

  // GMapViewHost_I
  void CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args) override
  {
    obWebBrowser::CallJS(function, args);
  }
  void Navigate(const kyWChar* url) override { obWebBrowser::Navigate(url); }
  bool HasWindow() const override { return !m_pCtrl.isNull(); }
  void GetClientSize(int* width, int* height) const override;
  bool SetLocationText(const kyWStr_C& text) override;
  bool MoveRasterMap(double lon, double lat, int zoom) override;
  bool RunPlacemarkDialog(qelPOI_C* poi) override;
  bool RunDestinationDialog(qelPOI_C* poi, bool isNew) override;
  void ShowMessage(const kyWStr_C& text) override;
  void SetWaitCursor(bool on) override;

private:
  GMapViewCore m_core;
  CXInfoTip m_tip;
};

// The counter of the connection-failure page files (0..4, one for the process).
int& gmapFailPageCounter();

// The program's web map view (made for the frame by the installer); null
// before and after the frame.
CGoogleMapView* gmapGetView();
// Puts the web map view into the main frame's "Google Map" page and lets
// the program's commands rewrite its page.
void InstallWebMap();
