// The upload commands in the main frame: after the installer they are
// enabled with an open project whose library holds a photo, and the Flickr
// command leads to the sign-in while no account is active.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "CFlickrAuthDlg.h"
#include "CMainFrame.h"
#include "CPhotoManager.h"
#include "appUi.h"
#include "optStore.h"
#include "photoTestUtil.h"
#include "resource.h"
#include "sharingUiInstall.h"
#include "uiShellHooks.h"

using namespace phototest;

TEST(SharingUiInstall, UploadCommandsNeedAProjectWithPhotos)
{
  ScriptedUi_C ui;
  SetAppUi(&ui);
  optSetFlickrAccounts({}, u"");
  Fixture f;  // the project the global library works on
  bool open = false;
  uiShellHooks().isProjectOpen = [&open] { return open; };
  InstallSharingUi();
  InstallSharingUi();  // once is enough
  auto frame = std::make_unique<CMainFrame>(false);
  ASSERT_TRUE(frame->OnCreate());
  CActionRegistry* actions = frame->GetActions();

  CPhotoManager& lib = CPhotoManager::g_PhotoMgr();
  EXPECT_FALSE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  open = true;
  EXPECT_FALSE(actions->Query(ID_UPLOAD_LOCR).m_enabled);
  ASSERT_NE(lib.AddPhoto(W(f.PhotoAt("a.jpg", 60)).c_str()), nullptr);
  EXPECT_TRUE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  EXPECT_TRUE(actions->Query(ID_UPLOAD_LOCR).m_enabled);
  open = false;
  EXPECT_FALSE(actions->Query(ID_UPLOAD_FLICKR).m_enabled);
  open = true;

  // No account: the command opens the sign-in; cancelled, nothing more.
  bool signInShown = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<CFlickrAuthDlg*>(QApplication::activeModalWidget());
    signInShown = dlg != nullptr;
    if (dlg)
      dlg->findChild<QPushButton*>("ctl_2")->click();
  });
  EXPECT_TRUE(actions->Route(ID_UPLOAD_FLICKR));
  EXPECT_TRUE(signInShown);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  frame.reset();
  lib.Clear();
  uiShellHooks() = ShellHooks_S();
  SetAppUi(nullptr);
}
