// The GSM tracker's settings dialog (dialog 357, "Config Device"): finds
// "Tracker.cfg" on a removable drive, shows it on five tabs (personal, phone,
// geo fence, report, service centre) and on OK loads the file again, lets
// each page write its values and saves it. Nothing in the program opens it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "CKQTrackerCfgFile.h"
#include "CTrackerPages.h"

class CGeoFenceMapView;
class QTabWidget;
class QLabel;
class QCheckBox;
class QComboBox;
class QPushButton;

// One geo-fence as the page holds it.
struct KQFenceState_S {
  double lon = -5000.0, lat = -5000.0;
  int radius = -1;
  bool enabled = false;
  bool changed = false;
};

// The geo-fence page (dialog 360). The map above the fence controls (the
// view, control 1069) is reached through two hooks that the page sets to
// the view: showFence (fence 1 or 2, latitude, longitude, radius, enabled)
// and zoomToFence; the map page's commands come in through OnPageCommand.
class CConfigDeviceKQ_GeoFenceDlg : public QWidget {
public:
  explicit CConfigDeviceKQ_GeoFenceDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  void InitTexts();
  void SetConfig(const KQTrackerConfig_S& rec);
  void GetConfig(KQTrackerConfig_S& rec);
  void SetFenceCentre(int fence, double lat, double lon, bool enable);
  void FormatCentre(const KQFenceState_S& f, QString& latText, QString& lonText) const;
  void UpdateFenceControls();
  void OnZoomTo(int fence);
  void OnSelChangeRadius(int fence);
  void OnEnable(int fence);
  // Sends the fence to the map; never a centre of exactly (0, 0).
  void ShowFence(int fence, double lat, double lon, int radius, bool enabled);

  // A "cmd:" navigation of the map page: true when it was taken as a command
  // (the navigation is then cancelled). Commands with other token counts
  // than their form, or coordinates that do not parse or lie outside the
  // earth, change nothing.
  bool OnPageCommand(const QString& url);

  const KQFenceState_S& Fence(int fence) const { return m_fence[fence == 2 ? 1 : 0]; }
  CGeoFenceMapView* MapView() const { return m_map; }

  std::function<void(int fence, double lat, double lon, int radius, bool enabled)> showFence;
  std::function<void(int fence)> zoomToFence;

private:
  CGeoFenceMapView* m_map;
  KQFenceState_S m_fence[2];
};

// Writes the geo-fence map page, UTF-16LE with its byte-order mark, as
// "GeoFenceMapTempFile<n>.htm" (n cycling 0 to 4 in a run) into the open
// project's folder, else the state folder; its scripts and style come from
// the data folder. Returns the file's path, empty when it could not be
// written; *attempted gets the path either way.
std::string kqWriteGeoFenceMapPage(std::string* attempted = nullptr);
// The same for the page that says the map could not be loaded
// ("FailCntGeoFenceMapTemp<n>.htm", its own counter); its Reload button
// sends cmd:ReloadGoogleMapPage.
std::string kqWriteGeoFenceErrorPage(std::string* attempted = nullptr);

class CConfigDeviceKQTrackerDlg : public QDialog {
public:
  explicit CConfigDeviceKQTrackerDlg(QWidget* parent);

  // OnInitDialog, then the modal run (scripts answer it by its id); the
  // dialog ends at once with Rejected when the file cannot be loaded.
  int DoModal();
  bool OnInitDialog();
  // The file on the first removable root that holds it, "Tracker.cfg" in
  // exactly that letter case; empty when none does.
  std::string FindConfigFile(std::string* root = nullptr) const;
  bool HasConfigFile() const { return !FindConfigFile().empty(); }
  std::string GetToolPath() const;
  bool LoadConfig();
  void InitTexts();
  void OnOK();

  CConfigDeviceKQ_PersonalDlg m_personal;
  CConfigDeviceKQ_PhoneDlg m_phone;
  CConfigDeviceKQ_GeoFenceDlg m_geoFence;
  CConfigDeviceKQ_ReportDlg m_report;
  CConfigDeviceKQ_ServiceCenterDlg m_service;

private:
  QTabWidget* m_tabs;
  bool m_loaded = false;
};
