/*
 * Edits the configuration file of a KQ tracker that is mounted as a removable drive. The dialog
 * finds the file, loads it into a record and hands that to five tab pages; OK loads the file
 * again, lets the pages write their values into the fresh record and saves it. The geo-fence page
 * keeps its state in m_fence and exchanges it with a map: controls draw through two callbacks, and
 * the map answers with "cmd:" addresses handled by OnPageCommand. The two writers at namespace
 * level produce the map page and its error page as temporary files.
 */
#include "CConfigDeviceKQTrackerDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>
#include <filesystem>

#include "CGeoCoord.h"
#include "CGeoFenceMapView.h"
#include "CProjectMgr.h"
#include "CThinFrame.h"
#include "appUi.h"
#include "kyTextBuf.h"
#include "optStore.h"
#include "platDirs.h"
#include "platRemovable.h"
#include "devCfgUi.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiAppUi.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

// Control ids of fence 1 and fence 2.
struct FenceIds {
  int group, lonLabel, latLabel, enable, radiusLabel, radius, zoom;
  unsigned title;
};
// Index 0 is fence 1 and index 1 is fence 2, here, in kFenceBlock and in m_fence. The map and the
// handlers use the numbers 1 and 2.
constexpr FenceIds kFenceIds[2] = {
    {IDC_KQ_FENCE1_GROUP, IDC_KQ_FENCE1_LON, IDC_KQ_FENCE1_LAT, IDC_KQ_FENCE1_ENABLE, IDC_KQ_FENCE1_RADIUS_LABEL,
     IDC_KQ_FENCE1_RADIUS, IDC_KQ_FENCE1_ZOOM, IDS_KQ_FENCE1},
    {IDC_KQ_FENCE2_GROUP, IDC_KQ_FENCE2_LON, IDC_KQ_FENCE2_LAT, IDC_KQ_FENCE2_ENABLE, IDC_KQ_FENCE2_RADIUS_LABEL,
     IDC_KQ_FENCE2_RADIUS, IDC_KQ_FENCE2_ZOOM, IDS_KQ_FENCE2}};
// Start of each fence's block in the record. From there the page reads longitude at +0, latitude
// at +4, radius at +8 and the enable flag at +12.
constexpr int kFenceBlock[2] = {kq::kFence1, kq::kFence2};

// A coordinate of a page command: free-form degrees within the range.
bool ParseCoordinate(const QString& text, GeoCoordKind kind, double& value)
{
  // Degrees as digits, signs, points, blanks and hemisphere letters only.
  bool digit = false;
  for (QChar ch : text) {
    if (ch.isDigit())
      digit = true;
    else if (!QStringLiteral(".+- NSEWnsew").contains(ch))
      return false;
  }
  if (!digit)
    return false;
  const QByteArray bytes = text.toLatin1();
  CGeoCoord c(bytes.constData(), kind);
  // The parsed coordinate must still be of the kind asked for, so a text read as a longitude
  // cannot pass as a latitude.
  if (c.GetKind() != kind)
    return false;
  value = c.GetValue();
  // The limits themselves are valid: 90 and -90 pass as latitudes, 90.5 fails. value is already
  // overwritten when the range test fails, so callers must not use it after false.
  const double limit = kind == GeoCoordLatitude ? 90.0 : 180.0;
  return std::isfinite(value) && value >= -limit && value <= limit;
}

}  // namespace

// ---- Geo-fence page -----------------------------------------------------------------

