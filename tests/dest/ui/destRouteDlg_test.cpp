// The route editor on a real project, offscreen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "../destTestUtil.h"
#include "CDestMgr.h"
#include "CDialogPendraxRouteProp.h"
#include "appUi.h"
#include "resStrings.h"
#include "uiTestApp.h"
#include "uiUtil.h"

using desttest::A;

namespace {

const DestStrList_T kBuiltIn = {u"default", u"Venues", u"Restaurants", u"Hotels", u"Transportation", u"Others"};

// The row texts from top to bottom, so one comparison checks both content and order.
QStringList Texts(QListWidget* list)
{
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    out << list->item(i)->text();
  return out;
}

// Three destinations in a fresh project, made in the order in which the dialog is expected to
// offer them. The tests count on that order when they add by row or add repeatedly.
class DestRouteDlg : public ::testing::Test {
protected:
  void SetUp() override
  {
    SetAppUi(&ui);
    mgr.RegisterSchema(kBuiltIn, false);
    for (const char16_t* n : {u"Alpha", u"Beta", u"Gamma"})
      mgr.CreateDest(n, u"", u"", 0, u"", u"", 1, 2);
  }
  void TearDown() override { SetAppUi(nullptr); }
  // List 1344 holds the destinations still on offer, list 1345 the points of the route in travel
  // order.
  QListWidget* List(QWidget* dlg, int id) { return dlg->findChild<QListWidget*>(uiCtlName(id)); }
  QLineEdit* Name(QWidget* dlg) { return dlg->findChild<QLineEdit*>(uiCtlName(1226)); }

  desttest::ActiveProject p;
  CDestMgr& mgr = CDestMgr::g_DestMgr();
  ScriptedUi_C ui;
};

}  // namespace

TEST_F(DestRouteDlg, NewRouteTakesTheFirstFreeNameAndIsMadeOnOK)
{
  // Taking 01 and 03 leaves a gap, which tells the first free number from one past the highest.
  mgr.NewRoute()->SetName(u"Route01");
  mgr.NewRoute()->SetName(u"Route03");
  CDialogPendraxRouteProp dlg(nullptr);
  EXPECT_EQ(Name(&dlg)->text(), "Route02");
  QListWidget* avail = List(&dlg, 1344);
  QListWidget* route = List(&dlg, 1345);
  EXPECT_EQ(Texts(avail), QStringList({"Alpha", "Beta", "Gamma"}));
  // A row is selected from the start, so OnAdd works without a click; the tests that call it
  // repeatedly depend on this.
  EXPECT_EQ(avail->currentRow(), 0);
  dlg.OnAdd();                  // Alpha
  avail->setCurrentRow(1);      // Gamma
  dlg.OnAdd();
  dlg.OnAdd();                  // Beta, the entry left selected
  EXPECT_TRUE(Texts(avail).isEmpty());
  EXPECT_EQ(Texts(route), QStringList({"Alpha", "Gamma", "Beta"}));
  EXPECT_EQ(route->currentItem()->text(), "Beta");  // the added name is selected

  dlg.OnMoveDown();  // the last one does not move
  // Beta is still selected after the refused move down, so it changes places with Gamma.
  dlg.OnMoveUp();
  EXPECT_EQ(Texts(route), QStringList({"Alpha", "Beta", "Gamma"}));
  route->setCurrentRow(0);
  dlg.OnMoveUp();  // nor does the first
  EXPECT_EQ(Texts(route), QStringList({"Alpha", "Beta", "Gamma"}));
  // Alpha kept the selection through the refused move up, so it is the one that goes back to the
  // list on offer.
  dlg.OnRemove();
  EXPECT_EQ(Texts(avail), QStringList({"Alpha"}));
  EXPECT_EQ(avail->currentItem()->text(), "Alpha");

  dlg.accept();
  ASSERT_EQ(dlg.result(), QDialog::Accepted);
  ASSERT_NE(dlg.GetRoute(), nullptr);
  EXPECT_EQ(mgr.FindRouteByName(u"Route02"), dlg.GetRoute());
  // The new route stands last because it was made last; names do not sort the text. A route
  // without points is written as its name alone.
  EXPECT_EQ(A(mgr.BuildRouteInfo()), "((Route01))((Route03))((Route02)(Beta)(Gamma))");
}

