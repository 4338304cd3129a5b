// The area map view offscreen: clicks against pans, keys, zooming, area zoom
// with its rubber band, object drags, painting and the map picture's loading.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <filesystem>

#include "AreaMapWnd.h"
#include "CProjectMgr.h"
#include "MapCoordSys.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

// The derived window's part, recorded.
class View : public AreaMapWnd_V {
public:
  int hidePopups = 0, viewChanged = 0, deleteKey = 0, enterKey = 0, buttons = 0;
  std::vector<std::string> clicks;  // "x,y ctrl shift"
  std::vector<QPoint> objectDrags;  // release point, then the offset
  std::vector<QRect> areaSelections;
  std::vector<QRect> rasterRects;
  std::vector<std::string> ends;    // "add" / "point" with "null" or the point
  bool pressOnObject = false;  // the next press starts an object drag
  bool swallowEnter = false;
  QPoint pointer;  // where the pointer is said to be

  using AreaMapWnd_V::m_bLineDrawing;
  bool PointerPos(QPoint& p) const override
  {
    p = pointer;
    return true;
  }

protected:
  void HidePopups() override { ++hidePopups; }
  void OnViewChanged() override { ++viewChanged; }
  void OnDeleteKey() override { ++deleteKey; }
  bool OnEnterKey() override
  {
    ++enterKey;
    return swallowEnter;
  }
  void UpdateButtons() override { ++buttons; }
  bool SelectAt(const QPoint& p, bool ctrl, bool shift, bool, bool) override
  {
    clicks.push_back(std::to_string(p.x()) + "," + std::to_string(p.y()) + (ctrl ? " ctrl" : "") +
                     (shift ? " shift" : ""));
    return false;
  }
  int SelectInRect(const QRect& r) override
  {
    areaSelections.push_back(r);
    return 0;
  }
  bool EndObjectDrag(const QPoint& p) override
  {
    objectDrags.push_back(p);
    objectDrags.push_back(m_ptDragOffset);
    return true;
  }
  bool AddObjectAt(const QPoint* p) override
  {
    ends.push_back(p ? "add point" : "add null");
    return false;
  }
  bool EndPointDrag(const QPoint* p) override
  {
    ends.push_back(p ? "point point" : "point null");
    return false;
  }
  void DrawRasterLayers(QPainter& p, const QRect& r) override
  {
    rasterRects.push_back(r);
    p.fillRect(QRect(10, 10, 20, 20), QColor(0, 0, 255));
  }
  void mousePressEvent(QMouseEvent* e) override
  {
    AreaMapWnd_V::mousePressEvent(e);
    if (pressOnObject)
      SetMouseState(kObjectDrag);
  }
};

class AreaMapView : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  ScriptedUi_C ui;
  View view;

  void SetUp() override
  {
    SetAppUi(&ui);
    AreaMapWnd_V::ResetLoadWarning();
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"view");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    view.resize(800, 600);
    view.ResetView();
    view.RecalcViewRect(nullptr);
    view.SetMap(mgr.GetActiveProj()->FindWorldMap());
    ASSERT_TRUE(view.GetMap());
    ASSERT_TRUE(view.CreateBlankMapImage());
    g_MapCoordSys().SetView(10.0, 0.0, 12, 800, 600);
    view.hidePopups = view.viewChanged = 0;
  }
  void TearDown() override
  {
    mgr.CloseActiveProject();
    SetAppUi(nullptr);
  }

  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(p), view.mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QCoreApplication::sendEvent(&view, &e);
  }
  void Drag(QPoint from, std::vector<QPoint> moves, Qt::KeyboardModifiers mods = Qt::NoModifier)
  {
    Send(QEvent::MouseButtonPress, from, Qt::LeftButton, mods);
    for (QPoint m : moves)
      Send(QEvent::MouseMove, m);
    Send(QEvent::MouseButtonRelease, moves.empty() ? from : moves.back(), Qt::LeftButton, mods);
  }
  void Key(int key)
  {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &e);
  }
  // The centre's offset from the start, in pixels of the current level.
  QPointF CentreMoved() const
  {
    const MapCoordSys_C& cs = g_MapCoordSys();
    return QPointF((cs.centreLon - 10.0) / cs.degX[cs.zoom], (0.0 - cs.centreLat) / cs.degY[cs.zoom]);
  }
};