CConfigDeviceKQ_GeoFenceDlg::CConfigDeviceKQ_GeoFenceDlg(QWidget* parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("dlg_360"));
  auto* g = new QGridLayout(this);
  m_map = new CGeoFenceMapView(this, this);
  uiSetCtlId(m_map, IDC_KQ_MAP);
  m_map->setMinimumHeight(200);
  // The page reaches the map through these two callbacks, which are tested before each call. A
  // fence number other than 2 means fence 1.
  showFence = [this](int fence, double lat, double lon, int radius, bool enabled) {
    if (fence == 2)
      m_map->ShowFence2(lat, lon, radius, enabled);
    else
      m_map->ShowFence1(lat, lon, radius, enabled);
  };
  zoomToFence = [this](int fence) {
    if (fence == 2)
      m_map->ZoomToFence2();
    else
      m_map->ZoomToFence1();
  };
  g->addWidget(m_map, 0, 0, 1, 2);
  g->setRowStretch(0, 1);
  for (int f = 0; f < 2; ++f) {
    const FenceIds& ids = kFenceIds[f];
    auto* box = uiMakeCtl<QGroupBox>(this, ids.group);
    auto* bg = new QGridLayout(box);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.lonLabel, QStringLiteral("Longitude:  XXXXXXXXXX")), 0, 0, 1, 3);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.latLabel, QStringLiteral("Latitude:     XXXXXXXXXX")), 1, 0, 1, 3);
    bg->addWidget(uiMakeCtl<QCheckBox>(box, ids.enable), 2, 0);
    bg->addWidget(uiMakeCtl<QLabel>(box, ids.radiusLabel), 2, 1);
    bg->addWidget(uiMakeCtl<QComboBox>(box, ids.radius), 2, 2);
    bg->addWidget(uiMakeCtl<QPushButton>(box, ids.zoom), 3, 2);
    g->addWidget(box, 1, f);
    // Captured by value, since the handlers run long after the loop has ended.
    const int fence = f + 1;
    connect(uiFindCtl<QPushButton>(this, ids.zoom), &QPushButton::clicked, this, [this, fence] { OnZoomTo(fence); });
    // clicked and the combo box's activated are emitted for user actions, not for setChecked or
    // setCurrentIndex. SetConfig and UpdateFenceControls can therefore fill the controls without
    // marking a fence as changed.
    connect(uiFindCtl<QCheckBox>(this, ids.enable), &QCheckBox::clicked, this, [this, fence] { OnEnable(fence); });
    connect(uiFindCtl<QComboBox>(this, ids.radius), &QComboBox::activated, this,
            [this, fence] { OnSelChangeRadius(fence); });
  }
}

void CConfigDeviceKQ_GeoFenceDlg::OnInitDialog()
{
  InitTexts();
  m_map->LoadMapPage();
  UpdateFenceControls();
}

void CConfigDeviceKQ_GeoFenceDlg::InitTexts()
{
  for (const FenceIds& ids : kFenceIds) {
    uiFindCtl<QGroupBox>(this, ids.group)->setTitle(uiLoadString(ids.title));
    uiFindCtl<QCheckBox>(this, ids.enable)->setText(uiLoadString(IDS_KQ_ENABLE));
    uiFindCtl<QLabel>(this, ids.radiusLabel)->setText(uiLoadString(IDS_KQ_RADIUS));
    uiFindCtl<QPushButton>(this, ids.zoom)->setText(uiLoadString(IDS_KQ_ZOOM_TO));
  }
}

void CConfigDeviceKQ_GeoFenceDlg::ShowFence(int fence, double lat, double lon, int radius, bool enabled)
{
  // A centre of exactly 0, 0 stands for a fence that has not been placed, so it is not drawn.
  // UpdateFenceControls treats it the same way.
  if (lat == 0.0 && lon == 0.0)
    return;
  if (showFence)
    showFence(fence, lat, lon, radius, enabled);
}

void CConfigDeviceKQ_GeoFenceDlg::FormatCentre(const KQFenceState_S& f, QString& latText, QString& lonText) const
{
  // Unit setting 0 selects degrees, minutes and seconds for both texts.
  const bool dms = optGetLatLongUnit() == 0;
  const QString la = QString::fromUtf8(CGeoCoord::DisplayText(f.lat, GeoCoordLatitude, dms).GetBuffer());
  const QString lo = QString::fromUtf8(CGeoCoord::DisplayText(f.lon, GeoCoordLongitude, dms).GetBuffer());
  latText = uiLoadString(IDS_LATITUDE_LABEL) + QLatin1Char(' ') + la;
  lonText = uiLoadString(IDS_LONGITUDE_LABEL) + QLatin1Char(' ') + lo;
}

