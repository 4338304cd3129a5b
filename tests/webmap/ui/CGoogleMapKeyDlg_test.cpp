// The web map's two small dialogs: the map key dialog keeps what was typed
// and opens the sign-up page; the object info web dialog browses with its
// Backward, Forward and Home buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <fstream>
#include <string>

#include "CGoogleMapKeyDlg.h"
#include "CObjInfoWebDlg.h"
#include "kyUnicode.h"
#include "shareOptions.h"
#include "shellHelpers.h"
#include "testEnv.h"
#include "webUiTestUtil.h"

namespace {

// Kept at file level because RecordOpen is a plain function with no object to store its result in.
std::string g_opened;

// Takes the place of the shell's open call: it notes the target as UTF-8 and reports success
// without opening anything.
bool RecordOpen(const kyWChar* target)
{
  g_opened = kyWcsToUtf8(target);
  return true;
}

// Sharing options whose firm site is a given address, which is where the dialog's Home command
// goes.
class HomeAt : public SharingOptions_I {
public:
  explicit HomeAt(std::string url) : m_url(std::move(url)) {}
  std::string GetFirmSiteUrl() const override { return m_url; }

private:
  std::string m_url;
};

}  // namespace

TEST(GoogleMapKeyDlg, OkKeepsTheKeyAndTheLinkOpensTheSignUpPage)
{
  CGoogleMapKeyDlg dlg;
  EXPECT_EQ(dlg.objectName(), "dlg_352");
  EXPECT_EQ(dlg.windowTitle(), "Input Google Map API key");
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1366")->text(), "Please input Google Map API key: (optional)");
  auto* link = dlg.findChild<QPushButton*>("ctl_1273");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), "Get key from Google");
  // The recorder has to be installed before the click, and it is removed right after so that later
  // opens do not land in it.
  SetShellOpenFn(RecordOpen);
  g_opened.clear();
  link->click();
  SetShellOpenFn(nullptr);
  EXPECT_EQ(g_opened, CGoogleMapKeyDlg::SignUpUrl());
  // Following the link alone leaves the key empty; the typed text is expected in m_strKey once OK
  // is clicked.
  EXPECT_TRUE(dlg.m_strKey.isEmpty());

  dlg.findChild<QLineEdit*>("ctl_1226")->setText("AIzaTestKey");
  dlg.findChild<QPushButton*>("ctl_1")->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_strKey, "AIzaTestKey");
}

TEST(ObjInfoWebDlg, StartsBlankAndBrowsesBackForwardAndHome)
{
  testenv::TempDir dir;
  const std::string home = dir.file("home.htm");
  const std::string other = dir.file("other.htm");
  std::ofstream(home) << "<html><head><title>Home</title></head><body>home</body></html>";
  std::ofstream(other) << "<html><head><title>Other</title></head><body>other</body></html>";
  const HomeAt options("file://" + home);
  // The options are registered by address, so they must outlive their use by the dialog and be
  // unregistered before this test returns.
  SetSharingOptions(&options);

  CObjInfoWebDlg dlg;
  EXPECT_EQ(dlg.objectName(), "dlg_212");
  ASSERT_NE(dlg.findChild<QWidget*>("ctl_1081"), nullptr);
  CMyHtmlEditCtrl* browser = dlg.Browser();
  EXPECT_EQ(browser->objectName(), "ctl_1069");
  QAction* back = dlg.Action(32912);
  QAction* forward = dlg.Action(32913);
  EXPECT_EQ(back->text(), "Backward");
  EXPECT_EQ(dlg.Action(32914)->text(), "Home");
  // Pages load asynchronously, so events are pumped until a document exists before the address and
  // buttons are checked.
  ASSERT_TRUE(uitest::PumpUntil([&] { return browser->GetDHtmlDocument(); }));
  EXPECT_EQ(browser->url().toString(), "about:blank");
  EXPECT_FALSE(back->isEnabled());
  EXPECT_FALSE(forward->isEnabled());

  dlg.OnHome();
  ASSERT_TRUE(uitest::PumpUntil([&] { return browser->title() == "Home"; }));
  // Every completed page is out of design mode.
  EXPECT_TRUE(uitest::PumpUntil([&] { return browser->LastDesignMode() == "off"; }));
  browser->Navigate(kyUtf8ToWcs(("file://" + other).c_str()).c_str());
  // The title and the button state need not change at the same moment, so the wait covers both.
  ASSERT_TRUE(uitest::PumpUntil([&] { return browser->title() == "Other" && back->isEnabled(); }));
  EXPECT_FALSE(forward->isEnabled());
  back->trigger();
  // Forward becomes available only after a step back, since visiting a new page left it disabled
  // above.
  ASSERT_TRUE(uitest::PumpUntil([&] { return browser->title() == "Home" && forward->isEnabled(); }));
  forward->trigger();
  EXPECT_TRUE(uitest::PumpUntil([&] { return browser->title() == "Other"; }));
  SetSharingOptions(nullptr);
}
