// The program end to end: a project archive with a track, opened from the
// command line, shows the "Track Editor" page with a calibrated map of the
// raster map folder drawn under the track, and without one the track over
// the world map, at the fitted zoom, at both ends of the zoom and across 180
// degrees.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>

#include "CProjectMgr.h"
#include "DeviceResult.h"
#include "LogImport.h"
#include "LogPoint.h"
#include "MapCoordSys.h"
#include "kyUnicode.h"
#include "photoFixtures.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "rmapTestUtil.h"
#include "testEnv.h"
#include "testWait.h"
#include "toolRunner.h"

namespace {

namespace fs = std::filesystem;

const QRgb kMapColour = qRgb(120, 180, 110);
const QRgb kTrackColour = qRgb(220, 20, 60);

// A project "Trip" with one red track, 3 pixels wide, from 8.49 to 8.51
// degrees east along 47.25 north, exported as an archive.
void MakeArchive(const std::string& archive)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C name(u"Trip");
  int code = 0;
  ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
  qelProj_C* proj = mgr.GetActiveProj();
  qelType_C* type = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
  qelLine_C* line = proj->CreateLine(u"Walk", type, nullptr, nullptr);
  qelWayPoint_C* after = nullptr;
  for (int i = 0; i <= 10; ++i) {
    const double lon = 8.49 + i * 0.002, lat = 47.25 + (i % 2) * 0.0005;
    after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0), kyGeoPoint_S(lon, lat, 400), nullptr, 0,
                                      0, 5.0, after, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  qelVStyle_C* style = proj->CreateObjStyle(line);
  ASSERT_TRUE(style);
  style->SetFColorRGBA(qRed(kTrackColour), qGreen(kTrackColour), qBlue(kTrackColour), 255);
  line->SetLineWidth(3);
  ASSERT_EQ(mgr.SaveProject(), 0);
  ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(kyUtf8ToWcs(archive.c_str()).c_str()).GetBuffer()),
            0);
  mgr.CloseActiveProject();
}

// A 400 x 200 map with a grid, calibrated over 8.48..8.52 east and
// 47.26..47.24 north, in the raster map folder.
void MakeMap(const std::string& folder)
{
  fs::create_directories(folder);
  plat::Image img;
  ASSERT_TRUE(img.Create(400, 200, 3));
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 400; ++x) {
      const bool grid = x % 50 == 0 || y % 50 == 0;
      uint8_t* p = img.Pixel(x, y);
      p[0] = grid ? 60 : uint8_t(qRed(kMapColour));
      p[1] = grid ? 110 : uint8_t(qGreen(kMapColour));
      p[2] = grid ? 60 : uint8_t(qBlue(kMapColour));
    }
  ASSERT_TRUE(plat::SaveImageFile(img, folder + "/valley.png", plat::ImageFormat::Png));
  ASSERT_TRUE(testenv::WriteText(
      folder + "/valley.gmi",
      rmaptest::GmiText("valley.png", 400, 200, {{0, 0, 8.48, 47.26}, {400, 0, 8.52, 47.26}, {0, 200, 8.48, 47.24}})));
}

int Count(const QImage& img, QRgb colour)
{
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

TEST(RasterMapEndToEnd, ArchiveOpensOnTheTrackEditorOverTheRasterMap)
{
  testenv::TempDir dir;
  const char* state = std::getenv("MIRELTA_STATE_DIR");
  ASSERT_TRUE(state);
  fs::create_directories(dir.file("ws"));
  CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyUtf8ToWcs(dir.file("ws").c_str()).c_str());
  const std::string archive = dir.file("Trip.obm");
  ASSERT_NO_FATAL_FAILURE(MakeArchive(archive));
  ASSERT_NO_FATAL_FAILURE(MakeMap(std::string(state) + "/etc/RasterMap"));
  ASSERT_TRUE(testenv::WriteText(dir.file("answers.txt"), ""));
  testenv::ScopedEnv answers("MIRELTA_ANSWERS", dir.file("answers.txt").c_str());
  // On a virtual screen when screenshot.sh asks for the documentation's picture.
  const char* keep = std::getenv("MIRELTA_RMAP_SCREENSHOT");
  const std::string offscreen = testenv::OffscreenScreen(dir.file("screen.json"));
  testenv::ScopedEnv platform("QT_QPA_PLATFORM", keep ? "xcb" : offscreen.c_str());
  testenv::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  // What the leak checker may ignore in the program (the browser engine's
  // and fontconfig's process-wide objects).
  testenv::ScopedEnv lsan("LSAN_OPTIONS", "suppressions=" MIRELTA_LSAN_SUPPRESSIONS);
  const std::string picture = keep ? std::string(keep) : dir.file("shot.png");
  // The program with its browser engine: under the sanitizers on a loaded
  // machine it took over two minutes, so only a hang may reach the bound.
  const int rc = testenv::RunTool({MIRELTA_RMAP_SCREENSHOT_TOOL, archive, picture}, dir.file("out.txt"),
                                  dir.file("err.txt"), testenv::kWaitMs / 1000);
  const std::vector<unsigned char> err = testenv::ReadBytes(dir.file("err.txt"));
  ASSERT_EQ(rc, 0) << std::string(err.begin(), err.end());
  QImage shot(QString::fromStdString(picture));
  ASSERT_FALSE(shot.isNull());
  // The map fills a good part of the page, and the track lies over it.
  EXPECT_GT(Count(shot, kMapColour), 20000);
  EXPECT_GT(Count(shot, kTrackColour), 300);
}

