// The track selection dialog offscreen: every row ticked at the start, the
// header's box ticking and clearing all, OK following the ticks, and the
// cells' texts (display time zone, distance unit, missing times).
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QApplication>

#include "CPhotoManager.h"
#include "CSelectTrackDlg.h"
#include "UnitConv.h"
#include "optStore.h"
#include "scriptedUiScope.h"
#include "shellHelpers.h"
#include "trackTestUtil.h"
#include "uiTestApp.h"

using namespace tracktest;

namespace {

struct SelectTrack : TrackFixture {
  // Filling the list shows the wait cursor.
  testui::ScriptedUiScope ui;
  void TearDown() override
  {
    CPhotoManager::g_PhotoMgr().SetDisplayTimeZoneBias(0);
    optSetUnitSink([](bool, int) {});
    optSetDistanceUnit(0);
    TrackFixture::TearDown();
  }
  // 10:00:00 UTC on some day.
  static constexpr uint64_t kTen = 130000000000000000ULL - 130000000000000000ULL % (86400 * kSecond) +
                                   10 * 3600 * kSecond;
};

void ClickHeaderBox(CSelTrackGridListWnd& grid)
{
  CSelTrackHeader* h = grid.GetHeader();
  const QPointF at = h->CheckRect().center();
  QMouseEvent press(QEvent::MouseButtonPress, at, h->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(h->viewport(), &press);
}

}  // namespace

TEST_F(SelectTrack, TicksAndOkButton)
{
  kyPtrList_C tracks;
  tracks.AddTail(Track(u"One", 3));
  tracks.AddTail(Track(u"Two", 3));
  CSelectTrackDlg dlg(&tracks);
  dlg.m_nPromptId = 343;
  static int redraws;
  redraws = 0;
  SetRedrawMapViewFn([] { ++redraws; });
  dlg.OnInitDialog();
  SetRedrawMapViewFn(nullptr);
  EXPECT_EQ(redraws, 1);  // the map is redrawn as the dialog opens
  dlg.show();
  uitest::Pump();  // laid out, so the header box has its place
  CSelTrackGridListWnd& grid = dlg.GetGrid();
  ASSERT_EQ(grid.GetRowCount(), 2);
  EXPECT_EQ(grid.GetRowCheck(0) + grid.GetRowCheck(1), 2);
  EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1260")->text().toStdString(),
            "Please select two or more tracks to merge into one track:");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "Select Track");

  ClickHeaderBox(grid);
  EXPECT_FALSE(grid.GetHeader()->IsChecked());
  EXPECT_EQ(grid.GetRowCheck(0) + grid.GetRowCheck(1), 0);
  EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
  ClickHeaderBox(grid);
  EXPECT_EQ(grid.GetRowCheck(0) + grid.GetRowCheck(1), 2);
  EXPECT_TRUE(dlg.GetOkButton()->isEnabled());

  // Clearing the rows by hand: the header keeps its state, OK goes off.
  grid.SetRowCheck(0, false);
  EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
  grid.SetRowCheck(1, false);
  EXPECT_FALSE(dlg.GetOkButton()->isEnabled());
  EXPECT_TRUE(grid.GetHeader()->IsChecked());

  grid.SetRowCheck(1, true);
  kyPtrList_C out;
  EXPECT_EQ(dlg.GetCheckedTracks(&out), 1);
  EXPECT_EQ(A(static_cast<qelLine_C*>(out.GetHead())->GetName()), "Two");
}

TEST_F(SelectTrack, CellTexts)
{
  qelLine_C* timed = Track(u"Timed", 2, kTen);
  qelLine_C* untimed = p.proj->CreateLine(u"Plain", lineType, nullptr, nullptr);
  qelLine_C::InsertPointAfter(p.proj, untimed, kyIntPoint_S(0, 0), kyGeoPoint_S(121, 24, 0), nullptr, nullptr, 0, 0,
                              0, 0, 0);
  qelLine_C::InsertPointAfter(p.proj, untimed, kyIntPoint_S(0, 0), kyGeoPoint_S(121.01, 24, 0), nullptr, nullptr, 0,
                              0, 0, 0, 0);
  kyPtrList_C tracks;
  tracks.AddTail(timed);
  tracks.AddTail(untimed);
  CPhotoManager::g_PhotoMgr().SetDisplayTimeZoneBias(-60);  // one hour east of UTC
  optSetUnitSink([](bool, int) {});
  optSetDistanceUnit(UnitImperial);
  CSelectTrackDlg dlg(&tracks);
  dlg.OnInitDialog();
  CSelTrackGridListWnd& grid = dlg.GetGrid();
  EXPECT_NE(grid.GetCellText(0, 2).indexOf("11:00"), -1) << grid.GetCellText(0, 2).toStdString();
  EXPECT_NE(grid.GetCellText(0, 3).indexOf("11:00"), -1);
  EXPECT_EQ(grid.GetCellText(1, 1).toStdString(), "Plain");
  EXPECT_TRUE(grid.GetCellText(1, 2).isEmpty());
  EXPECT_TRUE(grid.GetCellText(1, 3).isEmpty());
  // About a kilometre: feet under one mile.
  EXPECT_NE(grid.GetCellText(1, 4).indexOf("ft"), -1) << grid.GetCellText(1, 4).toStdString();
  g_UnitConv().SetUnitSystem(0);
}

TEST_F(SelectTrack, ATrackDeletedMeanwhileReadsAsNone)
{
  kyPtrList_C tracks;
  qelLine_C* line = Track(u"Gone", 2);
  tracks.AddTail(line);
  CSelectTrackDlg dlg(&tracks);
  dlg.OnInitDialog();
  qelLine_C::Delete(line, false);
  Track(u"New", 2);  // may take the freed slot
  kyPtrList_C out;
  EXPECT_EQ(dlg.GetCheckedTracks(&out), 0);
}
