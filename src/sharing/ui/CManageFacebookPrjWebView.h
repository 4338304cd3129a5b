// The browser of the uploaded-projects manager, on the web map's browser
// classes with engine 1: it navigates and loads pages for the dialog's
// CManageFacebookPrjWeb and hands it every completed navigation and every
// "cmd" text.
#pragma once

#include "CManageFacebookPrjDlg.h"
#include "obWebBrowser.h"

class CManageFacebookPrjWebView : public obWebBrowser, public ManagePrjWebView_I {
public:
  explicit CManageFacebookPrjWebView(CManageFacebookPrjDlg& owner) : m_owner(owner) {}

  QWidget* GetWidget() override { return GetCtrl(); }
  void Navigate(const kyWStr_C& url) override { obWebBrowser::Navigate(url.GetBuffer()); }
  bool LoadHtml(const kyWStr_C& text, const kyWStr_C& path) override
  {
    return obWebBrowser::LoadHtml(text, path.GetBuffer());
  }

  bool OnPageCommand(const kyWChar* text, bool* cancel) override;
  bool ReloadPage() override;
  void OnNavigateComplete(const kyWChar* url) override;

private:
  CManageFacebookPrjDlg& m_owner;
};

// The factory the dialog uses: the view made with engine 1.
std::unique_ptr<ManagePrjWebView_I> fbMakeManageView(CManageFacebookPrjDlg& dlg);
