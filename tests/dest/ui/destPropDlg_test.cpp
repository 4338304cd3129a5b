// The destination property dialog on a real project, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <filesystem>

#include "../destTestUtil.h"
#include "CDestMgr.h"
#include "CDestinationProgDlg.h"
#include "CPendraxDestinationProgDlg.h"
#include "CEventTrigger.h"
#include "CTagSelectorDlg.h"
#include "CIconMgrDlg.h"
#include "IconMgr.h"
#include "appUi.h"
#include "optStore.h"
#include "qelRecords.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using desttest::A;

namespace {

// The order counts: the tests pick a category by its row in the combo box, so index 1 must be
// "Venues".
const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// Counts the DBModified events of whatever sender and kind while it lives and keeps the record key
// of the latest. The subscription holds this object's address, so it must stay where it was built,
// and the destructor ends the subscription before that address goes stale.
struct Modified {
  int count = 0;
  qelObjKey_S last;
  int32_t id = 0;
  Modified()
  {
    id = CEventTrigger::g_EventTrigger().Subscribe(
        [](int32_t, int32_t event, void* data, void* user) {
          if (event != DBModified)
            return;
          auto* self = static_cast<Modified*>(user);
          ++self->count;
          self->last = static_cast<evDBModified_S*>(data)->record;
        },
        this);
  }
  ~Modified() { CEventTrigger::g_EventTrigger().Unsubscribe(id); }
};

// Looks a control up by its resource id and type. A function that returns a value cannot use
// ASSERT, so a missing control is reported with its id and the null pointer still goes back to the
// caller.
template <typename W>
W* Ctl(QWidget* dlg, int id)
{
  W* w = dlg->findChild<W*>(uiCtlName(id));
  EXPECT_NE(w, nullptr) << id;
  return w;
}

// One destination in a fresh project, with the listener and the scripted message boxes around it.
// The project is declared first and so outlives the other members. The listener is already
// subscribed when SetUp makes the destination, so the absolute counts in the tests rely on
// creation announcing no DBModified.
class DestPropDlg : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    mgr.RegisterSchema(kBuiltIn, false);
    // Rating -1 stands for no rating. The coordinates come to whole minutes: 0.5 degrees is 30'
    // and 0.25 degrees is 15', and the negative longitude must show as W.
    dest = mgr.CreateDest(u"Harbour", u"Hotels", u"food", -1, u"short", u"long", 22.5, -122.25);
    ASSERT_NE(dest, nullptr);
    poi = dest->GetPOI();
  }
  // The scripted interface is a member of the fixture, so the global pointer to it has to go
  // before the fixture does.
  void TearDown() override { SetAppUi(nullptr); }

  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
  Modified modified;
  CDestItem* dest = nullptr;
  qelPOI_C* poi = nullptr;
};

// Answers the icon selector once it runs: picks the icon (none: keeps the
// selection) and ends it with OK or Cancel; the name it was preset with
// goes to preset.
void AnswerIconSelector(const QString& pick, bool ok, std::string* preset)
{
  // The selector runs its own modal event loop, so the answer must be queued before the call that
  // opens it. The timer fires inside that loop and queues itself again every 10 ms until the
  // selector is the active modal window. The lambda copies the pointer, so preset must live until
  // then.
  QTimer::singleShot(10, [=] {
    auto* dlg = dynamic_cast<CIconSelectorDlg*>(QApplication::activeModalWidget());
    if (!dlg) {
      AnswerIconSelector(pick, ok, preset);
      return;
    }
    *preset = A(dlg->m_strIconName);
    // The selector may open with its preset icon selected; clearing that first leaves the picked
    // one as the sole selection.
    if (!pick.isEmpty()) {
      dlg->List()->clearSelection();
      for (QListWidgetItem* item : dlg->List()->findItems(pick, Qt::MatchExactly))
        item->setSelected(true);
    }
    if (ok)
      dlg->accept();
    else
      dlg->reject();
  });
}

}  // namespace

TEST_F(DestPropDlg, FillsFromTheDestination)
{
  optSetUnitSink([](bool, int) {});
  // Unit 0 writes degrees, minutes and seconds with a hemisphere letter, unit 1 decimal degrees
  // with six places. The setting outlives the dialog, so a test that compares coordinates sets it
  // first.
  optSetLatLongUnit(0);
  CDestinationProgDlg dlg(poi, false);
  EXPECT_EQ(dlg.windowTitle(), "Destination Properties");
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1194)->text(), "Harbour");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1232)->currentText(), "Hotels");
  EXPECT_EQ(Ctl<QComboBox>(&dlg, 1233)->currentIndex(), -1);  // no rating
  EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1227)->text(), "short");
  EXPECT_EQ(Ctl<QPlainTextEdit>(&dlg, 1205)->toPlainText(), "long");
  EXPECT_FALSE(Ctl<QCheckBox>(&dlg, 1274)->isChecked());
  EXPECT_FALSE(Ctl<QDateTimeEdit>(&dlg, 1364)->isEnabled());
  EXPECT_EQ(Ctl<QLabel>(&dlg, 1198)->text(), QString::fromUtf8("22\u00b030'0\"N"));
  EXPECT_EQ(Ctl<QLabel>(&dlg, 1199)->text(), QString::fromUtf8("122\u00b015'0\"W"));
  optSetLatLongUnit(1);
  EXPECT_EQ(CDestinationProgDlg::FormatCoord(22.5, 2), QString::fromUtf8("22.500000\u00b0"));
}

