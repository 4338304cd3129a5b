// The wizard sheet of the upload wizards: page hooks on every move in both
// directions, refusals and redirects, the button bits, Apply and Finish;
// and the tile geometry the pages share.
#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "CWizardSheet.h"
#include "appUi.h"
#include "platImage.h"
#include "resStrings.h"
#include "sharingUiUtil.h"
#include "stringTableScope.h"
#include "uiUtil.h"
#include "uploadThumb.h"

namespace {

std::vector<std::string> g_log;

class Page : public CWizardPage {
public:
  explicit Page(int id) : CWizardPage(id) {}
  bool OnInitDialog() override
  {
    // The buttons at this point are those the last page left.
    g_log.push_back("init " + std::to_string(GetDialogId()) + " " + std::to_string(GetSheet()->GetWizardButtons()));
    return true;
  }
  bool OnSetActive() override
  {
    g_log.push_back("set " + std::to_string(GetDialogId()) + " " + std::to_string(GetSheet()->GetWizardButtons()));
    if (redirect)
      GetSheet()->SetActivePage(redirect);
    return accept;
  }
  bool OnKillActive() override
  {
    g_log.push_back("kill " + std::to_string(GetDialogId()));
    return leave;
  }
  // 0: the sheet's choice.
  unsigned GetActiveButtons(unsigned byPlace) const override { return activeButtons ? activeButtons : byPlace; }
  unsigned GetLeaveButtons() const override { return leaveButtons ? leaveButtons : CWizardPage::GetLeaveButtons(); }
  unsigned activeButtons = 0;
  unsigned leaveButtons = 0;
  bool accept = true;
  bool leave = true;
  CWizardPage* redirect = nullptr;
};

class Sheet : public CWizardSheet {
public:
  Sheet() : CWizardSheet(QStringLiteral("Test")) {}
  int finished = 0;

protected:
  void OnWizardFinish() override
  {
    ++finished;
    EndDialog(ID_WIZFINISH);
  }
};

struct WizardSheet : ::testing::Test {
  WizardSheet()
  {
    g_log.clear();
    for (Page* p : {&a, &b, &c})
      sheet.AddPage(p);
  }
  Page a{572};
  Page b{574};
  Page c{573};
  Sheet sheet;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(WizardSheet, EveryMoveAsksBothPagesAndPagesAreMadeOnce)
{
  ASSERT_TRUE(sheet.Start());
  sheet.OnCommand(ID_WIZNEXT);
  sheet.OnCommand(ID_WIZBACK);
  sheet.OnCommand(ID_WIZNEXT);
  sheet.OnCommand(ID_WIZNEXT);
  // The buttons are the place's when each page is asked: first 10, middle
  // 11, last 5; a page that has been left shows 11.
  EXPECT_EQ(g_log, (Log{"init 572 7", "set 572 10", "kill 572", "init 574 11", "set 574 11", "kill 574", "set 572 10",
                        "kill 572", "set 574 11", "kill 574", "init 573 11", "set 573 5"}));
  EXPECT_EQ(sheet.GetActivePage(), &c);
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));
  EXPECT_TRUE(sheet.GetButton(ID_WIZFINISH)->isEnabled());
  EXPECT_FALSE(sheet.GetButton(ID_WIZNEXT)->isEnabled());

  // Next on the last page and Back on the first do nothing.
  g_log.clear();
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_TRUE(g_log.empty());
  sheet.OnCommand(ID_WIZBACK);
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));
  EXPECT_FALSE(sheet.GetButton(ID_WIZFINISH)->isEnabled());
  EXPECT_TRUE(sheet.GetButton(ID_WIZBACK)->isEnabled());
}

