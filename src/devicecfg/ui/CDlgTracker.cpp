/*
 * Shows live positions from an NMEA receiver and records them as a track in the active project.
 * Each fix reported to OnReceiverEvent sets a flag and queues UpdatePosition on the GUI thread,
 * which refreshes the text and gauges and adds track points. A one-second timer passes the newest
 * position on as a LiveGpsUpdate event and keeps the button's label current. The last stored point
 * is static, so panels share it, and the list of live panels is guarded by a mutex.
 */
#include "CDlgTracker.h"

#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <ctime>
#include <mutex>
#include <set>

#include "CEventTrigger.h"
#include "CNmeaReceiver.h"
#include "CProjectMgr.h"
#include "LogImport.h"
#include "UnitConv.h"
#include "appUi.h"
#include "kyGeo.h"
#include "qelRecords.h"
#include "devCfgUiResource.h"
#include "resource.h"
#include "uiCtl.h"
#include "uiStrings.h"
#include "uiUtil.h"

namespace {

constexpr int kTimerMs = 1000;
// The least distance between stored track points, 50 m; smaller moves add no point, so a resting
// receiver does not fill the track.
constexpr double kMinMoveKm = 0.05;

// Guarded pointers of the panels that are registered with a receiver; the
// receiver's thread only posts through one that is still listed.
std::mutex g_lock;
// Holds addresses of heap-allocated guarded pointers. An address is looked up here before it is
// dereferenced, so one that has already been deleted is recognised without being touched.
std::set<QPointer<CDlgTracker>*> g_live;

}  // namespace

double CDlgTracker::s_lastLat = 0;
double CDlgTracker::s_lastLon = 0;
int CDlgTracker::s_trackColor = 0;
int CDlgTracker::s_lineCount = 0;

// A null receiver selects the program-wide one.
CDlgTracker::CDlgTracker(QWidget* parent, CNmeaReceiver* receiver)
    : QWidget(parent), m_receiver(receiver ? receiver : &g_NmeaReceiver())
{
  setObjectName(uiDlgName(IDD_TRACKER));
  m_button = uiMakeCtl<QPushButton>(this, IDC_TRACKER_START);
  m_ports = uiMakeCtl<QComboBox>(this, IDC_TRACKER_PORTS);
  m_text = new QPlainTextEdit(this);
  m_text->setReadOnly(true);
  uiSetCtlId(m_text, IDC_TRACKER_TEXT);
  m_gauges = devMakeGauges(this);
  uiSetCtlId(m_gauges.speed, IDC_TRACKER_SPEED);
  uiSetCtlId(m_gauges.compass, IDC_TRACKER_COMPASS);
  m_self = new QPointer<CDlgTracker>(this);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_live.insert(m_self);
  }
  // The clock, in whole seconds since the epoch; UpdatePosition takes both the track's name and
  // the point times from it.
  m_now = [] { return static_cast<int64_t>(std::time(nullptr)); };
  connect(m_button, &QPushButton::clicked, this, [this] { OnTracking(); });
  connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
  m_timer.start(kTimerMs);
  InitControls();
  resize(450, 700);
}

CDlgTracker::~CDlgTracker()
{
  m_timer.stop();
  {
    // Taking the lock waits for an OnReceiverEvent that is still using the guarded pointer.
    // Erasing must come before the delete, since the receiver is not disconnected here and may
    // still pass the old address.
    std::lock_guard<std::mutex> lock(g_lock);
    g_live.erase(m_self);
  }
  // Calls already posted hold the guarded pointer's copy and find nothing.
  delete m_self;
}

void CDlgTracker::InitControls()
{
  m_button->setText(uiLoadString(m_receiver->IsConnected() ? IDS_STOP_TRACKING : IDS_TRACKING));
  m_ports->clear();
  // Auto scan takes index 0, so every other index equals its port number (index 5 is "Com5") and
  // OnTracking can pass it on unchanged.
  m_ports->addItem(uiLoadString(IDS_TRACKER_AUTO_SCAN));
  for (int i = 1; i <= 128; ++i)
    m_ports->addItem(QStringLiteral("Com%1").arg(i));
  m_ports->setCurrentIndex(0);
}

void CDlgTracker::OnReceiverEvent(int kind, void* user, const void*)
{
  if (kind != 0)
    return;
  auto* self = static_cast<QPointer<CDlgTracker>*>(user);
  std::lock_guard<std::mutex> lock(g_lock);
  // The order matters: self may be dereferenced only once it has been found in the list.
  if (!g_live.count(self) || !*self)
    return;
  CDlgTracker* panel = self->data();
  panel->m_newFix.store(true, std::memory_order_release);
  // The update touches widgets and the project: the GUI thread does it.
  QPointer<CDlgTracker> guard = *self;
  QMetaObject::invokeMethod(
      panel, [guard] {
        if (guard)
          guard->UpdatePosition();
      },
      Qt::QueuedConnection);
}

// Works as a switch on the receiver's state: a connected receiver is stopped and its track
// finished, otherwise a connection is tried. The button's label is left to OnTimer, so it can lag
// by up to a second.
void CDlgTracker::OnTracking()
{
  if (m_receiver->IsConnected()) {
    m_receiver->Disconnect();
    if (m_trackingTrack) {
      // The zoom levels are built before the event is fired, so its listeners meet a track that
      // already has them. The track stays in the project; only the panel's pointer is dropped, and
      // the next recording starts a new one.
      m_trackingTrack->BuildZoomLevels();
      evDBModified_S mod{DBModLineAdded, m_trackingTrack->GetKey(), 0};
      CEventTrigger::g_EventTrigger().Fire<DBModified>(0, mod);
    }
    m_trackingTrack = nullptr;
    return;
  }
  const int index = m_ports->currentIndex();
  m_receiver->Connect(index <= 0 ? 0 : index, OnReceiverEvent, m_self);
  if (!m_receiver->IsConnected())
    AppMessageBox(uiLoadKyString(IDS_TRACKER_CONNECT_FAIL).GetBuffer(), MB_OK);
}