// ---- The world map: no raster map in the folder ------------------------------

constexpr int64_t kT0 = 1709335800;  // 2024-03-01 23:30:00 UTC
constexpr int kTrackPoints = 130;

// What the program saves beside a picture: where the page lies in it and the
// view it shows.
struct ShownView {
  int x = 0, y = 0, width = 0, height = 0, zoom = -1;
  double centreLon = 0, centreLat = 0;
};

bool ReadView(const std::string& picture, ShownView& v)
{
  const std::vector<unsigned char> bytes = testenv::ReadBytes(picture + ".view");
  const std::string text(bytes.begin(), bytes.end());
  return std::sscanf(text.c_str(), "%d %d %d %d %lf %lf %d", &v.x, &v.y, &v.width, &v.height, &v.centreLon,
                     &v.centreLat, &v.zoom) == 7;
}

// A wave symmetric about the middle of the track, which therefore passes
// through the centre of the project's box.
double Wave(int i, double amplitude) { return amplitude * std::sin((i - (kTrackPoints - 1) / 2.0) / 8.0); }

// The POIs the user marked on a walk: at which fix, and how far north of it.
const std::pair<int, double> kMarks[] = {{14, 0.02}, {39, 0.02}, {64, 0.015}, {90, -0.02}, {115, -0.02}};

// A walk of 130 fixes a minute apart through the log import, as a download
// brings it (with the import's style), exported as an archive; with POIs, five
// that the user marked north and south of the track, placed so that the box
// keeps its centre on the track; with marked fixes, the user also pressed the
// logger's button at those fixes (POIs tied to the track as via points); with
// far marks, placemarks of their own (on no track) that far north of those
// fixes. The track's points (in track order) and colour are read back from the
// project, and with ids, the points' ids. A longer walk has `fixes` fixes.
template <class LonAt, class LatAt>
void MakeLoggedArchive(const std::string& archive, LonAt lonAt, LatAt latAt, bool pois,
                       std::vector<kyGeoPoint_S>& points, QRgb& colour, bool dropStyle = false,
                       bool markedFixes = false, const std::vector<std::pair<int, double>>& farMarks = {},
                       int fixes = kTrackPoints, std::vector<int32_t>* ids = nullptr)
{
  CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
  kyWStr_C name(u"Walk");
  int code = 0;
  ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
  LogPointBuffer log(1800000000);
  for (int i = 0; i < fixes; ++i) {
    LogPoint_S p;
    p.time = kT0 + i * 60;
    p.valid = 2;
    p.longitude = lonAt(i);
    p.latitude = latAt(i);
    p.height = 500;
    bool marked = false;
    for (const auto& [at, north] : kMarks)
      marked = marked || (markedFixes && at == i);
    // The import ties a POI to a fix whose button was pressed.
    p.button = marked ? 1 : 0;
    log.Append(p, false, marked);
    for (const auto& [at, north] : kMarks)
      if (pois && at == i) {
        LogPoint_S poi = p;
        poi.latitude += north;
        poi.button = 1;
        log.Append(poi, true, false);
      }
  }
  kyPtrList_C created;
  DeviceProgress_S progress;
  ASSERT_EQ(BuildTracks(mgr.GetActiveProj(), mgr.GetRouteType(), log, kyAStr_C("Logger"), &created, 0, progress),
            DEVRES_OK);
  ASSERT_EQ(created.GetCount(), 1);
  auto* line = static_cast<qelLine_C*>(created.GetHead());
  kyPtrList_C chain;
  line->QueryPoints(&chain, -1);
  for (kyPtrNode_S* pos = chain.GetHeadPosition(); pos;) {
    auto* point = static_cast<qelWayPoint_C*>(chain.GetNext(pos));
    points.push_back(point->GetCoord());
    if (ids)
      ids->push_back(point->GetID());
  }
  qelProj_C* proj = mgr.GetActiveProj();
  for (const auto& [at, north] : farMarks) {
    qelPOI_C* poi = proj->CreatePOI(u"Lookout", mgr.GetPlaceMarkType(), kyIntPoint_S(-1, -1),
                                    kyGeoPoint_S(points[at].lon, points[at].lat + north, 500), proj->FindWorldMap(), 0);
    ASSERT_TRUE(poi);
    qelVStyle_C* look = proj->CreateObjStyle(poi);
    ASSERT_TRUE(look);
    look->SetIconName(u"push_to_log.png");
  }
  qelVStyle_C* style = line->GetStyle();
  ASSERT_TRUE(style);
  uint8_t r = 0, g = 0, b = 0, a = 0;
  style->GetFColorRGBA(&r, &g, &b, &a);
  colour = qRgb(r, g, b);
  if (dropStyle) {
    // As a project whose style row another tool removed.
    style->Detach(line);
    ASSERT_FALSE(line->GetStyle());
    colour = qRgb(255, 0, 0);
  }
  ASSERT_EQ(mgr.SaveProject(), 0);
  ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(kyUtf8ToWcs(archive.c_str()).c_str()).GetBuffer()),
            0);
  mgr.CloseActiveProject();
}

class WorldMapEndToEnd : public ::testing::Test {
public:
  std::string File(const std::string& name) const { return dir_.file(name); }

