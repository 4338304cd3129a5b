// The destination grid on a real project, offscreen.
#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>

#include "../destTestUtil.h"
#include "CDestGridListWnd.h"
#include "CDestMgr.h"
#include "CSelectDestItemDlg.h"
#include "CDestListDlg.h"
#include "CDestListSimpleDlg.h"
#include "CPendraxDestListDlg.h"
#include <QToolButton>
#include <QItemSelectionModel>
#include "uiResource.h"
#include "uiUtil.h"
#include <QPushButton>
#include "CEventTrigger.h"
#include "appUi.h"
#include "optStore.h"
#include "qelRecords.h"
#include "uiTestApp.h"

using desttest::A;

namespace {

// Category names handed to RegisterSchema, both at the start and again when a test wants the
// manager to reload its items.
const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// Counts picks and record changes on the event bus while it lives. The bus holds a pointer to this
// object and the destructor unsubscribes its id, so an instance must not be copied or moved.
struct Events {
  int picks = 0, modified = 0;
  // Key carried by the latest event of either kind.
  qelObjKey_S last;
  int32_t id = 0;
  Events()
  {
    // The lambda captures nothing and gets the object back through the user argument.
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* user) {
          auto* self = static_cast<Events*>(user);
          if (event == POISelect) {
            ++self->picks;
            // What data points to depends on the event, so the cast must stay inside the branch
            // that checked it.
            self->last = static_cast<evPOISelect_S*>(data)->poi;
          } else if (event == DBModified) {
            ++self->modified;
            self->last = static_cast<evDBModified_S*>(data)->record;
          }
        },
        this);
  }
  ~Events() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

// The senders of the destination deletions announced on the bus.
struct Deletions {
  // One entry for each deletion, in order and with repeats, so a removal announced twice would
  // show.
  std::vector<int32_t> senders;
  int32_t id = 0;
  Deletions()
  {
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t sender, int32_t event, void* data, void* user) {
          // DBModified also reports changes that are not deletions; only the kind tells them
          // apart.
          if (event == DBModified && EventData<DBModified>(data)->kind == DBModPOIDeleted)
            static_cast<Deletions*>(user)->senders.push_back(sender);
        },
        this);
  }
  ~Deletions() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

class DestGrid : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    mgr.RegisterSchema(kBuiltIn, false);
    // 7 and -1 lie outside the scale, so the grid has to cope with stored ratings that have no
    // word of their own.
    const int ratings[] = {5, 0, 7, -1, 3};
    for (int i = 0; i < 5; ++i) {
      kyWStr_C name;
      name.Format(u"D%d", i);
      // items[i] is the destination named Di with ratings[i]; the tests rely on rows having the
      // same order.
      items.push_back(mgr.CreateDest(name.GetBuffer(), u"Hotels", u"", ratings[i], u"", u"", 22.5, 1.0));
    }
  }
  void TearDown() override { SetAppUi(nullptr); }
  QString Text(CDestGridListWnd& g, int row, int col) { return g.Model()->item(row, col)->text(); }
  // The items of every row, top to bottom.
  std::vector<CDestItem*> Shown(CDestGridListWnd& grid)
  {
    grid.selectAll();
    std::vector<CDestItem*> shown;
    grid.GetSelectedItems(shown);
    grid.clearSelection();
    return shown;
  }

  // Declared first, so the project exists before the other members and goes away after them.
  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
  // Pointers into the manager. RegisterSchema replaces the items, so a test must not follow these
  // after a reload.
  std::vector<CDestItem*> items;
};

}  // namespace

TEST_F(DestGrid, ColumnsRatingsAndChecks)
{
  CDestGridListWnd grid(true, true, true, false);
  // Filling with nothing still sets up the columns.
  grid.Fill({});
  EXPECT_EQ(grid.Model()->columnCount(), 4);
  std::vector<CDestItem*> sel;
  EXPECT_EQ(grid.GetSelectedItems(sel), 0);

  grid.Fill(items);
  grid.Fill(items);  // a second fill replaces the rows
  ASSERT_EQ(grid.Model()->rowCount(), 5);
  EXPECT_EQ(grid.Model()->horizontalHeaderItem(1)->text(), "Category");
  EXPECT_EQ(grid.Model()->horizontalHeaderItem(3)->text(), "Rating");
  EXPECT_EQ(Text(grid, 0, 1), "Hotels");
  EXPECT_EQ(Text(grid, 0, 2), "D0");
  // The words for 5, 0, 7, -1 and 3: both values outside the scale read "None", like 0.
  const char* words[] = {"Excellent", "None", "None", "None", "Good"};
  for (int row = 0; row < 5; ++row)
    EXPECT_EQ(Text(grid, row, 3), words[row]) << row;

  std::vector<CDestItem*> checked;
  EXPECT_EQ(grid.GetCheckedItems(checked), 5);
  // The header tick sets the ticks of all rows at once.
  grid.SetHeaderChecked(false);
  EXPECT_EQ(grid.GetCheckedItems(checked), 0);
  grid.SetHeaderChecked(true);
  EXPECT_EQ(grid.GetCheckedItems(checked), 5);

  // "Good" (entry 2) stores 3 and announces it; the same entry again nothing.
  Events ev;
  // Row 1 starts with rating 0, so storing 3 is a real change and must be announced.
  grid.ApplyRatingEntry(1, 2);
  EXPECT_EQ(items[1]->GetRating(), 3);
  EXPECT_EQ(Text(grid, 1, 3), "Good");
  EXPECT_EQ(ev.modified, 1);
  EXPECT_EQ(ev.last, items[1]->GetPOIKey());
  grid.ApplyRatingEntry(1, 2);
  EXPECT_EQ(ev.modified, 1);
}