TEST_F(AreaMapView, ClicksAndPans)
{
  // Three pixels of motion: a click, with the keys of the release.
  Drag({200, 150}, {{203, 150}}, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(view.clicks, (std::vector<std::string>{"203,150 ctrl shift"}));
  EXPECT_EQ(CentreMoved(), QPointF(0, 0));
  EXPECT_EQ(view.GetMouseState(), AreaMapWnd_V::kIdle);

  // Five pixels: a pan, and no click.
  view.clicks.clear();
  Drag({200, 150}, {{205, 150}});
  EXPECT_TRUE(view.clicks.empty());
  EXPECT_NEAR(CentreMoved().x(), -5, 1);

  // 100 pixels right in two moves: the content follows the pointer, less the
  // 3 pixels moved within the first 4.
  g_MapCoordSys().SetView(10.0, 0.0, 12, 800, 600);
  Drag({200, 150}, {{203, 150}, {300, 150}});
  EXPECT_NEAR(CentreMoved().x(), -97, 1);
  EXPECT_NEAR(CentreMoved().y(), 0, 1);
  EXPECT_TRUE(view.clicks.empty());
}

TEST_F(AreaMapView, KeysPanByATenthAndPassOnEnter)
{
  Key(Qt::Key_Right);
  EXPECT_NEAR(CentreMoved().x(), 80, 1);  // Right shows the land to the east
  Key(Qt::Key_Down);
  EXPECT_NEAR(CentreMoved().y(), 60, 1);
  Key(Qt::Key_Left);
  Key(Qt::Key_Up);
  EXPECT_NEAR(CentreMoved().x(), 0, 1);
  EXPECT_NEAR(CentreMoved().y(), 0, 1);
  Key(Qt::Key_Delete);
  EXPECT_EQ(view.deleteKey, 1);
  Key(Qt::Key_Return);
  EXPECT_EQ(view.enterKey, 1);
}

TEST_F(AreaMapView, ZoomLimitsAndDoubleClicks)
{
  MapCoordSys_C& cs = g_MapCoordSys();
  cs.SetView(10, 0, 20, 800, 600);
  view.ZoomIn();
  cs.SetView(10, 0, 0, 800, 600);
  view.ZoomOut();
  EXPECT_EQ(view.hidePopups, 0);
  EXPECT_EQ(view.viewChanged, 0);
  view.ZoomIn();
  EXPECT_EQ(cs.zoom, 1);
  EXPECT_EQ(view.hidePopups, 1);
  EXPECT_EQ(view.viewChanged, 1);

  // A double click centres on the point and zooms in; a right one zooms out.
  cs.SetView(10, 0, 12, 800, 600);
  double lon, lat;
  cs.PixelToGeo(600, 100, lon, lat);
  Send(QEvent::MouseButtonDblClick, {600, 100});
  EXPECT_EQ(cs.zoom, 13);
  EXPECT_NEAR(cs.centreLon, lon, 1e-9);
  EXPECT_NEAR(cs.centreLat, lat, 1e-9);
  Send(QEvent::MouseButtonDblClick, {400, 300}, Qt::RightButton);
  EXPECT_EQ(cs.zoom, 12);
}

TEST_F(AreaMapView, AreaZoomAndItsRubberBand)
{
  MapCoordSys_C& cs = g_MapCoordSys();
  view.ToggleAreaZoom();
  EXPECT_EQ(view.GetMouseState(), AreaMapWnd_V::kAreaZoom);
  Send(QEvent::MouseButtonPress, {500, 400});
  Send(QEvent::MouseMove, {300, 200});
  EXPECT_EQ(view.RubberRect(), QRect(QPoint(300, 200), QPoint(500, 400)));
  // The frame lies 31 pixels outside; painting twice does not grow it.
  for (int i = 0; i < 2; ++i) {
    const QImage shot = view.grab().toImage();
    EXPECT_NE(shot.pixel(300 - 30, 300), QColor(204, 204, 204).rgb()) << i;
    EXPECT_EQ(shot.pixel(300 - 34, 300), QColor(242, 239, 233).rgb()) << i;
    EXPECT_EQ(shot.pixel(400, 300), QColor(242, 239, 233).rgb()) << i;
  }
  double minLon, minLat, maxLon, maxLat;
  cs.PixelToGeo(300, 400, minLon, minLat);
  cs.PixelToGeo(500, 200, maxLon, maxLat);
  const int want = cs.FitZoom(minLon, maxLon, minLat, maxLat, 800, 600);
  view.m_bLineDrawing = true;
  Send(QEvent::MouseButtonRelease, {300, 200});
  EXPECT_EQ(cs.zoom, want);
  EXPECT_GT(cs.zoom, 12);
  EXPECT_FALSE(view.IsAreaZoom());
  EXPECT_TRUE(view.RubberRect().isEmpty());
  EXPECT_EQ(view.GetMouseState(), AreaMapWnd_V::kLineDrawing);
  EXPECT_EQ(view.buttons, 1);
  EXPECT_TRUE(view.clicks.empty());

  // A click without a drag zooms to the finest level.
  view.m_bLineDrawing = false;
  view.ToggleAreaZoom();
  Drag({100, 100}, {});
  EXPECT_EQ(cs.zoom, 20);

  // Area selection hands over the normalised rectangle.
  view.ToggleAreaSelect();
  Drag({50, 60}, {{10, 20}});
  ASSERT_EQ(view.areaSelections.size(), 1u);
  EXPECT_EQ(view.areaSelections[0], QRect(QPoint(10, 20), QPoint(50, 60)));
  EXPECT_FALSE(view.IsAreaSelect());
}

TEST_F(AreaMapView, DoubleClickEndsLineDrawing)
{
  // A new line: clicks add points, the double click adds the last one and
  // hands over with no point; the tool is empty afterwards.
  view.m_bLineDrawing = true;
  Drag({100, 100}, {});
  EXPECT_EQ(view.GetMouseState(), AreaMapWnd_V::kLineDrawing);
  Drag({200, 100}, {});
  EXPECT_EQ(view.LineTool().GetCount(), 2);
  Send(QEvent::MouseButtonDblClick, {300, 100});
  EXPECT_EQ(view.ends, (std::vector<std::string>{"add null"}));
  EXPECT_EQ(view.LineTool().GetCount(), 0);
  EXPECT_EQ(g_MapCoordSys().zoom, 12);  // no zoom in while drawing

  // An existing line: the end goes to the point drag with no point.
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  qelLine_C* line = proj->CreateLine(u"L", type, nullptr, nullptr);
  qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(10.0, 0.0, 0), nullptr, nullptr, 0, 0, 0,
                              0, 0);
  ASSERT_TRUE(view.LineTool().BeginEdit(line, nullptr, MapLineTool_C::kAddAtTail));
  view.m_bLineDrawing = true;
  Send(QEvent::MouseButtonDblClick, {300, 200});
  EXPECT_EQ(view.ends, (std::vector<std::string>{"add null", "point null"}));
  EXPECT_EQ(view.LineTool().GetCount(), 0);
  EXPECT_FALSE(view.LineTool().HasLine());
}

