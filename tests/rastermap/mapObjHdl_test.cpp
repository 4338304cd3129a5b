// The map object handlers on a real project and a plain view: which records
// get one, the own-map rule, hit tests, labels and the track point block.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "CProjectMgr.h"
#include "kyPtrList.h"
#include "kyUnicode.h"
#include "mapObjHdl.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "rmapTestUtil.h"
#include "testEnv.h"

namespace {

using rmaptest::PlainView;

// Text needs a GUI application (offscreen).
class GuiApp : public ::testing::Environment {
public:
  void SetUp() override
  {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = new QGuiApplication(argc_, argv_);
  }
  void TearDown() override { delete app_; }

private:
  int argc_ = 1;
  char name_[16] = "mirelta-test";
  char* argv_[2] = {name_, nullptr};
  QGuiApplication* app_ = nullptr;
};
const bool g_gui = (::testing::AddGlobalTestEnvironment(new GuiApp), true);

class Handlers : public ::testing::Test {
protected:
  testenv::TempDir dir;
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  qelProj_C* proj = nullptr;
  PlainView view;

  void SetUp() override
  {
    std::filesystem::create_directories(dir.file("ws"));
    std::filesystem::create_directories(dir.file("app/icon"));
    mgr.SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
    mgr.SetAppFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    kyWStr_C name(u"hdl");
    int code = -1;
    ASSERT_TRUE(mgr.CreateNewProject(name, code, true));
    proj = mgr.GetActiveProj();
    view.map = proj->FindWorldMap();
  }
  void TearDown() override { mgr.CloseActiveProject(); }

  kyGeoPoint_S At(QPoint p)
  {
    // Half a pixel in, so the pixel comes back through truncation.
    const kyGeoPoint_S g = view.PixelToGeo(p);
    const double d = view.cs.degX[view.cs.zoom] / 2;
    return kyGeoPoint_S(g.lon + d, g.lat - view.cs.degY[view.cs.zoom] / 2, 0);
  }
  qelPOI_C* POI(const char16_t* name, QPoint p, qelMap_C* map = nullptr)
  {
    return proj->CreatePOI(name, mgr.GetPlaceMarkType(), kyIntPoint_S(p.x(), p.y()), At(p), map, 0);
  }
  qelLine_C* Line(std::vector<QPoint> pixels, uint64_t t0 = 0)
  {
    qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
    qelLine_C* line = proj->CreateLine(u"Trail", type, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (t0) {
        const uint64_t t = t0 + i * 600000000ULL;
        after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(0, 0), At(pixels[i]), nullptr, uint32_t(t >> 32),
                                          uint32_t(t), 36.0, after, 0, 0, 0, 0, 0, 0, 0, 0);
        if (i == 0)
          line->SetTime(uint32_t(t >> 32), uint32_t(t));
      } else {
        after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), At(pixels[i]), nullptr, after, 0, 0, 0,
                                            0, 0);
      }
    }
    return line;
  }
  static QRect Box(QPoint p, int half = 4) { return QRect(p.x() - half, p.y() - half, 2 * half, 2 * half); }
  static int Inked(const QImage& img, QRect r)
  {
    int n = 0;
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
      for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
        n += img.pixel(x, y) != qRgb(0, 255, 0);
    return n;
  }
  static QImage Canvas()
  {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(qRgb(0, 255, 0));
    return img;
  }
};

TEST_F(Handlers, OnlyPOIsPointsAndLinesGetOne)
{
  qelPOI_C* poi = POI(u"P", {100, 100});
  qelLine_C* line = Line({{10, 10}, {50, 10}});
  kyPtrList_C pts;
  line->QueryPoints(&pts, 20);
  EXPECT_TRUE(dynamic_cast<qelPOIHdl_C*>(qelObjHdlPtr_C(poi).get()));
  EXPECT_TRUE(dynamic_cast<qelLineHdl_C*>(qelObjHdlPtr_C(line).get()));
  EXPECT_TRUE(dynamic_cast<qelWayPointHdl_C*>(qelObjHdlPtr_C(static_cast<qelObj_C*>(pts.GetHead())).get()));
  EXPECT_FALSE(qelObjHdlPtr_C(view.map));  // a map record
  EXPECT_FALSE(qelObjHdlPtr_C(nullptr));
}