  void SetUp() override
  {
    ASSERT_TRUE(std::getenv("MIRELTA_STATE_DIR"));
    fs::create_directories(dir_.file("ws"));
    CProjectMgr::g_PrjMgr().SetWorkspaceFolder(kyUtf8ToWcs(dir_.file("ws").c_str()).c_str());
    ASSERT_TRUE(testenv::WriteText(dir_.file("answers.txt"), ""));
  }

  // The program opens the archive, shows the Track Editor page, double-clicks
  // it at a position when one is given, presses a zoom button |zoom| times
  // (Zoom In when positive) and grabs its window.
  void Shoot(const std::string& archive, int zoom, const std::string& click, QImage& shot, ShownView& view)
  {
    std::vector<std::string> more = {std::to_string(zoom)};
    if (!click.empty())
      more.push_back(click);
    Shoot(archive, more, shot, view);
  }

  // The same with the screenshot tool's further arguments as they stand.
  void Shoot(const std::string& archive, const std::vector<std::string>& more, QImage& shot, ShownView& view)
  {
    Shoot(archive, more, "", shot, view);
  }

  // The same, the program playing a command file, when one is named, once
  // the page has been shown.
  void Shoot(const std::string& archive, const std::vector<std::string>& more, const std::string& play, QImage& shot,
             ShownView& view)
  {
    testenv::ScopedEnv playing("MIRELTA_RMAP_PLAY", play.empty() ? nullptr : play.c_str());
    testenv::ScopedEnv answers("MIRELTA_ANSWERS", dir_.file("answers.txt").c_str());
    testenv::ScopedEnv platform("QT_QPA_PLATFORM", testenv::OffscreenScreen(dir_.file("screen.json")).c_str());
    testenv::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    testenv::ScopedEnv lsan("LSAN_OPTIONS", "suppressions=" MIRELTA_LSAN_SUPPRESSIONS);
    const std::string picture = dir_.file("shot" + std::to_string(++shots_) + ".png");
    std::vector<std::string> args = {MIRELTA_RMAP_SCREENSHOT_TOOL, archive, picture};
    args.insert(args.end(), more.begin(), more.end());
    const int rc = testenv::RunTool(args, dir_.file("out.txt"), dir_.file("err.txt"), testenv::kWaitMs / 1000);
    const std::vector<unsigned char> err = testenv::ReadBytes(dir_.file("err.txt"));
    ASSERT_EQ(rc, 0) << std::string(err.begin(), err.end());
    shot = QImage(QString::fromStdString(picture));
    ASSERT_FALSE(shot.isNull());
    ASSERT_TRUE(ReadView(picture, view));
  }

protected:
  testenv::TempDir dir_;
  int shots_ = 0;
};

// The track's colour within `radius` pixels of a page pixel.
bool ColourNear(const QImage& shot, const ShownView& v, int px, int py, QRgb colour, int radius)
{
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int x = px + dx, y = py + dy;
      if (x >= 0 && y >= 0 && x < v.width && y < v.height &&
          (shot.pixel(v.x + x, v.y + y) & 0xFFFFFF) == (colour & 0xFFFFFF))
        return true;
    }
  return false;
}

// Along the track from point to point, a pixel at a time: how many of the
// places that lie on the page, and how many of them have the track's colour
// within 4 pixels (the line leaves out the points that the level of detail
// hides at the zoom shown, which lie within about that of it). A step across
// 180 degrees goes the short way, and each place is looked for at its own
// longitude and a turn of the globe east and west: found at one of them, it
// is drawn.
std::pair<int, int> TrackDrawn(const QImage& shot, const ShownView& v, const std::vector<kyGeoPoint_S>& points,
                               QRgb colour)
{
  MapCoordSys_C cs;
  cs.SetView(v.centreLon, v.centreLat, v.zoom, v.width, v.height);
  int shown = 0, drawn = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const kyGeoPoint_S a = points[i - 1];
    kyGeoPoint_S b = points[i];
    b.lon += 360 * std::round((a.lon - b.lon) / 360);
    int ax = 0, ay = 0, bx = 0, by = 0;
    cs.GeoToPixel(a.lon, a.lat, ax, ay);
    cs.GeoToPixel(b.lon, b.lat, bx, by);
    const int steps = std::max(1, std::max(std::abs(bx - ax), std::abs(by - ay)));
    for (int s = 0; s < steps; ++s) {
      const double f = double(s) / steps;
      bool inside = false, found = false;
      for (const double turn : {0.0, -360.0, 360.0}) {
        int x = 0, y = 0;
        cs.GeoToPixel(a.lon + (b.lon - a.lon) * f + turn, a.lat + (b.lat - a.lat) * f, x, y);
        if (x < 0 || y < 0 || x >= v.width || y >= v.height)
          continue;
        inside = true;
        found = found || ColourNear(shot, v, x, y, colour, 4);
      }
      shown += inside;
      drawn += found;
    }
  }
  return {shown, drawn};
}

