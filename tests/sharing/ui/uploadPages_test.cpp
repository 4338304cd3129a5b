// The pages of the Flickr and locr upload wizards on real photos of a
// project: the selection's checks and the items it makes, the settings
// page's defaults, shared values and saving, and the account page's choices
// and account list.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <string>
#include <vector>

#include "CPhoto.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "platImage.h"
#include "qelProj.h"
#include "qelRecords.h"
#include "sharingUiUtil.h"
#include "uploadWizards.h"

namespace {

using namespace phototest;

std::string Q8(const QString& s) { return s.toStdString(); }

struct UploadPages : ::testing::Test {
  UploadPages()
  {
    SetAppUi(&ui);
    optSetFlickrAccounts({}, u"");
    optSetLocrAccounts({}, u"");
  }
  ~UploadPages() override { SetAppUi(nullptr); }

  // Shot a minute after the one added before, so the library's order is
  // the order of the calls.
  CPhoto* Add(const std::string& name)
  {
    CPhoto* photo = f.lib.AddPhoto(W(f.PhotoAt(name, 60 * ++added)).c_str());
    EXPECT_NE(photo, nullptr) << name;
    return photo;
  }
  void Place(CPhoto* photo, double lat, double lon)
  {
    qelPOI_C* poi = f.proj->CreatePOI(u"Mark", f.mgr.GetPlaceMarkType(), kyIntPoint_S(0, 0),
                                      kyGeoPoint_S(lon, lat, 0), f.proj->GetWorldMap(), 0);
    photo->SetPlacemark(poi, false);
  }
  static void Select(QListWidget* list, std::vector<int> rows)
  {
    list->clearSelection();
    for (int r : rows)
      list->item(r)->setSelected(true);
  }
  static void LoseFocus(QWidget* edit)
  {
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(edit, &out);
  }

  ScriptedUi_C ui;
  Fixture f;
  int added = 0;
};

}  // namespace

TEST_F(UploadPages, SelectionChecksEveryPhotoAndMakesItemsInRowOrder)
{
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"})
    Add(n);
  CUploadPhotoWizard wizard(QStringLiteral("Upload"), f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  auto& page = wizard.m_SelPhotoPage;
  QListWidget* list = page.PhotoList();
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(Q8(list->item(0)->text()), "a.jpg");
  EXPECT_EQ(list->item(0)->icon().availableSizes().value(0), QSize(120, 90));
  EXPECT_EQ(Q8(page.CountLabel()->text()), "3 / 3 selected");
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));

  // Clearing leaves highlighted rows checked; highlighting checks a row.
  Select(list, {});
  page.findChild<QPushButton*>("ctl_1254")->click();
  EXPECT_EQ(Q8(page.CountLabel()->text()), "0 / 3 selected");
  Select(list, {2});
  EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
  list->item(2)->setCheckState(Qt::Unchecked);  // cannot stay off while highlighted
  EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
  Select(list, {});
  list->item(0)->setCheckState(Qt::Checked);
  EXPECT_EQ(Q8(page.CountLabel()->text()), "2 / 3 selected");

  wizard.OnCommand(ID_WIZNEXT);
  ASSERT_EQ(wizard.m_UploadList.size(), 2u);
  EXPECT_EQ(A(wizard.m_UploadList.front().m_pPhoto->GetFileName()), "a.jpg");
  EXPECT_EQ(A(wizard.m_UploadList.back().m_pPhoto->GetFileName()), "c.jpg");
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH));

  // Back keeps the checks; nothing checked gives an empty list and page.
  wizard.OnCommand(ID_WIZBACK);
  EXPECT_EQ(Q8(page.CountLabel()->text()), "2 / 3 selected");
  page.findChild<QPushButton*>("ctl_1254")->click();
  wizard.OnCommand(ID_WIZNEXT);
  EXPECT_TRUE(wizard.m_UploadList.empty());
  EXPECT_EQ(wizard.m_PhotoSettingPage.PhotoList()->count(), 0);
  EXPECT_EQ(Q8(wizard.m_PhotoSettingPage.CountLabel()->text()), "0 / 0 selected");
  EXPECT_TRUE(wizard.m_PhotoSettingPage.TitleEdit()->isEnabled());
  EXPECT_TRUE(wizard.m_PhotoSettingPage.TitleCheck()->isHidden());
}

