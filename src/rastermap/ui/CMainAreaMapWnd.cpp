/*
 * Draws the project's lines, points and labels over the raster map and turns mouse, button, menu
 * and project events into selections and edits. Hovered and picked records are kept as keys and
 * resolved when used, because a record may be deleted in between. The base class handles the
 * pointer first and m_nMouseState then selects the cursor and the kind of drag. Moves, removals
 * and undo run with m_bBusy set, which suppresses painting until the records are settled. Drawing
 * and hit tests repeat a point at each turn of 360 degrees, since a view can cross 180 degrees or
 * be wider than the globe.
 */
#include "CMainAreaMapWnd.h"

#include "CPlacemarkPropDlg.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "CEventTrigger.h"
#include "CGeoCoord.h"
#include "CPhoto.h"
#include "CPhotoManager.h"
#include "CProjectMgr.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "kyPtrList.h"
#include "mapObjHdl.h"
#include "mapTrackCmds.h"
#include "mapView.h"
#include "platDirs.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "resStrings.h"
#include "resource.h"
#include "rmapLayer.h"
#include "uiStrings.h"
#include "undoStack.h"

// Display switches shared by all map windows. OnCommand toggles them, and drawing, picking and the
// popups read them, so a record that is switched off cannot be clicked either.
bool g_bShowCalibPoints = false;
bool g_bShowExternalPOIs = false;
bool g_bShowInfoTip = false;

// One shared set of hooks, created on the first call. The window's constructor already uses
// makeInfoPopup, so a hook set after that comes too late for its popup.
RasterMapHooks_S& rmapHooks()
{
  static RasterMapHooks_S hooks;
  return hooks;
}

