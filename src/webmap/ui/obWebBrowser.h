// obWebBrowser: the base of every view that shows a generated page in an
// embedded browser and talks with it both ways (the web map view, the
// sharing pages). It makes the engine control (0: CCefWebCtrl, 1:
// CIeWebCtrl) and hides the difference: create, navigate, load an HTML text
// through a file, call a page function, and receive page commands and
// navigation notices. Not itself a window: it owns the control.
#pragma once

#include <QPointer>

#include <vector>

#include "CWebBrowser2.h"
#include "kyWStr.h"

class QWidget;

class obWebBrowser {
public:
  obWebBrowser();
  virtual ~obWebBrowser();
  obWebBrowser(const obWebBrowser&) = delete;
  obWebBrowser& operator=(const obWebBrowser&) = delete;

  // Makes the control (engine 0 or 1) as a child of parent; returns it.
  virtual QWidget* Create(int engine, QWidget* parent);
  virtual void CallJS(const kyWChar* function, const std::vector<kyWStr_C>& args);
  // The page command (the whole text); set *cancel to take it.
  virtual bool OnPageCommand(const kyWChar* text, bool* cancel) = 0;
  virtual bool ReloadPage() = 0;
  // Engine 1 only: every completed navigation.
  virtual void OnNavigateComplete(const kyWChar* /*url*/) {}

  void Navigate(const kyWChar* url);
  // Saves the text as UTF-8 with a byte-order mark and shows the file;
  // false, with a message box, when it cannot be written.
  bool LoadHtml(const kyWStr_C& html, const kyWChar* path);

  int GetEngine() const { return m_nEngine; }
  // The control's parent is destroying it: the facade no longer owns it.
  void ReleaseCtrl() { m_pCtrl = nullptr; }
  CWebBrowser2* GetCtrl() const { return m_pCtrl.data(); }

  class CCefWebCtrl : public CCefWebBrowserV2 {
  public:
    CCefWebCtrl(obWebBrowser* owner, QWidget* parent) : CCefWebBrowserV2(parent), m_pOwner(owner) {}
    bool OnPageCommand(const kyWChar* text, bool* cancel) override { return m_pOwner->OnPageCommand(text, cancel); }
    virtual bool ReloadPage() { return m_pOwner->ReloadPage(); }

  private:
    obWebBrowser* m_pOwner;
  };

  class CIeWebCtrl : public CIeWebBrowser {
  public:
    CIeWebCtrl(obWebBrowser* owner, QWidget* parent) : CIeWebBrowser(parent), m_pOwner(owner) {}
    bool OnPageCommand(const kyWChar* text, bool* cancel) override { return m_pOwner->OnPageCommand(text, cancel); }
    void OnNavigateComplete(const kyWChar* url) override { m_pOwner->OnNavigateComplete(url); }

  private:
    obWebBrowser* m_pOwner;
  };

protected:
  int m_nEngine = 0;
  QPointer<CWebBrowser2> m_pCtrl;
};
