// The upload commands in the main frame: after the installer they are
// enabled with an open project whose library holds a photo, and the Flickr
// command leads to the sign-in while no account is active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "CFlickrAuthDlg.h"
#include "CManageFacebookPrjDlg.h"
#include "facebookWizard.h"
#include "hookStandIns.h"
#include "kyUnicode.h"
#include "CMainFrame.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "resource.h"
#include "shareOptions.h"
#include "sharingUiInstall.h"
#include "tripPage.h"
#include "uiShellHooks.h"

using namespace phototest;

// The same frame is queried again after every change to the project flag or the library, so the
// expectations hold only if Query works out the enabled state at each call.
TEST(SharingUiInstall, UploadCommandsNeedAProjectWithPhotos)
{
  const SharingOptions_I builtIn;
  // Declared after builtIn, so it is destroyed before the object its pointer refers to.
  const hooktest::ScopedEntry<const SharingOptions_I*> sharing(sharingOptionHooks().sharing, &builtIn);
  ScriptedUi_C ui;
  SetAppUi(&ui);
  // With no account stored, the Flickr command routed further down has to take the sign-in path.
  optSetFlickrAccounts({}, u"");
  Fixture f;  // the project the global library works on
  bool open = false;
  // The hook refers to a local variable, so it must be replaced before the test returns; the fresh
  // ShellHooks_S at the end does that.
  uiShellHooks().isProjectOpen = [&open] { return open; };
  InstallSharingUi();
  InstallSharingUi();  // once is enough
  auto frame = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame->OnCreate());
  CActionRegistry* actions = frame->GetActions();

  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  EXPECT_FALSE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  open = true;
  // An open project alone is not enough while the library is empty.
  EXPECT_FALSE(actions->Query(ID_UPLOAD_LOCR).m_enabled);
  ASSERT_NE(lib.AddPhoto(W(f.PhotoAt("a.jpg", 60)).c_str()), nullptr);
  EXPECT_TRUE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  EXPECT_TRUE(actions->Query(ID_UPLOAD_LOCR).m_enabled);
  // The photo stays in the library, so only the project condition changes here.
  open = false;
  EXPECT_FALSE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  open = true;

  // No account: the command opens the sign-in; cancelled, nothing more.
  bool signInShown = false;
  // Route returns only after the modal dialog closes, so the click is queued beforehand and runs
  // in the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CFlickrAuthDlg*>(QApplication::activeModalWidget());
    signInShown = dlg != nullptr;
    if (dlg)
      dlg->findChild<QPushButton*>("ctl_2")->click();
  });
  EXPECT_TRUE(actions->Route(ID_UPLOAD_FLICKR));
  EXPECT_TRUE(signInShown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Facebook and the manager use the browser pages, which the installer
  // put in.
  EXPECT_TRUE(actions->Query(ID_UPLOAD_FACEBOOK).m_enabled);
  EXPECT_TRUE(actions->Query(ID_MANAGE_UPLOADED).m_enabled);
  EXPECT_TRUE(fbWebPageFactory());
  EXPECT_TRUE(fbManageViewFactory());
  EXPECT_TRUE(fbMapLanguageIndex());
  open = false;
  EXPECT_FALSE(actions->Query(ID_UPLOAD_FACEBOOK).m_enabled);
  open = true;
  struct View : ManagePrjWebView_I {
    QWidget* GetWidget() override { return &widget; }
    void Navigate(const kyWStr_C& url) override { urls.push_back(kyWcsToUtf8(url.GetBuffer())); }
    bool LoadHtml(const kyWStr_C&, const kyWStr_C&) override { return true; }
    QWidget widget;
    std::vector<std::string> urls;
  };
  std::vector<std::string> urls;
  // The factory is global, so the installed one is copied here and put back after the check.
  const ManagePrjViewFactory_T installedView = fbManageViewFactory();
  fbManageViewFactory() = [](CManageFacebookPrjDlg&) {
    auto view = std::make_unique<View>();
    view->widget.setObjectName(QStringLiteral("fakeView"));
    return std::unique_ptr<ManagePrjWebView_I>(std::move(view));
  };
  EXPECT_TRUE(actions->Query(ID_MANAGE_UPLOADED).m_enabled);
  // The addresses are copied while the dialog is still open. The static_cast relies on the factory
  // above having made the view.
  QTimer::singleShot(0, [&urls] {
    auto* dlg = dynamic_cast<CManageFacebookPrjDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    urls = static_cast<View*>(dlg->GetView())->urls;
    dlg->findChild<QPushButton*>("ctl_1")->click();
  });
  EXPECT_TRUE(actions->Route(ID_MANAGE_UPLOADED));
  // Opening the manager starts the sign-in by itself, with exactly one navigation.
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_NE(urls[0].find("/oauth/authorize?client_id="), std::string::npos);
  fbManageViewFactory() = installedView;

  // The frame goes first, while the hooks and the library it queries still stand.
  frame.reset();
  lib.Clear();
  uiShellHooks() = ShellHooks_S();
  SetAppUi(nullptr);
}