void CConfigDeviceKQ_GeoFenceDlg::SetConfig(const KQTrackerConfig_S& rec)
{
  for (int f = 0; f < 2; ++f) {
    const FenceIds& ids = kFenceIds[f];
    const int b = kFenceBlock[f];
    // Just the value 1 counts as enabled; other stored numbers show as off.
    uiFindCtl<QCheckBox>(this, ids.enable)->setChecked(rec.GetInt(b + 12) == 1);
    auto* radius = uiFindCtl<QComboBox>(this, ids.radius);
    radius->clear();
    // The list offers 200 to 1000 metres in steps of 100, so a stored 500 selects index 3. A
    // stored 250 matches no entry: the index stays -1 and the box shows no choice, but the state
    // below keeps 250.
    int chosen = -1;
    for (int m = 200; m <= 1000; m += 100) {
      kyWStr_C s;
      s.Format(uiLoadKyString(IDS_KQ_METERS).GetBuffer(), m);
      radius->addItem(uiQStr(s), m);
      if (chosen < 0 && m == rec.GetInt(b + 8))
        chosen = radius->count() - 1;
    }
    radius->setCurrentIndex(chosen);
    KQFenceState_S& st = m_fence[f];
    // Coordinates are stored as whole hundred-thousandths of a degree: 1234567 becomes 12.34567.
    st.lon = rec.GetInt(b) / 100000.0;
    st.lat = rec.GetInt(b + 4) / 100000.0;
    st.radius = rec.GetInt(b + 8);
    st.enabled = rec.GetInt(b + 12) == 1;
    // Loading is not an edit. With the mark cleared, GetConfig leaves this fence's block alone
    // until the user or the map changes it.
    st.changed = false;
    QString la, lo;
    FormatCentre(st, la, lo);
    uiFindCtl<QLabel>(this, ids.lonLabel)->setText(lo);
    uiFindCtl<QLabel>(this, ids.latLabel)->setText(la);
    ShowFence(f + 1, st.lat, st.lon, st.radius, st.enabled);
  }
  UpdateFenceControls();
}

void CConfigDeviceKQ_GeoFenceDlg::GetConfig(KQTrackerConfig_S& rec)
{
  for (int f = 0; f < 2; ++f) {
    const int b = kFenceBlock[f];
    const KQFenceState_S& st = m_fence[f];
    // An untouched fence keeps its stored integers: beyond 167.77216 degrees
    // the double would not give them back exactly.
    if (!st.changed)
      continue;
    // The fraction is cut towards zero, not rounded: 12.345678 is stored as 1234567 and -12.345678
    // as -1234567.
    rec.SetInt(b, static_cast<int32_t>(std::trunc(st.lon * 100000.0)));
    rec.SetInt(b + 4, static_cast<int32_t>(std::trunc(st.lat * 100000.0)));
    rec.SetInt(b + 8, st.radius);
    rec.SetInt(b + 12, st.enabled ? 1 : 0);
    rec.SetInt(b + 16, 0);
  }
}

// Records a centre chosen on the map and updates labels and controls; drawing it is left to the
// caller. enable can switch the fence on but not off: false keeps the present state, which is what
// moving a fence needs.
void CConfigDeviceKQ_GeoFenceDlg::SetFenceCentre(int fence, double lat, double lon, bool enable)
{
  const int f = fence == 2 ? 1 : 0;
  KQFenceState_S& st = m_fence[f];
  st.lon = lon;
  st.lat = lat;
  if (enable)
    st.enabled = true;
  st.changed = true;
  QString la, lo;
  FormatCentre(st, la, lo);
  uiFindCtl<QLabel>(this, kFenceIds[f].lonLabel)->setText(lo);
  uiFindCtl<QLabel>(this, kFenceIds[f].latLabel)->setText(la);
  UpdateFenceControls();
}

void CConfigDeviceKQ_GeoFenceDlg::UpdateFenceControls()
{
  for (int f = 0; f < 2; ++f) {
    const KQFenceState_S& st = m_fence[f];
    // A fence can be zoomed to, switched or resized once it has a centre within range, other than
    // 0, 0, and a positive radius. Until then its controls are greyed out, and a centre from the
    // map is what brings them to life.
    const bool usable = st.lon >= -180 && st.lon <= 180 && st.lat >= -90 && st.lat <= 90 &&
                        !(st.lon == 0.0 && st.lat == 0.0) && st.radius > 0;
    const FenceIds& ids = kFenceIds[f];
    uiFindCtl<QPushButton>(this, ids.zoom)->setEnabled(usable);
    uiFindCtl<QCheckBox>(this, ids.enable)->setEnabled(usable);
    uiFindCtl<QComboBox>(this, ids.radius)->setEnabled(usable);
    uiFindCtl<QCheckBox>(this, ids.enable)->setChecked(st.enabled);
  }
}