namespace {

// Command ids of the buttons and menus.
enum : int {
  kCmdZoomIn = 144,
  kCmdZoomOut = 133,
  kCmdUndo = 333,
  kCmdRedo = 332,
  kCmdAreaSelect = 336,
  // Not a command: just the picture of the area select button while that mode is on.
  kIconAreaSelectOn = 337,
  // Some actions have several ids, such as 334, 32956 and 32981 for removing the selection. A new
  // id needs a case in both GetCmdState and OnCommand.
  kCmdRemove = 334,
  kCmdProperty = 315,
  kCmdSplitTrack = 33021,
  kCmdSplitTrackFrame = 33019,
  kCmdDeletePoint = 32961,
  kCmdDeleteSelected = 32956,
  kCmdRemoveSelectedFrame = 32981,
  kCmdProperties = 32849,
  kCmdPropertiesFrame = 32982,
  kCmdAddPOI = 32800,
  kCmdAreaZoom = 32841,
  kCmdFitToWindow = 32840,
  kCmdAddCalibPoint = 32919,
  kCmdToggleCalib = 32923,
  kCmdToggleExternal = 32927,
  kCmdToggleInfoTip = 32943,
  kCmdAddRoute = 32955,
  kCmdStartLineHere = 32958,
  kCmdExtendLine = 32960,
  // Answered and doing nothing: no menu or toolbar carries them.
  kCmdViaPoints = 32963,
  kCmdAddPOIHere = 32853,
  kCmdCalibPointHere = 32924,
  kCmdCentreOnPOI = 32801,
  kCmdShowPOIList = 32802,
  // The framework's print, print without the dialog, and print preview.
  kCmdPrint = 57607,
  kCmdPrintDirect = 57608,
  kCmdPrintPreview = 57609,
};
constexpr int kButtonTimerMs = 500;
// Half the side of the square searched around the pointer: 4 gives an 8 by 8 pixel box for
// picking, and the 8 below a 16 by 16 box for snapping to a POI.
constexpr int kPickHalf = 4;
constexpr int kSnapHalf = 8;

// This asks for the POI project while Project() returns the active one; DrawObjects needs both to
// be present.
bool ProjectOpen() { return CProjectMgr::g_PrjMgr().GetActivePOIProj() != nullptr; }
qelProj_C* Project() { return CProjectMgr::g_PrjMgr().GetActiveProj(); }

// Accepts null, so the result of a selection or pick can be passed without a test of its own.
bool IsType(const qelObj_C* obj, uint8_t type) { return obj && obj->GetUserType() == type; }

// The pictures of the map buttons: our own, drawn once.
QIcon ButtonIcon(int id)
{
  QImage img(20, 20, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(40, 60, 110);
  p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (id) {
  case kCmdZoomIn:
    p.drawLine(QPointF(5, 10), QPointF(15, 10));
    p.drawLine(QPointF(10, 5), QPointF(10, 15));
    break;
  case kCmdZoomOut:
    p.drawLine(QPointF(5, 10), QPointF(15, 10));
    break;
  case kCmdUndo:
  case kCmdRedo: {
    QPainterPath path;
    // Redo is undo mirrored about x = 10: 15 becomes 5, 8 becomes 12 and 9 becomes 11, while the
    // heights stay the same.
    const bool undo = id == kCmdUndo;
    path.moveTo(undo ? 15 : 5, 14);
    path.cubicTo(undo ? 15 : 5, 6, undo ? 8 : 12, 5, undo ? 5 : 15, 8);
    p.drawPath(path);
    p.drawLine(QPointF(undo ? 5 : 15, 8), QPointF(undo ? 5 : 15, 4));
    p.drawLine(QPointF(undo ? 5 : 15, 8), QPointF(undo ? 9 : 11, 9));
    break;
  }
  case kCmdAreaSelect:
  case kIconAreaSelectOn:
    p.setPen(QPen(ink, 1.5, Qt::DashLine));
    p.setBrush(id == kIconAreaSelectOn ? QColor(90, 150, 230, 160) : QColor(Qt::transparent));
    p.drawRect(QRectF(3.5, 4.5, 13, 11));
    break;
  case kCmdRemove:
    p.setPen(QPen(QColor(200, 30, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(15, 15));
    p.drawLine(QPointF(15, 5), QPointF(5, 15));
    break;
  case kCmdProperty:
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.drawLine(QPointF(10, 9), QPointF(10, 14));
    p.drawPoint(QPointF(10, 6));
    break;
  // An id without a picture yields a fully transparent icon rather than an error.
  default:
    break;
  }
  return QIcon(QPixmap::fromImage(img));
}

const char kButtonLook[] =
    "QToolButton { background: transparent; border: 1px solid transparent; border-radius: 3px; }"
    "QToolButton:hover { background: #ffffff; border-color: #8c98b4; }"
    "QToolButton:pressed { background: #d5dcea; border-color: #8c98b4; }";

// CreateControls builds one button per id listed here. A new one also needs a picture in
// ButtonIcon, a tip in TipOf and a place in PlaceButtons.
const int kButtonIds[] = {kCmdZoomIn, kCmdZoomOut, kCmdUndo, kCmdRedo, kCmdAreaSelect, kCmdRemove, kCmdProperty};
unsigned TipOf(int id)
{
  switch (id) {
  case kCmdZoomIn: return IDS_MAP_ZOOM_IN;
  case kCmdZoomOut: return IDS_MAP_ZOOM_OUT;
  case kCmdUndo: return IDS_MAP_UNDO;
  case kCmdRedo: return IDS_MAP_REDO;
  case kCmdAreaSelect: return IDS_MAP_AREA_SELECTION;
  case kCmdRemove: return IDS_MAP_REMOVE;
  default: return IDS_MAP_PROPERTY;
  }
}

// Our own pointer pictures from the data folder; Qt's shape when one cannot
// be read.
enum MapCursor_E { kCurHandOpen, kCurHandClosed, kCurCross, kCurPoint, kCurCount };

QCursor MapCursor(MapCursor_E kind)
{
  // Indexed by MapCursor_E, so the rows must keep the order of the enumerators. The two numbers
  // are the hot spot within the picture, which for the pointing hand lies near the top at 12, 2.
  static const struct {
    const char* file;
    int hotX, hotY;
    Qt::CursorShape fallback;
  } kCursors[kCurCount] = {{"cursor_hand_open.png", 16, 16, Qt::OpenHandCursor},
                           {"cursor_hand_closed.png", 16, 16, Qt::ClosedHandCursor},
                           {"cursor_cross.png", 16, 16, Qt::CrossCursor},
                           {"cursor_point.png", 12, 2, Qt::PointingHandCursor}};
  static QPixmap pictures[kCurCount];
  static bool loaded[kCurCount] = {};
  // Marked as loaded before the attempt, so a missing file is looked for once per run and not at
  // each mouse move. The picture then stays null, which selects Qt's shape below.
  if (!loaded[kind]) {
    loaded[kind] = true;
    pictures[kind].load(QString::fromStdString(plat::DataDir() + "/icons/" + kCursors[kind].file));
  }
  if (pictures[kind].isNull())
    return QCursor(kCursors[kind].fallback);
  return QCursor(pictures[kind], kCursors[kind].hotX, kCursors[kind].hotY);
}

QCursor HandCursor(bool closed) { return MapCursor(closed ? kCurHandClosed : kCurHandOpen); }

}  // namespace

CMainAreaMapWnd::CMainAreaMapWnd(QWidget* parent) : AreaMapWnd_V(parent)
{
  // Label fonts: the default and three more, each a step larger and heavier.
  m_fonts[0] = font();
  const int weights[3] = {300, 500, 900};
  QFont f = m_fonts[0];
  // A font set in pixels reports a point size of -1; 9 is then the starting size.
  double size = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
  for (int i = 1; i <= 3; ++i) {
    // The factors are 6/5, 7/6 and 8/7, so a 9 point font gives 10.8, 12.6 and 14.4 points, equal
    // steps of 1.8.
    size = size * (i + 5) / (i + 4);
    f.setPointSizeF(size);
    f.setWeight(QFont::Weight(weights[i - 1]));
    m_fonts[i] = f;
  }
  // What the window's creation does: this window has no inner toolbar.
  HideInnerToolbar();
  CreateControls();
  m_popup = rmapHooks().makeInfoPopup(this);
  // Events that arrive while the window has no map are dropped here, so HandleEvent can rely on
  // one being present when it is called.
  m_events.Subscribe([this](int32_t eventId, void* data) {
    if (GetMap())
      HandleEvent(eventId, data);
  });
}

void CMainAreaMapWnd::CreateControls()
{
  // The object name built from the id is the only link between a command and its button: Button()
  // searches by it, so both must use the same pattern.
  for (int id : kButtonIds) {
    auto* b = new QToolButton(this);
    b->setObjectName(QStringLiteral("ctl_%1").arg(id));
    b->setIcon(ButtonIcon(id));
    // Remembers which picture is shown, so UpdateButtonStates can tell whether it has to be
    // replaced.
    b->setProperty("iconId", id);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    // The buttons stand on the light map whatever the skin: under the pointer
    // they light up rather than take the skin's dark face, which would hide
    // their dark signs.
    b->setStyleSheet(QString::fromLatin1(kButtonLook));
    // Without focus on the buttons, a click on one leaves the keyboard with the map.
    b->setFocusPolicy(Qt::NoFocus);
    b->resize(20, 20);
    connect(b, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
  }
  // These two look the buttons up by name, so they follow the loop that creates them.
  UpdateButtonTips();
  UpdateButtons();
  m_timer = new QTimer(this);
  m_timer->setInterval(kButtonTimerMs);
  connect(m_timer, &QTimer::timeout, this, [this] {
    // Stopped during the work and started afresh, so the next 500 ms count from the end of the
    // update.
    m_timer->stop();
    UpdateButtonStates();
    m_timer->start(kButtonTimerMs);
  });
  m_timer->start();
}

// Out of line: the popup's type is complete only here.
CMainAreaMapWnd::~CMainAreaMapWnd() = default;

// Null when there is no such button, which the callers test. The search is limited to direct
// children, so a control nested deeper with the same name is not found.
QToolButton* CMainAreaMapWnd::Button(int id) const
{
  return findChild<QToolButton*>(QStringLiteral("ctl_%1").arg(id), Qt::FindDirectChildrenOnly);
}

// Drops the selection and the hover key as well as the add mode, so nothing from the previous view
// is drawn or edited in the new one.
void CMainAreaMapWnd::ResetView()
{
  AreaMapWnd_V::ResetView();
  m_selection.Clear();
  m_hover = qelObjKey_S();
  m_bHoverDraw = false;
  m_nAddMode = kAddNone;
}

void CMainAreaMapWnd::ZoomTo(const kyGeoPoint_S& pos, int zoom)
{
  // The longitude is brought into -180..180 first, so 190 becomes -170.
  g_MapCoordSys().SetView(WrappedLon(pos.lon), pos.lat, zoom, m_rcView.width(), m_rcView.height());
  // Makes the next paint report the new centre and zoom through callWndZoomTo.
  m_bViewChanged = true;
  update();
}

// ---- services for the handlers ---------------------------------------------

int CMainAreaMapWnd::DistanceUnit() const { return rmapHooks().distanceUnit(); }
int CMainAreaMapWnd::LatLongUnit() const { return rmapHooks().latLongUnit(); }
QString CMainAreaMapWnd::ResText(unsigned id) const { return uiLoadString(id); }
QRect CMainAreaMapWnd::ClientToScreen(const QRect& r) const { return QRect(mapToGlobal(r.topLeft()), r.size()); }

bool CMainAreaMapWnd::PointerPos(QPoint& p) const
{
  // A position set by SetPointerForTest replaces the real pointer until that method is called with
  // null.
  p = m_testPointerSet ? m_testPointer : mapFromGlobal(QCursor::pos());
  return true;
}

void CMainAreaMapWnd::SetPointerForTest(const QPoint* p)
{
  m_testPointerSet = p != nullptr;
  if (p)
    m_testPointer = *p;
}

void CMainAreaMapWnd::DrawObject(QPainter& p, qelObj_C* obj, bool labelled, bool emphasised, QPoint offset)
{
  qelObjHdlPtr_C h(obj);
  if (!h)
    return;
  // An emphasised object gets its label after the icon and so on top of it; an ordinary one gets
  // the icon on top of its label.
  if (emphasised) {
    h->Draw(*this, p, offset, false, false);
    h->DrawLabel(*this, p, offset, m_fonts[3], 3, QColor(kLabelNormal));
  } else {
    if (labelled)
      h->DrawLabel(*this, p, offset, m_fonts[2], 2, QColor(kLabelNormal));
    h->Draw(*this, p, offset, false, false);
  }
}

// ---- painting --------------------------------------------------------------

void CMainAreaMapWnd::paintEvent(QPaintEvent* event)
{
  // An edit can cause a repaint while its records are half changed; m_bBusy holds painting off for
  // that time, and the editing methods call update() once they have cleared it.
  if (!m_tab.IsFront() || m_bBusy)
    return;
  // Must come before the base class paints, since a resize merely sets the flag and leaves the
  // view rectangle to be worked out here.
  if (m_bRecalc)
    RecalcViewRect(nullptr);
  AreaMapWnd_V::paintEvent(event);
  // The rubber lines of line drawing and point dragging, to the pointer.
  if ((m_bLineDrawing || m_bPointDrag) && m_lineTool.GetCount() > 0 && HasMapImage()) {
    QPainter p(this);
    m_lineTool.DrawRubber(p, m_ptLast);
    m_bRubberShown = true;
  }
  // Reported once per change, after the map has been painted. Without a map image the flag stays
  // set and the report waits for a later paint.
  if (m_bViewChanged && HasMapImage()) {
    const MapCoordSys_C& cs = g_MapCoordSys();
    rmapHooks().callWndZoomTo(cs.centreLon, cs.centreLat, cs.zoom);
    m_bViewChanged = false;
  }
  m_bRecalc = false;
}

void CMainAreaMapWnd::DrawRasterLayers(QPainter& p, const QRect& r)
{
  const MapCoordSys_C& cs = g_MapCoordSys();
  // The layer manager is shared, so it gets this window's centre and zoom before each drawing.
  MapLayerMgr_C& layers = g_MapLayerMgr();
  layers.SetViewAll(this, kyGeoPoint_S(cs.centreLon, cs.centreLat, kyGeoUnset), cs.zoom);
  layers.DrawAll(p, r);
}

// Used for drawing and picking alike, so a hidden record cannot be hit. A POI that belongs to
// another map shows only with the external POI switch on, and a VP is never shown by itself.
bool CMainAreaMapWnd::IsObjectVisible(qelObj_C* obj) const
{
  if (!obj)
    return false;
  switch (obj->GetUserType()) {
  case qelUT_CP:
    return g_bShowCalibPoints;
  case qelUT_POI:
    return g_bShowExternalPOIs || static_cast<qelPOI_C*>(obj)->GetMap() == GetMap();
  case qelUT_VP:
    return false;
  default:
    return true;
  }
}

bool CMainAreaMapWnd::CanDrawObject(qelObj_C* obj) const
{
  // The first selected object is left out because DrawObjects draws it later, on top and with the
  // drag offset. Drawing it here too would leave a second picture at its old place during a drag.
  if (!obj || obj == m_selection.GetFirst() || (m_bObjectDrag && obj == GetHoverObject()) || !IsObjectVisible(obj))
    return false;
  if (IsType(obj, qelUT_POI)) {
    kyPtrList_C vps;
    // A POI that has VP records is not drawn in the ordinary passes; it can still appear as a
    // selected or hovered object.
    if (static_cast<qelPOI_C*>(obj)->QueryVPs(&vps) > 0)
      return false;
  }
  return true;
}

bool CMainAreaMapWnd::CanDrawLabel(qelObj_C* obj) const
{
  return CanDrawObject(obj) && !IsType(obj, qelUT_CP) && !IsType(obj, qelUT_Line);
}

bool CMainAreaMapWnd::CanDrawPrimary(qelObj_C* obj) const
{
  // During a point drag the selected line is left to the line tool's own drawing in DrawEditStart.
  return obj && IsObjectVisible(obj) && !(IsType(obj, qelUT_Line) && m_nMouseState == kPointDrag);
}

// The order of the passes is the stacking order: lines, labels, point icons, the further selected
// objects, the first selected one, and the hovered object on top.
void CMainAreaMapWnd::DrawObjects(QPainter& p, const QRect& r)
{
  qelProj_C* proj = Project();
  if (!GetMap() || !ProjectOpen() || !proj)
    return;
  const int zoom = GetZoom();
  qelTypeMask_S lines;
  lines.Fill(0);
  lines.Add(qelUT_Line);
  // Lines are asked for without the area: the project's area test takes a
  // flat line's box (an east-west or north-south track) for no area at all.
  // Each line's own drawing keeps to its segments inside the view.
  kyPtrList_C found;
  proj->QueryObjects(&found, nullptr, kyGeoQuad_C(), lines, nullptr, zoom);
  for (kyPtrNode_S* pos = found.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(found.GetNext(pos));
    if (CanDrawObject(obj) && IsType(obj, qelUT_Line))
      qelLineHdl_C(obj).Draw(*this, p, QPoint(), false, false);
  }
  qelTypeMask_S points;
  points.Fill(0);
  points.Add(qelUT_POI);
  if (g_bShowCalibPoints)
    points.Add(qelUT_CP);
  kyPtrList_C pois;
  proj->QueryObjects(&pois, nullptr, PointsQuad(r), points, nullptr, zoom);
  // A separate pass for the labels, so that no label covers the icon of a neighbouring point drawn
  // before it.
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(pois.GetNext(pos));
    if (CanDrawLabel(obj))
      if (qelObjHdlPtr_C h(obj); h)
        for (const QPoint& turn : TurnOffsets(obj))
          h->DrawLabel(*this, p, turn, m_fonts[2], 2, QColor(kLabelNormal));
  }
  for (kyPtrNode_S* pos = pois.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(pois.GetNext(pos));
    if (CanDrawObject(obj))
      if (qelObjHdlPtr_C h(obj); h)
        for (const QPoint& turn : TurnOffsets(obj))
          h->Draw(*this, p, turn, false, false);
  }
  qelObjList_C sel;
  m_selection.FillList(sel);
  qelObj_C* first = sel.GetFirst();
  for (kyPtrNode_S* pos = sel.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(sel.GetNext(pos));
    // The first selected object is skipped here because it follows below with its stronger look,
    // its label and the drag offset.
    if (obj != first)
      if (qelObjHdlPtr_C h(obj); h)
        for (const QPoint& turn : TurnOffsets(obj))
          h->Draw(*this, p, turn, true, false);
  }
  if (first && CanDrawPrimary(first)) {
    if (qelObjHdlPtr_C h(first); h) {
      for (const QPoint& turn : TurnOffsets(first)) {
        // The drag offset is added to each turn of the globe, so the copies of a point move
        // together.
        const QPoint offset = (m_bObjectDrag ? m_ptDragOffset : QPoint()) + turn;
        h->Draw(*this, p, offset, true, true);
        if (!IsType(first, qelUT_Line) && !IsType(first, qelUT_WP))
          h->DrawLabel(*this, p, offset, m_fonts[3], 3, QColor(kLabelNormal));
      }
    }
  }
  qelObj_C* hover = GetHoverObject();
  // m_bHoverDraw is true just for the immediate repaint the hover code asks for. An ordinary
  // repaint therefore draws the map without the hover look.
  if (m_bHoverDraw && hover && IsObjectVisible(hover)) {
    if (qelObjHdlPtr_C h(hover); h) {
      // If the hovered object is also the first selected one, it already has its icon and label. A
      // selected line merely gains a label here, and a track point is drawn again because its
      // label was left out above.
      if (hover != first || IsType(hover, qelUT_WP)) {
        for (const QPoint& turn : TurnOffsets(hover)) {
          h->Draw(*this, p, turn, false, false);
          h->DrawLabel(*this, p, turn, m_fonts[3], 3, QColor(kLabelHover));
        }
      } else if (IsType(hover, qelUT_Line)) {
        h->DrawLabel(*this, p, QPoint(), m_fonts[3], 3, QColor(kLabelHover));
      }
    }
  }
}

kyGeoQuad_C CMainAreaMapWnd::PointsQuad(const QRect& r) const
{
  // Past 180 degrees (or -180) the points drawn there are stored at the
  // other end of the longitudes: all are asked for, their drawing and hit
  // tests keep to the rectangle.
  const kyGeoQuad_C quad = PixelRectToGeo(r);
  return quad.min.lon < -180 || quad.max.lon > 180 ? kyGeoQuad_C() : quad;
}

namespace {

// The position of a record drawn by its own place (a POI or a track point);
// false for any other record.
bool PlaceOf(qelObj_C* obj, kyGeoPoint_S& c)
{
  // A longitude that is not finite also counts as no place, because no turn of the globe can be
  // worked out from it.
  if (IsType(obj, qelUT_POI))
    c = static_cast<qelPOI_C*>(obj)->GetCoord();
  else if (IsType(obj, qelUT_WP))
    c = static_cast<qelWayPoint_C*>(obj)->GetCoord();
  else
    return false;
  return std::isfinite(c.lon);
}

}  // namespace

std::vector<QPoint> CMainAreaMapWnd::TurnOffsets(qelObj_C* obj) const
{
  kyGeoPoint_S c;
  // A line has no single place and gets one zero offset, so the drawing loops still run once for
  // it. A point outside the view gets an empty list and is not drawn at all.
  if (!PlaceOf(obj, c))
    return {QPoint()};
  // The view may be wider than the globe (the coarsest levels): the POI is at
  // each turn whose place lies on it, or near enough that its icon or its
  // label (which runs to the right) reaches it.
  constexpr int kLeftMargin = 300, kRightMargin = 32;
  // Bounds the loop should the view's longitudes span an absurd range.
  constexpr size_t kMaxTurns = 64;
  const MapCoordSys_C& cs = g_MapCoordSys();
  const double west = cs.leftLon - kLeftMargin * cs.degX[cs.zoom];
  const double east = cs.leftLon + (cs.width + kRightMargin) * cs.degX[cs.zoom];
  std::vector<QPoint> turns;
  // Handlers draw at the stored position plus an offset, so each turn is expressed as a distance
  // in pixels from that position.
  const QPoint stored = GeoToPixel(c);
  // With a view from -200 to 200 degrees and a point at 170, k starts at ceil(-370 / 360) = -1.
  // The point is drawn at -190 and at 170; k = 1 would give 530, past the east edge.
  for (double k = std::ceil((west - c.lon) / 360); k * 360 + c.lon <= east && turns.size() < kMaxTurns; ++k) {
    kyGeoPoint_S moved = c;
    moved.lon += 360 * k;
    turns.push_back(k == 0 ? QPoint() : GeoToPixel(moved) - stored);
  }
  return turns;
}

QPoint CMainAreaMapWnd::TurnOffsetNear(qelObj_C* obj, const QPoint& at) const
{
  kyGeoPoint_S c;
  if (!PlaceOf(obj, c))
    return QPoint();
  // A click at 185 degrees on a point stored at -175 gives 360 / 360 = 1, so the offset is that of
  // one turn to the east. A click near the stored place gives 0 and no offset.
  const double k = std::round((PixelToGeo(at).lon - c.lon) / 360);
  if (!std::isfinite(k) || k == 0)
    return QPoint();
  kyGeoPoint_S moved = c;
  moved.lon += 360 * k;
  return GeoToPixel(moved) - GeoToPixel(c);
}

void CMainAreaMapWnd::DrawEditStart(QPainter& p, const QRect&)
{
  // An empty line tool has no edit in progress and nothing to draw.
  if (m_lineTool.GetCount() > 0)
    if (qelLine_C* line = m_lineTool.GetLine())
      qelLineHdl_C(line).Draw(*this, p, QPoint(), false, true);
}

// ---- picking and selection -------------------------------------------------

qelObj_C* CMainAreaMapWnd::PickAt(int x, int y)
{
  return FindObjectAt(QRect(x - kPickHalf, y - kPickHalf, 2 * kPickHalf, 2 * kPickHalf), QPoint(x, y));
}

qelObj_C* CMainAreaMapWnd::FindObjectAt(const QRect& box, QPoint point)
{
  // Each pick starts by forgetting the picked track point, so even a hover changes it. Code that
  // needs the point has to read it before the next pick.
  m_pickedPoint = qelObjKey_S();
  qelProj_C* proj = Project();
  if (!GetMap() || !proj)
    return nullptr;
  qelTypeMask_S mask;
  mask.Fill(0);
  mask.Add(qelUT_POI);
  if (g_bShowCalibPoints)
    mask.Add(qelUT_CP);
  // Lines first, as the project lists them, and without the area, as for
  // drawing (their hit test keeps to the box); then the points in the box.
  kyPtrList_C found;
  qelTypeMask_S lineMask;
  lineMask.Fill(0);
  lineMask.Add(qelUT_Line);
  proj->QueryObjects(&found, nullptr, kyGeoQuad_C(), lineMask, nullptr, GetZoom());
  // Appended to the same list behind the lines; the choice below relies on points coming after
  // lines.
  proj->QueryObjects(&found, nullptr, PointsQuad(box), mask, nullptr, GetZoom());
  if (found.IsEmpty())
    return nullptr;
  const double half = box.width() / 2.0;
  qelObj_C* first = m_selection.GetFirst();
  qelObj_C* best = nullptr;
  double bestDist = 0;
  for (kyPtrNode_S* pos = found.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(found.GetNext(pos));
    if (!IsObjectVisible(obj))
      continue;
    qelObjHdlPtr_C h(obj);
    if (!h)
      continue;
    // A POI is hit where it is drawn, at the turn of the globe clicked.
    const QPoint turn = TurnOffsetNear(obj, point);
    // The handler tests against the stored position, so the box and the pointer are moved back by
    // the turn rather than the record forward. A negative result means no hit.
    const double d = h->HitTest(*this, box.translated(-turn), point - turn);
    if (d < 0 || d > half)
      continue;
    const bool isPoint = IsType(obj, qelUT_POI) || IsType(obj, qelUT_CP);
    // A selected line keeps the click over the POIs that lie on it.
    if (isPoint && IsType(first, qelUT_Line)) {
      // With a line selected, a POI on it is passed over when the line itself lies under the
      // pointer, so the line's points can still be grabbed there.
      const double onLine = qelObjHdlPtr_C(first)->HitTest(*this, box, point);
      if (onLine >= 0 && onLine < half)
        continue;
    }
    if (!best || d < bestDist || (isPoint && IsType(best, qelUT_Line))) {
      best = obj;
      bestDist = d;
    }
  }
  // A hit on a line is narrowed to one of its track points if one lies in the box. The point is
  // then returned in place of the line, and m_pickedPoint tells the callers that a point drag is
  // possible.
  if (IsType(best, qelUT_Line)) {
    qelLineHdl_C line(best);
    if (qelWayPoint_C* wp = line.PickPointAt(*this, box, point)) {
      m_pickedPoint = wp->GetKey();
      return wp;
    }
  }
  return best;
}

// Finds the POI that a dragged point or a drawn line snaps to. It searches a wider box than
// PickAt, considers nothing but POIs and leaves m_pickedPoint alone.
qelObj_C* CMainAreaMapWnd::PickPOIAt(int x, int y)
{
  qelProj_C* proj = Project();
  if (!GetMap() || !proj)
    return nullptr;
  const QRect box(x - kSnapHalf, y - kSnapHalf, 2 * kSnapHalf, 2 * kSnapHalf);
  qelTypeMask_S mask;
  mask.Fill(0);
  mask.Add(qelUT_POI);
  kyPtrList_C found;
  proj->QueryObjects(&found, nullptr, PointsQuad(box), mask, nullptr, GetZoom());
  qelObj_C* best = nullptr;
  double bestDist = 0;
  for (kyPtrNode_S* pos = found.GetHeadPosition(); pos;) {
    auto* obj = static_cast<qelObj_C*>(found.GetNext(pos));
    if (!IsObjectVisible(obj))
      continue;
    const QPoint turn = TurnOffsetNear(obj, QPoint(x, y));
    const double d = qelPOIHdl_C(obj).HitTest(*this, box.translated(-turn), QPoint(x, y) - turn);
    // The box reaches further at its corners than at its sides, so the distance is limited to 8
    // pixels as well.
    if (d >= 0 && d <= kSnapHalf && (!best || d < bestDist)) {
      best = obj;
      bestDist = d;
    }
  }
  return best;
}

bool CMainAreaMapWnd::SelectAt(const QPoint& p, bool ctrl, bool shift, bool, bool)
{
  qelObj_C* obj = PickAt(p.x(), p.y());
  // A click on empty map clears the selection and returns false.
  if (!obj) {
    HidePopups();
    m_selection.Clear();
    m_nMouseState = kIdle;
    update();
    return false;
  }
  SelectObject(obj, ctrl, shift, false);
  // Tells the other panes about a selected POI or line. A track point or calibration point is
  // selected without an event.
  if (IsType(obj, qelUT_POI))
    m_events.Fire<POISelect>(evPOISelect_S{obj->GetKey(), 0});
  else if (IsType(obj, qelUT_Line))
    m_events.Fire<LineSelect>(evLineSelect_S{obj->GetKey(), 0});
  return true;
}

bool CMainAreaMapWnd::SelectObject(qelObj_C* obj, bool ctrl, bool shift, bool scroll)
{
  // Null means select nothing and counts as success. An invisible object is refused instead, and
  // the selection stays as it was.
  if (!obj) {
    HidePopups();
    m_selection.Clear();
    m_nMouseState = kIdle;
    update();
    return true;
  }
  if (!IsObjectVisible(obj))
    return false;
  // Shift takes precedence when Ctrl is held as well.
  if (shift)
    m_selection.SelectRange(obj, GetZoom());
  else if (ctrl)
    m_selection.ToggleSelect(obj);
  else
    m_selection.SelectOnly(obj);
  m_nMouseState = kOverObject;
  if (scroll)
    ScrollToSelected();
  else
    update();
  return true;
}

int CMainAreaMapWnd::SelectInRect(const QRect& r)
{
  m_selection.Clear();
  qelProj_C* proj = Project();
  if (!proj)
    return 0;
  qelTypeMask_S mask;
  mask.Fill(0);
  mask.Add(qelUT_POI);
  mask.Add(qelUT_WP);
  // The rectangle may reach past 180 degrees (or -180), or round the whole
  // globe at the coarsest levels: each turn of the globe it covers is asked
  // for at the longitudes stored, and what it shows twice is taken once.
  const kyGeoQuad_C area = PixelRectToGeo(r);
  // Limits the width to one turn: an area from -500 to 300 becomes -60 to 300, so no longitude is
  // asked for twice.
  const double west = std::max(area.min.lon, area.max.lon - 360);
  // k counts the turns, each running from -180 to 180 in stored longitudes. An area from 170 to
  // 190 is queried as 170 to 180 for k = 0 and as -180 to -170 for k = 1.
  for (double k = std::floor((west + 180) / 360); 360 * k - 180 < area.max.lon; ++k) {
    kyGeoQuad_C part;
    part.SetBox(std::max(west, 360 * k - 180) - 360 * k, area.min.lat, std::min(area.max.lon, 360 * k + 180) - 360 * k,
                area.max.lat);
    kyPtrList_C found;
    proj->QueryObjects(&found, nullptr, part, mask, nullptr, GetZoom());
    // A record on the seam between two parts may be found by both, hence the test before adding
    // it.
    for (kyPtrNode_S* pos = found.GetHeadPosition(); pos;)
      if (auto* obj = static_cast<qelObj_C*>(found.GetNext(pos)); !m_selection.Contains(obj))
        m_selection.Add(obj, true);
  }
  update();
  return m_selection.GetCount();
}

void CMainAreaMapWnd::ScrollToSelected()
{
  qelObj_C* first = m_selection.GetFirst();
  if (!first)
    return;
  kyGeoPoint_S coord;
  QPoint pixel;
  qelMap_C* layer = nullptr;
  // A POI is brought into view by its own place, a line by the middle of its first segment at this
  // zoom. Other kinds, and lines with fewer than two points, do not scroll.
  if (IsType(first, qelUT_POI)) {
    auto* poi = static_cast<qelPOI_C*>(first);
    coord = poi->GetCoord();
    pixel = QPoint(poi->GetMapPos().x, poi->GetMapPos().y);
    layer = poi->GetMap();
  } else if (IsType(first, qelUT_Line)) {
    kyPtrList_C pts;
    auto* line = static_cast<qelLine_C*>(first);
    line->QueryPointsOfMap(&pts, false, GetZoom());
    if (pts.GetCount() < 2)
      return;
    auto* a = static_cast<qelWayPoint_C*>(pts.GetHead());
    auto* b = static_cast<qelWayPoint_C*>(pts.FindIndex(1)->item);
    const kyGeoPoint_S ca = a->GetCoord(), cb = b->GetCoord();
    coord = kyGeoPoint_S((ca.lon + cb.lon) / 2, (ca.lat + cb.lat) / 2, kyGeoUnset);
    pixel = QPoint((a->GetMapPos().x + b->GetMapPos().x) / 2, (a->GetMapPos().y + b->GetMapPos().y) / 2);
    layer = line->GetMap();
  } else {
    return;
  }
  // The stored map pixel serves for a record on the current map itself. On a georeferenced map, a
  // record of another map, or any record if the map is global, is placed by its coordinates, at
  // the turn of the globe nearest to the middle of the view.
  qelMap_C* map = GetMap();
  if (map && map->IsGeoRef() && (layer != map || map->IsGlobal()))
    pixel = GeoToPixel(coord) + TurnOffsetNear(first, m_rcView.center());
  // An object already in view leaves the map where it is, so selecting nearby objects does not
  // make it jump.
  if (!m_rcView.contains(pixel)) {
    MapCoordSys_C& cs = g_MapCoordSys();
    cs.SetView(coord.lon, coord.lat, cs.zoom, m_rcView.width(), m_rcView.height());
    m_bViewChanged = true;
  }
  update();
}

// ---- pointer -----------------------------------------------------------------

void CMainAreaMapWnd::OnHover(int x, int y)
{
  const bool busyTool = m_bAddMode || m_bLineDrawing || m_bObjectDrag;
  // Picking is suspended during captures, area modes, panning and edits, because it would change
  // m_hover and m_pickedPoint under them. While a tool is active just the location readout follows
  // the pointer.
  if (ProjectOpen() && !m_bCaptured && !m_bAreaZoom && !m_bAreaSelect && !m_bPanned && !busyTool) {
    qelObj_C* before = GetHoverObject();
    qelObj_C* obj = PickAt(x, y);
    m_hover = obj ? obj->GetKey() : qelObjKey_S();
    if (obj) {
      // The flag is on for this one paint, which therefore has to be the immediate repaint(): an
      // update() would paint after the flag is off again.
      m_bHoverDraw = true;
      repaint();
      m_bHoverDraw = false;
      m_nMouseState = kOverObject;
    } else {
      m_nMouseState = kIdle;
      // Moving over empty map repaints nothing; one update as the pointer leaves an object removes
      // its hover look.
      if (before)
        update();
    }
    UpdateLocationStatus(x, y);
  } else if (busyTool) {
    UpdateLocationStatus(x, y);
  }
}

void CMainAreaMapWnd::TrackEditPointer(int x, int y)
{
  // Mouse events without movement would otherwise repeat the POI search and the repaint.
  if (QPoint(x, y) == m_ptLast)
    return;
  qelObj_C* poi = PickPOIAt(x, y);
  // m_hover holds the POI the point would snap to. Just a change of it, including from or to none,
  // needs the immediate repaint; the rubber line is served by the update() below.
  const bool changed = (poi ? poi->GetKey() : qelObjKey_S()) != m_hover;
  m_hover = poi ? poi->GetKey() : qelObjKey_S();
  if (changed) {
    m_bHoverDraw = true;
    repaint();
    m_bHoverDraw = false;
  }
  ShowModeHint();
  m_bRubberShown = true;
  update();
}

void CMainAreaMapWnd::mousePressEvent(QMouseEvent* event)
{
  AreaMapWnd_V::mousePressEvent(event);
  if (event->button() != Qt::LeftButton)
    return;
  const bool keys = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
  // Presses with Ctrl or Shift, or in an area mode, keep what the base class made of them, so
  // extending a selection does not start a drag.
  if (GetHoverObject() && !keys && !m_bAreaZoom && !m_bAreaSelect) {
    const QPoint p = event->position().toPoint();
    SelectAt(p, false, false, true, false);
    // SelectAt has just picked again: a track point under the pointer starts a point drag, and
    // anything else an object drag.
    if (!m_pickedPoint.IsNull()) {
      m_nMouseState = kPointDrag;
      m_bPointDrag = true;
      update();
    } else {
      m_nMouseState = kObjectDrag;
      m_bObjectDrag = false;
    }
    qelObj_C* first = m_selection.GetFirst();
    // When a track point was picked, SelectAt selected the point and not its line, so the line for
    // the edit comes from the point.
    if (m_nMouseState == kPointDrag && IsType(first, qelUT_WP)) {
      auto* wp = static_cast<qelWayPoint_C*>(first);
      m_lineTool.BeginEdit(wp->GetLine(), wp, MapLineTool_C::kEditPoint);
    }
  }
  if (HasMapImage() && (m_nMouseState == kPressed || m_nMouseState == kObjectDrag))
    setCursor(HandCursor(true));
}

void CMainAreaMapWnd::mouseReleaseEvent(QMouseEvent* event)
{
  AreaMapWnd_V::mouseReleaseEvent(event);
  // For an idle pointer this sets the arrow, so the open hand has to be set after it.
  UpdateCursor();
  // After a release that leaves the pointer idle: the open hand.
  if (HasMapImage() && m_nMouseState == kIdle)
    setCursor(HandCursor(false));
}

void CMainAreaMapWnd::mouseMoveEvent(QMouseEvent* event)
{
  AreaMapWnd_V::mouseMoveEvent(event);
  UpdateCursor();
}

// A closed hand marks a press or drag, a cross the modes that place or frame something, and the
// pointing hand an object under the pointer. Without a map image the window uses its parent's
// cursor.
void CMainAreaMapWnd::UpdateCursor()
{
  if (!HasMapImage()) {
    unsetCursor();
    return;
  }
  switch (m_nMouseState) {
  case kPressed:
  case kObjectDrag:
  case kPointDrag:
    setCursor(HandCursor(true));
    break;
  case kAreaZoom:
  case kAreaSelect:
  case kAdd:
  case kLineDrawing:
    setCursor(MapCursor(kCurCross));
    break;
  case kOverObject:
    setCursor(MapCursor(kCurPoint));
    break;
  default:
    setCursor(Qt::ArrowCursor);
    break;
  }
}

kyGeoPoint_S CMainAreaMapWnd::DropPlace(const QPoint& p) const
{
  // Dropped on a turn of the globe past 180 degrees (or -180): stored at the
  // longitude within -180..180 that it shows.
  kyGeoPoint_S at = PixelToGeo(p);
  at.lon = WrappedLon(at.lon);
  return at;
}

bool CMainAreaMapWnd::EndObjectDrag(const QPoint& p)
{
  qelObj_C* first = m_selection.GetFirst();
  if (!first)
    return false;
  // The command changes records and may raise events that ask for a repaint; painting waits until
  // the move is complete.
  m_bBusy = true;
  rmapTrackCmds()->MoveObject(first, DropPlace(p));
  m_bBusy = false;
  update();
  return true;
}

bool CMainAreaMapWnd::EndPointDrag(const QPoint* p)
{
  CWaitCursor wait;
  // Null stands for the end of a line extension, not for a drop: the line tool then writes its
  // points to the line and no record is moved.
  if (!p) {
    // A double click ending the drawing on an existing line.
    m_lineTool.ApplyEdit();
    update();
    RefreshInfoPopup();
    SetModified();
    return true;
  }
  qelObj_C* picked = GetPickedPoint();
  if (!picked)
    return false;
  kyGeoPoint_S target = DropPlace(*p);
  // Near a POI the point takes the POI's exact coordinates, so a drop 5 pixels beside it still
  // lands on it.
  if (qelObj_C* poi = PickPOIAt(p->x(), p->y()))
    target = static_cast<qelPOI_C*>(poi)->GetCoord();
  m_bBusy = true;
  rmapTrackCmds()->MoveObject(picked, target);
  m_bBusy = false;
  update();
  RefreshInfoPopup();
  SetModified();
  return true;
}

void CMainAreaMapWnd::OnDeleteKey()
{
  if (!m_pickedPoint.IsNull()) {
    m_pickedPoint = qelObjKey_S();
    return;
  }
  OnDeleteSelected();
}

// ---- location readout ------------------------------------------------------

void CMainAreaMapWnd::UpdateLocationStatus(int x, int y)
{
  QLabel* pane = rmapHooks().locationPane();
  if (!pane || !HasMapImage())
    return;
  const kyGeoPoint_S g = PixelToGeo(QPoint(x, y));
  // Off the globe (the pointer beyond the world at a coarse level) there is
  // no position: the pane shows its resting text.
  if (!(std::fabs(g.lat) <= 90) || !(std::fabs(g.lon) <= 180)) {
    // The limits are tested as negated comparisons, so a position that is not a number ends up
    // here too. A longitude of 200 does as well.
    const QString rest = uiLoadString(ID_INDICATOR_TIME_ZONE);
    if (pane->text() != rest)
      pane->setText(rest);
    return;
  }
  const bool dms = LatLongUnit() == 0;
  auto text = [dms](double value, GeoCoordKind kind) {
    return QString::fromUtf8(CGeoCoord::DisplayText(value, kind, dms).GetBuffer());
  };
  const QString latText = text(g.lat, GeoCoordLatitude), lonText = text(g.lon, GeoCoordLongitude);
  const QString readout = QStringLiteral("%1 %2 \t %3 %4            ")
                           .arg(uiLoadString(IDS_MAP_LATITUDE), latText, uiLoadString(IDS_MAP_LONGITUDE), lonText);
  // Setting the text just when it differs spares the status bar a new layout at each mouse move.
  if (pane->text() != readout)
    pane->setText(readout);
}

// ---- popups ------------------------------------------------------------------

void CMainAreaMapWnd::HidePopups()
{
  // The popup comes from a hook and the balloon is created on its first use, so either may be
  // absent.
  if (m_popup)
    m_popup->Hide();
  if (m_balloon)
    m_balloon->hide();
}

void CMainAreaMapWnd::ShowSelectionInfo()
{
  qelObj_C* first = m_selection.GetFirst();
  if (!first || !m_popup)
    return;
  qelObjHdlPtr_C h(first);
  if (!h)
    return;
  // With the switch off the popup's contents are still filled in, so they are current even though
  // it is not opened.
  if (g_bShowInfoTip)
    h->ShowInfoPopup(*this, *m_popup);
  else
    h->FillInfoPopup(*m_popup);
}

void CMainAreaMapWnd::RefreshInfoPopup()
{
  if (m_selection.IsEmpty() || !m_popup)
    return;
  // An open popup is closed and shown again, which also places it afresh beside an object that has
  // moved. A closed one just gets new contents.
  if (m_popup->IsShown()) {
    HidePopups();
    ShowSelectionInfo();
  } else {
    m_popup->RefreshInfo(false);
  }
}

void CMainAreaMapWnd::hideEvent(QHideEvent* event)
{
  AreaMapWnd_V::hideEvent(event);
  if (m_popup && m_popup->IsShown())
    m_popup->Hide();
}

// ---- events ------------------------------------------------------------------

void CMainAreaMapWnd::HandleEvent(int32_t eventId, void* data)
{
  // The type of data depends on the event id, so it is read through EventData with that same id
  // and tested for null before use.
  switch (eventId) {
  case ProjectChange:
  case LogChange:
  case UnitChange:
  case DestinationFileImport:
    update();
    break;
  // The photo the user picks (in the photo panes, the photo list, the slide
  // show) selects its placemark here and brings it into view.
  case PhotoChange:
    // After the other listeners: photos added make the document load the
    // map window afresh, which clears its selection.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Read when the queued call runs and not when the event arrives, so after several quick
          // changes the photo current at that time counts. Without a photo or a placemark the
          // selection is left alone.
          if (CPhoto* photo = CPhotoManager::g_PhotoMgr().GetCurPhoto())
            if (qelPOI_C* placemark = photo->GetPlacemark())
              SelectObject(placemark, false, false, true);
        },
        Qt::QueuedConnection);
    break;
  case PhotoSelect:
    // Unlike PhotoChange, a photo without a placemark passes null on to SelectObject and so clears
    // the selection.
    if (auto* e = EventData<PhotoSelect>(data))
      if (e->photo)
        SelectObject(e->photo->GetPlacemark(), false, false, true);
    break;
  case POISelect:
    // The event carries a key. If its record is gone it resolves to null, and SelectObject then
    // clears the selection.
    if (auto* e = EventData<POISelect>(data))
      SelectObject(qelResolve(e->poi), false, false, true);
    break;
  case LineSelect:
    if (auto* e = EventData<LineSelect>(data))
      SelectObject(qelResolve(e->line), false, false, true);
    break;
  case DBModified:
    if (auto* e = EventData<DBModified>(data)) {
      if (e->kind == DBModLineDeleted || e->kind == DBModPOIDeleted) {
        m_selection.OnRecordDeleted(e->kind, e->id);
        // A line takes its track points with it, so a picked point that no longer resolves is
        // forgotten.
        if (e->kind == DBModLineDeleted && !m_pickedPoint.IsNull() && !qelResolve(m_pickedPoint))
          m_pickedPoint = qelObjKey_S();
        return;
      }
      // A change that names no record may concern any of them, so the selected ones can no longer
      // be relied on.
      if (e->kind == DBModRecord && e->record.IsNull())
        m_selection.Clear();
    }
    update();
    break;
  case PositionSelect:
    if (auto* e = EventData<PositionSelect>(data)) {
      const QPoint px = GeoToPixel(kyGeoPoint_S(e->longitude, e->latitude, kyGeoUnset));
      if (m_rcView.contains(px)) {
        MapCoordSys_C& cs = g_MapCoordSys();
        cs.SetView(e->longitude, e->latitude, cs.zoom, m_rcView.width(), m_rcView.height());
      }
      // Marks the track point as picked and at once draws its line with the hover look, as if the
      // pointer stood on it.
      if (auto* wp = qelResolveAs<qelWayPoint_C>(e->point, qelUT_WP)) {
        m_pickedPoint = wp->GetKey();
        qelLine_C* line = wp->GetLine();
        m_hover = line ? line->GetKey() : qelObjKey_S();
        m_bHoverDraw = true;
        repaint();
        m_bHoverDraw = false;
        m_nMouseState = kOverObject;
      }
    }
    break;
  default:
    break;
  }
}

// ---- buttons, commands, context menu ---------------------------------------

void CMainAreaMapWnd::resizeEvent(QResizeEvent* event)
{
  AreaMapWnd_V::resizeEvent(event);
  // The view rectangle is worked out at the next paint, so a series of resize events costs one
  // calculation.
  m_bRecalc = true;
  PlaceButtons();
  // An open popup is shown again, because its place depends on the window's size.
  if (m_popup && m_popup->IsShown())
    ShowSelectionInfo();
}

void CMainAreaMapWnd::PlaceButtons()
{
  const QRect c = rect();
  if (QToolButton* b = Button(kCmdZoomIn))
    b->setGeometry(c.left() + 20, c.top() + 20, 20, 20);
  if (QToolButton* b = Button(kCmdZoomOut))
    b->setGeometry(c.left() + 20, c.top() + 45, 20, 20);
  // Laid out from the right edge: at a width of 800 Property stands at 775, Remove at 754, Area
  // Select at 733, Redo at 712 and Undo at 691. The step of 21 leaves one pixel between the 20
  // pixel buttons.
  int x = c.left() + c.width() - 25;
  for (int id : {kCmdProperty, kCmdRemove, kCmdAreaSelect, kCmdRedo, kCmdUndo}) {
    if (QToolButton* b = Button(id))
      b->setGeometry(x, c.top() + 5, 20, 20);
    x -= 21;
  }
}

void CMainAreaMapWnd::UpdateButtonTips()
{
  for (int id : kButtonIds)
    if (QToolButton* b = Button(id))
      b->setToolTip(uiLoadString(TipOf(id)));
}

// The zoom buttons are not among those the timer refreshes, so this has to be called whenever the
// map image comes or goes.
void CMainAreaMapWnd::UpdateButtons()
{
  for (int id : {kCmdZoomIn, kCmdZoomOut})
    if (QToolButton* b = Button(id))
      b->setEnabled(HasMapImage());
}

void CMainAreaMapWnd::UpdateButtonStates()
{
  for (int id : {kCmdUndo, kCmdRedo, kCmdAreaSelect, kCmdRemove, kCmdProperty})
    if (QToolButton* b = Button(id))
      b->setEnabled(GetCmdState(id).enabled);
  if (QToolButton* b = Button(kCmdAreaSelect)) {
    const int icon = m_bAreaSelect ? kIconAreaSelectOn : kCmdAreaSelect;
    // The timer calls this twice a second; the picture is drawn again just when the mode has
    // changed.
    if (b->property("iconId").toInt() != icon) {
      b->setIcon(ButtonIcon(icon));
      b->setProperty("iconId", icon);
    }
  }
}

// Answers for the toolbar, the menus and the timer alike. Ids without a case, and flags a case
// does not set, keep the defaults of CmdState_S.
CMainAreaMapWnd::CmdState_S CMainAreaMapWnd::GetCmdState(int id) const
{
  CmdState_S s;
  const bool open = ProjectOpen();
  qelObj_C* first = m_selection.GetFirst();
  // Splitting and deleting a track point work on exactly one, so a selection of several disables
  // both commands.
  const bool onePoint = m_selection.GetCount() == 1 && IsType(first, qelUT_WP);
  qelMap_C* map = GetMap();
  switch (id) {
  case kCmdZoomIn:
  case kCmdZoomOut:
  case kCmdFitToWindow:
    s.enabled = HasMapImage();
    break;
  case kCmdUndo: s.enabled = CanUndo(); break;
  case kCmdRedo: s.enabled = CanRedo(); break;
  case kCmdAreaSelect:
    s.enabled = open;
    s.checked = m_bAreaSelect;
    break;
  case kCmdRemove:
  case kCmdDeleteSelected:
  case kCmdRemoveSelectedFrame:
    s.enabled = open && !m_selection.IsEmpty();
    break;
  case kCmdProperty:
  case kCmdProperties:
  case kCmdPropertiesFrame:
    s.enabled = open && IsType(first, qelUT_POI);
    break;
  case kCmdSplitTrack:
  case kCmdSplitTrackFrame:
  case kCmdDeletePoint:
    s.enabled = onePoint;
    break;
  case kCmdAddPOI:
    s.enabled = HasMapImage();
    s.checked = m_bAddMode && m_nAddMode == kAddPOI;
    break;
  case kCmdAreaZoom:
    s.enabled = HasMapImage();
    s.checked = m_bAreaZoom;
    break;
  case kCmdAddCalibPoint:
    // Calibration points belong to a map image of its own, so they are not offered on the global
    // map.
    s.enabled = open && map && !map->IsGlobal() && HasMapImage();
    s.checked = m_bAddMode && m_nAddMode == kAddCalibPoint;
    break;
  case kCmdToggleCalib:
    s.enabled = open && map && !map->IsGlobal();
    s.checked = g_bShowCalibPoints;
    break;
  case kCmdToggleExternal:
    s.enabled = true;
    s.checked = g_bShowExternalPOIs;
    break;
  case kCmdToggleInfoTip:
    s.enabled = true;
    s.checked = g_bShowInfoTip;
    break;
  case kCmdAddRoute:
  case kCmdStartLineHere:
    s.enabled = open && map && HasMapImage();
    s.checked = m_bLineDrawing && m_nAddMode == kAddLine;
    break;
  case kCmdViaPoints: {
    kyPtrList_C vps;
    if (IsType(first, qelUT_POI))
      s.enabled = static_cast<qelPOI_C*>(first)->QueryVPs(&vps) > 0;
    else if (IsType(first, qelUT_Line))
      s.enabled = static_cast<qelLine_C*>(first)->QueryVPs(&vps) > 0;
    break;
  }
  case kCmdAddPOIHere:
    s.enabled = open && map && !m_bAddMode && !m_bLineDrawing;
    break;
  case kCmdCalibPointHere:
    s.enabled = open && map && !map->IsGlobal() && HasMapImage();
    s.checked = m_bAddMode && m_nAddMode == kAddCalibPoint;
    break;
  case kCmdCentreOnPOI:
  case kCmdShowPOIList:
    s.enabled = true;
    break;
  case kCmdPrint:
  case kCmdPrintDirect:
  case kCmdPrintPreview:
    // Only a shown map has anything to print.
    s.enabled = open && map && HasMapImage();
    break;
  case kCmdExtendLine: {
    // A line can be extended just at its ends: the line must be the first selected object and the
    // picked point its first or last one.
    qelObj_C* picked = GetPickedPoint();
    if (IsType(first, qelUT_Line) && picked) {
      auto* line = static_cast<qelLine_C*>(first);
      s.enabled = picked == line->GetFirstPoint() || picked == line->GetLastPoint();
    }
    break;
  }
  default:
    break;
  }
  return s;
}

// Returns whether the id was handled; the print ids are not, although GetCmdState answers for
// them. The enabled state is not checked here, so a caller that wants disabled commands blocked
// must ask GetCmdState first.
bool CMainAreaMapWnd::OnCommand(int id)
{
  switch (id) {
  case kCmdZoomIn: ZoomIn(); return true;
  case kCmdZoomOut: ZoomOut(); return true;
  case kCmdUndo: OnUndoRedo(false); return true;
  case kCmdRedo: OnUndoRedo(true); return true;
  case kCmdAreaSelect: ToggleAreaSelect(); return true;
  case kCmdRemove:
  case kCmdDeleteSelected:
  case kCmdRemoveSelectedFrame:
    OnDeleteSelected();
    return true;
  case kCmdProperty:
  case kCmdProperties:
  case kCmdPropertiesFrame:
    OnObjectProperties();
    return true;
  case kCmdSplitTrack:
  case kCmdSplitTrackFrame:
    OnSplitTrack();
    return true;
  case kCmdDeletePoint: OnDeletePoint(); return true;
  case kCmdAddPOI: ToggleAddPOI(); return true;
  case kCmdAreaZoom: OnAreaZoom(); return true;
  case kCmdFitToWindow: OnFitToWindow(); return true;
  case kCmdAddCalibPoint:
    // Switched on with the mode, since a newly placed point would otherwise be invisible.
    g_bShowCalibPoints = true;
    // Ends the mode if it is this very one. From the Add POI mode the command switches over
    // directly instead of turning adding off.
    m_bAddMode = !(m_bAddMode && m_nAddMode == kAddCalibPoint);
    m_nAddMode = m_bAddMode ? kAddCalibPoint : kAddNone;
    m_nMouseState = m_bAddMode ? kAdd : kIdle;
    return true;
  case kCmdToggleCalib:
    g_bShowCalibPoints = !g_bShowCalibPoints;
    update();
    return true;
  case kCmdToggleExternal:
    g_bShowExternalPOIs = !g_bShowExternalPOIs;
    update();
    return true;
  case kCmdToggleInfoTip:
    g_bShowInfoTip = !g_bShowInfoTip;
    // Turning the switch off also closes a popup that is still open.
    if (!g_bShowInfoTip)
      HidePopups();
    return true;
  case kCmdAddRoute: OnAddRoute(false); return true;
  case kCmdStartLineHere: OnAddRoute(true); return true;
  case kCmdExtendLine: OnExtendLine(); return true;
  case kCmdViaPoints:
  case kCmdAddPOIHere:
  case kCmdCalibPointHere:
  case kCmdCentreOnPOI:
  case kCmdShowPOIList:
    return true;
  default: return false;
  }
}

void CMainAreaMapWnd::ToggleAddPOI()
{
  // The first call starts the mode and the second ends it. Called during the calibration point
  // mode, it changes that mode to adding POIs.
  m_bAddMode = !(m_bAddMode && m_nAddMode == kAddPOI);
  m_nAddMode = m_bAddMode ? kAddPOI : kAddNone;
  m_nMouseState = m_bAddMode ? kAdd : kIdle;
}

void CMainAreaMapWnd::OnAddRoute(bool startHere)
{
  m_bLineDrawing = !(m_bLineDrawing && m_nAddMode == kAddLine);
  m_nAddMode = m_bLineDrawing ? kAddLine : kAddNone;
  m_nMouseState = m_bLineDrawing ? kLineDrawing : kIdle;
  // The tool is emptied before the first point is added, as the reset would otherwise wipe that
  // point. With startHere the point lies where the context menu was opened.
  m_lineTool.Reset();
  m_selection.Clear();
  if (startHere)
    m_lineTool.AddPoint(m_ptContext, nullptr);
  update();
}

void CMainAreaMapWnd::OnExtendLine()
{
  // On the way to the menu entry the pointer may have changed the picked point, so the place where
  // the menu was opened is picked again.
  OnHover(m_ptContext.x(), m_ptContext.y());
  qelObj_C* first = m_selection.GetFirst();
  if (!IsType(first, qelUT_Line))
    return;
  auto* line = static_cast<qelLine_C*>(first);
  m_bLineDrawing = !(m_bLineDrawing && m_nAddMode == kAddLine);
  m_nAddMode = m_bLineDrawing ? kAddLine : kAddNone;
  m_nMouseState = m_bLineDrawing ? kLineDrawing : kIdle;
  qelObj_C* picked = GetPickedPoint();
  // The end that was picked decides whether new points go before the first or after the last one.
  if (picked && picked == line->GetFirstPoint())
    m_lineTool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtHead);
  else if (picked && picked == line->GetLastPoint())
    m_lineTool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtTail);
  else
    return;
  m_pickedPoint = qelObjKey_S();
}

