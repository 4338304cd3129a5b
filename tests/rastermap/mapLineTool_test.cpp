// The map line tool on a real project and a plain view: clicks, snapping to
// POIs, loading a line, writing new points and via points, new lines and
// the rubber lines.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>

#include "CProjectMgr.h"
#include "MapCoordSys.h"
#include "MapLineTool.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "mapView.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "rmapTestUtil.h"
#include "testEnv.h"

namespace {

using rmaptest::PlainView;

class LineTool : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;
  PlainView view;
  MapLineTool_C tool{&view};

  void SetUp() override
  {
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"tool");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
    view.map = proj->FindWorldMap();
  }
  void TearDown() override { mgr.CloseActiveProject(); }

  qelPOI_C* POI(const char16_t* name, QPoint pixel, qelMap_C* map, kyIntPoint_S mapPos = kyIntPoint_S(0, 0))
  {
    const kyGeoPoint_S g = view.PixelToGeo(pixel);
    return proj->CreatePOI(name, mgr.GetPlaceMarkType(), mapPos, kyGeoPoint_S(g.lon, g.lat, 0), map, 0);
  }
  qelLine_C* Line(std::vector<QPoint> pixels)
  {
    qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
    qelLine_C* line = proj->CreateLine(u"L", type, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (QPoint p : pixels) {
      // Half a pixel in, so the pixel comes back through truncation.
      const kyGeoPoint_S g = view.PixelToGeo(p);
      const double d = view.cs.degX[view.cs.zoom] / 2;
      after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(p.x(), p.y()),
                                          kyGeoPoint_S(g.lon + d, g.lat - d / 2, 0), nullptr, after, 0, 0, 0, 0, 0);
    }
    return line;
  }
  std::vector<QPoint> PixelsOf(qelLine_C* line)
  {
    kyPtrList_C list;
    line->QueryPoints(&list, 20);
    std::vector<QPoint> out;
    for (kyPtrNode_S* pos = list.GetHeadPosition(); pos;)
      out.push_back(view.GeoToPixel(static_cast<qelWayPoint_C*>(list.GetNext(pos))->GetCoord()));
    return out;
  }
  std::vector<QPoint> ToolPixels()
  {
    std::vector<QPoint> out;
    for (const WayPoint_S& w : tool.Points())
      out.push_back(w.pos);
    return out;
  }
  // Blue pixels of the rubber lines drawn for the pointer.
  QImage Rubber(QPoint pointer)
  {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    tool.DrawRubber(p, pointer);
    return img;
  }
  static int Coloured(const QImage& img, QRect where)
  {
    int n = 0;
    for (int y = where.top(); y <= where.bottom(); ++y)
      for (int x = where.left(); x <= where.right(); ++x)
        n += img.pixel(x, y) != qRgb(255, 255, 255);
    return n;
  }
};

using Pts = std::vector<QPoint>;

// New points are written at their pixel's corner, so reading them back
// through truncation may give the pixel before.
::testing::AssertionResult Near(const Pts& got, const Pts& want)
{
  bool ok = got.size() == want.size();
  for (size_t i = 0; ok && i < got.size(); ++i)
    ok = std::abs(got[i].x() - want[i].x()) <= 1 && std::abs(got[i].y() - want[i].y()) <= 1;
  if (ok)
    return ::testing::AssertionSuccess();
  auto text = [](const Pts& v) {
    std::string s;
    for (QPoint p : v)
      s += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
    return s;
  };
  return ::testing::AssertionFailure() << text(got) << " vs " << text(want);
}

TEST_F(LineTool, ClicksAtTailOrHeadAndRepeatsOnce)
{
  tool.AddPoint({10, 10}, nullptr);
  tool.AddPoint({10, 10}, nullptr);
  tool.AddPoint({50, 10}, nullptr);
  EXPECT_EQ(ToolPixels(), (Pts{{10, 10}, {50, 10}}));
  // The first click's rubber runs from the last point to the pointer.
  QImage img = Rubber({50, 100});
  EXPECT_GT(Coloured(img, QRect(45, 20, 10, 70)), 10);
  EXPECT_EQ(Coloured(img, QRect(0, 20, 40, 200)), 0);

  // At the head: a new click goes first, and the rubber starts there.
  qelLine_C* line = Line({{100, 100}, {200, 100}});
  ASSERT_TRUE(tool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtHead));
  tool.AddPoint({100, 200}, nullptr);
  tool.AddPoint({100, 200}, nullptr);
  EXPECT_EQ(ToolPixels(), (Pts{{100, 200}, {100, 100}, {200, 100}}));
  img = Rubber({300, 200});
  EXPECT_GT(Coloured(img, QRect(150, 195, 100, 10)), 10);   // from (100, 200) to the pointer
  EXPECT_EQ(Coloured(img, QRect(150, 95, 100, 10)), 0);
}