void CConfigDeviceKQ_GeoFenceDlg::OnZoomTo(int fence)
{
  if (zoomToFence)
    zoomToFence(fence);
}

void CConfigDeviceKQ_GeoFenceDlg::OnSelChangeRadius(int fence)
{
  const int f = fence == 2 ? 1 : 0;
  auto* radius = uiFindCtl<QComboBox>(this, kFenceIds[f].radius);
  // Without a selected entry there is no radius to read, so the state and the mark stay as they
  // are.
  if (radius->currentIndex() < 0)
    return;
  KQFenceState_S& st = m_fence[f];
  // The metres come from the data attached in SetConfig, not from the translated entry text.
  st.radius = radius->currentData().toInt();
  ShowFence(fence, st.lat, st.lon, st.radius, st.enabled);
  st.changed = true;
  UpdateFenceControls();
}

void CConfigDeviceKQ_GeoFenceDlg::OnEnable(int fence)
{
  const int f = fence == 2 ? 1 : 0;
  KQFenceState_S& st = m_fence[f];
  // The check box has already switched when clicked arrives, so its current state is the new
  // value. The fence is redrawn with its stored centre and radius and marked for GetConfig.
  st.enabled = uiFindCtl<QCheckBox>(this, kFenceIds[f].enable)->isChecked();
  ShowFence(fence, st.lat, st.lon, st.radius, st.enabled);
  st.changed = true;
  UpdateFenceControls();
}

bool CConfigDeviceKQ_GeoFenceDlg::OnPageCommand(const QString& url)
{
  // Commands have the form cmd:name or cmd:name:latitude:longitude. False means the address is no
  // command at all; a command that is malformed or unknown still returns true. Empty parts are
  // skipped, so "cmd:AddFence1::8.25" yields three tokens and is dropped further down for lack of
  // a fourth.
  const QStringList tokens = url.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (tokens.isEmpty() || tokens[0] != QLatin1String("cmd"))
    return false;
  if (tokens.size() == 2 && tokens[1] == QLatin1String("onInitGMap")) {
    // The map page reports that it is ready. The fences are drawn again from the stored state,
    // because SetConfig may have drawn them before the page could show them.
    for (int f = 1; f <= 2; ++f)
      ShowFence(f, Fence(f).lat, Fence(f).lon, Fence(f).radius, Fence(f).enabled);
    return true;
  }
  // An Add command places the fence and enables it; an Update command moves it and keeps its
  // enabled state.
  static const struct {
    const char* name;
    int fence;
    bool add;
  } kCommands[] = {{"AddFence1", 1, true}, {"AddFence2", 2, true}, {"UpdateFencePnt1", 1, false},
                   {"UpdateFencePnt2", 2, false}};
  for (const auto& c : kCommands) {
    if (tokens.size() < 2 || tokens[1] != QLatin1String(c.name))
      continue;
    double lat = 0, lon = 0;
    if (tokens.size() != 4 || !ParseCoordinate(tokens[2], GeoCoordLatitude, lat) ||
        !ParseCoordinate(tokens[3], GeoCoordLongitude, lon))
      return true;  // dropped
    // "cmd:AddFence1:47.5:8.25" draws fence 1 at latitude 47.5, longitude 8.25 with its stored
    // radius, enabled. SetFenceCentre then records the same centre and marks the fence as changed.
    const KQFenceState_S& st = Fence(c.fence);
    ShowFence(c.fence, lat, lon, st.radius, c.add ? true : st.enabled);
    SetFenceCentre(c.fence, lat, lon, c.add);
    return true;
  }
  return true;  // an unknown command is dropped
}

// ---- The map page -------------------------------------------------------------------