void CDlgTracker::UpdatePosition()
{
  double lat = 0, lon = 0, alt = 0;
  float speed = 0, heading = 0;
  m_receiver->GetLatLon(lat, lon);
  m_receiver->GetSpeedKmh(speed);
  m_receiver->GetHeading(heading);
  m_receiver->GetAltitude(alt);
  kyWStr_C text, line, value, unit;
  // The lines in the interface language, each ended by CR LF.
  line.Format(uiLoadKyString(IDS_TRACKER_LAT_LON).GetBuffer(), lat, lon);
  text.AppendStr(line);
  text.Append(u"\r\n");
  g_UnitConv().FormatSpeed(speed, value, unit, 0);
  line.Format(uiLoadKyString(IDS_TRACKER_SPEED).GetBuffer(), value.GetBuffer(), unit.GetBuffer());
  text.AppendStr(line);
  text.Append(u"\r\n");
  // The gauge takes the speed in km/h, while the text line above shows it converted to the user's
  // unit.
  m_gauges.setSpeed(speed);
  const std::u16string compass = m_receiver->GetCompassText();
  line.Format(uiLoadKyString(IDS_TRACKER_HEADING).GetBuffer(), compass.c_str(), static_cast<int>(heading));
  text.AppendStr(line);
  text.Append(u"\r\n");
  m_gauges.setHeading(heading);
  g_UnitConv().FormatAltitude(alt, value, unit);
  line.Format(uiLoadKyString(IDS_TRACKER_ALTITUDE).GetBuffer(), value.GetBuffer(), unit.GetBuffer());
  text.AppendStr(line);
  text.Append(u"\r\n");
  m_text->setPlainText(uiQStr(text));

  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = mgr.GetActiveProj();
  // Without an active project the display is still updated, but nothing is recorded.
  if (!proj)
    return;
  // Points are stamped with the time at which the fix is handled here, not with a time from the
  // receiver.
  const int64_t nowSeconds = m_now();
  kyFileTime_S now;
  now.Set(nowSeconds, 0);
  if (!m_trackingTrack) {
    // Track names use the local time of the start.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(nowSeconds).toLocalTime();
    kyWStr_C name;
    name.Format(u"Tracking%2d%2d%2d_%2d%2d", local.date().year(), local.date().month(), local.date().day(),
                local.time().hour(), local.time().minute());
    m_trackingTrack = AddLogTrack(proj, mgr.GetRouteType(), name.GetBuffer(), now, s_trackColor);
    // The pointer stays null on failure, so the next fix tries again to create the track.
    if (!m_trackingTrack)
      return;
    // Clears the last point of an earlier track, which could hold back the first fix of this one.
    // From (0, 0) the first fix passes the distance test unless it lies within 50 m of there.
    s_lastLat = s_lastLon = 0;
  }
  // Measured from the last stored point, not from the last fix, so slow movement adds up: with
  // steps of 20 m in one direction the distances are 20, 40 and 60 m, and the third fix is stored.
  if (kyGeoDistanceKm(s_lastLon, s_lastLat, lon, lat) > kMinMoveKm) {
    AddLogTrackPoint(proj, m_trackingTrack, kyGeoPoint_S(lon, lat, alt), now, speed, 0, 0, 0, 0, 0, 0, 0, 0);
    s_lastLat = lat;
    s_lastLon = lon;
  }
}

void CDlgTracker::OnTimer()
{
  // Reads and clears the flag in one step, so a fix arriving meanwhile is kept for the next tick.
  // Several fixes within a second lead to one event with the newest position.
  if (m_newFix.exchange(false, std::memory_order_acq_rel)) {
    double lat = 0, lon = 0;
    float heading = 0;
    m_receiver->GetLatLon(lat, lon);
    m_receiver->GetHeading(heading);
    evLiveGpsUpdate_S update{lat, lon, heading};
    CEventTrigger::g_EventTrigger().Fire<LiveGpsUpdate>(0, update);
  }
  m_button->setText(uiLoadString(m_receiver->IsConnected() ? IDS_STOP_TRACKING : IDS_TRACKING));
}

void CDlgTracker::AppendLine(const kyWChar* text, bool show)
{
  if (text) {
    if (++s_lineCount > 200) {
      m_messageText.Empty();
      s_lineCount = 1;
    }
    m_messageText.Append(text);
    m_messageText.Append(u"\r\n");
  }
  if (show) {
    m_text->setPlainText(uiQStr(m_messageText));
    // The scroll bar of a plain text edit counts lines: with 25 lines it goes to 15, which leaves
    // the last ten in view.
    if (s_lineCount > 10)
      m_text->verticalScrollBar()->setValue(s_lineCount - 10);
  }
}

void CDlgTracker::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  // A smaller panel keeps its previous arrangement. At the initial 450 by 700 the button starts at
  // x 165, the port list at 291, and the text box gets a height of 235.
  if (w < 100 || h < 200)
    return;
  const int x = (w - 120) / 2;
  m_button->setGeometry(x, 3, 120, 30);
  m_ports->setGeometry(x + 126, 8, 100, 25);
  m_gauges.speed->setGeometry(3, 36, w - 6, 210);
  m_gauges.compass->setGeometry(3, 249, w - 6, 210);
  m_text->setGeometry(3, 462, w - 6, h - 465);
}
