// The browser page of the Facebook wizard's sign-in page (370), on the web
// map's browser classes with engine 1. Signed out it shows Facebook's
// sign-in; every completed navigation goes to the owner page, which takes
// the token from the login-success page. Signed in it shows the upload
// page and hands it the token by a script call once it has loaded, so the
// token never reaches the file.
#pragma once

#include <QString>

#include "facebookWizard.h"
#include "obWebBrowser.h"

class CUpload2FacebookWeb : public obWebBrowser, public FacebookWebPage_I {
public:
  explicit CUpload2FacebookWeb(CUpload2FacebookDlg& owner);

  // Every run of the wizard starts signed out.
  QWidget* Create(int engine, QWidget* parent) override;
  QWidget* GetWidget() override { return GetCtrl(); }
  void BuildPage(CFacebookPublisher& publisher) override;
  void SignIn();

  bool OnPageCommand(const kyWChar* text, bool* cancel) override;
  bool ReloadPage() override;
  void OnNavigateComplete(const kyWChar* url) override;

  // The page's progress message: shown with two texts, updated with a value
  // ("%.2f") and a text, hidden.
  void ShowProgressMsg(const kyWStr_C& text1, const kyWStr_C& text2);
  void UpdateProgressMsg(double value, const kyWStr_C& text);
  void HideProgressMsg();

  // The upload page file last loaded (empty while signing in).
  const QString& GetPagePath() const { return m_pagePath; }

private:
  CUpload2FacebookDlg& m_owner;
  QString m_pagePath;
};

// Lets the files the sharing pages write load the web application's
// scripts and styles.
void fbAllowRemoteScripts(obWebBrowser& browser);

// The factory page 370 uses: the view made with engine 1.
std::unique_ptr<FacebookWebPage_I> fbMakeWebPage(CUpload2FacebookDlg& page);
