// The program's skin leaves every text readable: the program run whole with a
// project of two tracks and three photos, a probe preloaded into it grabs the
// panes of the frame, the frame, the Options dialog and Qt's file dialog as
// they are drawn in the skin, with the places of their header, label and row
// texts; each of those texts has a contrast of at least 4.5 to 1 against the
// background it is drawn on. The logger configuration dialogs, opened by
// File > Config GPS for a simulated logger of each model, are held to the same
// measure at the size they open with, and show all their controls whole, no
// text over another and each button's text beside its own button.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CProjectMgr.h"
#include "CRegistry.h"
#include "e2eProbeEnv.h"
#include "e2eProcess.h"
#include "kyUnicode.h"
#include "colourContrast.h"
#include "loggerSim.h"
#include "photoFixtures.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

using e2e::Utf16;

std::u16string W(const std::string& s)
{
  return kyUtf8ToWcs(s.c_str());
}

using testenv::Contrast;

struct Region_S {
  std::string shot, kind, what;
  QRect rect;
};

struct Measure_S {
  double contrast = 0;
  int ink = 0;  // pixels that differ from the background
  QRgb background = 0, text = 0;
};

// The background is the region's commonest colour; the text is its pixel
// farthest from it in contrast (a glyph's stem, not its smoothed edge).
Measure_S Measure(const QImage& img, QRect rect)
{
  // Off the section's or cell's border lines.
  rect = rect.adjusted(2, 2, -2, -2) & img.rect();
  std::map<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      ++counts[img.pixel(x, y) & 0xFFFFFF];
  Measure_S m;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      m.background = colour;
    }
  for (const auto& [colour, n] : counts) {
    const int diff = std::abs(qRed(colour) - qRed(m.background)) + std::abs(qGreen(colour) - qGreen(m.background)) +
                     std::abs(qBlue(colour) - qBlue(m.background));
    if (diff > 24)
      m.ink += n;
    const double c = Contrast(colour, m.background);
    if (c > m.contrast) {
      m.contrast = c;
      m.text = colour;
    }
  }
  return m;
}

// The faults of texts that are too faint to read.
std::string ContrastFaults(const std::vector<Region_S>& regions, const char* kind,
                           std::map<std::string, QImage>& images, const std::string& shots)
{
  std::ostringstream faults;
  for (const Region_S& r : regions) {
    if (r.kind != kind)
      continue;
    QImage& img = images[r.shot];
    if (img.isNull())
      img = QImage(QString::fromStdString(shots + "/" + r.shot + ".png")).convertToFormat(QImage::Format_RGB32);
    if (img.isNull()) {
      faults << r.shot << ": no picture\n";
      continue;
    }
    const Measure_S m = Measure(img, r.rect);
    // A text too faint to tell from its background is a fault as well.
    if (m.ink < 3 || m.contrast < 4.5)
      faults << r.shot << " " << r.kind << " \"" << r.what << "\": " << m.contrast << " to 1, "
             << QColor(m.text).name().toStdString() << " on " << QColor(m.background).name().toStdString() << " ("
             << m.ink << " pixels of text)\n";
  }
  return faults.str();
}

// What a dialog's picture shows wrongly besides faint texts: a control cut
// off or squeezed, a text over another, and a text that stands nearer the
// next radio or check button on its line than the button it follows.
std::string LayoutFaults(const std::vector<Region_S>& regions)
{
  std::map<std::string, std::vector<const Region_S*>> texts, indicators;
  std::ostringstream faults;
  for (const Region_S& r : regions) {
    if (r.kind == "cut")
      faults << r.shot << ": " << r.what << " is not shown whole\n";
    else if (r.kind == "text")
      texts[r.shot].push_back(&r);
    else if (r.kind == "indicator")
      indicators[r.shot].push_back(&r);
  }
  for (const auto& [shot, list] : texts)
    for (size_t i = 0; i < list.size(); ++i) {
      const QRect a = list[i]->rect;
      for (size_t j = i + 1; j < list.size(); ++j)
        if (a.intersects(list[j]->rect))
          faults << shot << ": \"" << list[i]->what << "\" and \"" << list[j]->what << "\" are drawn over each other\n";
      // The buttons on the text's line, left and right of it.
      int left = -1, right = -1;
      for (const Region_S* ind : indicators[shot]) {
        const QRect b = ind->rect;
        if (b.center().y() < a.top() || b.center().y() > a.bottom())
          continue;
        if (b.right() < a.left())
          left = left < 0 ? a.left() - b.right() : std::min(left, a.left() - b.right());
        else if (b.left() > a.right())
          right = right < 0 ? b.left() - a.right() : std::min(right, b.left() - a.right());
      }
      if (left >= 0 && right >= 0 && right <= left)
        faults << shot << ": \"" << list[i]->what << "\" stands " << right << " pixels from the next button, "
               << left << " from its own\n";
    }
  return faults.str();
}