TEST_F(LineTool, ClicksSnapToPOIs)
{
  qelMap_C* raster = proj->CreateMap(u"Raster", u"grid", nullptr, nullptr);
  ASSERT_TRUE(raster);
  // On the view's (non-global) map a POI gives its stored map position.
  view.map = raster;
  qelPOI_C* own = POI(u"own", {30, 40}, raster, kyIntPoint_S(77, 88));
  tool.AddPoint({31, 41}, own);
  // A POI of another map is placed by its position.
  qelPOI_C* other = POI(u"other", {120, 130}, nullptr, kyIntPoint_S(5, 5));
  tool.AddPoint({121, 131}, other);
  ASSERT_EQ(tool.GetCount(), 2);
  EXPECT_EQ(ToolPixels()[0], QPoint(77, 88));
  EXPECT_NEAR(ToolPixels()[1].x(), 120, 1);
  EXPECT_NEAR(ToolPixels()[1].y(), 130, 1);
  EXPECT_EQ(tool.Points()[0].poi, own->GetKey());
}

TEST_F(LineTool, EditOnePointLoadsItsNeighbours)
{
  qelLine_C* line = Line({{50, 50}, {150, 50}, {250, 50}});
  kyPtrList_C pts;
  line->QueryPoints(&pts, 20);
  auto* first = static_cast<qelWayPoint_C*>(pts.GetHead());
  ASSERT_TRUE(tool.BeginEdit(line, first, MapLineTool_C::kEditPoint));
  EXPECT_EQ(ToolPixels(), (Pts{{50, 50}, {150, 50}}));
  EXPECT_EQ(tool.GetCurrent(), 0);
  // One rubber line, from the pointer to the second point, and the picked mark.
  const QImage img = Rubber({100, 200});
  EXPECT_GT(Coloured(img, QRect(110, 80, 30, 100)), 10);
  EXPECT_EQ(Coloured(img, QRect(0, 60, 60, 100)), 0);
  EXPECT_EQ(img.pixel(100, 200), qRgb(128, 0, 0));
  // The whole line in the other modes.
  ASSERT_TRUE(tool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtTail));
  EXPECT_EQ(tool.GetCount(), 3);
  // A line without points loads nothing.
  EXPECT_FALSE(tool.BeginEdit(Line({}), nullptr, MapLineTool_C::kAddAtTail));
}

TEST_F(LineTool, ApplyEditInsertsAfterTheLastKnownPointOrPrepends)
{
  qelLine_C* line = Line({{50, 50}, {250, 50}});
  ASSERT_TRUE(tool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtTail));
  tool.AddPoint({300, 100}, nullptr);
  ASSERT_TRUE(tool.ApplyEdit());
  EXPECT_TRUE(Near(PixelsOf(line), {{50, 50}, {250, 50}, {300, 100}}));

  // New points before the first known one go before the line's first point.
  ASSERT_TRUE(tool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtHead));
  tool.AddPoint({10, 10}, nullptr);
  ASSERT_TRUE(tool.ApplyEdit());
  EXPECT_TRUE(Near(PixelsOf(line), {{10, 10}, {50, 50}, {250, 50}, {300, 100}}));

  // A new point snapped to a POI gets a via point.
  qelPOI_C* poi = POI(u"stop", {350, 150}, nullptr);
  ASSERT_TRUE(tool.BeginEdit(line, nullptr, MapLineTool_C::kAddAtTail));
  tool.AddPoint({351, 151}, poi);
  ASSERT_TRUE(tool.ApplyEdit());
  kyPtrList_C vps;
  EXPECT_EQ(line->QueryVPs(&vps), 1);
  EXPECT_EQ(static_cast<qelVP_C*>(vps.GetHead())->GetPOI(), poi);
  // Nothing to write without a line or points.
  tool.Reset();
  EXPECT_FALSE(tool.ApplyEdit());
}