TEST_F(WorldMapEndToEnd, TrackIsDrawnAlongItsPointsFittedAndAtBothEndsOfTheZoom)
{
  const auto lonAt = [](int i) { return 11.5 + i * 0.002; };
  const auto latAt = [](int i) { return 48.1 + Wave(i, 0.004); };
  // Out 0.26 degrees east and most of the way back, over a low rise: both
  // ends lie west of and below the box's centre, so at the coarsest level the
  // track's only points there (its ends) fall on one pixel.
  const auto outLonAt = [](int i) { return i <= 100 ? 11.5 + i * 0.0026 : 11.76 - (i - 100) * 0.0053; };
  const auto riseLatAt = [](int i) { return 48.1 + 0.004 * std::sin(3.141592653589793 * i / (kTrackPoints - 1)); };
  const auto shortLonAt = [](int i) { return 11.5 + i * 0.06 / (kTrackPoints - 1); };
  struct Case {
    bool pois;
    int zoom;  // button presses
    int level;
    bool dropStyle = false;
    bool outAndBack = false;
    bool shortWalk = false;
  } const cases[] = {
      {true, 0, 12},
      // Finest: the view's middle lies on the track, all of whose points show.
      {true, 25, 20},
      // Coarsest: the whole track in one pixel (no POIs, whose icons would
      // cover it).
      {false, -25, 0},
      // A track that has lost its style is drawn all the same.
      {true, 0, 12, true},
      // Coarsest, with both ends on one pixel: a dot all the same.
      {false, -25, 0, false, true},
      // Coarsest, a walk of some 5 km: in the middle of the page, not a globe
      // to the west, though the page holds three globes.
      {false, -25, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << (c.dropStyle ? " without style" : "")
                                    << (c.outAndBack ? " out and back" : "") << (c.shortWalk ? " short" : ""));
    const std::string archive = dir_.file("Walk" + std::to_string(c.zoom) + (c.dropStyle ? "bare" : "") +
                                          (c.outAndBack ? "back" : "") + (c.shortWalk ? "short" : "") + ".obm");
    std::vector<kyGeoPoint_S> points;
    QRgb colour = 0;
    if (c.outAndBack)
      ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, outLonAt, riseLatAt, c.pois, points, colour));
    else if (c.shortWalk)
      ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, shortLonAt, latAt, c.pois, points, colour));
    else
      ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, lonAt, latAt, c.pois, points, colour, c.dropStyle));
    ASSERT_EQ(points.size(), size_t(kTrackPoints));
    QImage shot;
    ShownView view;
    ASSERT_NO_FATAL_FAILURE(Shoot(archive, c.zoom, "", shot, view));
    EXPECT_EQ(view.zoom, c.level);
    const auto [shown, drawn] = TrackDrawn(shot, view, points, colour);
    EXPECT_GE(shown, kTrackPoints - 1);
    EXPECT_EQ(drawn, shown);
    // The view stays centred on the track, so it is drawn there, at its own
    // longitudes, even where the page is wider than the globe.
    MapCoordSys_C cs;
    cs.SetView(view.centreLon, view.centreLat, view.zoom, view.width, view.height);
    int mx = 0, my = 0;
    cs.GeoToPixel(points[kTrackPoints / 2].lon, points[kTrackPoints / 2].lat, mx, my);
    if (mx >= 0 && my >= 0 && mx < view.width && my < view.height) {
      EXPECT_TRUE(ColourNear(shot, view, mx, my, colour, 4)) << "not at x " << mx << " of " << view.width;
    }
  }
}

// A walk of about 6 km with the POIs marked on it opens fitted to it the same
// across 180 degrees as elsewhere: at the same zoom, centred on it, the whole
// track drawn along its points.
TEST_F(WorldMapEndToEnd, ShortTrackAcross180DegreesOpensFittedToItAsElsewhere)
{
  const auto latAt = [](int i) { return -16.8 + Wave(i, 0.004); };
  int elsewhere = -1;
  for (const double start : {11.5, 179.97}) {
    SCOPED_TRACE(start);
    const auto lonAt = [start](int i) {
      const double lon = start + i * 0.06 / (kTrackPoints - 1);
      return lon > 180 ? lon - 360 : lon;
    };
    const std::string archive = dir_.file("Walk" + std::to_string(int(start)) + ".obm");
    std::vector<kyGeoPoint_S> points;
    QRgb colour = 0;
    ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, lonAt, latAt, true, points, colour));
    QImage shot;
    ShownView view;
    ASSERT_NO_FATAL_FAILURE(Shoot(archive, 0, "", shot, view));
    if (elsewhere < 0) {
      elsewhere = view.zoom;
      EXPECT_GE(elsewhere, 10);
    }
    EXPECT_EQ(view.zoom, elsewhere);
    // The centre lies on the track's span, the short way round.
    const double fromStart = std::remainder(view.centreLon - start, 360);
    EXPECT_GT(fromStart, 0);
    EXPECT_LT(fromStart, 0.06);
    const auto [shown, drawn] = TrackDrawn(shot, view, points, colour);
    EXPECT_GE(shown, kTrackPoints - 1);
    EXPECT_EQ(drawn, shown);
  }
}