void CMainAreaMapWnd::SetModified()
{
  // Without a document there is nothing to mark, and the edit itself still stands.
  if (prjDocument_I* doc = CProjectMgr::g_PrjMgr().GetDocument())
    doc->SetModifiedFlag(true);
}

void CMainAreaMapWnd::RemoveSelection()
{
  m_bBusy = true;
  // The command gets its own copy of the list, because each deletion can come back as an event
  // that takes the record out of m_selection.
  qelObjList_C list;
  m_selection.FillList(list);
  rmapTrackCmds()->RemoveObject(list);
  m_bBusy = false;
}

void CMainAreaMapWnd::OnDeleteSelected()
{
  qelObj_C* first = m_selection.GetFirst();
  if (m_selection.IsEmpty() || !first)
    return;
  // A track point is removed without a question, anything else after a confirmation. The kind of
  // the first selected object decides for the whole selection.
  if (!IsType(first, qelUT_WP)) {
    kyWStr_C text;
    LoadResString(IDS_MAP_DELETE_SELECTION, text);
    if (AppMessageBox(text.GetBuffer(), MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
  }
  RemoveSelection();
  update();
  SetModified();
}

void CMainAreaMapWnd::OnDeletePoint()
{
  OnHover(m_ptContext.x(), m_ptContext.y());
  RemoveSelection();
  // Forgets the key, which would otherwise refer to the point just removed.
  m_pickedPoint = qelObjKey_S();
  update();
  SetModified();
}

void CMainAreaMapWnd::OnSplitTrack()
{
  qelObj_C* first = m_selection.GetFirst();
  // Repeats the condition from GetCmdState, because OnCommand runs the command without asking for
  // its state.
  if (m_selection.GetCount() != 1 || !IsType(first, qelUT_WP))
    return;
  rmapTrackCmds()->SplitTrack(static_cast<qelWayPoint_C*>(first));
}

void CMainAreaMapWnd::OnObjectProperties()
{
  qelObj_C* first = m_selection.GetFirst();
  if (!IsType(first, qelUT_POI))
    return;
  CPlacemarkPropDlg dlg(static_cast<qelPOI_C*>(first), nullptr);
  dlg.DoModal();
}

void CMainAreaMapWnd::OnUndoRedo(bool redo)
{
  // An undo step may change many records, so painting is held off until it is finished.
  m_bBusy = true;
  if (redo)
    Redo();
  else
    Undo();
  m_bBusy = false;
  update();
}

std::unique_ptr<QMenu> CMainAreaMapWnd::PrepareContextMenu(const QPoint& client)
{
  // Kept for commands that run later, when the pointer is on the menu and no longer at this place.
  m_ptContext = client;
  // Has to come before the entries are added, because their enabled state is worked out from the
  // selection once, as the menu is built.
  SelectAt(client, false, false, true, false);
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName(QStringLiteral("menu_167"));
  auto add = [&](int id, unsigned label) {
    QAction* a = menu->addAction(uiLoadString(label));
    a->setObjectName(QStringLiteral("cmd_%1").arg(id));
    a->setEnabled(GetCmdState(id).enabled);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  };
  add(kCmdSplitTrack, IDS_MENU_MAP_SPLIT_TRACK);
  add(kCmdDeletePoint, IDS_MENU_MAP_DELETE_POINT);
  menu->addSeparator();
  add(kCmdDeleteSelected, IDS_MENU_MAP_DELETE_SELECTED);
  menu->addSeparator();
  add(kCmdProperties, IDS_MENU_MAP_PROPERTIES);
  return menu;
}

void CMainAreaMapWnd::contextMenuEvent(QContextMenuEvent* event)
{
  std::unique_ptr<QMenu> menu = PrepareContextMenu(event->pos());
  // exec returns after the chosen command has run, and the menu is deleted just then, so the
  // actions outlive their own handlers.
  menu->exec(event->globalPos());
}

// ---- further operations --------------------------------------------------------

bool CMainAreaMapWnd::IsInfoPopupShown() const { return m_popup && m_popup->IsShown(); }

bool CMainAreaMapWnd::IsGlobalMap() const
{
  qelMap_C* map = GetMap();
  return map && map->IsGlobal();
}

void CMainAreaMapWnd::ShowModeHint()
{
  // The hint also shows while an existing line is extended, since OnExtendLine uses the same add
  // mode.
  if (m_bLineDrawing && m_nAddMode == kAddLine)
    rmapHooks().statusMessage(uiLoadString(IDS_MAP_LINE_HINT));
}

void CMainAreaMapWnd::DrawHoverObject(QPainter& p, qelObj_C* obj, const QPoint& offset)
{
  qelObjHdlPtr_C h(obj);
  if (!h)
    return;
  // The handler's changes to pen, brush or background mode are undone afterwards, so the caller
  // can go on with its own painter settings.
  p.save();
  p.setBackgroundMode(Qt::TransparentMode);
  h->Draw(*this, p, offset, false, false);
  h->DrawLabel(*this, p, offset, m_fonts[3], 3, QColor(kLabelHover));
  p.restore();
}

qelPOI_C* CMainAreaMapWnd::AddPOIAt(int x, int y, const kyWChar* name, qelType_C* type)
{
  qelProj_C* proj = Project();
  qelMap_C* map = GetMap();
  if (!proj || !map)
    return nullptr;
  const kyGeoPoint_S g = PixelToGeo(QPoint(x, y));
  qelPOI_C* poi = proj->CreatePOI(name, type, kyIntPoint_S(x, y), kyGeoPoint_S(g.lon, g.lat, kyGeoUnset), map, 0);
  if (!poi)
    return nullptr;
  m_selection.SelectOnly(poi);
  update();
  SetModified();
  // Sent last, so listeners find the POI already selected and the document marked as modified.
  m_events.Fire<DBModified>(evDBModified_S{DBModPOIAdded, poi->GetKey(), poi->GetID()});
  return poi;
}

qelLine_C* CMainAreaMapWnd::CreateDrawnLine(const kyWChar* name, qelType_C* type, int colour, int width, int style)
{
  // Null without any drawn points, and also when the tool cannot create the line; in both cases
  // the selection stays and no event is sent.
  if (m_lineTool.GetCount() == 0)
    return nullptr;
  qelLine_C* line = m_lineTool.CreateLine(name, type, colour, width, style);
  if (!line)
    return nullptr;
  m_selection.SelectOnly(line);
  update();
  SetModified();
  m_events.Fire<DBModified>(evDBModified_S{DBModLineAdded, line->GetKey(), line->GetID()});
  return line;
}

void CMainAreaMapWnd::ShowBalloonTip(const QString& text, const QPoint& at)
{
  if (m_balloon)
    m_balloon->hide();
  // An empty text just hides the balloon that is showing.
  if (text.isEmpty())
    return;
  if (!m_balloon) {
    // Created once and reused. As a tool tip it is a window of its own despite its parent, hence
    // the screen coordinates below, and the parent deletes it.
    m_balloon = new QLabel(this, Qt::ToolTip);
    m_balloon->setObjectName(QStringLiteral("mapBalloonTip"));
    m_balloon->setMargin(4);
    m_balloon->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; border: 1px solid #767676; }"));
  }
  m_balloon->setText(text);
  m_balloon->adjustSize();
  m_balloon->move(mapToGlobal(at));
  m_balloon->show();
}

void CMainAreaMapWnd::RequestRecalc()
{
  m_bRecalc = true;
  // Done at once for code that reads the view rectangle before the next paint.
  RecalcViewRect(nullptr);
  update();
}