namespace {

const QString kXhtmlHead = QStringLiteral(
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
    " <html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:v=\"urn:schemas-microsoft-com:vml\">\n");

// Writes a page of the geo-fence map, UTF-16LE with its byte-order mark, as
// "<prefix><n>.htm" (n from the counter, cycling 0 to 4) into the open
// project's folder, else the state folder (the data folder is read-only).
std::string WriteTempPage(const QString& page, const char* prefix, int& counter, std::string* attempted)
{
  const int n = counter;
  counter = counter >= 4 ? 0 : counter + 1;
  std::string folder = uiQStr(CProjectMgr::g_PrjMgr().GetActivePrjFolder()).toStdString();
  if (folder.empty())
    folder = plat::StateDir();
  plat::MakeDirs(folder);
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  const std::string path = folder + prefix + std::to_string(n) + ".htm";
  // Set before the file is written, so the caller learns the path even when saving fails and the
  // result is empty.
  if (attempted)
    *attempted = path;
  kyTextBuf_C buf;
  const kyWStr_C text = uiKyStr(page);
  buf.Append(text.GetBuffer(), text.GetLength());
  return buf.SaveToFile(uiKyStr(QString::fromStdString(path)).GetBuffer(), 3) ? path : std::string();
}

}  // namespace

std::string kqWriteGeoFenceMapPage(std::string* attempted)
{
  // The data folder is needed in two forms: HTML-escaped for the href and src attributes, and with
  // backslashes and double quotes escaped for the script string below. Script text is not decoded
  // as HTML, so the first form would be wrong there.
  std::string base = plat::DataDir();
  if (base.empty() || base.back() != '/')
    base += '/';
  const QString b = QString::fromStdString(base).toHtmlEscaped();
  QString api = uiQStr(optGetSharingText(u"GoogleMapApiUrl", u"https://maps.googleapis.com/maps/api/js?v=3"));
  const QString key = uiQStr(optGetSharingText(u"GoogleMapApiKey", u""));
  // The key joins an existing query with "&" and otherwise starts one with "?". The whole address
  // is HTML-escaped when it goes into the src attribute.
  if (!key.isEmpty())
    api += (api.contains(QLatin1Char('?')) ? QStringLiteral("&key=") : QStringLiteral("?key=")) + key;
  QString page = kXhtmlHead;
  page += QStringLiteral(" <head>\n <style type=\"text/css\"></style>\n");
  page += QStringLiteral(" <link rel=\"stylesheet\" type=\"text/css\" href=\"file://%1web/css/geoFenceGMap.css\" />\n").arg(b);
  // The page is UTF-16; its scripts are UTF-8 and would otherwise be read
  // in the page's encoding (the style sheet says so itself).
  page += QStringLiteral(" <script src=\"%1\" type=\"text/javascript\" charset=\"UTF-8\"></script>\n")
              .arg(api.toHtmlEscaped());
  page += QStringLiteral(" <script type=\"text/javascript\" charset=\"UTF-8\" src=\"file://%1web/js/gmap/stbl/EN.js\"></script>\n")
              .arg(b);
  page += QStringLiteral(" <script type=\"text/javascript\" charset=\"UTF-8\" src=\"file://%1web/js/gmap/geoFenceGMap.js\"></script>\n")
              .arg(b);
  QString quoted = QString::fromStdString(base);
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  page += QStringLiteral(" <script type=\"text/javascript\">\n //<![CDATA[\n");
  page += QStringLiteral("\tgvsProductPath = \"%1\";\n").arg(quoted);
  page += QStringLiteral("\tgvoInitOption = { 'mapType':0,'mapLargeControl':false,'mapOverview':true,'callByReload':false,"
                         "'zoomLevel':1,'startLat':45.000000,'startLon':10.000000,'minLat':-5000.000000,"
                         "'minLon':-5000.000000,'maxLat':-5000.000000,'maxLon':-5000.000000 };\n");
  // mapMain waits for the load event, while initLayout runs as the body is parsed, so the layout
  // exists before the map starts. The unload handler is set just where the map script defines
  // GMap2.
  page += QStringLiteral("\twindow.onload = mapMain;\n\tif (typeof(GMap2) != 'undefined') window.onunload = GUnload;\n");
  page += QStringLiteral(" //]]>\n </script>\n </head>\n <body>\n <script type=\"text/javascript\">\n //<![CDATA[\n"
                         " initLayout();\n //]]>\n </script>\n </body>\n </html>\n");
  // Kept for the life of the process, so successive pages get the numbers 0 to 4 and then
  // overwrite the oldest. The error page counts separately under its own prefix.
  static int s_counter = 0;
  return WriteTempPage(page, "GeoFenceMapTempFile", s_counter, attempted);
}