class SkinContrast : public e2e::ProgramTest {
protected:
  // "Walks": two tracks of five logged points.
  void MakeArchive(const std::string& archive)
  {
    CProjectMgr& mgr = CProjectMgr::g_PrjMgr();
    mgr.SetWorkspaceFolder(kyWStr_C(W(dir_.file("ws")).c_str()).GetBuffer());
    kyWStr_C name(u"Walks");
    int code = 0;
    ASSERT_NE(mgr.CreateNewProject(name, code, true), nullptr);
    qelProj_C* proj = mgr.GetActiveProj();
    qelType_C* lineType = proj->CreateType(u"Tracks", u"", nullptr, nullptr, qelUT_Line, false);
    for (const char16_t* track : {u"Morning", u"Evening"}) {
      qelLine_C* line = proj->CreateLine(track, lineType, nullptr, nullptr);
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

  static std::vector<Region_S> Regions(const std::string& path)
  {
    std::vector<Region_S> regions;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      Region_S r;
      std::string place;
      if (!std::getline(fields, r.shot, '\t') || !std::getline(fields, r.kind, '\t') ||
          !std::getline(fields, r.what, '\t') || !std::getline(fields, place))
        continue;
      int x = 0, y = 0, w = 0, h = 0;
      std::istringstream(place) >> x >> y >> w >> h;
      r.rect = QRect(x, y, w, h);
      regions.push_back(r);
    }
    return regions;
  }
};

TEST_F(SkinContrast, HeaderLabelAndRowTextsOfPanesAndDialogsStandOutFromTheirBackground)
{
  const std::string archive = dir_.file("Walks.obm");
  ASSERT_NO_FATAL_FAILURE(MakeArchive(archive));
  const std::string photos = dir_.file("photos");
  fs::create_directories(photos);
  for (const char* name : {"bridge", "lake", "tower"})
    testenv::WriteBytes(photos + "/" + name + ".jpg",
                        phototest::Jpeg(64, 48, phototest::CameraBlock("2024:03:01 03:16:43")));
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("addPhotoFromFolder( { \"folderName\" : \"" + photos + "\" } );\r\r\nexitProg();\r\r\n"));

