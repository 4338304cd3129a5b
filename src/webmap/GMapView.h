// GMapViewCore: the logic of the web map view. It writes and publishes the
// map page, keeps the page in step with the project by turning change events
// into page-function calls, and carries out the commands the page sends back
// ("cmd:<name>:<args>"). The window (src/webmap/ui/CGoogleMapView) supplies
// the browser, the dialogs and the frame's panes through GMapViewHost_I; the
// destination manager of the destinations code comes in through
// GMapDestMgr_I. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evSubscription.h"
#include "GMapPage.h"
#include "kyWStr.h"

class qelLine_C;
class qelObj_C;
class qelPOI_C;
class qelVStyle_C;
class CPhoto;

class GMapViewHost_I {
public:
  virtual ~GMapViewHost_I() = default;
  // Calls the page function with the texts as script strings.
  virtual void CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args) = 0;
  virtual void Navigate(const kyWChar* url) = 0;
  // Whether the browser control has its window, and its client size.
  virtual bool HasWindow() const = 0;
  virtual void GetClientSize(int* width, int* height) const = 0;
  // The frame's location pane (32810); false when there is none.
  virtual bool SetLocationText(const kyWStr_C& text) = 0;
  // The document's raster map window to the position; false without a
  // document.
  virtual bool MoveRasterMap(double lon, double lat, int zoom) = 0;
  // The placemark dialog (264) for the POI, modal; true on OK.
  virtual bool RunPlacemarkDialog(qelPOI_C* poi) = 0;
  // The destination dialog (311) for the POI, modal; true on OK.
  virtual bool RunDestinationDialog(qelPOI_C* poi, bool isNew) = 0;
  virtual void ShowMessage(const kyWStr_C& text) = 0;
  virtual void SetWaitCursor(bool /*on*/) {}
};

// The destination manager as the map view uses it.
class GMapDestMgr_I {
public:
  virtual ~GMapDestMgr_I() = default;
  virtual kyWStr_C GetCategoryName(int category) = 0;
  // A new destination with a POI of its own; its handle, or null.
  virtual void* CreateDest(const kyWChar* name, const kyWChar* category, const kyWChar* tags, int rating,
                           const kyWChar* brief, const kyWChar* description, double lat, double lon) = 0;
  virtual qelPOI_C* GetPOI(void* item) = 0;
  virtual void DeleteDest(void* item) = 0;
};

// Where the page's scripts come from and where pages go. Empty addresses
// mean the built-in page host (GMapPageHost.h).
struct GMapSettings_S {
  std::string webAppUrl;   // "WebMapAppUrl"
  std::string uploadUrl;   // "WebMapUploadUrl"
  std::string apiUrl;      // "GoogleMapApiUrl": the map API's address without the key
  std::string apiKey;      // "GoogleMapApiKey"
};
// The stored settings; an address with a scheme other than http or https
// is refused (read as empty).
GMapSettings_S gmapReadSettings();
bool gmapIsWebAddress(const std::string& url);
// The map API's script address for a server id (2: the regional host).
std::string gmapApiAddress(const GMapSettings_S& s, int serverId);

class GMapViewCore {
public:
  explicit GMapViewCore(GMapViewHost_I* host);
  ~GMapViewCore();
  GMapViewCore(const GMapViewCore&) = delete;
  GMapViewCore& operator=(const GMapViewCore&) = delete;

  void SetDestMgr(GMapDestMgr_I* mgr) { m_destMgr = mgr; }
  int GetEventId() const { return m_events.Id(); }

  void InitViewState();
  bool IsChinaOffsetOn() const;
  bool IsPageWritten() const { return m_bPageWritten; }
  const kyWStr_C& GetStateText() const { return m_strState; }

  // Builds, saves and publishes the page (state text or null; refresh takes
  // the China flag from the option).
  void WriteMapPage(const kyWChar* state, bool refreshChina);
  // Saves the page, uploads it and shows the hosted copy; false when it is
  // not shown.
  bool PublishMapPage(const kyWStr_C& page, const kyWStr_C& path);
  bool ReloadPage();
  // The older page (version 2 of the map script, the program's own copies
  // of its scripts): written through the project's export as
  // "GoogleMapViewTempFile<n>.htm" (five names in turn) in the project's
  // folder and shown from there; false when it is not written.
  bool WriteLocalMapPage(const kyWChar* state);
  // The page text as WriteMapPage would write it now.
  kyWStr_C BuildPageText(const kyWChar* state);

  // The page command dispatcher: false when the text is no command (the
  // flag untouched) or no handler took it; the flag is set for a command.
  bool OnPageCommand(const kyWChar* text, bool* handled);

  // Program-to-page calls.
  void CallOnSelectPOI(qelObj_C* obj);
  void CallOnSelectLine(qelLine_C* line);
  void CallOnUpdatePoiInfoWindow(qelPOI_C* poi);
  void CallWndZoomTo(double lon, double lat, int zoom);
  void CallOnPosition(double lon, double lat);
  void CallOnTracker(double lat, double lon, double heading);
  void CallOnPhotoShow(bool show, CPhoto* photo);
  void CallAppReload();
  void CallAppReloadData();
  void CallOnAddPOI(qelPOI_C* poi);
  void CallOnEditPOI(qelPOI_C* poi);
  void CallOnDelPOI(int32_t id);
  void CallOnAddLine(qelLine_C* line);
  void CallOnEditLine(qelLine_C* line);
  void CallOnDelLine(int32_t id);

  // The heading sector 0..7 the tracker arrow shows.
  static int HeadingSector(double heading);
  // The location pane's text for a position.
  static kyWStr_C LocationText(double lat, double lon, int latLongUnit);

  // The hook that saving a POI as a destination reaches; counts its calls.
  int GetSaveAsDestCalls() const { return m_nSaveAsDest; }

private:
  void i_OnEvent(int32_t eventId, void* data);
  void i_Rewrite();
  void i_Reload();
  kyWStr_C i_MarkerJS(qelPOI_C* poi) const;
  kyWStr_C i_LineJS(qelLine_C* line) const;
  void i_CallJS(const kyWChar* fn, std::vector<kyWStr_C> args);
  bool i_UserAddPOI(int n, kyWChar** t);
  bool i_UserAddDest(int n, kyWChar** t);
  void i_SetUserCreateIcon(qelVStyle_C* style);

  GMapViewHost_I* m_host;
  GMapDestMgr_I* m_destMgr = nullptr;
  kyWStr_C m_strState;
  bool m_bPageWritten = false;
  bool m_bChina = false;
  evSubscription_C m_events;
  int m_nSaveAsDest = 0;
};

// The last map type the page reported (one for the process).
kyWStr_C& gmapLastMapType();
// The counter of the page file names (0..4, one for the process).
int& gmapPageFileCounter();
// The same for the older page's files.
int& gmapLocalPageFileCounter();