TEST_F(WizardSheet, RefusalsKeepThePageAndRedirectsAreFollowed)
{
  ASSERT_TRUE(sheet.Start());
  a.leave = false;
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sheet.GetActivePage(), &a);
  a.leave = true;

  // The middle page sends the sheet on and refuses to be shown, both ways.
  b.accept = false;
  b.redirect = &c;
  g_log.clear();
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sheet.GetActivePage(), &c);
  EXPECT_EQ(g_log, (Log{"kill 572", "init 574 11", "set 574 11", "init 573 11", "set 573 5"}));
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));

  // Back: the middle page sends the sheet to the last one again.
  g_log.clear();
  sheet.OnCommand(ID_WIZBACK);
  EXPECT_EQ(sheet.GetActivePage(), &c);
  EXPECT_EQ(g_log, (Log{"kill 573", "set 574 11", "set 573 5"}));

  // Refused without a redirect: passed over in the direction of the move.
  b.redirect = nullptr;
  sheet.SetActivePage(0);
  g_log.clear();
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sheet.GetActivePage(), &c);
  EXPECT_EQ(g_log, (Log{"kill 572", "set 574 11", "set 573 5"}));
}

// A page with buttons of its own (the wall message page: Back and Finish in
// the middle, Next once left) overrides the place; a page that refuses to go
// keeps its buttons.
TEST_F(WizardSheet, PagesOverrideTheButtonsOfTheirPlace)
{
  b.activeButtons = PSWIZB_BACK | PSWIZB_FINISH;
  b.leaveButtons = PSWIZB_NEXT | PSWIZB_DISABLEDFINISH;
  c.activeButtons = PSWIZB_BACK | PSWIZB_DISABLEDFINISH;
  ASSERT_TRUE(sheet.Start());
  sheet.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(sheet.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));
  EXPECT_TRUE(sheet.GetButton(ID_WIZFINISH)->isEnabled());
  EXPECT_FALSE(sheet.GetButton(ID_WIZNEXT)->isEnabled());

  // Left: its leave buttons (10) stand until the next page's own replace
  // them.
  g_log.clear();
  sheet.SetActivePage(&c);
  EXPECT_EQ(g_log, (Log{"kill 574", "init 573 10", "set 573 9"}));
  EXPECT_FALSE(sheet.GetButton(ID_WIZFINISH)->isEnabled());
  EXPECT_TRUE(sheet.GetButton(ID_WIZBACK)->isEnabled());

  // Refused: nothing changes, and a sheet of one page shows Finish only.
  c.leave = false;
  const unsigned before = sheet.GetWizardButtons();
  sheet.OnCommand(ID_WIZBACK);
  EXPECT_EQ(sheet.GetActivePage(), &c);
  EXPECT_EQ(sheet.GetWizardButtons(), before);
  Sheet single;
  Page only{289};
  single.AddPage(&only);
  ASSERT_TRUE(single.Start());
  EXPECT_EQ(single.GetWizardButtons(), unsigned(PSWIZB_FINISH));
}

TEST_F(WizardSheet, ApplyIsSwallowedFinishAndCancelEndTheSheetOnce)
{
  ASSERT_TRUE(sheet.Start());
  // The first page shows Finish disabled: pressing it does nothing.
  sheet.OnCommand(ID_WIZFINISH);
  EXPECT_EQ(sheet.finished, 0);
  g_log.clear();
  EXPECT_EQ(sheet.OnCommand(ID_APPLY_NOW), 0);
  EXPECT_TRUE(g_log.empty());
  EXPECT_FALSE(sheet.IsEnded());

  // While a run goes on the sheet takes nothing.
  sheet.BeginRun();
  EXPECT_FALSE(sheet.isEnabled());
  sheet.OnCommand(ID_WIZFINISH);
  sheet.OnCommand(ID_SHEET_CANCEL);
  EXPECT_FALSE(sheet.IsEnded());
  sheet.EndRun();

  sheet.GetButton(ID_WIZFINISH)->setEnabled(true);
  sheet.GetButton(ID_WIZFINISH)->click();
  EXPECT_EQ(sheet.finished, 1);
  EXPECT_TRUE(sheet.IsEnded());
  EXPECT_EQ(sheet.GetResult(), ID_WIZFINISH);
  sheet.OnCommand(ID_SHEET_CANCEL);
  EXPECT_EQ(sheet.GetResult(), ID_WIZFINISH);
}

