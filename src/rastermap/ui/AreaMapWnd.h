// AreaMapWnd_V: the base of the raster map window. It shows one project map
// in the shared map coordinate system and owns the view rectangle, the
// map's background image, zooming, panning, fitting, area zoom and area
// selection with a rubber band, off-screen painting and the pointer and key
// state machine. What concerns the project's objects (drawing, picking,
// selecting, moving, popups) is left to virtual operations that the main
// raster map window implements.
//
// Painting draws into a QImage of the paint rectangle: the background
// colour, then the raster layers, the objects and the line being edited,
// then the picture is copied to the window. A press moved less than 5
// pixels is a click; from 5 pixels on the map pans with the pointer.
#pragma once

#include <QImage>
#include <QPolygon>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <string>

#include "MapLineTool.h"
#include "kyGeo.h"
#include "mapView.h"
#include "qelObj.h"
#include "rmapLayer.h"

class QPagedPaintDevice;
class QPainter;
class qelMap_C;

class AreaMapWnd_V : public QWidget, public MapDrawWindow_I, public MapView_I {
public:
  // Pointer states.
  enum {
    kIdle = 0,
    kPressed = 1,
    kAreaZoom = 2,
    kAdd = 3,
    kLineDrawing = 4,
    kPointDrag = 5,
    kOverObject = 6,
    kObjectDrag = 7,
    kAreaSelect = 8,
  };
  // Background colour of the view.
  static constexpr QRgb kBackground = 0xFFF2EFE9;  // RGB(242, 239, 233)
  // The rubber band's frame lies this far outside the dragged rectangle.
  static constexpr int kRubberFrame = 31;

  explicit AreaMapWnd_V(QWidget* parent = nullptr);
  ~AreaMapWnd_V() override;

  // ---- set-up by the document ----
  virtual void ResetView();
  void RecalcViewRect(const QRect* fallback);
  // Stores the map; a geo-referenced global map is fitted to the project.
  void SetMap(qelMap_C* map);
  bool LoadMapImage(const std::string& path, bool keepIfSame);
  bool CreateBlankMapImage();
  bool FitToProject();

  // Refreshes the window's own buttons (after an area zoom, and by the
  // document once the window is set up).
  virtual void UpdateButtons() {}

  // ---- commands ----
  void OnFitToWindow();
  void ZoomIn();
  void ZoomOut();
  virtual void ZoomInStep() { ZoomIn(); }
  void ToggleAreaZoom();
  void ToggleAreaSelect();
  void PanBy(QPoint offset);

  // ---- conversions through the shared coordinate system ----
  kyGeoPoint_S PixelToGeo(const QPoint& p) const override;
  QPoint GeoToPixel(const kyGeoPoint_S& g) const override;
  kyGeoQuad_C PixelRectToGeo(const QRect& r) const override;

  qelMap_C* GetMap() const override;
  int GetZoom() const override;
  QRect ClientRect() const override { return rect(); }
  bool PointerPos(QPoint& p) const override;
  qelObj_C* GetHoverObject() const override { return nullptr; }
  qelObj_C* GetFirstSelected() const override { return nullptr; }
  void DrawObject(QPainter&, qelObj_C*, bool, bool, QPoint) override {}
  bool CanInsertPoints() const override { return false; }
  MapLineTool_C& LineTool() { return m_lineTool; }
  int GetMouseState() const { return m_nMouseState; }
  void SetMouseState(int state) { m_nMouseState = state; }
  bool HasMapImage() const { return !m_image.isNull(); }
  const QImage& MapImage() const { return m_image; }
  const QRect& ViewRect() const { return m_rcView; }
  const QRect& RubberRect() const { return m_rcRubber; }
  bool IsAreaZoom() const { return m_bAreaZoom; }
  bool IsAreaSelect() const { return m_bAreaSelect; }
  bool TakeViewChanged()
  {
    const bool v = m_bViewChanged;
    m_bViewChanged = false;
    return v;
  }

  // Paints the view for the rectangle into the painter (client coordinates).
  void DrawView(QPainter& target, const QRect& paintRect);
  // Prints the view fitted to the page (print and print preview).
  void PrintView(QPagedPaintDevice& device);
  // The print commands: 57607 and 57608 print through the print dialog
  // (57608 without it), 57609 shows the preview; false for other ids.
  bool OnPrintCommand(int id);

  QSize ClientSize() const override { return size(); }

  // The process-wide warning state of LoadMapImage (tests start afresh).
  static void ResetLoadWarning();