// A track from 170 degrees east across 180 to 170 west: the world map fitted
// to it the short way round 180 shows it whole, and the view centred west of
// 180 at a zoom that shows part of the track must find it there.
TEST_F(WorldMapEndToEnd, TrackAcross180DegreesIsDrawnAlongItsPoints)
{
  const auto lonAt = [](int i) {
    const double lon = 170.0 + i * 20.0 / (kTrackPoints - 1);
    return lon > 180 ? lon - 360 : lon;
  };
  const auto latAt = [](int i) { return -16.8 + Wave(i, 0.3); };
  const std::string archive = dir_.file("Walk.obm");
  std::vector<kyGeoPoint_S> points;
  QRgb colour = 0;
  ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, lonAt, latAt, false, points, colour));
  struct Case {
    int zoom;
    const char* click;
    int level;
    int minShown;
  } const cases[] = {{0, "", 5, 400}, {1, "-175,-16.8", 7, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    QImage shot;
    ShownView view;
    ASSERT_NO_FATAL_FAILURE(Shoot(archive, c.zoom, c.click, shot, view));
    EXPECT_EQ(view.zoom, c.level);
    const auto [shown, drawn] = TrackDrawn(shot, view, points, colour);
    EXPECT_GE(shown, c.minShown);
    EXPECT_EQ(drawn, shown);
  }
}

