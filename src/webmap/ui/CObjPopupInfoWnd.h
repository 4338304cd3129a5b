// The map's object info balloon: CObjInfoForm shows the info page of one
// POI or line (written to "ObjInfoTempFile<n>.htm" in the project folder,
// UTF-16LE, five files in turn) in a browser that runs no page script and
// stops every navigation it did not start itself; CObjPopupInfoWnd is the
// balloon that hosts the form in its body and stays until it is hidden.
#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "CHtmlEditCtrl2.h"
#include "CMyPopupMenuTipWnd.h"
#include "kyWStr.h"

class qelObj_C;

class CObjInfoForm : public QWidget {
public:
  explicit CObjInfoForm(QWidget* parent);

  void SetObject(qelObj_C* obj) { m_pObj = obj; }
  // Builds the page, writes it to the next file and, with navigate, loads it.
  void ShowObjectInfo(bool navigate);
  CMyHtmlEditCtrl* Browser() const { return m_browser; }
  bool IsLoading() const { return m_bLoading; }
  QString LastUrl() const { return m_lastUrl; }
  QString LastFile() const { return m_lastFile; }

  bool m_bPlacing = false;

private:
  class Browser_C;
  CMyHtmlEditCtrl* m_browser;
  qelObj_C* m_pObj = nullptr;
  bool m_bLoading = true;
  QString m_lastUrl;
  QString m_lastFile;
};

// The page file counter (0..4, one for the program).
int& objInfoFileCounter();

class CObjPopupInfoWnd : public CMyPopupMenuTipWnd {
public:
  CObjPopupInfoWnd();

  bool Show(QWidget* parent, const QRect& anchor, bool noDelay) override;
  void Hide() override;
  bool IsShown() const { return m_bShown; }
  void RefreshInfo(bool navigate);
  void SetObject(qelObj_C* obj) { m_pObj = obj; }
  CObjInfoForm* Form() const { return m_form; }

protected:
  void resizeEvent(QResizeEvent* event) override;
  void OnMouseCheck() override {}
  void OnKeyCheck() override {}

private:
  CObjInfoForm* m_form;
  qelObj_C* m_pObj = nullptr;
  bool m_bShown = false;
};
