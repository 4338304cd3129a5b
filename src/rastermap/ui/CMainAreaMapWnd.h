// CMainAreaMapWnd: the raster map window of the "Track Editor" page. It
// draws the raster map layers under the project's lines, track points and
// POIs (each through its handler), keeps a selection with a primary object,
// highlights what the pointer is over, moves objects by dragging, deletes
// the selection, shows the location in the status bar, and carries its own
// map buttons and a context menu.
//
// What belongs to other parts of the program is reached through hooks: the
// track commands (mapTrackCmds.h), the web map that follows the view, the
// info popup, the placemark dialog and the document's modified flag.
#pragma once

#include <QFont>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "AreaMapWnd.h"
#include "evSubscription.h"
#include "kyHook.h"
#include "mapSelection.h"
#include "uiTabPane.h"

class MapInfoPopup_I;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class qelLine_C;
class qelPOI_C;
class qelType_C;

// The window's links to the rest of the program; the program shell fills
// them all.
// callWndZoomTo: the web map shows the position at the zoom level.
// makeInfoPopup: the info popup for a window (owned by the caller of the hook's
// result: the window).
// locationPane: the status bar pane 32810, or null.
// distanceUnit, latLongUnit: the interface language's distance unit and
// latitude/longitude unit.
// statusMessage: pane 0 of the main window's status bar: the tools' hints.
#define RASTER_MAP_HOOKS_ENTRIES(X)                                \
  X(callWndZoomTo, void(double lon, double lat, int zoom))         \
  X(makeInfoPopup, std::unique_ptr<MapInfoPopup_I>(QWidget* view)) \
  X(locationPane, QLabel*())                                       \
  X(distanceUnit, int())                                           \
  X(latLongUnit, int())                                            \
  X(statusMessage, void(const QString& text))
struct RasterMapHooks_S {
  KY_HOOKS("RasterMapHooks_S", RASTER_MAP_HOOKS_ENTRIES)
};
RasterMapHooks_S& rmapHooks();

// Process-wide display flags shared by every map window.
extern bool g_bShowCalibPoints;
extern bool g_bShowExternalPOIs;
extern bool g_bShowInfoTip;

class CMainAreaMapWnd : public AreaMapWnd_V {
public:
  // Sub-modes of the add and drawing tools.
  enum { kAddNone = 0, kAddPOI = 1, kAddLine = 2, kAddCalibPoint = 3 };
  struct CmdState_S {
    bool enabled = false;
    bool checked = false;
  };

  explicit CMainAreaMapWnd(QWidget* parent = nullptr);
  ~CMainAreaMapWnd() override;

  void ResetView() override;
  // Centres on the position at the level (the web map moves the view).
  void ZoomTo(const kyGeoPoint_S& pos, int zoom);
  // The page container that holds the window (painting only while its page
  // is the selected one).
  void SetTabContainer(QTabWidget* tabs) { m_tab.Attach(this, tabs); }

  // ---- commands (ids as the menus and buttons carry them) ----
  // Runs the command; false when the window does not answer it.
  bool OnCommand(int id);
  // What the command's update handler says.
  CmdState_S GetCmdState(int id) const;
  void ToggleAddPOI();
  void OnAreaZoom() { ToggleAreaZoom(); }
  void OnDeleteSelected();
  void OnObjectProperties();
  void OnSplitTrack();
  void UpdateButtonTips();
  // Zoom In and Zoom Out follow whether a map picture is loaded.
  void UpdateButtons() override;
  // The timer's work: enables the buttons, swaps the area selection icon.
  void UpdateButtonStates();
  // The context menu for a client point (the pick at the point selects);
  // the caller runs it.
  std::unique_ptr<QMenu> PrepareContextMenu(const QPoint& client);

  // ---- selection and picking ----
  const MapSelection_C& Selection() const { return m_selection; }
  MapSelection_C& Selection() { return m_selection; }
  bool SelectObject(qelObj_C* obj, bool ctrl, bool shift, bool scroll);
  qelObj_C* PickAt(int x, int y);
  qelObj_C* FindObjectAt(const QRect& box, QPoint point);
  qelObj_C* GetPickedPoint() const { return qelResolve(m_pickedPoint); }
  bool IsObjectVisible(qelObj_C* obj) const;
  QToolButton* Button(int id) const;
  int GetListenerId() const { return m_events.Id(); }

