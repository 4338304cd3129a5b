// The info balloon in the engine: page files in turn, a read-only page
// whose markup runs no script, links that do nothing, and the balloon's
// size and the form's place in it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <fstream>

#include "CObjPopupInfoWnd.h"
#include "qelRecords.h"
#include "webUiTestUtil.h"
#include "webmapTestUtil.h"

using namespace webtest;
using webuitest::Eval;

namespace {

std::string ReadFile(const std::string& path)
{
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

TEST(ObjPopupInfo, FormWritesFivePageFilesInTurn)
{
  Project p;
  qelPOI_C* poi = p.Poi("Hut", 47.5, 8.5);
  CObjInfoForm form(nullptr);
  form.SetObject(poi);
  objInfoFileCounter() = 0;
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    form.ShowObjectInfo(false);
    names.push_back(form.LastFile().toStdString());
  }
  EXPECT_EQ(names[0], p.Folder() + "/ObjInfoTempFile0.htm");
  EXPECT_EQ(names[4], p.Folder() + "/ObjInfoTempFile4.htm");
  EXPECT_EQ(names[5], names[0]);
  const std::string bytes = ReadFile(names[0]);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  // Without navigating, the form stays as it was.
  EXPECT_TRUE(form.IsLoading());
}

TEST(ObjPopupInfo, BalloonShowsAReadOnlyPage)
{
  Project p;
  qelPOI_C* poi = p.Poi("<img src=x onerror=\"document.title='ran'\">Hut", 47.5, 8.5);
  CObjPopupInfoWnd balloon;
  balloon.m_fixedSize = QSize(200, 100);
  balloon.SetObject(poi);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint at = area.center();
  ASSERT_TRUE(balloon.Show(nullptr, QRect(at.x() - 8, at.y() - 8, 16, 16), true));
  EXPECT_TRUE(balloon.IsShown());
  EXPECT_EQ(balloon.size(), QSize(224, 170));
  EXPECT_EQ(balloon.Form()->geometry(), QRect(10, 10, 204, 100));
  CObjInfoForm* form = balloon.Form();
  ASSERT_TRUE(uitest::PumpUntil([&] { return !form->IsLoading(); }));
  QWebEnginePage* page = form->Browser()->page();
  EXPECT_EQ(page->title(), "POI Info");
  EXPECT_TRUE(uitest::PumpUntil([&] { return form->Browser()->LastDesignMode() == "off"; }));
  // A click on a link is stopped; the clicked address is remembered.
  const QUrl shown = page->url();
  bool clicked = false;
  const QString target = QUrl::fromLocalFile(QString::fromStdString(p.Folder() + "/other.htm")).toString();
  page->runJavaScript("var a = document.createElement('a'); a.href = '" + target + "';"
                      "document.body.appendChild(a); a.click(); true",
                      QWebEngineScript::ApplicationWorld, [&](const QVariant&) { clicked = true; });
  ASSERT_TRUE(uitest::PumpUntil([&] { return clicked && form->LastUrl() == target; }));
  EXPECT_EQ(page->url(), shown);
  EXPECT_EQ(page->title(), "POI Info");
  // RefreshInfo(false) writes the next file and leaves the shown page.
  const QString before = form->LastFile();
  balloon.RefreshInfo(false);
  EXPECT_NE(form->LastFile(), before);
  EXPECT_FALSE(form->IsLoading());
  EXPECT_EQ(page->url(), shown);
  // The balloon stays until it is hidden.
  balloon.Hide();
  EXPECT_FALSE(balloon.IsShown());
  EXPECT_FALSE(balloon.isVisible());
}

TEST(ObjPopupInfo, TipNearTheTopGetsItsTailAtTheTop)
{
  CObjPopupInfoWnd balloon;
  balloon.m_fixedSize = QSize(200, 100);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_TRUE(balloon.Show(nullptr, QRect(area.center().x(), area.top() + 5, 16, 16), true));
  EXPECT_TRUE(balloon.IsPlacedBelow());
  // The form keeps 60 pixels free at the top for the tail.
  EXPECT_EQ(balloon.Form()->geometry().top(), 60);
  // The same anchor again changes nothing; after Hide it shows anew.
  const QRect geometry = balloon.geometry();
  EXPECT_TRUE(balloon.Show(nullptr, QRect(area.center().x(), area.top() + 5, 16, 16), true));
  EXPECT_EQ(balloon.geometry(), geometry);
  balloon.Hide();
  EXPECT_TRUE(balloon.Anchor().isNull());
}