// A name needs 1 to 15 characters, drawn from a limited set (é passes, a Chinese character does
// not), with its brackets paired. The brief has the same limit on characters, but may be empty or
// longer than 15.
TEST_F(DestPropDlg, NamesAndBriefsAreCheckedBeforeAnythingIsWritten)
{
  struct Case {
    const char16_t* name;
    const char16_t* brief;
    bool accepted;
  } cases[] = {
      {u"ABCDEFGHIJKLMNO", u"", true},  // 15 characters
      {u"ABCDEFGHIJKLMNOP", u"", false},
      {u"", u"b", false},
      {u"Caf\u00e9", u"b", true},
      {u"\u4e2d", u"b", false},
      {u"Tour (2", u"b", false},  // could not be read back from the route text
      {u"Tour (2)", u"any length of brief is fine here", true},
      {u"Good", u"\u4e2d", false},
  };
  for (const Case& c : cases) {
    ui.ClearShown();
    const int before = modified.count;
    CDestinationProgDlg dlg(poi, false);
    Ctl<QLineEdit>(&dlg, 1194)->setText(QString::fromUtf16(c.name));
    // Venues and rating 0 both differ from the stored Hotels and -1, so a refused dialog that
    // wrote either of them would be noticed.
    Ctl<QComboBox>(&dlg, 1232)->setCurrentIndex(1);
    Ctl<QComboBox>(&dlg, 1233)->setCurrentIndex(0);
    Ctl<QLineEdit>(&dlg, 1227)->setText(QString::fromUtf16(c.brief));
    dlg.accept();
    // A QDialog starts with the result Rejected, so a refused OK leaves that value in place.
    EXPECT_EQ(dlg.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << A(c.name);
    EXPECT_EQ(ui.GetShown().size(), c.accepted ? 0u : 1u) << A(c.name);
    if (c.accepted) {
      EXPECT_EQ(A(dest->GetName()), A(c.name));
      EXPECT_EQ(A(dest->GetBrief()), A(c.brief));
      EXPECT_EQ(dest->GetRating(), 0);
      EXPECT_EQ(A(dest->GetCategoryName()), "Venues");
      EXPECT_EQ(modified.count, before + 1);
      EXPECT_EQ(modified.last, poi->GetKey());
    } else {
      // A refused field leaves everything as it was, announced or not.
      EXPECT_EQ(A(ui.GetShown().back().text).substr(0, 10), "Empty name");
      EXPECT_EQ(modified.count, before);
      EXPECT_NE(dest->GetRating(), 0) << A(c.name);
      EXPECT_NE(A(dest->GetCategoryName()), "Venues");
      dest->SetName(u"Harbour");
    }
    // Puts back the values the next case compares against. Without this, the refused 16-character
    // name would find the Venues and 0 written by the accepted 15-character one before it.
    dest->SetRating(-1);
    dest->SetCategoryByName(u"Hotels");
  }
}

TEST_F(DestPropDlg, EventsScheduleAndTags)
{
  {
    // Nothing edited: an existing destination announces nothing, a new one does.
    CDestinationProgDlg dlg(poi, false);
    // The second constructor argument marks a new destination; it alone makes an unedited OK
    // announce the record.
    dlg.accept();
    EXPECT_EQ(modified.count, 0);
    CDestinationProgDlg fresh(poi, true);
    fresh.accept();
    EXPECT_EQ(modified.count, 1);
  }
  {
    CDestinationProgDlg dlg(poi, false);
    QCheckBox* on = Ctl<QCheckBox>(&dlg, 1274);
    // A click, unlike setChecked, also emits the clicked signal, as a user's action would.
    on->click();
    EXPECT_TRUE(Ctl<QDateTimeEdit>(&dlg, 1364)->isEnabled());
    // On this date Central European clocks jump from 2:00 to 3:00, so 2:30 does not exist there. A
    // conversion through local time could return another hour.
    Ctl<QDateTimeEdit>(&dlg, 1364)->setDateTime(QDateTime(QDate(2026, 3, 29), QTime(2, 30)));
    Ctl<QLineEdit>(&dlg, 1228)->setText("food view");
    dlg.accept();
    EXPECT_EQ(modified.count, 2);  // the tags changed; the schedule alone would not count
    EXPECT_EQ(A(dest->GetTagText()), "food view");
  }
  {
    // The schedule comes back as the same wall-clock time (no zone shift,
    // not even in a gap of daylight saving time).
    CDestinationProgDlg dlg(poi, false);
    EXPECT_TRUE(Ctl<QCheckBox>(&dlg, 1274)->isChecked());
    EXPECT_EQ(Ctl<QDateTimeEdit>(&dlg, 1364)->date(), QDate(2026, 3, 29));
    EXPECT_EQ(Ctl<QDateTimeEdit>(&dlg, 1364)->time().hour(), 2);
    // Tags are in use: focusing the tags box shows the selector below.
    dlg.show();
    Ctl<QLineEdit>(&dlg, 1228)->setFocus();
    // Offscreen the window may not become active, and then setFocus delivers no focus event, so
    // one is sent by hand.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(Ctl<QLineEdit>(&dlg, 1228), &in);
    ASSERT_NE(dlg.TagSelector(), nullptr);
    EXPECT_TRUE(dlg.TagSelector()->isVisible());
    EXPECT_EQ(dlg.TagSelector()->width(), dlg.frameGeometry().width());
    // Unticking the box and pressing OK must remove the stored schedule, not merely disable the
    // editor.
    Ctl<QCheckBox>(&dlg, 1274)->click();
    dlg.accept();
    uint64_t when = 0;
    EXPECT_FALSE(dest->GetSchedule(&when));
  }
}

// The limit here is 7 characters, which "Harbour" fills exactly. As that is also the stored name,
// the first case is accepted without an announcement.
TEST_F(DestPropDlg, ReducedEditorAllowsSevenCharacters)
{
  optSetUnitSink([](bool, int) {});
  optSetLatLongUnit(0);
  dest->SetPosition(-33.5, 10.0);
  struct Case {
    const char16_t* name;
    bool accepted;
  } cases[] = {{u"Harbour", true}, {u"ABCDEFG", true}, {u"ABCDEFGH", false}, {u"", false}, {u"\u4e2d", false},
               {u"Caf\u00e9", true}};
  for (const Case& c : cases) {
    ui.ClearShown();
    const int before = modified.count;
    // The name carries over from case to case: after "ABCDEFG" is accepted, the three refused
    // names must leave it standing, and "Café" then replaces it.
    const std::string old = A(dest->GetName());
    CPendraxDestinationProgDlg dlg(poi, false);
    EXPECT_EQ(Ctl<QLineEdit>(&dlg, 1194)->text(), QString::fromStdString(old));
    EXPECT_EQ(Ctl<QLabel>(&dlg, 1198)->text(), QString::fromUtf8("33\u00b030'0\"S"));
    Ctl<QLineEdit>(&dlg, 1194)->setText(QString::fromUtf16(c.name));
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << A(c.name);
    EXPECT_EQ(ui.GetShown().size(), c.accepted ? 0u : 1u);
    EXPECT_EQ(A(dest->GetName()), c.accepted ? A(c.name) : old);
    // Unchanged name on an existing destination: no announcement.
    EXPECT_EQ(modified.count, before + (c.accepted && A(c.name) != old ? 1 : 0)) << A(c.name);
  }
  CPendraxDestinationProgDlg fresh(poi, true);
  const int before = modified.count;
  fresh.accept();
  EXPECT_EQ(modified.count, before + 1);
}

TEST_F(DestPropDlg, IconChosenInTheSelectorGoesToTheStyleAtOK)
{
  // The images lie in the icon folder below the application folder, while SetFolder is given the
  // application folder itself.
  const std::string pool = p.app + "/icon";
  std::filesystem::create_directories(pool);
  for (const char* name : {"flag.png", "pin.png"}) {
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(pool + "/" + name)));
  }
  SystemPoolIconMgr::g_IconMgr().SetFolder(desttest::W(p.app).c_str());
  // The starting icon is neither of the two pool images, so a later "flag.png" can come only from
  // the selector.
  ASSERT_EQ(A(poi->GetStyle()->GetIconName()), "destination.png");

  CDestinationProgDlg dlg(poi, false);
  EXPECT_NE(dlg.findChild<QLabel*>(uiCtlName(1320)), nullptr);
  // Cancelled: nothing chosen, nothing written.
  std::string preset;
  AnswerIconSelector("flag.png", false, &preset);
  dlg.OnSelectIcon();
  EXPECT_EQ(preset, "destination.png");
  EXPECT_TRUE(dlg.GetChosenIconName().isEmpty());
  // Chosen: kept until OK, then the placemark's style has it and OK announces it.
  AnswerIconSelector("flag.png", true, &preset);
  dlg.OnSelectIcon();
  EXPECT_EQ(dlg.GetChosenIconName(), "flag.png");
  EXPECT_EQ(A(poi->GetStyle()->GetIconName()), "destination.png");
  dlg.accept();
  EXPECT_EQ(A(poi->GetStyle()->GetIconName()), "flag.png");
  // One announcement in total: neither the cancelled selector nor the choice made before OK may
  // add to it.
  EXPECT_EQ(modified.count, 1);
  EXPECT_EQ(modified.last, poi->GetKey());

  // Without a placemark the selector does not open.
  CDestinationProgDlg none(nullptr, false);
  // No answer is queued here, so a selector that did open would keep the test waiting.
  none.OnSelectIcon();
  EXPECT_TRUE(none.GetChosenIconName().isEmpty());
}