TEST_F(Handlers, POIOfTheViewsOwnMapIsHitButNotDrawn)
{
  qelMap_C* raster = proj->CreateMap(u"Raster", u"grid", nullptr, nullptr);
  qelPOI_C* own = POI(u"Own", {100, 100}, raster);
  qelPOI_C* world = POI(u"World", {200, 100});
  view.map = raster;
  QImage img = Canvas();
  QPainter p(&img);
  qelObjHdlPtr_C h(own);
  EXPECT_FALSE(h->Draw(view, p, {}, true, true));
  EXPECT_FALSE(h->DrawLabel(view, p, {}, QFont(), 2, QColor(kLabelNormal)));
  EXPECT_DOUBLE_EQ(h->HitTest(view, Box({102, 100}), {102, 100}), 2.0);
  // Left and top edges of the box belong to it, right and bottom do not.
  EXPECT_EQ(h->HitTest(view, QRect(100, 100, 8, 8), {104, 104}), std::hypot(4, 4));
  EXPECT_EQ(h->HitTest(view, QRect(92, 92, 8, 8), {96, 96}), -1);
  // A POI of another map is drawn by its position: the selection icon.
  qelObjHdlPtr_C w(world);
  EXPECT_TRUE(w->Draw(view, p, {}, true, false));
  p.end();
  EXPECT_EQ(Inked(img, QRect(80, 80, 40, 40)), 0);
  EXPECT_GT(Inked(img, QRect(180, 80, 40, 40)), 20);
}

TEST_F(Handlers, LineHitsSegmentsAndPicksNearPoints)
{
  qelLine_C* line = Line({{100, 100}, {200, 100}, {200, 200}});
  qelObjHdlPtr_C h(line);
  // On a horizontal segment the distance is 0 although its box has no height.
  EXPECT_DOUBLE_EQ(h->HitTest(view, Box({150, 100}), {150, 100}), 0.0);
  EXPECT_DOUBLE_EQ(h->HitTest(view, Box({150, 103}), {150, 103}), 3.0);
  EXPECT_DOUBLE_EQ(h->HitTest(view, Box({203, 150}), {203, 150}), 3.0);
  // Far from both: the nearest segment's distance, which callers reject.
  EXPECT_DOUBLE_EQ(h->HitTest(view, Box({150, 150}), {150, 150}), 50.0);
  auto* lh = static_cast<qelLineHdl_C*>(h.get());
  qelWayPoint_C* picked = lh->PickPointAt(view, Box({197, 103}), {197, 103});
  ASSERT_TRUE(picked);
  EXPECT_EQ(view.GeoToPixel(picked->GetCoord()), QPoint(200, 100));
  EXPECT_EQ(lh->PickPointAt(view, Box({150, 100}), {150, 100}), nullptr);
}

TEST_F(Handlers, ATrackAcross180DegreesIsDrawnTheShortWay)
{
  // Two points 0.02 degrees apart on either side of 180 degrees, seen from a
  // view centred on 180 from either end of the longitudes.
  const struct {
    double centreLon, fromLon, toLon;
  } cases[] = {{180, 179.99, -179.99}, {180, -179.99, 179.99}, {-180, 179.99, -179.99}, {-180, -179.99, 179.99}};
  qelType_C* type = proj->CreateType(u"Route", u"DefaultRouteIcon", nullptr, nullptr, qelUT_Line, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.centreLon) + " " + std::to_string(c.fromLon));
    view.cs.SetView(c.centreLon, 0, 14, 400, 300);
    qelLine_C* line = proj->CreateLine(u"Dateline", type, nullptr, nullptr);
    qelWayPoint_C* after = nullptr;
    for (double lon : {c.fromLon, c.toLon})
      after = qelLine_C::InsertPointAfter(proj, line, kyIntPoint_S(0, 0), kyGeoPoint_S(lon, 0, 0), nullptr, after, 0,
                                          0, 0, 0, 0);
    qelVStyle_C* style = proj->CreateObjStyle(line);
    ASSERT_NE(style, nullptr);
    style->SetFColorRGBA(0, 0, 0, 255);
    style->SetWidth(3);
    QImage img = Canvas();
    QPainter p(&img);
    EXPECT_TRUE(qelObjHdlPtr_C(line)->Draw(view, p, {}, false, false));
    p.end();
    // The short way passes the centre; the long way would leave it blank.
    EXPECT_GT(Inked(img, Box({200, 150}, 2)), 0);
    qelLine_C::Delete(line, false);
  }
}

