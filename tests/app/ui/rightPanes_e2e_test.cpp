// The right-hand panes as the running program draws them: a project with a
// track that has no style of its own (named as the log import names a track)
// and a photo with a long name. A probe preloaded into the program grabs the
// frame with each pane shown: the Track List shows the track in the look the
// maps draw it in, its column titles whole beside a name wider than the bar,
// and no pane widens the bar over the map.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "kyUnicode.h"
#include "photoFixtures.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using e2e::Utf16;

constexpr char kTrackName[] = "Track2009/03/05_06:25";
// 70 characters: wider than the bar.
constexpr char kLongName[] = "A walk along the lake shore from the old harbour up to the castle hill";
// The right-hand bar's width in a new window.
constexpr int kBarWidth = 400;

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

struct Place_S {
  std::string shot, kind, what;
  QRect rect;
};

// Lines "<shot>\t[<kind>\t<what>\t]<x> <y> <width> <height>".
std::vector<Place_S> Places(const std::string& path, bool withKind)
{
  std::vector<Place_S> places;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Place_S p;
    std::string rect;
    if (!std::getline(fields, p.shot, '\t'))
      continue;
    if (withKind && (!std::getline(fields, p.kind, '\t') || !std::getline(fields, p.what, '\t')))
      continue;
    if (!std::getline(fields, rect))
      continue;
    int x = 0, y = 0, w = 0, h = 0;
    std::istringstream(rect) >> x >> y >> w >> h;
    p.rect = QRect(x, y, w, h);
    places.push_back(p);
  }
  return places;
}

class RightPanes : public e2e::ProgramTest {
protected:
  void MakeArchive(const std::string& archive)
  {
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(kyWStr_C(W(dir_.file("ws")).c_str()).GetBuffer());
    kyWStr_C name(u"Lake");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* lineType = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
    for (const char* name : {kTrackName, kLongName}) {
      qelLine_C* line = proj->CreateLine(W(name).c_str(), lineType, nullptr, nullptr);
      ASSERT_EQ(line->GetStyle(), nullptr);
      qelWayPoint_C* after = nullptr;
      for (int i = 0; i < 5; ++i)
        after = qelLine_C::AddLoggedPoint(proj, line, kyIntPoint_S(i, 0),
                                          kyGeoPoint_S(8.5 + i * 0.002, 47.3 + i * 0.001, 400), nullptr, 0, 0, 5.0,
                                          after, 0, 0, 0, 0, 0, 0, 0, 1);
    }
    ASSERT_EQ(mgr.SaveProject(), 0);
    ASSERT_EQ(mgr.ExportProjectArchive(name.GetBuffer(), kyWStr_C(W(archive).c_str()).GetBuffer()), 0);
    mgr.CloseActiveProject();
  }
};

