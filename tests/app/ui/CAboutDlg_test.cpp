// The About box with and without the installation's branding key, and the
// splash window's status line.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <string>

#include "CAboutDlg.h"
#include "CRegistry.h"
#include "platRegistry.h"
#include "shellHelpers.h"
#include "testEnv.h"
#include "uiTestApp.h"

namespace {

// Checks the About box with and without branding, and the splash window's status line. Branding
// lives under this registry key: a test writes it through Brand, then makes the dialog and reads
// its controls by object name. The key must be written before the dialog is constructed. TearDown
// deletes it, so no test inherits the branding of another.
const char16_t kBranding[] = u"Software\\Vantoria Applications\\Mirelta\\Bundle";

class AboutBox : public ::testing::Test {
protected:
  void TearDown() override { plat::Registry(plat::RegRoot::LocalMachine)->DeleteKey(kBranding); }

  void Brand(const std::string& logo, const char16_t* company, const char16_t* url)
  {
    // Opened for creation, since TearDown removes the key after each test.
    CRegistry reg(CREG_CREATE);
    // A failure here leaves Brand but not the test that called it.
    ASSERT_TRUE(reg.Open(kBranding, HKEY_LOCAL_MACHINE));
    reg[u"LogoFileName"] = QString::fromStdString(logo).toStdU16String().c_str();
    reg[u"CompanyName"] = company;
    reg[u"CompanyURL"] = url;
  }

  testenv::TempDir dir_;
};

TEST_F(AboutBox, WithoutBrandingTheBrandControlsVanishAndTheRestStays)
{
  CAboutDlg dlg;
  EXPECT_EQ(dlg.objectName(), "dlg_100");
  EXPECT_EQ(dlg.windowTitle(), "About");
  for (const char* name : {"ctl_1222", "ctl_1225", "ctl_1224"}) {
    QWidget* w = dlg.findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    // The dialog is never shown, so isVisible would be false for every control; isHidden tells
    // which ones were hidden on purpose.
    EXPECT_TRUE(w->isHidden()) << name;
    EXPECT_EQ(w->geometry().size(), QSize(0, 0)) << name;
  }
  auto* version = dlg.findChild<QLabel*>("ctl_1008");
  EXPECT_EQ(version->text(), "Mirelta Version 1.2.6.h5");
  EXPECT_EQ(version->pos(), QPoint(163, 61));
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1073")->text(), "Build Date: Mar 24 2022");
  EXPECT_EQ(dlg.findChild<QLabel*>("ctl_1010")->text(), "All rights reserved.");
  EXPECT_EQ(dlg.findChild<QPushButton*>("ctl_1")->text(), "OK");
}

TEST_F(AboutBox, BrandingShowsCompanyAndAddressAndALogoThatLoads)
{
  const std::string logo = dir_.file("logo.png");
  QImage img(20, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(logo)));
  Brand(logo, u"Vantoria", u"https://example.org/");

  CAboutDlg dlg;
  auto* company = dlg.findChild<QLabel*>("ctl_1225");
  EXPECT_FALSE(company->isHidden());
  EXPECT_EQ(company->text(), "Vantoria");
  auto* url = dlg.findChild<QPushButton*>("ctl_1224");
  EXPECT_FALSE(url->isHidden());
  EXPECT_TRUE(url->isEnabled());
  EXPECT_EQ(url->text(), "https://example.org/");
  // The link opens through the program's one opener, like every other.
  static std::u16string opened;
  // The lambda needs no capture because the string is static.
  SetShellOpenFn([](const kyWChar* target) {
    opened = target;
    return true;
  });
  url->click();
  SetShellOpenFn(nullptr);
  EXPECT_EQ(opened, u"https://example.org/");
  auto* picture = dlg.findChild<QLabel*>("ctl_1222");
  // Sampled at half the pixmap's own width, so the check does not rely on the size at which the
  // logo is drawn.
  EXPECT_EQ(picture->pixmap().toImage().pixelColor(picture->pixmap().width() / 2, 5), QColor(Qt::red));
}

TEST_F(AboutBox, LogoThatDoesNotLoadKeepsTheBuiltInOne)
{
  // With a missing logo file and empty texts, the picture control stays with an image while the
  // company line is hidden.
  Brand(dir_.file("missing.bmp"), u"", u"");
  CAboutDlg plain;
  const QImage builtIn = plain.findChild<QLabel*>("ctl_1222")->pixmap().toImage();
  ASSERT_FALSE(builtIn.isNull());
  EXPECT_FALSE(plain.findChild<QLabel*>("ctl_1222")->isHidden());
  EXPECT_TRUE(plain.findChild<QLabel*>("ctl_1225")->isHidden());
}

TEST(SplashWindow, LongStatusEndsWithAnEllipsisAndTheSameTextDoesNotRepaint)
{
  QPixmap picture(200, 120);
  picture.fill(Qt::gray);
  auto* splash = new CInitSplashScreenWnd(nullptr, picture);
  EXPECT_EQ(splash->GetStatusText(), "Initializing ...");
  splash->SetStatusText(QString(300, QLatin1Char('x')));
  EXPECT_TRUE(splash->DisplayedText().endsWith(QChar(0x2026)));
  EXPECT_LT(splash->DisplayedText().size(), 300);
  // Taken after the first long text, so only the calls below can raise it: the same text adds
  // nothing, clearing it adds one.
  const int repaints = splash->GetRepaintCount();
  splash->SetStatusText(QString(300, QLatin1Char('x')));
  EXPECT_EQ(splash->GetRepaintCount(), repaints);
  splash->SetStatusText(QString());
  EXPECT_EQ(splash->GetRepaintCount(), repaints + 1);
  splash->close();
  EXPECT_TRUE(splash->isVisible()) << "a close request is ignored";
  // Destroy ends the window that ignored close, and the event loop then runs briefly to handle
  // what is still pending.
  splash->Destroy();
  uitest::Pump(10);
}

}  // namespace