// The info popup, recorded.
struct Popup : MapInfoPopup_I {
  std::vector<std::string> calls;
  int pageLength = 10;
  void ClearIcon() override { calls.push_back("icon"); }
  void SetObject(qelObj_C* obj) override { calls.push_back("object " + std::to_string(obj->GetUserType())); }
  QString BuildPage(qelObj_C*, int unit) override
  {
    calls.push_back("page " + std::to_string(unit));
    return QString(pageLength, QLatin1Char('x'));
  }
  void SetContentSize(int w, int h) override { calls.push_back(std::to_string(w) + "x" + std::to_string(h)); }
  void Show(const QRect& anchor, bool noDelay) override
  {
    calls.push_back("show " + std::to_string(anchor.x() + 8) + "," + std::to_string(anchor.y() + 8) +
                    (noDelay ? " now" : ""));
  }
  void RefreshInfo(bool navigate) override { calls.push_back(navigate ? "refresh nav" : "refresh"); }
  bool IsShown() const override { return false; }
  void Hide() override {}
};

TEST_F(Handlers, InfoPopupsSizeByThePage)
{
  qelPOI_C* poi = POI(u"P", {100, 100});
  Popup popup;
  qelObjHdlPtr_C(poi)->ShowInfoPopup(view, popup);
  EXPECT_EQ(popup.calls, (std::vector<std::string>{"icon", "object 9", "page 0", "200x100", "show 100,100 now"}));
  popup.calls.clear();
  popup.pageLength = 501;
  qelObjHdlPtr_C(poi)->ShowInfoPopup(view, popup);
  EXPECT_EQ(popup.calls[3], "400x300");
  popup.calls.clear();
  qelObjHdlPtr_C(poi)->FillInfoPopup(popup);
  EXPECT_EQ(popup.calls, (std::vector<std::string>{"icon", "object 9", "refresh"}));
  // A POI of the view's own map shows none.
  qelMap_C* raster = proj->CreateMap(u"Raster", u"grid", nullptr, nullptr);
  view.map = raster;
  popup.calls.clear();
  qelObjHdlPtr_C(POI(u"Own", {50, 50}, raster))->ShowInfoPopup(view, popup);
  EXPECT_TRUE(popup.calls.empty());
  // A line's popup stands at the pointer, only inside the window.
  qelLine_C* line = Line({{10, 10}, {50, 20}});
  view.hasPointer = true;
  view.pointer = QPoint(30, 40);
  qelObjHdlPtr_C(line)->ShowInfoPopup(view, popup);
  EXPECT_EQ(popup.calls.back(), "show 30,40 now");
  popup.calls.clear();
  view.pointer = QPoint(500, 40);
  qelObjHdlPtr_C(line)->ShowInfoPopup(view, popup);
  EXPECT_TRUE(popup.calls.empty());
}