  const e2e::ProbeEnv probing(dir_.file("probe.txt"), true);
  // A photo and a track chosen: selected and unselected rows alike.
  testenv::ScopedEnv pick("MIRELTA_PROBE_PICK", "dlg_256/ctl_1157=0,dlg_300/ctl_1233=0");
  // English, and Chinese, whose font draws thinner.
  for (const unsigned language : {1033u, 2052u}) {
    SCOPED_TRACE(language);
    {
      CRegistry opts(CREG_CREATE);
      ASSERT_TRUE(opts.Open(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting", HKEY_CURRENT_USER));
      opts[u"DisplayLanguage"] = language;
    }
    const std::string shots = dir_.file("shots" + std::to_string(language));
    fs::create_directories(shots);
    testenv::ScopedEnv shotsEnv("MIRELTA_PROBE_SHOTS", shots.c_str());
    ASSERT_EQ(Run({archive, "-play:" + play}), 0);

    const std::vector<Region_S> regions = Regions(shots + "/regions.txt");
    std::set<std::string> seen;
    std::map<std::string, QImage> images;
    std::ostringstream faults;
    for (const char* kind : {"header", "row", "selected row", "label"})
      faults << ContrastFaults(regions, kind, images, shots);
    for (const Region_S& r : regions)
      seen.insert(r.shot + " " + r.kind);
    EXPECT_EQ(faults.str(), "");
    // What the run must have shown for the check to mean anything.
    for (const char* expected :
         {"dlg_300 header", "dlg_300 row", "dlg_300 selected row", "dlg_256 header", "dlg_256 row",
          "dlg_256 selected row", "dlg_253 label", "options label", "files header", "files row", "files-list row"})
      EXPECT_EQ(seen.count(expected), 1u) << expected;
    // The Track List's rename button on the picked track's row was measured.
    EXPECT_EQ(std::count_if(regions.begin(), regions.end(),
                            [](const Region_S& r) {
                              return r.shot == "dlg_300" && r.kind == "selected row" && r.what == "...";
                            }),
              1);
  }
}

TEST_F(SkinContrast, EveryModelsLoggerConfigurationShowsItsWholePageReadably)
{
  struct Model_S {
    const char* model;
    const char* dialog;
    bool wrapped;
    std::vector<std::string> records;
    int tabs;  // 0: one page, no tabs
    unsigned language = 1033;
    // Texts of the interface language the dialog shows, measured with the
    // rest: the generic dialog's mode words, the modes' tabs and the
    // password controls.
    std::vector<std::string> words = {};
  } models[] = {
      // Every model without a dialog of its own gets the generic one; in
      // German too, whose mode words are the longest.
      {"ZEV_ZorindPRO", "dlg_297", false, {"T5D0S0A0B1V0"}, 0, 1033, {"Cycling"}},
      {"ZEV_ZorindPRO", "dlg_297", false, {"T5D0S0A0B1V0"}, 0, 1031, {"Radfahren"}},
      {"ZEV_ZorindPROs", "dlg_576", false, {"A1L25H10LT30MT15HT5B1V0", "T50D0S0A0B1V0"}, 2},
      {"ZEV_ZorindPROs", "dlg_576", false, {"A1L25H10LT30MT15HT5B1V0", "T50D0S0A0B1V0"}, 2, 1031,
       {"Intelligent", "Auto", "Kennwortprüfung einschalten", "Kennwort festlegen..."}},
      {"ZEV_Suvano", "dlg_592", false, {"T50D0S0A0L5H30B1V0", "A1L5H30", "T50A0L5H30"}, 3},
      {"ZEV_HarlexLite", "dlg_582", false, {"T50D0S0A0L5H30B1V0", "A1L5H30B1V0"}, 2},
      {"ZEV_HarlexLite", "dlg_582", false, {"T50D0S0A0L5H30B1V0", "A1L5H30B1V0"}, 2, 2052,
       {"1Hz 模式", "智能模式", "打开密码检查", "设置密码..."}},
      {"ZEV_VardelC", "dlg_588", true, {"A1L5H30", "T10", "T20", "T50", "T2"}, 5},
      // German's mode tabs are the widest: all five still in sight.
      {"ZEV_VardelC", "dlg_588", true, {"A1L5H30", "T10", "T20", "T50", "T2"}, 5, 1031,
       {"Intelligenter Modus", "Gehmodus", "Fahrradmodus", "Automodus", "5-Hz-Aufzeichnungsmodus"}},
      {"GL-Jomira", "dlg_511", false, {}, 1},
  };
  const std::string play = dir_.file("play.cmd");
  testenv::WriteBytes(play, Utf16("exitProg();\r\r\n"));
  const e2e::ProbeEnv probing(dir_.file("probe.txt"), false);
  // Both sets of a logging-mode page (Auto Gear), and the generic dialog's
  // criteria as well as its smart log (the Car mode).
  testenv::ScopedEnv clicks("MIRELTA_PROBE_CLICKS", "ctl_1056,ctl_1266");
  for (const Model_S& m : models) {
    SCOPED_TRACE(std::string(m.model) + " " + std::to_string(m.language));
    {
      CRegistry opts(CREG_CREATE);
      ASSERT_TRUE(opts.Open(u"Software\\Vantoria Applications\\Mirelta\\OptionsSetting", HKEY_CURRENT_USER));
      opts[u"DisplayLanguage"] = m.language;
    }
    loggersim::LoggerSim sim;
    ASSERT_TRUE(sim.IsOpen());
    sim.Update([&m](loggersim::LoggerSimSettings& s) {
      s.modelName = m.model;
      s.firmware = std::string("M-core_1.94,001B,") + m.model + ",1.0";
      s.wrapped = m.wrapped;
      s.modeRecords = m.records;
    });
    testenv::ScopedEnv ports("MIRELTA_PORTS", (sim.PortsEntry(5) + "|CP210x USB to UART Bridge").c_str());
    const std::string shots = dir_.file(std::string("shots-") + m.model + "-" + std::to_string(m.language));
    fs::create_directories(shots);
    testenv::ScopedEnv shotsEnv("MIRELTA_PROBE_SHOTS", shots.c_str());
    testenv::ScopedEnv open("MIRELTA_PROBE_OPEN", (std::string("cmd_32997=") + m.dialog).c_str());
    ASSERT_EQ(Run({"-play:" + play}), 0);

    const std::vector<Region_S> regions = Regions(shots + "/regions.txt");
    std::map<std::string, QImage> images;
    EXPECT_EQ(ContrastFaults(regions, "text", images, shots), "");
    EXPECT_EQ(LayoutFaults(regions), "");
    // Every tab was shown and measured, at the size the dialog opened with:
    // no page needs more room than that.
    std::set<std::string> seen;
    QSize opened;
    for (const Region_S& r : regions) {
      if (r.kind == "text")
        seen.insert(r.shot);
      if (r.kind != "window")
        continue;
      if (opened.isEmpty())
        opened = r.rect.size();
      EXPECT_EQ(r.rect.size(), opened) << r.shot;
    }
    for (const std::string& word : m.words) {
      EXPECT_GE(std::count_if(regions.begin(), regions.end(),
                              [&word](const Region_S& r) { return r.kind == "text" && r.what == word; }),
                1)
          << word;
    }
    for (int t = 0; t < std::max(m.tabs, 1); ++t) {
      const std::string shot = m.tabs ? std::string(m.dialog) + "-tab" + std::to_string(t) : std::string(m.dialog);
      EXPECT_EQ(seen.count(shot), 1u) << shot << "\n" << Shown();
    }
  }
}

}  // namespace