TEST_F(DestGrid, PicksAndCoordinates)
{
  optSetUnitSink([](bool, int) {});
  optSetLatLongUnit(1);
  // Eight more make 13 rows, enough to have some beyond the ten highlighted ones.
  for (int i = 5; i < 13; ++i)
    items.push_back(mgr.CreateDest(u"more", u"", u"", 0, u"", u"", -1.5, 2.0));
  // These flags leave three columns: the name in 0 and the coordinates in 1 and 2.
  CDestGridListWnd grid(false, false, false, true);
  grid.resize(600, 400);
  grid.Fill(items);
  // Size and show come before visualRect, which needs a laid-out grid for a usable click position.
  grid.show();
  EXPECT_EQ(grid.Model()->columnCount(), 3);
  EXPECT_EQ(Text(grid, 0, 1), QString::fromUtf8("22.500000\u00b0"));
  // The coordinate cells of the first ten rows carry the highlight.
  EXPECT_EQ(grid.Model()->item(3, 1)->background().color(), QColor(241, 245, 250));
  // Its text reads on it (at least 4.5 to 1), not in the skin's light text colour.
  auto luminance = [](const QColor& c) {
    // Undoes the sRGB curve of one channel as the WCAG contrast formula asks: small values are
    // divided by 12.92, larger ones go through the power. A channel of 1.0 stays 1.0.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const QBrush text = grid.Model()->item(3, 1)->foreground();
  // Without a brush of its own the cell would be drawn in the skin's colour, and the ratio below
  // would be worked out from a colour nobody sees.
  ASSERT_NE(text.style(), Qt::NoBrush);
  // The lighter colour belongs on top. Black on white would give 1.05 / 0.05 = 21, and text
  // lighter than the background falls below 1 and fails.
  EXPECT_GE((luminance(QColor(241, 245, 250)) + 0.05) / (luminance(text.color()) + 0.05), 4.5);
  EXPECT_EQ(grid.Model()->item(3, 0)->background().style(), Qt::NoBrush);
  // Row 12 is past the first ten.
  EXPECT_EQ(grid.Model()->item(12, 1)->background().style(), Qt::NoBrush);

  Events ev;
  const QPoint at = grid.visualRect(grid.Model()->index(2, 0)).center();

  {
    QMouseEvent press(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    EXPECT_EQ(ev.picks, 0);  // nothing on the press
    QApplication::sendEvent(grid.viewport(), &release);
  }
  // One click is one pick: the press gave none and the release exactly one.
  EXPECT_EQ(ev.picks, 1);
  EXPECT_EQ(ev.last, items[2]->GetPOIKey());
  EXPECT_EQ(grid.GetFocusedItem(), items[2]);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(&grid, &down);
  QApplication::sendEvent(&grid, &up);
  // The press and release of the arrow key add one pick together, for row 3 below the clicked row
  // 2.
  EXPECT_EQ(ev.picks, 2);
  EXPECT_EQ(ev.last, items[3]->GetPOIKey());

  grid.SelectByPOI(items[7]->GetPOI());
  EXPECT_EQ(grid.GetFocusedItem(), items[7]);
  // Created after Fill, so the grid has no row for it and the focus must stay where it was.
  qelPOI_C* stranger = mgr.CreateDest(u"x", u"", u"", 0, u"", u"", 0, 0)->GetPOI();
  grid.SelectByPOI(stranger);
  EXPECT_EQ(grid.GetFocusedItem(), items[7]);
}

TEST_F(DestGrid, SelectionDialogStartsTicked)
{
  {
    CSelectDestItemDlg dlg({});
    EXPECT_EQ(dlg.windowTitle(), "Select Destination Items");
    EXPECT_FALSE(dlg.findChild<QPushButton*>(uiCtlName(IDC_BUTTON_OK))->isEnabled());
  }
  CSelectDestItemDlg dlg({items[0], items[1], items[2]});
  QPushButton* ok = dlg.findChild<QPushButton*>(uiCtlName(IDC_BUTTON_OK));
  EXPECT_TRUE(ok->isEnabled());
  dlg.Grid()->SetHeaderChecked(false);
  EXPECT_TRUE(ok->isEnabled());  // decided once, at the start
  std::vector<CDestItem*> checked;
  EXPECT_EQ(dlg.GetCheckedItems(checked), 0);
  // Ticking a single row in the model is enough for the dialog to return it; row 1 is the second
  // item passed in.
  dlg.Grid()->Model()->item(1, 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(dlg.GetCheckedItems(checked), 1);
  EXPECT_EQ(checked[0], items[1]);
}

TEST_F(DestGrid, ListPanelFollowsTheManager)
{
  CDestListSimpleDlg panel;
  CDestGridListWnd* grid = panel.Grid();
  // The panel fills itself from the manager when it is built; the test never calls Fill.
  ASSERT_EQ(grid->Model()->rowCount(), 5);
  QToolButton* remove = panel.findChild<QToolButton*>(uiCtlName(1306));
  EXPECT_FALSE(remove->isEnabled());

  // A destination picked elsewhere (flag 1) is focused; flag 0 is ignored.
  evPOISelect_S pick{items[3]->GetPOIKey(), 0};
  CEventTrigger::g_EventTrigger().Fire<POISelect>(0, pick);
  EXPECT_NE(grid->GetFocusedItem(), items[3]);
  pick.flag = 1;
  // The same key is sent again, so only the flag can explain the different result.
  CEventTrigger::g_EventTrigger().Fire<POISelect>(0, pick);
  EXPECT_EQ(grid->GetFocusedItem(), items[3]);
  EXPECT_TRUE(remove->isEnabled());

  // A reload frees the items: the grid is refilled with the new ones.
  mgr.RegisterSchema(kBuiltIn, false);
  std::vector<CDestItem*> all;
  mgr.GetAllDests(all);
  std::vector<CDestItem*> shown;
  grid->selectAll();
  ASSERT_EQ(grid->GetSelectedItems(shown), 5);
  // Compared with what the manager holds now, by pointer and order; the fixture's items are out of
  // date after the reload.
  EXPECT_EQ(shown, all);

  // Removing three asks once and announces each.
  grid->clearSelection();
  EXPECT_FALSE(remove->isEnabled());  // the buttons follow the selection
  // Rows that are not next to each other: once row 0 is gone the others move up, so removing by
  // remembered row numbers would hit the wrong destinations.
  for (int row : {0, 2, 4})
    grid->selectionModel()->select(grid->Model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_TRUE(remove->isEnabled());
  Events ev;
  // The answer is queued first, because OnRemove asks its question and acts on the reply within
  // the same call.
  ui.QueueButton(IDYES);
  panel.OnRemove();
  EXPECT_EQ(ui.GetShown().size(), 1u);
  EXPECT_EQ(ev.modified, 3);
  ASSERT_EQ(grid->Model()->rowCount(), 2);
  EXPECT_EQ(grid->Model()->item(0, 0)->text(), "D1");
  EXPECT_EQ(grid->Model()->item(1, 0)->text(), "D3");
  // Answering No deletes nothing.
  grid->selectAll();
  ui.QueueButton(IDNO);
  panel.OnRemove();
  EXPECT_EQ(grid->Model()->rowCount(), 2);
}

// What the three destination lists share, run on each of them: following
// picks and reloads from elsewhere, and removals announced under the list's
// own sender id.
template <typename List>
class DestListPane : public DestGrid {};
using Lists = ::testing::Types<CDestListDlg, CDestListSimpleDlg, CPendraxDestListDlg>;
// Each test below runs once for each type in Lists. Fixture members need this-> there, since the
// base class depends on the type parameter.
TYPED_TEST_SUITE(DestListPane, Lists);

TYPED_TEST(DestListPane, FollowsTheBusAndAnnouncesRemovalsAsItself)
{
  TypeParam list;
  CDestGridListWnd& grid = *list.Grid();
  EXPECT_EQ(this->Shown(grid), this->items);

  // A pick elsewhere is followed, and kept across a reload of the items.
  const qelObjKey_S picked = this->items[1]->GetPOIKey();
  CEventTrigger::g_EventTrigger().Fire<POISelect>(0, evPOISelect_S{picked, 1});
  ASSERT_NE(grid.GetFocusedItem(), nullptr);
  EXPECT_EQ(grid.GetFocusedItem()->GetPOIKey(), picked);
  this->mgr.RegisterSchema(kBuiltIn, false);
  std::vector<CDestItem*> all;
  this->mgr.GetAllDests(all);
  EXPECT_EQ(this->Shown(grid), all);
  // ASSERT, since the next line dereferences the result.
  ASSERT_NE(grid.GetFocusedItem(), nullptr);
  EXPECT_EQ(grid.GetFocusedItem()->GetPOIKey(), picked);

  // Each removal is announced under the list's own id.
  Deletions deletions;
  // ClearAndSelect leaves row 1 as the only selected row, so exactly one deletion is expected.
  grid.selectionModel()->select(grid.Model()->index(1, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  this->ui.QueueButton(IDYES);
  list.OnRemove();
  // A sender of 0 is what the test's own Fire calls use, so the list needs an id different from
  // that.
  EXPECT_NE(list.GetListenerId(), 0);
  EXPECT_EQ(deletions.senders, std::vector<int32_t>{list.GetListenerId()});
  EXPECT_EQ(this->Shown(grid).size(), 4u);
}