// A library that could not make its folder writes no thumbnail files, so
// none of its photos has made its thumbnail when the page shows them: the
// tile makes it, shows the picture in its own colours, and the photo keeps
// it (made at the page's height, as the first request's height wins).
TEST_F(UploadPages, TileMakesTheThumbnailAPhotoDoesNotHoldYet)
{
  const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", f.dir.file("no-such-folder").c_str(), 1);
  CPhotoManager lib;
  setenv("TMPDIR", saved.c_str(), 1);
  ASSERT_TRUE(lib.GetTempFolder().IsEmpty());
  JpegTags tags;
  tags.width = 400;
  tags.height = 300;
  tags.shot = ExifDate(T0());
  tags.colour[0] = 200, tags.colour[1] = 40, tags.colour[2] = 90;
  CPhoto* photo = lib.AddPhoto(W(f.Photo("red.jpg", tags)).c_str());
  ASSERT_NE(photo, nullptr);

  CUploadPhotoList items;
  uploadMakeItems(items, {photo});
  CUploadPhotoSettingDlg page(items);
  page.OnInitDialog();
  ASSERT_EQ(page.PhotoList()->count(), 1);
  const QImage tile = page.PhotoList()->item(0)->icon().pixmap(QSize(120, 90)).toImage();
  ASSERT_EQ(tile.size(), QSize(120, 90));
  const QColor centre = tile.pixelColor(60, 45);
  EXPECT_NEAR(centre.red(), 200, 6);
  EXPECT_NEAR(centre.green(), 40, 6);
  EXPECT_NEAR(centre.blue(), 90, 6);

  const plat::Image* kept = photo->GetThumbnail(120);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Height(), 100);
  EXPECT_EQ(kept->Width(), 133);
}