// On a 1024x768 screen: the window, its right-hand pane, its status bar and
// the toolbar's time-zone box and daylight check show whole.
TEST_F(RightPanes, TrackListShowsTheMapsLookAndNoPaneWidensTheBar)
{
  screenSize_ = {1024, 768};
  const std::string archive = dir_.file("Lake.obm");
  ASSERT_NO_FATAL_FAILURE(MakeArchive(archive));
  const std::string photos = dir_.file("photos");
  fs::create_directories(photos);
  // A Wednesday in September: a long date beside a long name.
  testenv::WriteBytes(photos + "/holiday_at_the_lake_with_the_whole_family_0001.jpg",
                      phototest::Jpeg(64, 48, phototest::CameraBlock("2009:09:30 10:25:09")));
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("addPhotoFromFolder( { \"folderName\" : \"" + photos + "\" } );\r\r\nexitProg();\r\r\n"));

  const std::string shots = dir_.file("shots");
  fs::create_directories(shots);
  const e2e::ProbeEnv probing(dir_.file("probe.txt"), true);
  testenv::ScopedEnv shotsEnv("MIRELTA_PROBE_SHOTS", shots.c_str());
  ASSERT_EQ(Run({archive, "-play:" + play}), 0);

  QRect work;
  std::vector<Place_S> onScreen;
  for (const Place_S& p : Places(shots + "/regions.txt", true))
    if (p.shot == "screen" && p.kind == "work area")
      work = p.rect;
    else if (p.shot == "screen")
      onScreen.push_back(p);
  EXPECT_EQ(work, QRect(0, 0, 1024, 768));
  ASSERT_EQ(onScreen.size(), 5u) << "the window, its status bar, its right-hand tabs, the time-zone box and the "
                                    "daylight check";
  for (const Place_S& p : onScreen)
    EXPECT_TRUE(work.contains(p.rect)) << p.kind << " " << p.what << " stands at " << p.rect.x() << "," << p.rect.y()
                                       << " " << p.rect.width() << "x" << p.rect.height();
  // The box gives way to the check rather than pushing it off the bar.
  QRect window, zoneBox, daylight;
  for (const Place_S& p : onScreen) {
    if (p.kind == "window")
      window = p.rect;
    else if (p.what == "ctl_1128")
      zoneBox = p.rect;
    else if (p.what == "ctl_1129")
      daylight = p.rect;
  }
  ASSERT_TRUE(zoneBox.isValid() && daylight.isValid());
  EXPECT_LT(zoneBox.right(), daylight.left());
  EXPECT_LE(daylight.right(), window.right());

  // Every pane leaves the bar as wide as it opened.
  const std::vector<Place_S> panes = Places(shots + "/panes.txt", false);
  ASSERT_GE(panes.size(), 3u);
  for (const Place_S& p : panes)
    EXPECT_LE(p.rect.width(), kBarWidth) << p.shot;
  EXPECT_EQ(panes.front().rect.width(), panes.back().rect.width());

  const QImage list = QImage(QString::fromStdString(shots + "/dlg_300.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(list.isNull());
  // The grid's row comes first; the property grid below repeats the name.
  QRect colorColumn, widthColumn, nameRow, longRow;
  std::vector<Place_S> rows;
  int renameButtons = 0;
  bool dateShown = false;
  for (const Place_S& p : Places(shots + "/regions.txt", true)) {
    if (p.shot == "dlg_300" && p.kind == "header" && p.what == "Color")
      colorColumn = p.rect;
    if (p.shot == "dlg_300" && p.kind == "header" && p.what == "Line Width")
      widthColumn = p.rect;
    if (p.shot == "dlg_300" && p.kind.find("row") != std::string::npos && p.what == kLongName && !longRow.isValid())
      longRow = p.rect;
    renameButtons += p.shot == "dlg_300" && p.what == "...";
    if (p.shot == "dlg_300" && p.kind.find("row") != std::string::npos)
      rows.push_back(p);
    if (p.shot == "dlg_300" && p.kind.find("row") != std::string::npos && p.what == kTrackName && !nameRow.isValid())
      nameRow = p.rect;
    dateShown |= p.shot == "dlg_253" && p.kind == "label" && p.what.find("2009") != std::string::npos;
  }
  // Photo View showed the photo's date when its picture was taken.
  EXPECT_TRUE(dateShown);
  // A long name leaves the other columns and both rename buttons in view.
  ASSERT_TRUE(colorColumn.isValid());
  EXPECT_TRUE(widthColumn.isValid());
  ASSERT_TRUE(nameRow.isValid());
  EXPECT_TRUE(longRow.isValid());
  EXPECT_EQ(renameButtons, 2);
  // The colour cell of the track's row shows the maps' solid red, and its
  // width cell the maps' 3.
  const QRect swatch(colorColumn.left(), nameRow.top(), colorColumn.width(), nameRow.height());
  // The row is selected, which tints the swatch: red is what outweighs the
  // other two by far.
  int red = 0;
  for (int y = swatch.top(); y <= swatch.bottom(); ++y)
    for (int x = swatch.left(); x <= swatch.right(); ++x) {
      const QRgb c = list.pixel(x, y);
      red += qRed(c) > 120 && qRed(c) > 2 * std::max(qGreen(c), qBlue(c));
    }
  EXPECT_GE(red, 20) << "the colour cell shows no red";
  for (const QRect& row : {nameRow, longRow}) {
    std::string width;
    for (const Place_S& r : rows)
      if (r.rect.top() == row.top() && r.rect.left() > colorColumn.right())
        width = r.what;
    EXPECT_EQ(width, "3") << "the row at " << row.top();
  }
}

}  // namespace