// The colour most of a page has: its background.
QRgb Background(const QImage& shot, const ShownView& v)
{
  std::map<QRgb, int> seen;
  for (int y = 0; y < v.height; y += 3)
    for (int x = 0; x < v.width; x += 3)
      ++seen[shot.pixel(v.x + x, v.y + y) & 0xFFFFFF];
  return std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// A POI's 16 x 16 icon at a page pixel: much of the box it is drawn in is
// neither background nor track.
bool MarkerAt(const QImage& shot, const ShownView& v, int px, int py, QRgb background, QRgb colour)
{
  int drawn = 0;
  for (int y = py - 8; y < py + 8; ++y)
    for (int x = px - 7; x < px + 9; ++x)
      if (x >= 0 && y >= 0 && x < v.width && y < v.height) {
        const QRgb c = shot.pixel(v.x + x, v.y + y) & 0xFFFFFF;
        drawn += c != (background & 0xFFFFFF) && c != (colour & 0xFFFFFF);
      }
  return drawn >= 40;
}

// The walk from 170 degrees east across 180 to 170 west with its POIs: those
// the user marked beside the track, those tied to its fixes and two marked far
// off the track east of 180, away from any other icon. The view fitted to it
// the short way round 180 shows every POI by the track; in views either side
// of 180, each POI in view has its icon where the track passes its fix, at
// that turn of the globe: the two far off as well, seen from west of 180,
// where they are stored at the other end of the longitudes.
TEST_F(WorldMapEndToEnd, PoisOfATrackAcross180DegreesStandByIt)
{
  const auto lonAt = [](int i) {
    const double lon = 170.0 + i * 20.0 / (kTrackPoints - 1);
    return lon > 180 ? lon - 360 : lon;
  };
  const auto latAt = [](int i) { return -16.8 + Wave(i, 0.3); };
  const std::string archive = dir_.file("Walk.obm");
  std::vector<kyGeoPoint_S> points;
  QRgb colour = 0;
  const std::vector<std::pair<int, double>> farMarks = {{75, 0.6}, {85, -0.5}};
  ASSERT_NO_FATAL_FAILURE(
      MakeLoggedArchive(archive, lonAt, latAt, true, points, colour, false, true, farMarks));
  struct Case {
    int zoom;
    const char* click;
    int level;
    int minPois;  // POIs in view
    int minFar;   // of them, far off the track
  } const cases[] = {{0, "", 5, 10, 2}, {1, "-179.5,-16.8", 7, 4, 2}, {1, "178.75,-16.8", 7, 4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.click);
    QImage shot;
    ShownView view;
    ASSERT_NO_FATAL_FAILURE(Shoot(archive, c.zoom, c.click, shot, view));
    ASSERT_EQ(view.zoom, c.level);
    MapCoordSys_C cs;
    cs.SetView(view.centreLon, view.centreLat, view.zoom, view.width, view.height);
    const auto pixel = [&](double lon, double lat) {
      QPoint p;
      cs.GeoToPixel(lon, lat, p.rx(), p.ry());
      return p;
    };
    // The turn of the globe at which a fix is drawn: where the track's colour
    // lies at its neighbours (its own place may be under an icon).
    const auto drawnTurn = [&](int at, double& turn) {
      for (const double t : {0.0, -360.0, 360.0})
        for (const int near : {at - 2, at + 2}) {
          const QPoint p = pixel(points[near].lon + t, points[near].lat);
          if (ColourNear(shot, view, p.x(), p.y(), colour, 4)) {
            turn = t;
            return true;
          }
        }
      return false;
    };
    const QRgb background = Background(shot, view);
    int inView = 0, farInView = 0;
    const auto look = [&](int at, double lat, int& counted) {
      double turn = 0;
      if (!drawnTurn(at, turn))
        return;
      const QPoint p = pixel(points[at].lon + turn, lat);
      if (p.x() < 10 || p.y() < 10 || p.x() >= view.width - 10 || p.y() >= view.height - 10)
        return;
      ++counted;
      EXPECT_TRUE(MarkerAt(shot, view, p.x(), p.y(), background, colour)) << "fix " << at << " at " << lat;
    };
    for (const auto& [at, north] : kMarks)
      for (const double lat : {points[at].lat + north, points[at].lat})
        look(at, lat, inView);
    for (const auto& [at, north] : farMarks)
      look(at, points[at].lat + north, farInView);
    EXPECT_GE(inView, c.minPois);
    EXPECT_GE(farInView, c.minFar);
  }
}

// Panned with the arrow keys at the coarsest levels, where the page holds
// most of a globe or several, the view goes on round the globe: its centre
// stays within -180..180 degrees, and at every turn of the globe on the page
// the track is drawn along its points and each placemark has its icon. So
// for a walk whose placemarks are bound to its fixes (their icons cover it at
// these levels) and for a track across 180 degrees with placemarks of its own
// far north and south of it, panned both ways by about a turn or more.
TEST_F(WorldMapEndToEnd, PanningAtTheCoarsestLevelsGoesRoundTheGlobeDrawingEveryTurn)
{
  struct Project {
    std::string archive;
    std::vector<kyGeoPoint_S> points;
    QRgb colour = 0;
    std::vector<kyGeoPoint_S> marks;  // where each placemark stands
  } trip, across;
  trip.archive = dir_.file("Trip.obm");
  ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(
      trip.archive, [](int i) { return 11.5 + i * 0.002; }, [](int i) { return 48.1 + Wave(i, 0.004); }, false,
      trip.points, trip.colour, false, true));
  for (const auto& [at, north] : kMarks)
    trip.marks.push_back(trip.points[at]);
  const std::vector<std::pair<int, double>> far = {{20, 50.0}, {110, -50.0}};
  across.archive = dir_.file("Across.obm");
  ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(
      across.archive,
      [](int i) {
        const double lon = 170.0 + i * 20.0 / (kTrackPoints - 1);
        return lon > 180 ? lon - 360 : lon;
      },
      [](int i) { return -16.8 + Wave(i, 0.3); }, false, across.points, across.colour, false, false, far));
  for (const auto& [at, north] : far)
    across.marks.push_back(kyGeoPoint_S(across.points[at].lon, across.points[at].lat + north, 500));

  struct Case {
    const Project* project;
    int level;
    int presses;  // Right when positive, Left when negative
  } const cases[] = {
      {&trip, 0, -8},   {&trip, 0, 8},   {&trip, 1, -6},   {&trip, 1, 6},   {&trip, 2, -11},   {&trip, 2, 11},
      {&across, 0, -8}, {&across, 0, 8}, {&across, 1, -6}, {&across, 1, 6}, {&across, 2, -11}, {&across, 2, 11},
  };
  constexpr int kTurns = 6;  // each way: more than the widest page holds
  for (const Case& c : cases) {
    const Project& pr = *c.project;
    SCOPED_TRACE(testing::Message() << (c.project == &trip ? "trip" : "across 180") << " level " << c.level << " "
                                    << c.presses);
    QImage shot;
    ShownView view;
    ASSERT_NO_FATAL_FAILURE(
        Shoot(pr.archive, {"=" + std::to_string(c.level), "-", std::to_string(c.presses)}, shot, view));
    ASSERT_EQ(view.zoom, c.level);
    EXPECT_GE(view.centreLon, -180);
    EXPECT_LE(view.centreLon, 180);
    MapCoordSys_C cs;
    cs.SetView(view.centreLon, view.centreLat, view.zoom, view.width, view.height);
    const auto pixel = [&](double lon, double lat) {
      QPoint p;
      cs.GeoToPixel(lon, lat, p.rx(), p.ry());
      return p;
    };
    const auto onPage = [&](const QPoint& p, int margin) {
      return p.x() >= margin && p.y() >= margin && p.x() < view.width - margin && p.y() < view.height - margin;
    };
    // Every placemark at every turn on the page has its icon.
    const QRgb background = Background(shot, view);
    std::vector<QPoint> icons;
    for (const kyGeoPoint_S& m : pr.marks)
      for (int k = -kTurns; k <= kTurns; ++k) {
        const QPoint p = pixel(m.lon + 360 * k, m.lat);
        if (!onPage(p, 10))
          continue;
        icons.push_back(p);
        EXPECT_TRUE(MarkerAt(shot, view, p.x(), p.y(), background, pr.colour)) << "at x " << p.x();
      }
    EXPECT_FALSE(icons.empty());
    // The track, a pixel at a time, at every turn on the page where no icon
    // covers it.
    int shown = 0, drawn = 0;
    for (size_t i = 1; i < pr.points.size(); ++i) {
      const kyGeoPoint_S a = pr.points[i - 1];
      kyGeoPoint_S b = pr.points[i];
      b.lon += 360 * std::round((a.lon - b.lon) / 360);
      const QPoint pa = pixel(a.lon, a.lat), pb = pixel(b.lon, b.lat);
      const int steps = std::max(1, std::max(std::abs(pb.x() - pa.x()), std::abs(pb.y() - pa.y())));
      for (int s = 0; s < steps; ++s) {
        const double f = double(s) / steps;
        for (int k = -kTurns; k <= kTurns; ++k) {
          const QPoint p = pixel(a.lon + (b.lon - a.lon) * f + 360 * k, a.lat + (b.lat - a.lat) * f);
          const bool covered = std::any_of(icons.begin(), icons.end(), [&](const QPoint& q) {
            return std::abs(q.x() - p.x()) <= 12 && std::abs(q.y() - p.y()) <= 12;
          });
          if (!onPage(p, 0) || covered)
            continue;
          ++shown;
          const bool found = ColourNear(shot, view, p.x(), p.y(), pr.colour, 4);
          drawn += found;
          if (!found && shown - drawn <= 3)
            ADD_FAILURE() << "no track at x " << p.x() << " y " << p.y();
        }
      }
    }
    EXPECT_EQ(drawn, shown);
    if (c.project == &across) {
      EXPECT_GT(shown, 0);
    }
  }
}