// The sheet's buttons are in the interface language, Back, Next and Finish
// as much as Cancel.
TEST(WizardButtons, SpeakTheInterfaceLanguage)
{
  const EnglishAtEnd_C english;
  struct Case {
    kyLangId lang;
    const char* back;
    const char* next;
    const char* finish;
    const char* cancel;
  } cases[] = {{0x0409, "< Back", "Next >", "Finish", "Cancel"},
               {0x0407, "< Zurück", "Weiter >", "Fertig stellen", "Abbrechen"},
               {0x040C, "< Précédent", "Suivant >", "Terminer", "Annuler"}};
  for (const Case& c : cases) {
    SetResLanguage(c.lang);
    Sheet sheet;
    auto text = [&sheet](int id) {
      QPushButton* b = sheet.findChild<QPushButton*>(uiCtlName(id));
      return b ? b->text().toStdString() : std::string("(none)");
    };
    EXPECT_EQ(text(ID_WIZBACK), c.back) << c.lang;
    EXPECT_EQ(text(ID_WIZNEXT), c.next) << c.lang;
    EXPECT_EQ(text(ID_WIZFINISH), c.finish) << c.lang;
    EXPECT_EQ(text(ID_SHEET_CANCEL), c.cancel) << c.lang;
  }
}

TEST(UploadTiles, FitKeepsTheAspectCentredOnWhite)
{
  const struct {
    int w, h;
    ThumbFit_S want;
  } cases[] = {
      {75, 100, {26, 0, 67, 90}},   // portrait: bands left and right
      {150, 100, {0, 5, 120, 80}},  // 3:2: bands above and below
      {120, 90, {0, 0, 120, 90}},   // exact
      {400, 10, {0, 43, 120, 3}},   // a strip
      {0, 100, {0, 0, 0, 0}},       // nothing to draw
  };
  for (const auto& c : cases) {
    const ThumbFit_S got = uiFitImageRect(c.w, c.h, 120, 90);
    EXPECT_EQ(got.x0, c.want.x0) << c.w << "x" << c.h;
    EXPECT_EQ(got.y0, c.want.y0) << c.w << "x" << c.h;
    EXPECT_EQ(got.width, c.want.width) << c.w << "x" << c.h;
    EXPECT_EQ(got.height, c.want.height) << c.w << "x" << c.h;
  }

  plat::Image black;
  ASSERT_TRUE(black.Create(75, 100, 3));  // all bytes 0
  const QImage tile = FitImageToBitmap(&black, 120, 90);
  ASSERT_EQ(tile.size(), QSize(120, 90));
  EXPECT_EQ(tile.pixelColor(10, 45), QColor(Qt::white));
  EXPECT_EQ(tile.pixelColor(60, 45), QColor(Qt::black));
  EXPECT_EQ(tile.pixelColor(110, 45), QColor(Qt::white));
  // No picture: a white tile, so the row can still be shown.
  const QImage none = FitImageToBitmap(nullptr, 120, 90);
  EXPECT_EQ(none.pixelColor(60, 45), QColor(Qt::white));
}

TEST(UploadTexts, NamesGoInBySubstitutionNeverAsFormats)
{
  EXPECT_EQ(uiSubst(QStringLiteral("Remove %s account - %s?"), {QStringLiteral("Mirelta"), QStringLiteral("a%sb%d")}),
            QStringLiteral("Remove Mirelta account - a%sb%d?"));
  EXPECT_EQ(uiSubst(QStringLiteral("%d / %d selected"), {QStringLiteral("3"), QStringLiteral("12")}),
            QStringLiteral("3 / 12 selected"));
  EXPECT_EQ(uiSubst(QStringLiteral("100%% %s %s"), {QStringLiteral("x")}), QStringLiteral("100% x "));
}