TEST_F(LineTool, CreateLineFromTheClicks)
{
  EXPECT_EQ(tool.CreateLine(u"none", nullptr, 0, 1, 0), nullptr);
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  tool.AddPoint({20, 20}, nullptr);
  tool.AddPoint({220, 20}, nullptr);
  qelLine_C* line = tool.CreateLine(u"Drawn", type, 0x0000FF, 3, 0);  // red as 0x00BBGGRR
  ASSERT_TRUE(line);
  ASSERT_TRUE(line->GetStyle());
  uint8_t r, g, b, a;
  line->GetStyle()->GetFColorRGBA(&r, &g, &b, &a);
  EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(line->GetStyle()->GetWidth(), 3);
  const Pts px = PixelsOf(line);
  ASSERT_EQ(px.size(), 2u);
  EXPECT_NEAR(px[1].x(), 220, 1);
}

TEST_F(LineTool, PolylineOfTheClicksWithMarksAndPOIs)
{
  // A new line: 3 pixels of pure blue through the clicks, the POI drawn.
  qelPOI_C* poi = POI(u"Stop", {220, 120}, view.map, kyIntPoint_S(220, 120));
  tool.AddPoint({20, 20}, nullptr);
  tool.AddPoint({220, 20}, nullptr);
  tool.AddPoint({220, 120}, poi);
  auto draw = [&](bool marks) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    QPainter p(&img);
    tool.DrawPolyline(p, marks);
    return img;
  };
  QImage img = draw(false);
  EXPECT_EQ(img.pixel(120, 20), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(120, 21), qRgb(0, 0, 255));
  EXPECT_EQ(img.pixel(120, 23), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(220, 70), qRgb(0, 0, 255));
  EXPECT_EQ(view.drawn, (std::vector<qelObj_C*>{poi}));
  EXPECT_EQ(img.pixel(20 - 3, 20 - 3), qRgb(0, 255, 0));  // no marks asked

  // Marks: white at each point; light blue midway only where the view offers
  // places for new points.
  img = draw(true);
  EXPECT_EQ(img.pixel(20 - 3, 20 - 3), qRgb(0, 0, 0));
  EXPECT_EQ(img.pixel(20 - 1, 20 - 1), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(120 - 1, 20 - 1), qRgb(0, 0, 255));
  view.insertPoints = true;
  img = draw(true);
  EXPECT_EQ(img.pixel(120 - 1, 20 - 1), qRgb(189, 222, 252));
  EXPECT_EQ(img.pixel(220 - 1, 70 - 1), qRgb(189, 222, 252));
}

TEST_F(LineTool, PolylineOfALineStopsAroundTheEditedPoint)
{
  qelLine_C* line = Line({{20, 20}, {120, 20}, {220, 20}, {320, 20}, {320, 120}});
  ASSERT_TRUE(line);
  qelVStyle_C* style = proj->CreateObjStyle(line);
  ASSERT_TRUE(style);
  style->SetFColorRGBA(255, 0, 0, 255);
  line->SetLineWidth(5);
  kyPtrList_C pts;
  line->QueryPoints(&pts, 20);
  auto* third = static_cast<qelWayPoint_C*>(pts.FindIndex(2)->item);
  ASSERT_TRUE(tool.BeginEdit(line, third, MapLineTool_C::kAddAtTail));
  ASSERT_EQ(tool.GetCount(), 5);
  ASSERT_EQ(tool.GetCurrent(), 2);
  QImage img(400, 300, QImage::Format_RGB32);
  img.fill(qRgb(0, 255, 0));
  QPainter p(&img);
  tool.DrawPolyline(p, false);
  p.end();
  // The line's colour and width; nothing on either side of the edited point.
  EXPECT_EQ(img.pixel(70, 20), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(70, 22), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(320, 70), qRgb(255, 0, 0));
  EXPECT_EQ(img.pixel(170, 20), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(270, 20), qRgb(0, 255, 0));
  EXPECT_EQ(img.pixel(220, 20), qRgb(0, 255, 0));
}

TEST(VertexMarker, ColoursAndSize)
{
  const struct {
    bool picked, selected;
    QRgb fill;
  } cases[] = {{true, false, qRgb(128, 0, 0)}, {false, true, qRgb(189, 222, 252)}, {false, false, qRgb(255, 255, 255)},
               {true, true, qRgb(128, 0, 0)}};
  for (const auto& c : cases) {
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    QPainter p(&img);
    mapDrawVertexMarker(p, {10, 10}, c.picked, c.selected);
    p.end();
    EXPECT_EQ(img.pixel(9, 9), c.fill);
    EXPECT_EQ(img.pixel(7, 7), qRgb(0, 0, 0));   // the frame at x - 3
    EXPECT_EQ(img.pixel(12, 12), qRgb(0, 0, 0)); // and at x + 2
    EXPECT_EQ(img.pixel(13, 13), qRgb(0, 255, 0));
  }
}

}  // namespace