TEST_F(AreaMapView, FitsAProjectOfTracksAlongParallelsAndMeridians)
{
  // Two tracks running exactly east-west and one placemark: every box is flat
  // but the project still spans an area.
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  qelType_C* pins = proj->CreateType(u"Pins", u"pin.png", nullptr, nullptr, qelUT_POI, true);
  for (double lat : {48.0, 48.2}) {
    qelLine_C* line = proj->CreateLine(u"L", type, nullptr, nullptr);
    for (double lon : {11.0, 11.4})
      qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(lon, lat, 0), nullptr, nullptr, 0, 0,
                                  0, 0, 0);
  }
  proj->CreatePOI(u"P", pins, kyIntPoint_S(0, 0), kyGeoPoint_S(11.1, 48.1, 0), nullptr, 0);
  proj->MarkBoundsStale();
  MapCoordSys_C& cs = g_MapCoordSys();
  cs.SetView(0, 0, 0, 800, 600);
  ASSERT_TRUE(view.FitToProject());
  EXPECT_NEAR(cs.centreLon, 11.2, 1e-9);
  EXPECT_NEAR(cs.centreLat, 48.1, 1e-9);
  EXPECT_GT(cs.zoom, 8);

  // One north-south track alone is an extent too.
  proj = nullptr;
  mgr.CloseActiveProject();
  kyWStr_C name(u"meridian");
  int code = -1;
  ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
  proj = mgr.GetActiveProj();
  type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  qelLine_C* line = proj->CreateLine(u"N", type, nullptr, nullptr);
  for (double lat : {-3.0, -2.0})
    qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(20.0, lat, 0), nullptr, nullptr, 0, 0, 0,
                                0, 0);
  view.SetMap(proj->FindWorldMap());
  cs.SetView(0, 0, 0, 800, 600);
  view.OnFitToWindow();
  EXPECT_NEAR(cs.centreLon, 20.0, 1e-9);
  EXPECT_NEAR(cs.centreLat, -2.5, 1e-9);
  EXPECT_GT(cs.zoom, 5);
}