// One message appears even when several checks fail. The first case breaks both the 14-character
// limit and the minimum of two points, and the point count wins. An unpaired bracket is refused
// because brackets delimit the names in the route text.
TEST_F(DestRouteDlg, ChecksShowTheLastFailingMessage)
{
  struct Case {
    const char16_t* name;
    int points;
    const char* message;  // "" when accepted
  } cases[] = {
      {u"ABCDEFGHIJKLMNO", 1, "Less than 2 points in route"},
      {u"ABCDEFGHIJKLMNO", 2, "Max name length is 14"},
      {u"\u4e2d", 2, "Empty name or invalid string"},
      {u"", 2, "Empty name or invalid string"},
      {u"Tour (2", 2, "Empty name or invalid string"},
      {u"Tour (2)", 2, ""},
  };
  for (const Case& c : cases) {
    ui.ClearShown();
    CDialogPendraxRouteProp dlg(nullptr);
    // After an add, the next entry on offer is selected, so repeated calls add different
    // destinations.
    for (int i = 0; i < c.points; ++i)
      dlg.OnAdd();
    Name(&dlg)->setText(QString::fromUtf16(c.name));
    dlg.accept();
    const std::string want = c.message;
    if (want.empty()) {
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
      EXPECT_TRUE(ui.GetShown().empty());
    } else {
      EXPECT_NE(dlg.result(), QDialog::Accepted) << A(c.name);
      // The next line indexes the first message, so the test must stop here if there is none.
      ASSERT_EQ(ui.GetShown().size(), 1u) << A(c.name);
      EXPECT_EQ(A(ui.GetShown()[0].text).substr(0, want.size()), want) << A(c.name);
      EXPECT_EQ(dlg.GetRoute(), nullptr);
    }
  }
  // No point at all: OK does nothing, silently.
  ui.ClearShown();
  CDialogPendraxRouteProp empty(nullptr);
  empty.accept();
  EXPECT_TRUE(ui.GetShown().empty());
  EXPECT_NE(empty.result(), QDialog::Accepted);
}

TEST_F(DestRouteDlg, EditingAnExistingRoute)
{
  // Inside the outer brackets each route has its own pair, with the name first and then its
  // points. Alpha is visited twice, so a point may repeat.
  mgr.ParseRouteInfo(u"((Coast)(Alpha)(Beta)(Alpha))");
  CDestRoute* coast = mgr.FindRouteByName(u"Coast");
  {
    CDialogPendraxRouteProp dlg(coast);
    EXPECT_EQ(Name(&dlg)->text(), "Coast");
    EXPECT_EQ(Texts(List(&dlg, 1345)), QStringList({"Alpha", "Beta", "Alpha"}));
    // A destination already on the route is not offered again, although the route text may repeat
    // it.
    EXPECT_EQ(Texts(List(&dlg, 1344)), QStringList({"Gamma"}));
    // The removal touches just the dialog's list; after reject the route must still read as it was
    // parsed.
    dlg.OnRemove();  // the selected first entry
    dlg.reject();
  }
  EXPECT_EQ(A(mgr.BuildRouteInfo()), "((Coast)(Alpha)(Beta)(Alpha))");
  {
    CDialogPendraxRouteProp dlg(coast);
    // The result is that of taking Alpha out of row 0 and putting it in at row 1, one above the
    // selected row. Moving the selected entry itself would give Alpha, Alpha, Beta.
    List(&dlg, 1345)->setCurrentRow(2);  // the second Alpha: its first occurrence moves
    dlg.OnMoveUp();
    EXPECT_EQ(Texts(List(&dlg, 1345)), QStringList({"Beta", "Alpha", "Alpha"}));
    Name(&dlg)->setText("Shore");
    dlg.accept();
    // OK edits the given route in place, new name included, so pointers to it stay valid.
    EXPECT_EQ(dlg.GetRoute(), coast);
  }
  EXPECT_EQ(A(mgr.BuildRouteInfo()), "((Shore)(Beta)(Alpha)(Alpha))");
}

// The name's label and the checks' messages in the interface language.
TEST_F(DestRouteDlg, LabelAndMessagesSpeakTheInterfaceLanguage)
{
  struct Case {
    kyLangId lang;
    const char* label;
    const char* tooFew;
    const char* tooLong;
  } cases[] = {{kLangEnglishUS, "Route:", "Less than 2 points in route", "Max name length is 14"},
               {0x0407, "Route:", "Die Route hat weniger als 2 Punkte", "Der Name darf höchstens 14 Zeichen lang sein"},
               {0x0411, "ルート:", "ルートのポイントが 2 つ未満です", "名前は最大 14 文字です"},
               {0x0419, "Маршрут:", "В маршруте меньше 2 точек", "Максимальная длина имени — 14"}};
  for (const Case& c : cases) {
    // The language is set before the dialogs are built, so both the label and the messages are
    // made under it.
    SetResLanguage(c.lang);
    ui.ClearShown();
    // The name has 15 characters in both rounds. With one point the message about too few points
    // wins; with two, the one about the name's length is left.
    for (int points : {1, 2}) {
      CDialogPendraxRouteProp dlg(nullptr);
      EXPECT_EQ(dlg.findChild<QLabel*>(uiCtlName(1347))->text().toStdString(), c.label) << c.lang;
      for (int i = 0; i < points; ++i)
        dlg.OnAdd();
      Name(&dlg)->setText(QStringLiteral("ABCDEFGHIJKLMNO"));
      dlg.accept();
    }
    ASSERT_EQ(ui.GetShown().size(), 2u) << c.lang;
    EXPECT_EQ(A(ui.GetShown()[0].text), c.tooFew) << c.lang;
    EXPECT_EQ(A(ui.GetShown()[1].text), c.tooLong) << c.lang;
  }
  // The language is shared by the whole process, and other tests compare English texts.
  SetResLanguage(kLangEnglishUS);
}