TEST_F(UploadPages, SettingsShowSharedValuesAndSaveToTheHighlightedItems)
{
  CPhoto* a = Add("a.jpg");
  CPhoto* b = Add("b.jpg");
  Add("c.jpg");
  a->SetComment(u"harbour");
  Place(b, 47.5, 8.25);
  CUploadLocrWizard wizard(QStringLiteral("Upload"), f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  wizard.OnCommand(ID_WIZNEXT);
  auto& page = wizard.m_PhotoSettingPage;
  QListWidget* list = page.PhotoList();
  ASSERT_EQ(list->count(), 3);
  std::vector<CUploadLocrItem*> items;
  for (auto& item : wizard.m_UploadList)
    items.push_back(&item);
  EXPECT_EQ(A(items[0]->m_Prop.m_strTitle), "a.jpg");
  EXPECT_EQ(A(items[0]->m_Prop.m_strDescription), "harbour");
  EXPECT_EQ(items[1]->m_Prop.m_dLatitude, 47.5);
  EXPECT_EQ(items[1]->m_Prop.m_dLongitude, 8.25);
  EXPECT_EQ(items[0]->m_Prop.m_dLatitude, 0.0);

  // One row: its values, no boxes.
  Select(list, {0});
  EXPECT_EQ(Q8(page.TitleEdit()->text()), "a.jpg");
  EXPECT_EQ(Q8(page.DescriptionEdit()->toPlainText()), "harbour");
  EXPECT_TRUE(page.TitleCheck()->isHidden());
  EXPECT_EQ(Q8(page.CountLabel()->text()), "1 / 3 selected");

  // Several rows: per field the value all non-empty ones share.
  const struct {
    std::vector<const char16_t*> titles, descriptions;
    std::vector<int> rows;
    std::string title, description;
    bool titleSame, descriptionSame;
  } cases[] = {
      {{u"A", u"A", u"x"}, {u"d1", u"d2", u""}, {0, 1}, "A", "", true, false},
      {{u"A", u"B", u"A"}, {u"", u"D", u""}, {0, 1, 2}, "", "D", false, true},
      {{u"A", u"B", u"A"}, {u"D", u"", u""}, {1, 0}, "", "D", false, true},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < items.size(); ++i) {
      items[i]->m_Prop.m_strTitle = c.titles[i];
      items[i]->m_Prop.m_strDescription = c.descriptions[i];
    }
    Select(list, c.rows);
    EXPECT_EQ(Q8(page.TitleEdit()->text()), c.title);
    EXPECT_EQ(Q8(page.DescriptionEdit()->toPlainText()), c.description);
    EXPECT_FALSE(page.TitleCheck()->isHidden());
    EXPECT_EQ(page.TitleCheck()->isChecked(), c.titleSame);
    EXPECT_EQ(page.TitleEdit()->isEnabled(), c.titleSame);
    EXPECT_EQ(page.DescriptionCheck()->isChecked(), c.descriptionSame);
    EXPECT_EQ(page.DescriptionEdit()->isEnabled(), c.descriptionSame);
  }

  // Checking the box and typing: the text goes to every highlighted item
  // when the edit loses the focus, even when left empty.
  items[2]->m_Prop.m_strTitle = u"C";
  Select(list, {0, 2});
  EXPECT_FALSE(page.TitleEdit()->isEnabled());
  page.TitleCheck()->click();
  EXPECT_TRUE(page.TitleEdit()->isEnabled());
  page.TitleEdit()->setText("Pier \"7\" \\ Ölberg");
  LoseFocus(page.TitleEdit());
  EXPECT_EQ(A(items[0]->m_Prop.m_strTitle), "Pier \"7\" \\ Ölberg");
  EXPECT_EQ(A(items[2]->m_Prop.m_strTitle), "Pier \"7\" \\ Ölberg");
  EXPECT_EQ(A(items[1]->m_Prop.m_strTitle), "B");
  page.TagsEdit()->setPlainText("sea\nsunset");
  LoseFocus(page.TagsEdit());
  EXPECT_EQ(A(items[2]->m_Prop.m_strTags), "sea\nsunset");
  Select(list, {1});
  page.DescriptionEdit()->setPlainText("");
  LoseFocus(page.DescriptionEdit());
  EXPECT_EQ(A(items[1]->m_Prop.m_strDescription), "");

  // Enter in the title saves it and stays on the page.
  page.TitleEdit()->setText("Tower");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(page.TitleEdit(), &enter);
  EXPECT_EQ(A(items[1]->m_Prop.m_strTitle), "Tower");
  EXPECT_EQ(wizard.GetActivePage(), &page);

  // Back from the account page: titles and descriptions are the photos'
  // again, the tags stay, nothing is highlighted.
  wizard.OnCommand(ID_WIZNEXT);
  EXPECT_EQ(wizard.GetWizardButtons(), unsigned(PSWIZB_BACK | PSWIZB_FINISH));
  wizard.OnCommand(ID_WIZBACK);
  EXPECT_EQ(A(items[1]->m_Prop.m_strTitle), "b.jpg");
  EXPECT_EQ(A(items[0]->m_Prop.m_strDescription), "harbour");
  EXPECT_EQ(A(items[2]->m_Prop.m_strTags), "sea\nsunset");
  EXPECT_EQ(Q8(page.CountLabel()->text()), "0 / 3 selected");
}