TEST_F(AreaMapView, ObjectDragEndsWithTheReleasePoint)
{
  view.pressOnObject = true;
  Drag({200, 150}, {{203, 152}, {260, 190}});
  ASSERT_EQ(view.objectDrags.size(), 2u);
  EXPECT_EQ(view.objectDrags[0], QPoint(260, 190));
  EXPECT_EQ(view.objectDrags[1], QPoint(60, 40));
  EXPECT_EQ(CentreMoved(), QPointF(0, 0));
  EXPECT_TRUE(view.clicks.empty());
  // Less than 5 pixels: no drag; the release is a click.
  view.objectDrags.clear();
  Drag({200, 150}, {{203, 152}});
  EXPECT_TRUE(view.objectDrags.empty());
  EXPECT_EQ(view.clicks.size(), 1u);
}

TEST_F(AreaMapView, PaintsBackgroundThenLayersOnlyWithAPicture)
{
  const QImage shot = view.grab().toImage();
  EXPECT_EQ(shot.pixel(100, 100), QColor(242, 239, 233).rgb());
  EXPECT_EQ(shot.pixel(15, 15), QColor(0, 0, 255).rgb());
  ASSERT_FALSE(view.rasterRects.empty());
  EXPECT_EQ(view.rasterRects.back(), QRect(0, 0, 800, 600));

  // Without a picture nothing is painted, not even the background.
  view.ResetView();
  view.rasterRects.clear();
  QImage out(800, 600, QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter p(&out);
  view.DrawView(p, QRect(0, 0, 800, 600));
  EXPECT_EQ(out.pixel(100, 100), QColor(Qt::black).rgb());
  EXPECT_TRUE(view.rasterRects.empty());
}

TEST_F(AreaMapView, CentreQuadsThumbnailAndPanSteps)
{
  MapCoordSys_C& cs = g_MapCoordSys();
  const kyGeoPoint_S g = view.PixelToGeo({600, 150});
  view.TakeViewChanged();
  view.CentreOnPixel({600, 150});
  EXPECT_DOUBLE_EQ(cs.centreLon, g.lon);
  EXPECT_DOUBLE_EQ(cs.centreLat, g.lat);
  EXPECT_EQ(cs.zoom, 12);
  EXPECT_TRUE(view.TakeViewChanged());

  // A quad made from a pixel rectangle comes back to its corners.
  const QRect r(100, 50, 201, 101);
  const QPolygon corners = view.GeoQuadToPixel(view.PixelRectToGeo(r));
  const QPoint want[4] = {r.topLeft(), r.bottomLeft(), r.bottomRight(), r.topRight()};
  ASSERT_EQ(corners.size(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LE(std::abs(corners[i].x() - want[i].x()), 1) << i;
    EXPECT_LE(std::abs(corners[i].y() - want[i].y()), 1) << i;
  }

  // The picture's rectangle in positions; nothing without a picture.
  const QSize size = view.MapImage().size();
  const kyGeoQuad_C image = view.ImageRectToGeo();
  EXPECT_DOUBLE_EQ(image.corner[0].lon, view.PixelToGeo({0, 0}).lon);
  EXPECT_DOUBLE_EQ(image.corner[2].lon, view.PixelToGeo({size.width(), size.height()}).lon);
  EXPECT_DOUBLE_EQ(image.corner[2].lat, view.PixelToGeo({size.width(), size.height()}).lat);
  EXPECT_TRUE(image.IsValid());

  // The thumbnail: a tenth of the grey picture, blended at 200 of 255.
  QImage canvas(size.width() / 10 + 20, size.height() / 10 + 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    view.DrawThumbnail(p);
  }
  EXPECT_NEAR(qRed(canvas.pixel(1, 1)), 204 * 200 / 255 + 255 * 55 / 255, 2);
  EXPECT_EQ(canvas.pixel(size.width() / 10 + 5, 1), qRgb(255, 255, 255));

  // Pan steps: a tenth of the 800 x 600 window.
  cs.SetView(10.0, 0.0, 12, 800, 600);
  const struct {
    int direction;
    QPointF moved;
  } steps[] = {{AreaMapWnd_V::kPanDown, {0, 60}},
               {AreaMapWnd_V::kPanRight, {80, 60}},
               {AreaMapWnd_V::kPanUp, {80, 0}},
               {AreaMapWnd_V::kPanLeft, {0, 0}}};
  for (const auto& s : steps) {
    view.PanStep(s.direction);
    EXPECT_NEAR(CentreMoved().x(), s.moved.x(), 1) << s.direction;
    EXPECT_NEAR(CentreMoved().y(), s.moved.y(), 1) << s.direction;
  }

  EXPECT_FALSE(view.GetFlag());
  view.ToggleFlag();
  EXPECT_TRUE(view.GetFlag());

  view.ResetView();
  EXPECT_FALSE(view.ImageRectToGeo().IsValid());
}

// Timer 555 starts an object drag once the pointer has left the press point.
TEST_F(AreaMapView, DragTimerStartsAnObjectDragAwayFromThePress)
{
  view.pressOnObject = true;
  Send(QEvent::MouseButtonPress, {200, 150});
  ASSERT_EQ(view.GetMouseState(), AreaMapWnd_V::kObjectDrag);
  view.pointer = QPoint(200, 150);
  view.OnTimer(AreaMapWnd_V::kDragTimer);
  EXPECT_FALSE(view.IsObjectDrag());
  view.pointer = QPoint(202, 150);
  view.OnTimer(556);
  EXPECT_FALSE(view.IsObjectDrag());
  view.OnTimer(AreaMapWnd_V::kDragTimer);
  EXPECT_TRUE(view.IsObjectDrag());
  Send(QEvent::MouseButtonRelease, {202, 150});
  EXPECT_EQ(view.objectDrags.size(), 2u);
  // Outside an object drag the timer does nothing.
  view.pressOnObject = false;
  Send(QEvent::MouseButtonPress, {300, 150});
  view.pointer = QPoint(320, 150);
  view.OnTimer(AreaMapWnd_V::kDragTimer);
  EXPECT_FALSE(view.IsObjectDrag());
  Send(QEvent::MouseButtonRelease, {300, 150});
}

TEST_F(AreaMapView, PrintsTheViewFittedToThePage)
{
  QPdfWriter pdf(QString::fromStdString(dir.file("map.pdf")));
  view.PrintView(pdf);
  EXPECT_TRUE(view.rasterRects.size() >= 1);
  EXPECT_EQ(view.rasterRects.back(), QRect(0, 0, 800, 600));
  EXPECT_FALSE(view.OnPrintCommand(57606));
}

TEST_F(AreaMapView, LoadMapImageWarnsOnceARun)
{
  plat::Image img;
  ASSERT_TRUE(img.Create(30, 20, 3));
  ASSERT_TRUE(plat::SaveImageFile(img, dir.file("map.png"), plat::ImageFormat::Png));
  const std::string bad = dir.file("none.png");

  EXPECT_FALSE(view.LoadMapImage(bad, false));
  EXPECT_FALSE(view.LoadMapImage(bad, false));
  ASSERT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(kyWcsToUtf8(ui.GetShown()[0].text.GetBuffer()), "Can't open image - " + bad + "!");
  EXPECT_EQ(kyWcsToUtf8(ui.GetShown()[0].caption.GetBuffer()), "Open Image Error");

  // A success re-arms the warning and sizes the map.
  EXPECT_TRUE(view.LoadMapImage(dir.file("map.png"), false));
  EXPECT_EQ(view.GetMap()->GetSize().x, 30);
  EXPECT_FALSE(view.LoadMapImage(bad, false));
  EXPECT_EQ(ui.GetShown().size(), 2u);

  // The same path with keepIfSame keeps the picture and still reports the view.
  ASSERT_TRUE(view.LoadMapImage(dir.file("map.png"), false));
  const int before = view.viewChanged;
  const qint64 key = view.MapImage().cacheKey();
  EXPECT_TRUE(view.LoadMapImage(dir.file("map.png"), true));
  EXPECT_EQ(view.MapImage().cacheKey(), key);
  EXPECT_EQ(view.viewChanged, before + 1);
  EXPECT_TRUE(view.LoadMapImage(dir.file("map.png"), false));
  EXPECT_NE(view.MapImage().cacheKey(), key);
}

}  // namespace