// ---- The photo the user picks -------------------------------------------------

std::string ExifTime(int64_t unixSeconds)
{
  const time_t t = static_cast<time_t>(unixSeconds);
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[32];
  strftime(buf, sizeof buf, "%Y:%m:%d %H:%M:%S", &tm);
  return buf;
}

// Three photos shot along the walk, added by the program, which places each
// on the track point before its time. Zoomed in so far that no placemark but
// one at the centre is in view, the program picks a photo in Photo View's
// strip, with its next and previous buttons and in a row of the Photo List:
// each time the Track Editor selects the photo's placemark and brings it into
// view. So it does, from a map moved far off with nothing selected, for the
// current photo after a change of the photos: the current photo rotated, a
// fourth photo added, the current photo removed.
TEST_F(WorldMapEndToEnd, PhotoPickedInThePhotoPanesIsSelectedAndShownOnTheMap)
{
  const auto lonAt = [](int i) { return 11.5 + i * 0.002; };
  const auto latAt = [](int i) { return 48.1 + Wave(i, 0.004); };
  const std::string archive = dir_.file("Walk.obm");
  std::vector<kyGeoPoint_S> points;
  QRgb colour = 0;
  ASSERT_NO_FATAL_FAILURE(MakeLoggedArchive(archive, lonAt, latAt, false, points, colour));
  const std::string photos = dir_.file("photos");
  fs::create_directories(photos);
  for (const int fix : {20, 50, 110}) {
    const std::vector<uint8_t> jpeg =
        phototest::Jpeg(320, 240, phototest::CameraBlock(ExifTime(kT0 + fix * 60 + 30)));
    ASSERT_FALSE(jpeg.empty());
    ASSERT_TRUE(testenv::WriteBytes(photos + "/fix" + std::to_string(fix) + ".jpg", jpeg));
  }
  const std::string further = dir_.file("fix80.jpg");
  ASSERT_TRUE(
      testenv::WriteBytes(further, phototest::Jpeg(320, 240, phototest::CameraBlock(ExifTime(kT0 + 80 * 60 + 30)))));
  std::vector<unsigned char> play = {0xFF, 0xFE};
  for (const char c : "addPhotoFromFolder( { \"folderName\" : \"" + photos + "\" } );\r\r\n") {
    play.push_back(static_cast<unsigned char>(c));
    play.push_back(0);
  }
  ASSERT_TRUE(testenv::WriteBytes(dir_.file("add.cmd"), play));

  testenv::ScopedEnv answers("MIRELTA_ANSWERS", dir_.file("answers.txt").c_str());
  testenv::ScopedEnv platform("QT_QPA_PLATFORM", testenv::OffscreenScreen(dir_.file("screen.json")).c_str());
  testenv::ScopedEnv flags("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
  testenv::ScopedEnv lsan("LSAN_OPTIONS", "suppressions=" MIRELTA_LSAN_SUPPRESSIONS);
  const std::string report = dir_.file("report.txt");
  const int rc = testenv::RunTool({MIRELTA_RMAP_PHOTO_FOLLOW_TOOL, archive, dir_.file("add.cmd"), report, further},
                                  dir_.file("out.txt"), dir_.file("err.txt"), testenv::kWaitMs / 1000);
  const std::vector<unsigned char> err = testenv::ReadBytes(dir_.file("err.txt"));
  ASSERT_EQ(rc, 0) << std::string(err.begin(), err.end());
  const std::vector<unsigned char> bytes = testenv::ReadBytes(report);
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> picked;
  for (std::string where; lines >> where;) {
    int placemark = 0, selected = 0, shown = 0;
    lines >> placemark >> selected >> shown;
    SCOPED_TRACE(where);
    picked.push_back(where);
    EXPECT_EQ(placemark, 1);
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(shown, 1);
  }
  EXPECT_EQ(picked, (std::vector<std::string>{"strip", "next", "previous", "list", "rotate", "add", "remove"}));
}

// ---- Undo and redo of a removal of many points ---------------------------------

// A command file as the program plays it: UTF-16LE with its mark.
bool WritePlay(const std::string& path, const std::string& text)
{
  std::vector<unsigned char> bytes = {0xFF, 0xFE};
  for (const char c : text) {
    bytes.push_back(static_cast<unsigned char>(c));
    bytes.push_back(0);
  }
  return testenv::WriteBytes(path, bytes);
}

// Whether two pictures show the same map on the page: every pixel of the
// track's colour in one has one within 8 pixels in the other, and the
// placemarks and their labels (what is neither background nor track) take
// about as many pixels in both. Not pixel for pixel: an edited track and the
// same track reopened are indexed in runs of points that may start at other
// points, and each run's first point is drawn at every level, where the
// level of detail would leave it out (at the levels these walks open with,
// within about 6 pixels of the line drawn). The page's top strip is left
// out: its undo and redo buttons show whether there is something to undo.
bool SameMap(const QImage& a, const ShownView& va, const QImage& b, const ShownView& vb, QRgb colour)
{
  if (va.width != vb.width || va.height != vb.height)
    return false;
  const QRgb background = Background(a, va) & 0xFFFFFF, track = colour & 0xFFFFFF;
  const auto at = [](const QImage& img, const ShownView& v, int x, int y) {
    return img.pixel(v.x + x, v.y + y) & 0xFFFFFF;
  };
  const auto covered = [&](const QImage& from, const ShownView& vf, const QImage& in, const ShownView& vi) {
    for (int y = 30; y < vf.height; ++y)
      for (int x = 0; x < vf.width; ++x) {
        if (at(from, vf, x, y) != track)
          continue;
        bool near = false;
        for (int dy = -8; dy <= 8 && !near; ++dy)
          for (int dx = -8; dx <= 8 && !near; ++dx)
            near = x + dx >= 0 && y + dy >= 30 && x + dx < vi.width && y + dy < vi.height &&
                   at(in, vi, x + dx, y + dy) == track;
        if (!near)
          return false;
      }
    return true;
  };
  const auto marks = [&](const QImage& img, const ShownView& v) {
    int n = 0;
    for (int y = 30; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x)
        n += at(img, v, x, y) != background && at(img, v, x, y) != track;
    return n;
  };
  const int ma = marks(a, va), mb = marks(b, vb);
  return covered(a, va, b, vb) && covered(b, vb, a, va) && std::abs(ma - mb) * 10 <= std::max(ma, mb);
}

// Walks of 5,000 and 20,000 fixes with placemarks tied to five of them: the
// program removes 30, 200 or thousands of their points in one step (at the
// zoom the page opened with, which takes the points it hides around them
// along), undoes it, or undoes and redoes it, and ends, which writes the
// project back into its archive. The Track Editor drew the track and its
// placemarks as the archive then opened draws them.
struct Removal {
  int fixes;
  int removed;
  bool redo;
};

void CheckRemovalsDrawnAsReopened(WorldMapEndToEnd& t, const std::vector<Removal>& cases)
{
  // Straight legs of 1,000 fixes, as a logger records a road: most points
  // lie on the line between their neighbours and are shown at no level but
  // the finest.
  const auto latAt = [](int i) {
    const double f = std::fmod(i / 1000.0, 2.0);
    return 48.1 + 0.02 * (f < 1 ? f : 2 - f);
  };
  std::map<int, std::vector<kyGeoPoint_S>> pointsOf;
  std::map<int, std::vector<int32_t>> ids;
  QRgb colour = 0;
  for (const Removal& c : cases) {
    SCOPED_TRACE(testing::Message() << c.removed << " of " << c.fixes << (c.redo ? ", redone" : ", undone"));
    const std::string archive = t.File("Walk" + std::to_string(c.fixes) + ".obm");
    std::vector<kyGeoPoint_S>& points = pointsOf[c.fixes];
    if (points.empty()) {
      const double step = 0.5 / c.fixes;
      const auto lonAt = [step](int i) { return 11.5 + i * step; };
      ASSERT_NO_FATAL_FAILURE(
          MakeLoggedArchive(archive, lonAt, latAt, false, points, colour, false, true, {}, c.fixes, &ids[c.fixes]));
    }
    const std::vector<int32_t>& all = ids[c.fixes];
    ASSERT_EQ(all.size(), size_t(c.fixes));
    std::string play = "removeObject( { \"objectAry\" :  [ ";
    for (int k = 0; k < c.removed; ++k)
      play += std::string(k ? " , " : "") + "{ \"objectId\" : " +
              std::to_string(all[1 + size_t(k) * (all.size() - 2) / c.removed]) + " , \"objectType\" : \"waypoint\" }";
    play += " ]  } );\r\r\nundo();\r\r\n";
    if (c.redo)
      play += "redo();\r\r\n";
    // The program writes the project back into the archive it opened as it
    // ends: each run takes a copy of its own.
    const std::string run = std::to_string(c.fixes) + "-" + std::to_string(c.removed);
    const std::string opened = t.File("Walk" + run + ".obm");
    fs::copy_file(archive, opened);
    const std::string playFile = t.File("play" + run + ".cmd");
    ASSERT_TRUE(WritePlay(playFile, play));

    QImage shot, reopened;
    ShownView view, reopenedView;
    ASSERT_NO_FATAL_FAILURE(t.Shoot(opened, {"0"}, playFile, shot, view));
    ASSERT_NO_FATAL_FAILURE(t.Shoot(opened, {"0"}, reopened, reopenedView));
    EXPECT_EQ(view.zoom, reopenedView.zoom);
    EXPECT_TRUE(SameMap(shot, view, reopened, reopenedView, colour));
    // The reopened walk is drawn along its points (the labels of its
    // placemarks cover some of them).
    const auto [shown, drawn] = TrackDrawn(reopened, reopenedView, points, colour);
    EXPECT_GT(drawn, c.redo ? shown / 2 : shown * 9 / 10);
  }
}

TEST_F(WorldMapEndToEnd, UndoOfARemovalOfManyPointsDrawsWhatAReopenDraws)
{
  CheckRemovalsDrawnAsReopened(*this, {{5000, 30, false}, {20000, 200, false}, {5000, 1500, false}});
}

TEST_F(WorldMapEndToEnd, RedoOfARemovalOfManyPointsDrawsWhatAReopenDraws)
{
  CheckRemovalsDrawnAsReopened(*this, {{20000, 30, true}, {5000, 200, true}, {20000, 4000, true}});
}

}  // namespace
