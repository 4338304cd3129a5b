// What the three destination lists share, run on each of them: following
// picks and reloads from elsewhere, and removals announced under the list's
// own sender id.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include "../destTestUtil.h"
#include "CDestGridListWnd.h"
#include "CDestListDlg.h"
#include "CDestListSimpleDlg.h"
#include "CDestMgr.h"
#include "CEventTrigger.h"
#include "CPendraxDestListDlg.h"
#include "appUi.h"
#include "qelRecords.h"
#include "uiTestApp.h"

namespace {

const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// The senders of the destination deletions announced on the bus.
struct Deletions {
  std::vector<int32_t> senders;
  int32_t id = 0;
  Deletions()
  {
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t sender, int32_t event, void* data, void* user) {
          if (event == DBModified && EventData<DBModified>(data)->kind == DBModPOIDeleted)
            static_cast<Deletions*>(user)->senders.push_back(sender);
        },
        this);
  }
  ~Deletions() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

template <typename List>
class DestListPane : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    mgr.RegisterSchema(kBuiltIn, false);
    for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"})
      mgr.CreateDest(name, u"Hotels", u"", 1, u"", u"", 1, 2);
  }
  void TearDown() override { SetAppUi(nullptr); }
  std::vector<CDestItem*> Shown(CDestGridListWnd& grid)
  {
    grid.selectAll();
    std::vector<CDestItem*> shown;
    grid.GetSelectedItems(shown);
    grid.clearSelection();
    return shown;
  }

  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
};

using Lists = ::testing::Types<CDestListDlg, CDestListSimpleDlg, CPendraxDestListDlg>;
TYPED_TEST_SUITE(DestListPane, Lists);

TYPED_TEST(DestListPane, FollowsTheBusAndAnnouncesRemovalsAsItself)
{
  TypeParam list;
  CDestGridListWnd& grid = *list.Grid();
  std::vector<CDestItem*> all;
  this->mgr.GetAllDests(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(this->Shown(grid), all);

  // A pick elsewhere is followed, and kept across a reload of the items.
  const qelObjKey_S beta = all[1]->GetPOIKey();
  CEventTrigger::g_EventTrigger().Fire<POISelect>(0, evPOISelect_S{beta, 1});
  ASSERT_NE(grid.GetFocusedItem(), nullptr);
  EXPECT_EQ(grid.GetFocusedItem()->GetPOIKey(), beta);
  this->mgr.RegisterSchema(kBuiltIn, false);
  all.clear();
  this->mgr.GetAllDests(all);
  EXPECT_EQ(this->Shown(grid), all);
  ASSERT_NE(grid.GetFocusedItem(), nullptr);
  EXPECT_EQ(grid.GetFocusedItem()->GetPOIKey(), beta);

  // Each removal is announced under the list's own id.
  Deletions deletions;
  grid.selectionModel()->select(grid.Model()->index(1, 0),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  this->ui.QueueButton(IDYES);
  list.OnRemove();
  EXPECT_NE(list.GetListenerId(), 0);
  EXPECT_EQ(deletions.senders, std::vector<int32_t>{list.GetListenerId()});
  EXPECT_EQ(this->Shown(grid).size(), 2u);
}

}  // namespace