  // ---- further view operations ----
  // Re-centres the view on a client pixel and repaints.
  void CentreOnPixel(const QPoint& p);
  // A longitude the view is centred on, brought within -180..180: panned,
  // re-centred or sent past 180 degrees by the web map, the view goes on
  // round the globe, rather than off it into longitudes no record holds.
  static double WrappedLon(double lon);
  // The client pixels of the quad's four corners, in the quad's order.
  QPolygon GeoQuadToPixel(const kyGeoQuad_C& quad) const;
  // The positions of the background image's pixel rectangle, corners (0, 0),
  // (0, h), (w, h), (w, 0); an empty quad without an image.
  kyGeoQuad_C ImageRectToGeo() const;
  // The background image at a tenth of its size in the top-left corner,
  // blended with constant alpha 200.
  void DrawThumbnail(QPainter& p) const;
  // Pans by a tenth of the window's height or width.
  enum PanStep_E { kPanDown = 0, kPanLeft = 1, kPanRight = 2, kPanUp = 3 };
  void PanStep(int direction);
  // A flag of the view, flipped, then the whole view repainted.
  void ToggleFlag();
  bool GetFlag() const { return m_bFlag; }
  // The view's timers by id: 555, in an object drag with the pointer away
  // from the press point, starts the drag.
  static constexpr int kDragTimer = 555;
  virtual void OnTimer(int id);
  bool IsObjectDrag() const { return m_bObjectDrag; }

  // ---- virtual operations the derived window may answer ----
  // Called once the window exists: its inner toolbar off, then its controls.
  virtual void HideInnerToolbar() {}
  virtual void CreateControls() {}
  virtual bool IsInfoPopupShown() const { return false; }
  virtual void ShowSelectionInfo(int) {}
  // The hint of the current tool in the status bar.
  virtual void ShowModeHint() {}
  // An object highlighted over the view, displaced by the offset (Qt paints
  // only within a paint, so the caller hands its painter).
  virtual void DrawHoverObject(QPainter&, qelObj_C*, const QPoint&) {}
  virtual bool IsGlobalMap() const { return false; }

protected:
  // ---- what the derived window implements ----
  virtual void DrawRasterLayers(QPainter&, const QRect&) {}
  virtual void DrawObjects(QPainter&, const QRect&) {}
  virtual void DrawEditStart(QPainter&, const QRect&) {}
  virtual void HidePopups() {}
  virtual void OnViewChanged() {}
  virtual void BeforeZoomOut() {}
  virtual void OnHover(int, int) {}
  virtual void TrackEditPointer(int, int) {}
  virtual void OnDragStart(const QPoint&) { update(); }
  // A click: keys are Ctrl and Shift held.
  virtual bool SelectAt(const QPoint&, bool ctrl, bool shift, bool, bool)
  {
    (void)ctrl;
    (void)shift;
    return false;
  }
  virtual int SelectInRect(const QRect&) { return 0; }
  virtual bool AddObjectAt(const QPoint*) { return false; }
  virtual bool EndObjectDrag(const QPoint&) { return false; }
  virtual bool EndPointDrag(const QPoint*) { return false; }
  virtual qelObj_C* PickPOIAt(int, int) { return nullptr; }
  virtual bool OnEnterKey() { return false; }
  virtual void OnDeleteKey() {}
  virtual bool OnPanBy(QPoint&) { return false; }

  // ---- Qt events ----
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // Fits the view to the map's bounds (the world map's the short way round
  // 180 degrees); false when they have no extent.
  bool FitViewToMap(qelMap_C* map);
  void ApplyPanOffset();
  void AreaZoomTo(const QRect& r);

  int m_nMouseState = kIdle;
  bool m_bViewChanged = false;
  bool m_bAreaZoom = false;
  bool m_bAreaSelect = false;
  bool m_bAddMode = false;
  bool m_bLineDrawing = false;
  bool m_bObjectDrag = false;
  bool m_bPointDrag = false;
  bool m_bPanned = false;
  bool m_bRubberShown = false;
  bool m_bCaptured = false;
  bool m_bFlag = false;
  // The inner toolbar: no window of this program has one.
  bool m_bToolbarCreated = false;
  QPoint m_ptDragOffset;
  QPoint m_ptDown;
  QPoint m_ptLast;
  QRect m_rcRubber;
  QRect m_rcView;
  QImage m_image;
  qelObjKey_S m_map;
  // The track point of a line picked by the last pick, or null.
  qelObjKey_S m_pickedPoint;
  MapLineTool_C m_lineTool{this};
};