std::string kqWriteGeoFenceErrorPage(std::string* attempted)
{
  QString page = kXhtmlHead;
  page += QStringLiteral(" <body>\n <table cellpadding=\"3\" cellspacing=\"5\">\n <tr>\n");
  page += QStringLiteral(" <td><img id=\"pagerrorImg\" SRC=\"res://shdoclc.dll/pagerror.gif\"></td>\n");
  // The translated texts are HTML-escaped, so a "<" or "&" in them shows as text and cannot break
  // the markup.
  page += QStringLiteral(" <td width=\"360\"><h2>%1</h2></td>\n").arg(uiLoadString(IDS_KQ_MAP_LOAD_FAILED).toHtmlEscaped());
  page += QStringLiteral(" </tr>\n </table>\n");
  // The button's own navigation is the only one: submitting the form would
  // reload this page over the command.
  page += QStringLiteral(" <form onsubmit=\"return false;\">\n <input type=\"submit\" value=\"%1\" "
                         "onClick=\"location.href='CMD:ReloadGoogleMapPage'\" />\n </form>\n")
              .arg(uiLoadString(IDS_KQ_MAP_RELOAD).toHtmlEscaped());
  page += QStringLiteral(" </body>\n </html>\n");
  static int s_counter = 0;
  return WriteTempPage(page, "FailCntGeoFenceMapTemp", s_counter, attempted);
}

// ---- The dialog ---------------------------------------------------------------------

