// The deferred refresh of a docked pane: nothing while its page is behind
// another, one refresh for a burst of marks, and none after the pane is gone;
// the showing of its current item waits while it is hidden.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QWidget>

#include "uiTabPane.h"
#include "uiTestApp.h"

namespace {

class Pane : public QWidget {
public:
  DeferredPane_C deferred{this, [this] { ++refreshes; }};
  int refreshes = 0;
};

class DeferredPane : public ::testing::Test {
protected:
  DeferredPane()
  {
    tabs.addTab(new QWidget, QStringLiteral("other"));
    pane = new Pane;
    tabs.addTab(pane, QStringLiteral("pane"));
    pane->deferred.SetTabContainer(&tabs);
    tabs.setCurrentIndex(1);  // the new pane's first refresh
    pane->refreshes = 0;
  }

  QTabWidget tabs;
  Pane* pane;
};

TEST_F(DeferredPane, HiddenPaneRefreshesOnceWhenItsPageComesToTheFront)
{
  tabs.setCurrentIndex(0);
  pane->deferred.MarkDirty();
  pane->deferred.MarkDirty();
  EXPECT_FALSE(pane->deferred.Update(false));
  uitest::Pump();
  EXPECT_EQ(pane->refreshes, 0);
  EXPECT_TRUE(pane->deferred.IsDirty());

  tabs.setCurrentIndex(1);
  EXPECT_EQ(pane->refreshes, 1);
  EXPECT_FALSE(pane->deferred.IsDirty());
  uitest::Pump();
  EXPECT_EQ(pane->refreshes, 1);
  // A clean pane does nothing when it comes back.
  tabs.setCurrentIndex(0);
  tabs.setCurrentIndex(1);
  EXPECT_EQ(pane->refreshes, 1);
}

TEST_F(DeferredPane, MarksInFrontCoalesceIntoOneRefreshOnTheNextTurn)
{
  for (int i = 0; i < 5; ++i)
    pane->deferred.MarkDirty();
  EXPECT_EQ(pane->refreshes, 0);
  uitest::Pump();
  EXPECT_EQ(pane->refreshes, 1);
  EXPECT_FALSE(pane->deferred.IsDirty());

  // A refresh forced within the turn takes the queued one's place.
  pane->deferred.MarkDirty();
  EXPECT_TRUE(pane->deferred.Update(false));
  EXPECT_EQ(pane->refreshes, 2);
  uitest::Pump();
  EXPECT_EQ(pane->refreshes, 2);
}

TEST_F(DeferredPane, PutBehindBeforeTheTurnWaitsForTheFront)
{
  pane->deferred.MarkDirty();
  tabs.setCurrentIndex(0);
  uitest::Pump();
  EXPECT_EQ(pane->refreshes, 0);
  tabs.setCurrentIndex(1);
  EXPECT_EQ(pane->refreshes, 1);
}

TEST_F(DeferredPane, HiddenPaneShowsItsCurrentItemOnlyWhenForced)
{
  pane->deferred.Shown();
  tabs.setCurrentIndex(0);
  EXPECT_FALSE(pane->deferred.ShowNow(false));
  EXPECT_TRUE(pane->deferred.IsShowPending());
  // Coming to the front leaves the showing to the pane's focus.
  tabs.setCurrentIndex(1);
  EXPECT_TRUE(pane->deferred.IsShowPending());
  EXPECT_TRUE(pane->deferred.ShowNow(false));
  pane->deferred.Shown();
  EXPECT_FALSE(pane->deferred.IsShowPending());

  tabs.setCurrentIndex(0);
  EXPECT_TRUE(pane->deferred.ShowNow(true));
  EXPECT_FALSE(pane->deferred.IsShowPending());
}

TEST_F(DeferredPane, NoRefreshAfterThePaneIsGone)
{
  int refreshes = 0;
  {
    QWidget owner;
    DeferredPane_C deferred(&owner, [&refreshes] { ++refreshes; });
    deferred.MarkDirty();
  }
  auto* doomed = new Pane;
  doomed->deferred.MarkDirty();
  delete doomed;
  uitest::Pump();
  EXPECT_EQ(refreshes, 0);
}

}  // namespace
