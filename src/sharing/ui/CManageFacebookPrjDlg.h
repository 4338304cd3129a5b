// The uploaded-projects manager (dialog 366): a browser page on a tab "Web",
// a line and a Close button. The browser view is the web map's: its
// the sharing installer sets the factory below; the view passes every completed
// navigation and every "cmd" text to Web().
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "manageFacebookPrj.h"
#include "sharingUiHooks.h"

class CManageFacebookPrjDlg;
class CProjectMgr;
class CTabPageWnds;

class ManagePrjWebView_I {
public:
  virtual ~ManagePrjWebView_I() = default;
  virtual QWidget* GetWidget() = 0;
  virtual void Navigate(const kyWStr_C& url) = 0;
  // Writes the text to the file and shows it.
  virtual bool LoadHtml(const kyWStr_C& text, const kyWStr_C& path) = 0;
};
using ManagePrjViewFactory_T = decltype(SharingUiHooks_S::manageView);
inline ManagePrjViewFactory_T& fbManageViewFactory() { return sharingUiHooks().manageView; }

class CManageFacebookPrjDlg : public QDialog {
public:
  CManageFacebookPrjDlg(CProjectMgr& projects, QWidget* parent = nullptr);
  ~CManageFacebookPrjDlg() override;

  // Signs in (every opening starts signed out), or shows the page.
  void OnInitDialog();
  CManageFacebookPrjWeb& Web() { return m_web; }
  ManagePrjWebView_I* GetView() const { return m_pView.get(); }

private:
  CManageFacebookPrjWeb m_web;
  CTabPageWnds* m_TabPages;
  std::unique_ptr<ManagePrjWebView_I> m_pView;
};

// The main frame's command 33040.
void uiManageUploadedProjects(CProjectMgr& projects);