  // ---- MapView_I ----
  qelObj_C* GetHoverObject() const override { return qelResolve(m_hover); }
  qelObj_C* GetFirstSelected() const override { return m_selection.GetFirst(); }
  void DrawObject(QPainter& p, qelObj_C* obj, bool labelled, bool emphasised, QPoint offset) override;
  int DistanceUnit() const override;
  int LatLongUnit() const override;
  QString ResText(unsigned id) const override;
  QRect ClientToScreen(const QRect& r) const override;
  bool PointerPos(QPoint& p) const override;

  // Tests set where the pointer is (QCursor is not reliable offscreen).
  void SetPointerForTest(const QPoint* p);

  // ---- the base's further operations ----
  void HideInnerToolbar() override { m_bToolbarCreated = false; }
  // The seven map buttons with their tips, then the timer that keeps them
  // enabled.
  void CreateControls() override;
  bool IsInfoPopupShown() const override;
  void ShowSelectionInfo(int) override { ShowSelectionInfo(); }
  // While a line is drawn: "Double-click to end this line".
  void ShowModeHint() override;
  void DrawHoverObject(QPainter& p, qelObj_C* obj, const QPoint& offset) override;
  bool IsGlobalMap() const override;

  // A new POI at a client pixel (its map position; its coordinate the
  // pixel's position), selected alone; DBModified announces it.
  qelPOI_C* AddPOIAt(int x, int y, const kyWChar* name, qelType_C* type);
  // A new line from the line tool's points (colour 0x00BBGGRR), selected
  // alone; DBModified announces it. Null when the tool holds no points.
  qelLine_C* CreateDrawnLine(const kyWChar* name, qelType_C* type, int colour, int width, int style);
  // The window's balloon tip at a client point; an empty text only hides it.
  void ShowBalloonTip(const QString& text, const QPoint& at);
  QLabel* BalloonTip() const { return m_balloon; }
  // The view rectangle recomputed now, then a repaint.
  void RequestRecalc();

protected:
  void DrawRasterLayers(QPainter& p, const QRect& r) override;
  void DrawObjects(QPainter& p, const QRect& r) override;
  void DrawEditStart(QPainter& p, const QRect& r) override;
  void HidePopups() override;
  void OnHover(int x, int y) override;
  void TrackEditPointer(int x, int y) override;
  bool SelectAt(const QPoint& p, bool ctrl, bool shift, bool, bool) override;
  int SelectInRect(const QRect& r) override;
  bool EndObjectDrag(const QPoint& p) override;
  bool EndPointDrag(const QPoint* p) override;
  qelObj_C* PickPOIAt(int x, int y) override;
  void OnDeleteKey() override;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void HandleEvent(int32_t eventId, void* data);
  void UpdateLocationStatus(int x, int y);
  // The cursor of the pointer state (with a map picture only).
  void UpdateCursor();
  void ScrollToSelected();
  void ShowSelectionInfo();
  void RefreshInfoPopup();
  void PlaceButtons();
  bool CanDrawObject(qelObj_C* obj) const;
  // A POI or a track point is drawn at every turn of the globe that the view
  // shows: the pixels from its stored position to each; one zero offset for
  // other records (a line draws its own turns).
  std::vector<QPoint> TurnOffsets(qelObj_C* obj) const;
  // A POI or a track point is picked at the turn of the globe nearest a
  // client pixel: the pixels from its stored position to there; zero for
  // other records.
  QPoint TurnOffsetNear(qelObj_C* obj, const QPoint& at) const;
  // The place a dragged record is dropped at, under a client pixel.
  kyGeoPoint_S DropPlace(const QPoint& p) const;
  // The area to ask the project for the points in a client rectangle.
  kyGeoQuad_C PointsQuad(const QRect& r) const;
  bool CanDrawLabel(qelObj_C* obj) const;
  bool CanDrawPrimary(qelObj_C* obj) const;
  void SetModified();
  void RemoveSelection();
  void OnUndoRedo(bool redo);
  void OnDeletePoint();
  void OnExtendLine();
  void OnAddRoute(bool startHere);

  MapSelection_C m_selection;
  qelObjKey_S m_hover;
  bool m_bHoverDraw = false;
  bool m_bBusy = false;
  bool m_bRecalc = true;
  int m_nAddMode = kAddNone;
  QPoint m_ptContext;
  QFont m_fonts[4];
  TabPaneLink_C m_tab;
  std::unique_ptr<MapInfoPopup_I> m_popup;
  QTimer* m_timer = nullptr;
  bool m_testPointerSet = false;
  QPoint m_testPointer;
  QLabel* m_balloon = nullptr;
  evSubscription_C m_events;
};