TEST_F(UploadPages, FlickrAccountPageChoicesAndAccountList)
{
  Add("a.jpg");
  Add("b.jpg");
  std::vector<CFlickrAuth_C> accounts(2);
  accounts[0].username = u"anna";
  accounts[0].token = u"tok-anna";
  accounts[1].username = u"ben";
  accounts[1].nsid = u"9@N01";
  accounts[1].token = u"tok-ben";
  optSetFlickrAccounts(accounts, u"ben");
  CUploadPhotoWizard wizard(QStringLiteral("Upload"), f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  wizard.SetActivePage(2);
  auto& page = wizard.m_AccountPage;
  EXPECT_EQ(Q8(page.AccountList()->currentText()), "ben");
  EXPECT_TRUE(page.PublicButton()->isChecked());
  EXPECT_TRUE(page.FriendsButton()->isChecked());
  EXPECT_FALSE(page.FriendsButton()->isEnabled());
  EXPECT_EQ(Q8(page.SizeList()->currentText()), "1280 pixels");
  EXPECT_EQ(page.SizeList()->count(), 6);

  // Private with both boxes on; back to Public: the boxes no longer count.
  page.PrivateButton()->click();
  EXPECT_TRUE(page.FriendsButton()->isEnabled());
  EXPECT_FALSE(page.PublicButton()->isChecked());
  wizard.ApplyToWizard();
  for (const auto& item : wizard.m_UploadList)
    EXPECT_TRUE(!item.m_Prop.m_bPublic && item.m_Prop.m_bFriend && item.m_Prop.m_bFamily);
  page.PublicButton()->click();
  page.SizeList()->setCurrentIndex(5);
  wizard.ApplyToWizard();
  for (const auto& item : wizard.m_UploadList)
    EXPECT_TRUE(item.m_Prop.m_bPublic && !item.m_Prop.m_bFriend && !item.m_Prop.m_bFamily);
  EXPECT_EQ(wizard.m_nMaxPhotoEdge, -1);
  EXPECT_EQ(A(wizard.m_Account.nsid), "9@N01");
  EXPECT_EQ(A(wizard.m_Account.token), "tok-ben");

  // Deleting asks first (product and account by name); No keeps everything.
  ui.QueueButton(IDNO);
  page.DeleteButton()->click();
  EXPECT_EQ(A(ui.GetShown().back().text), "Are you sure you want to remove Mirelta Flickr account - ben?");
  kyWStr_C active;
  EXPECT_EQ(optGetFlickrAccounts(active).size(), 2u);
  ui.QueueButton(IDYES);
  page.DeleteButton()->click();
  EXPECT_EQ(page.AccountList()->count(), 1);
  EXPECT_EQ(optGetFlickrAccounts(active).size(), 1u);
  EXPECT_EQ(A(active), Q8(page.AccountList()->currentText()));
  ui.QueueButton(IDYES);
  page.DeleteButton()->click();
  EXPECT_EQ(page.AccountList()->count(), 0);
  EXPECT_FALSE(page.DeleteButton()->isEnabled());
  EXPECT_TRUE(optGetFlickrAccounts(active).empty());
  EXPECT_TRUE(active.IsEmpty());

  // New Account: the sign-in stores and activates one; the list follows.
  uploadFlickrSignIn() = [](QWidget*) {
    CFlickrAuth_C added;
    added.username = u"cleo";
    optSetFlickrAccounts({added}, u"cleo");
    return int(IDOK);
  };
  page.findChild<QPushButton*>("ctl_1338")->click();
  uploadFlickrSignIn() = nullptr;
  EXPECT_EQ(Q8(page.AccountList()->currentText()), "cleo");
  EXPECT_TRUE(page.DeleteButton()->isEnabled());
}

TEST_F(UploadPages, LocrPrivacyChoicesAreExclusive)
{
  Add("a.jpg");
  std::vector<CLocrAuth_C> accounts(1);
  accounts[0].username = u"walker";
  accounts[0].password = u"pw";
  optSetLocrAccounts(accounts, u"nobody");  // no match: the first entry
  CUploadLocrWizard wizard(QStringLiteral("Upload"), f.lib);
  wizard.Init();
  ASSERT_TRUE(wizard.Start());
  wizard.SetActivePage(2);
  auto& page = wizard.m_AccountPage;
  EXPECT_EQ(Q8(page.AccountList()->currentText()), "walker");
  EXPECT_FALSE(page.FriendsButton()->isChecked());
  EXPECT_TRUE(page.FriendsButton()->isEnabled());

  const struct {
    QAbstractButton* button;
    bool pub, friends, family;
  } cases[] = {
      {page.FamilyButton(), false, false, true},
      {page.FriendsButton(), false, true, false},
      {page.PrivateButton(), false, false, false},
      {page.PublicButton(), true, false, false},
  };
  for (const auto& c : cases) {
    c.button->click();
    wizard.ApplyToWizard();
    const auto& p = wizard.m_UploadList.front().m_Prop;
    EXPECT_EQ(p.m_bPublic, c.pub) << Q8(c.button->text());
    EXPECT_EQ(p.m_bFriend, c.friends) << Q8(c.button->text());
    EXPECT_EQ(p.m_bFamily, c.family) << Q8(c.button->text());
  }
  EXPECT_EQ(A(wizard.m_Account.password), "pw");
  EXPECT_EQ(wizard.m_nMaxPhotoEdge, 1280);

  ui.QueueButton(IDYES);
  page.DeleteButton()->click();
  EXPECT_EQ(A(ui.GetShown().back().text), "Are you sure you want to remove Locr Account walker?");
  kyWStr_C active;
  EXPECT_TRUE(optGetLocrAccounts(active).empty());
}
