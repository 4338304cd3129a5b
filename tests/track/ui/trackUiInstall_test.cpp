// The track installer in a real main frame: the two panes in the tab bar,
// Export Track(s) and Merge Tracks enabled by the number of tracks, Merge
// Tracks through the selection dialog, and the track commands in the table.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "CMainFrame.h"
#include "CSelectTrackDlg.h"
#include "appServices.h"
#include "appUi.h"
#include "cmdObjGetters.h"
#include "hookStandIns.h"
#include "kyCmdRegistry.h"
#include "mapTrackCmds.h"
#include "qelObjList.h"
#include "undoStack.h"
#include "resStrings.h"
#include "resource.h"
#include "stringTableScope.h"
#include "trackTestUtil.h"
#include "trackUiInstall.h"
#include "uiTestApp.h"

using namespace tracktest;

namespace {

// Fixture in which each test gets its own main frame, built on top of the track fixture's project.
// The scripted ui collects the messages that would otherwise be shown, and the tests read them
// back through GetShown().
struct TrackFrame : TrackFixture {
  ScriptedUi_C ui;
  std::unique_ptr<CMainFrame> frame;
  void SetUp() override
  {
    TrackFixture::SetUp();
    SetAppUi(&ui);
    // The installer and the command table go in before the frame is created, so that the frame
    // finds them in OnCreate(). A failed assertion here skips the test body, but TearDown() still
    // runs.
    InstallTrackUi();
    hooktest::FillStandIns(cmdObjGetters());
    RegisterCmdTable();
    frame = std::make_unique<CMainFrame>(false);
    ASSERT_TRUE(frame->OnCreate());
  }
  void TearDown() override
  {
    // Reverse order of SetUp(): the frame goes while the ui and the tracks it may use still exist.
    frame.reset();
    SetAppUi(nullptr);
    TrackFixture::TearDown();
  }
  bool Enabled(unsigned id)
  {
    // Action states are refreshed on request here, so without this call isEnabled() could still
    // reflect an earlier number of tracks.
    frame->GetActions()->UpdateAll();
    return frame->GetActions()->Action(id)->isEnabled();
  }
};

}  // namespace

TEST_F(TrackFrame, PanesCommandsAndTable)
{
  QTabWidget* tabs = frame->GetRightTabs();
  bool list = false, chart = false;
  for (int i = 0; i < tabs->count(); ++i) {
    list |= tabs->widget(i)->objectName() == "dlg_300";
    chart |= tabs->widget(i)->objectName() == "dlg_321";
  }
  EXPECT_TRUE(list);
  EXPECT_TRUE(chart);
  EXPECT_TRUE(g_CmdRegistry()->IsRegistered(u"splitTrack"));
  EXPECT_TRUE(g_CmdRegistry()->IsRegistered(u"redo"));

  EXPECT_FALSE(Enabled(ID_EXPORT_TRACKS));
  EXPECT_FALSE(Enabled(ID_MERGE_TRACKS));
  Track(u"A", 3);
  EXPECT_TRUE(Enabled(ID_EXPORT_TRACKS));
  EXPECT_FALSE(Enabled(ID_MERGE_TRACKS));
  Track(u"B", 3, kT0 + 100 * kSecond);
  EXPECT_TRUE(Enabled(ID_MERGE_TRACKS));
}

TEST_F(TrackFrame, LanguageChangeRelabelsBothPanes)
{
  QTabWidget* tabs = frame->GetRightTabs();
  QWidget* list = tabs->findChild<QWidget*>("dlg_300");
  QWidget* chart = tabs->findChild<QWidget*>("dlg_321");
  ASSERT_TRUE(list && chart);
  auto* play = list->findChild<QPushButton*>("ctl_1273");
  auto* byTime = chart->findChild<QAbstractButton*>("ctl_1267");
  ASSERT_NE(play, nullptr);
  ASSERT_NE(byTime, nullptr);
  const QString playText = play->text(), timeText = byTime->text();
  // Both labels are spoiled first. Otherwise the comparison with the saved texts would also pass
  // if the reset touched nothing.
  play->setText("stale");
  byTime->setText("stale");
  ASSERT_TRUE(appServices().resetLocalizedResources);
  appServices().resetLocalizedResources();
  EXPECT_EQ(play->text(), playText);
  EXPECT_EQ(byTime->text(), timeText);

  // The track grid's column headers follow the language at once.
  const char german[] = "232\tSpurname\n246\tFarbe\n251\tLinienbreite\n";
  // Each row is an id, a tab and the text. The - 1 leaves out the terminating zero of the array.
  const StringTableScope_C table(0x0407, german, sizeof german - 1);
  ASSERT_TRUE(table.Registered());
  auto* grid = list->findChild<QTableView*>("ctl_1233");
  ASSERT_NE(grid, nullptr);
  SetResLanguage(0x0407);
  appServices().resetLocalizedResources();
  // English is restored before the headers are read, so the German texts below must have been
  // stored during the reset. A failed expectation also leaves no foreign language behind for later
  // tests.
  SetResLanguage(kLangEnglishUS);
  QAbstractItemModel* model = grid->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Spurname");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Farbe");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Linienbreite");
}

TEST_F(TrackFrame, MergeTracksThroughTheDialog)
{
  Track(u"A", 3);
  Track(u"B", 3, kT0 + 100 * kSecond);
  // One tick cleared: fewer than two is a failed merge.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QDialog*>(uitest::TopLevel("dlg_287"));
    ASSERT_NE(dlg, nullptr);
    static_cast<CSelectTrackDlg*>(dlg)->GetGrid().SetRowCheck(1, false);
    dlg->accept();
  });
  frame->GetActions()->Route(ID_MERGE_TRACKS);
  ASSERT_EQ(ui.GetShown().size(), 1u);
  // The failed merge leaves both tracks in place.
  EXPECT_EQ(A(ui.GetShown()[0].text), "Failed to merge tracks!");
  EXPECT_EQ(Lines().size(), 2u);

  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<QDialog*>(uitest::TopLevel("dlg_287"));
    ASSERT_NE(dlg, nullptr);
    // Accepted untouched this time: both rows start ticked, so two tracks are merged.
    dlg->accept();
  });
  frame->GetActions()->Route(ID_MERGE_TRACKS);
  // GetShown() accumulates, so a count still at 1 means the successful merge added no message.
  EXPECT_EQ(ui.GetShown().size(), 1u);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_EQ(A(Lines()[0]->GetName()), "A");
}

// The raster map window's edits reach the track commands once the installer
// ran: a removal and a split from the map are undone like any other step.
TEST_F(TrackFrame, MapEditsGoThroughTheTrackCommands)
{
  MapTrackCmds_I* cmds = rmapTrackCmds();
  ASSERT_NE(cmds, nullptr);
  qelLine_C* line = Track(u"A", 5);
  qelObjList_C sel;
  sel.Add(Points(line)[1], false);
  ASSERT_TRUE(cmds->RemoveObject(sel));
  EXPECT_EQ(Lons(line), (std::vector<int>{0, 2, 3, 4}));
  // After the removal, index 1 is the point with longitude 2.
  ASSERT_TRUE(cmds->SplitTrack(Points(line)[1]));
  EXPECT_EQ(Lines().size(), 2u);
  ASSERT_TRUE(CanUndo());
  // The first undo takes back the split, the second the removal.
  Undo();
  Undo();
  ASSERT_EQ(Lines().size(), 1u);
  // Read through Lines() instead of the earlier pointer, so the check does not depend on undo
  // keeping the same object.
  EXPECT_EQ(Lons(Lines()[0]), (std::vector<int>{0, 1, 2, 3, 4}));
}