TEST(PointSegDist, Cases)
{
  const struct {
    QPoint a, b, p;
    double want;
  } cases[] = {
      {{0, 0}, {10, 0}, {5, 0}, 0},        // on a horizontal segment
      {{0, 0}, {10, 0}, {5, 3}, 3},        // above it
      {{0, 0}, {10, 0}, {-3, 4}, 5},       // before the start: the start
      {{0, 0}, {10, 0}, {13, 4}, 5},       // past the end: the end
      {{2, 2}, {2, 2}, {5, 6}, 5},         // a zero-length segment
      {{0, 0}, {10, 10}, {0, 10}, std::hypot(5, 5)},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(i_PointSegDist(c.a, c.b, c.p), c.want, 1e-9) << c.p.x() << "," << c.p.y();
  EXPECT_EQ(i_SwapRedBlue(0xAA112233u), 0x00332211u);
}

TEST_F(Handlers, LabelsShowAmpersandsAndKeepInsideTheWindow)
{
  // A lone "&" is drawn, not taken for a mnemonic marker.
  QImage img = Canvas();
  {
    QPainter p(&img);
    mapDrawHaloText(p, QFont(), {50, 50}, QStringLiteral("&"), 2, QColor(kLabelNormal), Qt::white);
  }
  EXPECT_GT(Inked(img, QRect(45, 45, 40, 40)), 5);

  // A line's label stands at the pointer, 200 pixels further left near the
  // right edge and 120 up near the bottom.
  qelLine_C* line = Line({{10, 10}, {50, 10}});
  qelObjHdlPtr_C h(line);
  view.hasPointer = true;
  const struct {
    QPoint pointer;
    QRect where;
  } cases[] = {{{50, 50}, QRect(35, 65, 60, 30)}, {{350, 50}, QRect(135, 65, 60, 30)},
               {{50, 250}, QRect(35, 145, 60, 30)}};
  for (const auto& c : cases) {
    view.pointer = c.pointer;
    QImage out = Canvas();
    QPainter p(&out);
    ASSERT_TRUE(h->DrawLabel(view, p, {}, QFont(), 0, QColor(kLabelNormal)));
    p.end();
    EXPECT_GT(Inked(out, c.where), 20) << c.pointer.x() << "," << c.pointer.y();
  }
  view.hasPointer = false;
  QImage out = Canvas();
  QPainter p(&out);
  EXPECT_FALSE(h->DrawLabel(view, p, {}, QFont(), 0, QColor(kLabelNormal)));
}

TEST_F(Handlers, TrackPointBlockInTheUnitsAsked)
{
  // 2023-01-02 03:04:05 UTC as a FILETIME.
  const uint64_t t0 = 133171022450000000ULL;
  qelLine_C* line = Line({{20, 100}, {50, 100}}, t0);
  kyPtrList_C pts;
  line->QueryPoints(&pts, 20);
  auto* wp = static_cast<qelWayPoint_C*>(pts.GetTail());
  // Draw twice, metric and nautical (both metric), and imperial: the block
  // is five lines high either way; nautical draws the same pixels as metric.
  auto draw = [&](int unit) {
    view.distanceUnit = unit;
    QImage img = Canvas();
    QPainter p(&img);
    EXPECT_TRUE(qelObjHdlPtr_C(wp)->DrawLabel(view, p, {}, QFont(), 0, QColor(kLabelHover)));
    return img;
  };
  ASSERT_EQ(view.GeoToPixel(wp->GetCoord()), QPoint(50, 100));
  const QImage metric = draw(0), nautical = draw(2), imperial = draw(1);
  EXPECT_EQ(metric, nautical);
  EXPECT_NE(metric, imperial);
  // Five lines of 18 pixels below the anchor (50 - 15, 100 + 15).
  for (int k = 0; k < 5; ++k)
    EXPECT_GT(Inked(metric, QRect(35, 115 + k * 18, 200, 18)), 20) << k;
  // Without a log time: the name only.
  qelLine_C* plain = Line({{300, 200}});
  kyPtrList_C one;
  plain->QueryPoints(&one, 20);
  QImage img = Canvas();
  QPainter p(&img);
  qelObjHdlPtr_C(static_cast<qelObj_C*>(one.GetHead()))->DrawLabel(view, p, {}, QFont(), 0, QColor(kLabelHover));
  p.end();
  // The anchor (300 - 15, 200 + 15) moved 200 left and 120 up.
  EXPECT_GT(Inked(img, QRect(85, 95, 100, 18)), 20);
  EXPECT_EQ(Inked(img, QRect(85, 95 + 18, 100, 60)), 0);
}

}  // namespace
