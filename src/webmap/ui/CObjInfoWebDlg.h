// CObjInfoWebDlg (dialog 212): a small browser window, a toolbar with
// Backward, Forward and Home above the HTML edit control. It starts on
// "about:blank"; Home goes to the maker's web site. Backward and Forward
// follow the browser's history; the status text of the page (the link under
// the mouse) goes to the main window's status bar, and every completed page
// has its design mode switched off.
#pragma once

#include <QDialog>

#include "CHtmlEditCtrl2.h"

class QAction;
class QToolBar;

class CObjInfoWebDlg : public QDialog {
public:
  explicit CObjInfoWebDlg(QWidget* parent = nullptr);

  void OnBackward();
  void OnForward();
  void OnHome();
  // The maker's site that Home shows.
  static QString HomeUrl();

  CMyHtmlEditCtrl* Browser() const { return m_browser; }
  QAction* Action(int id) const;

private:
  class Browser_C;
  QToolBar* m_toolbar;
  CMyHtmlEditCtrl* m_browser;
  QAction* m_back;
  QAction* m_forward;
  QAction* m_home;
};
