// The icon dialogs on a real pool folder: renames by label edits, import
// questions, delete, and choosing an icon.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "CIconMgrDlg.h"
#include "IconListHdl.h"
#include "IconMgr.h"
#include "appUi.h"
#include "kyUnicode.h"
#include "rmapTestUtil.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

namespace fs = std::filesystem;

class IconDialogs : public ::testing::Test {
protected:
  testenv::TempDir dir;
  ScriptedUi_C ui;
  std::string pool, outside;

  void SetUp() override
  {
    SetAppUi(&ui);
    pool = dir.file("app/icon");
    outside = dir.file("pick");
    fs::create_directories(pool);
    fs::create_directories(outside);
    // The manager is given the parent folder "app", while the icons themselves lie in app/icon.
    SystemPoolIconMgr::g_IconMgr().SetFolder(kyUtf8ToWcs(dir.file("app").c_str()).c_str());
    ASSERT_TRUE(rmaptest::WritePng(pool + "/a.png", 16, 16, 255, 0, 0));
    ASSERT_TRUE(rmaptest::WritePng(pool + "/c.png", 16, 16, 0, 0, 255));
  }
  // The scripted answers are a member of the fixture, so the global pointer to them must be
  // dropped before they are destroyed.
  void TearDown() override { SetAppUi(nullptr); }

  std::vector<std::string> PoolFiles()
  {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(pool))
      out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order; sorting lets the tests compare whole lists.
    std::sort(out.begin(), out.end());
    return out;
  }
  static QListWidgetItem* Item(CIconPoolDlg_V& dlg, const QString& text)
  {
    const auto found = dlg.List()->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
};

TEST_F(IconDialogs, RenameByLabelKeepsTheExtension)
{
  CIconMgrDlg dlg;
  EXPECT_EQ(dlg.objectName(), "dlg_179");
  EXPECT_EQ(dlg.windowTitle(), "Icon Manager");
  ASSERT_EQ(dlg.List()->count(), 2);
  QListWidgetItem* a = Item(dlg, "a.png");
  ASSERT_TRUE(a);
  // Setting the text stands for finishing a label edit: the file is renamed within this call, with
  // no event loop running.
  a->setText("b");
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png", "c.png"}));
  EXPECT_EQ(a->text(), "b");  // until the next fill
  // Typing the name with its extension doubles the extension.
  Item(dlg, "c.png")->setText("d.png");
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png", "d.png.png"}));
  EXPECT_TRUE(ui.GetShown().empty());

  // A taken name, a name leaving the pool, an empty name: the label goes
  // back, the pool stays; the first two are reported with code 9's text.
  dlg.i_FillIconList();
  // With the extension appended, "d.png" becomes d.png.png, which the previous step created, so it
  // counts as taken.
  for (const char* typed : {"d.png", "../x", ""}) {
    QListWidgetItem* item = Item(dlg, "b.png");
    ASSERT_TRUE(item) << typed;
    item->setText(typed);
    EXPECT_EQ(item->text(), "b.png") << typed;
  }
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"b.png", "d.png.png"}));
  // "../x" would have landed here, one level above app/icon.
  EXPECT_FALSE(fs::exists(dir.file("app/x.png")));
  ASSERT_EQ(ui.GetShown().size(), 2u);
  EXPECT_EQ(kyWcsToUtf8(ui.GetShown()[0].text.GetBuffer()), "Name exists or is invalid. Please give another new name.");
}

TEST_F(IconDialogs, ImportAsksPerExistingNameAndDeleteRemoves)
{
  ASSERT_TRUE(rmaptest::WritePng(outside + "/a.png", 16, 16, 0, 255, 0));
  ASSERT_TRUE(rmaptest::WritePng(outside + "/c.png", 16, 16, 0, 255, 0));
  ASSERT_TRUE(rmaptest::WritePng(outside + "/n.png", 16, 16, 0, 255, 0));
  CIconMgrDlg dlg;
  ui.QueuePaths({kyWStr_C(kyUtf8ToWcs((outside + "/a.png").c_str()).c_str()),
                 kyWStr_C(kyUtf8ToWcs((outside + "/c.png").c_str()).c_str()),
                 kyWStr_C(kyUtf8ToWcs((outside + "/n.png").c_str()).c_str())});
  // Answers are used up in the order of the paths; n.png is new to the pool, so it needs none.
  ui.QueueButton(IDCANCEL);  // keep the pool's a.png
  ui.QueueButton(IDOK);      // replace c.png
  ASSERT_TRUE(dlg.i_ImportIcons());
  const auto& shown = ui.GetShown();
  ASSERT_EQ(shown.size(), 3u);  // the file choice and two questions
  EXPECT_EQ(kyWcsToUtf8(shown[1].text.GetBuffer()),
            "Icon " + outside + "/a.png is existing in icon pool.\nReplace it with the imported icon?");
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"a.png", "c.png", "n.png"}));
  // File names alone can't tell a kept icon from a replaced one, so a new list reads the pixels:
  // red is the old a.png, green the imported c.png.
  IconListHdl_C list(&SystemPoolIconMgr::g_IconMgr(), 16, 16);
  list.UpdateListFromIconMgr();
  EXPECT_EQ(list.GetImage(list.Lookup(u"a.png")).pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(list.GetImage(list.Lookup(u"c.png")).pixel(5, 5), qRgb(0, 255, 0));

  // Delete takes the selected icons without asking.
  dlg.i_FillIconList();
  auto* del = dlg.findChild<QPushButton*>("ctl_1054");
  ASSERT_TRUE(del);
  EXPECT_FALSE(del->isEnabled());
  Item(dlg, "a.png")->setSelected(true);
  Item(dlg, "n.png")->setSelected(true);
  EXPECT_TRUE(del->isEnabled());
  del->click();
  EXPECT_EQ(PoolFiles(), (std::vector<std::string>{"c.png"}));
  EXPECT_EQ(dlg.List()->count(), 1);

  // Import first, cancelled at the file choice: the dialog is not shown.
  CIconMgrDlg first;
  first.m_bImportFirst = true;
  EXPECT_EQ(first.DoModal(), 2);
}

TEST_F(IconDialogs, SelectIconKeepsOrReplacesTheName)
{
  CIconSelectorDlg known(u"c.png");
  EXPECT_EQ(known.objectName(), "dlg_266");
  EXPECT_EQ(known.windowTitle(), "Icon Manager");
  ASSERT_EQ(known.List()->selectedItems().size(), 1);
  EXPECT_EQ(known.List()->selectedItems()[0]->text(), "c.png");
  // Clearing first leaves a.png as the sole selection, whatever selection mode the list has.
  known.List()->clearSelection();
  Item(known, "a.png")->setSelected(true);
  known.accept();
  EXPECT_EQ(kyWcsToUtf8(known.m_strIconName.GetBuffer()), "a.png");

  CIconSelectorDlg unknown(u"gone.png");
  EXPECT_TRUE(unknown.List()->selectedItems().isEmpty());
  // Accepting with nothing selected leaves the name passed in, even though the pool has no such
  // icon.
  unknown.accept();
  EXPECT_EQ(kyWcsToUtf8(unknown.m_strIconName.GetBuffer()), "gone.png");
}

TEST_F(IconDialogs, SelectIconKeepsItsPlaceAcrossRuns)
{
  {
    // The inner scope destroys the first dialog before the second is built, so its size must have
    // been stored by then.
    CIconSelectorDlg first(u"");
    first.setGeometry(40, 50, 333, 222);
  }
  CIconSelectorDlg second(u"");
  EXPECT_EQ(second.geometry().size(), QSize(333, 222));
}

}  // namespace
