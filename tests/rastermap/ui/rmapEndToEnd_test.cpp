// The program end to end: a project archive with a track, opened from the
// command line, shows the "Track Editor" page with a calibrated map of the
// raster map folder drawn under the track.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "CProjectMgr.h"
#include "kyUnicode.h"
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
  testenv::ScopedEnv platform("QT_QPA_PLATFORM", keep ? "xcb" : "offscreen");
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

}  // namespace