CConfigDeviceKQTrackerDlg::CConfigDeviceKQTrackerDlg(QWidget* parent) : QDialog(parent)
{
  uiSetDialogId(this, IDD_KQ_TRACKER);
  setWindowTitle(QStringLiteral("Config Device"));
  auto* g = new QGridLayout(this);
  m_tabs = uiMakeCtl<QTabWidget>(this, IDC_KQ_TABS);
  g->addWidget(m_tabs, 0, 0, 1, 3);
  auto* ok = uiMakeCtl<QPushButton>(this, 1, QStringLiteral("OK"));
  auto* cancel = uiMakeCtl<QPushButton>(this, 2, QStringLiteral("Cancel"));
  ok->setDefault(true);
  g->setColumnStretch(0, 1);
  g->addWidget(ok, 1, 1);
  g->addWidget(cancel, 1, 2);
  // OK runs OnOK, which accepts the dialog after a successful save; Cancel leaves without touching
  // the file.
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CConfigDeviceKQTrackerDlg::DoModal()
{
  // A missing or unreadable configuration file ends here, before a window is shown.
  if (!OnInitDialog())
    return QDialog::Rejected;
  devKeysToDefault(*this);
  return uiExecDialog(*this);
}

bool CConfigDeviceKQTrackerDlg::OnInitDialog()
{
  struct Tab {
    QWidget* page;
    unsigned title;
  } tabs[] = {{&m_personal, IDS_KQ_TAB_PERSONAL},
              {&m_phone, IDS_KQ_TAB_PHONE},
              {&m_geoFence, IDS_KQ_TAB_FENCE},
              {&m_report, IDS_KQ_TAB_REPORT},
              {&m_service, IDS_KQ_TAB_SERVICE}};
  // The pages set up their controls before LoadConfig fills them with values further down.
  m_personal.OnInitDialog();
  m_phone.OnInitDialog();
  m_geoFence.OnInitDialog();
  m_report.OnInitDialog();
  m_service.OnInitDialog();
  for (const Tab& t : tabs) {
    // The pages are members of the dialog, not heap objects. They are destroyed before the QDialog
    // base deletes its children and detach from their parent as they go, so Qt does not delete
    // them a second time.
    t.page->setParent(m_tabs);
    auto* frame = new CThinFrame;
    // A frame that could not take the page is not yet in the tab widget and is deleted by hand.
    // Returning here also skips LoadConfig and InitTexts.
    if (!frame->ReplaceControl(t.page)) {
      delete frame;
      return true;  // stays open, unfilled
    }
    m_tabs->addTab(frame, uiLoadString(t.title));
  }
  if (!LoadConfig())
    return false;
  InitTexts();
  return true;
}

std::string CConfigDeviceKQTrackerDlg::FindConfigFile(std::string* rootOut) const
{
  namespace fs = std::filesystem;
  // Every removable root is searched, the first one too.
  for (const std::string& root : plat::RemovableRoots()) {
    const std::string folder = plat::ResolveNoCase(root, "Tracker/Setting/Config");
    for (const std::string& name : plat::FindFilesWithExtension(folder, ".cfg")) {
      const std::string found = folder + "/" + name;
      std::error_code ec;
      // The first match in root order wins, and the name must be spelled exactly so. With the
      // error code, a drive that vanishes during the search makes the test false instead of
      // throwing. rootOut is written on a match alone.
      if (name == "Tracker.cfg" && fs::is_regular_file(found, ec)) {
        if (rootOut)
          *rootOut = root;
        return found;
      }
    }
  }
  return std::string();
}

std::string CConfigDeviceKQTrackerDlg::GetToolPath() const
{
  std::string root;
  if (FindConfigFile(&root).empty())
    return std::string();
  // The separator is added when the root lacks one. The path is put together from the root that
  // holds the configuration file, without testing that the program exists there.
  if (!root.empty() && root.back() != '/')
    root += '/';
  return root + "Quimstrel.exe";
}

bool CConfigDeviceKQTrackerDlg::LoadConfig()
{
  const std::string path = FindConfigFile();
  // No tracker found: the dialog fails to open without a message, whereas a file that is found but
  // cannot be loaded is reported.
  if (path.empty())
    return false;
  KQTrackerConfig_S rec;
  if (CKQTrackerCfgFile::Load(rec, path) != 0) {
    AppMessageBox(uiLoadKyString(IDS_DEV_ERR_CONNECT).GetBuffer(), MB_OK | MB_ICONWARNING);
    return false;
  }
  // rec is local and gone after this call, so each page must keep what it needs until OnOK
  // collects the values.
  m_personal.SetConfig(rec);
  m_phone.SetConfig(rec);
  m_geoFence.SetConfig(rec);
  m_report.SetConfig(rec);
  m_service.SetConfig(rec);
  m_loaded = true;
  return true;
}

void CConfigDeviceKQTrackerDlg::InitTexts()
{
  setWindowTitle(uiLoadString(IDS_KQ_CONFIG_DEVICE));
  uiFindCtl<QPushButton>(this, 1)->setText(uiLoadString(IDS_BUTTON_OK));
  uiFindCtl<QPushButton>(this, 2)->setText(uiLoadString(IDS_BUTTON_CANCEL));
}

void CConfigDeviceKQTrackerDlg::OnOK()
{
  // The file is located and read again instead of keeping the record from opening. The pages write
  // into this fresh copy, so contents they do not set, such as the block of an untouched fence, go
  // back as they now stand in the file. If the drive has been removed meanwhile, the message
  // appears and the dialog stays open with the input intact.
  const std::string path = FindConfigFile();
  KQTrackerConfig_S rec;
  if (path.empty() || CKQTrackerCfgFile::Load(rec, path) != 0) {
    AppMessageBox(uiLoadKyString(IDS_DEV_ERR_CONNECT).GetBuffer(), MB_OK | MB_ICONWARNING);
    return;
  }
  m_personal.GetConfig(rec);
  m_phone.GetConfig(rec);
  m_geoFence.GetConfig(rec);
  m_report.GetConfig(rec);
  m_service.GetConfig(rec);
  // Accepting comes after a successful save; on failure the user can reconnect the tracker and
  // press OK again.
  if (CKQTrackerCfgFile::Save(rec, path) != 0) {
    AppMessageBox(uiLoadKyString(IDS_DEV_ERR_CONNECT).GetBuffer(), MB_OK | MB_ICONWARNING);
    return;
  }
  accept();
}
